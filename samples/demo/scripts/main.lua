-- The demo game's start script: the host runs it, then calls Main.
--
-- Each frame it counts the tick and asks the ting calculator (reached by name through the
-- reflection module) for the winning tiles of one of a few ready hands, in turn. Once a second
-- a script timer prints what has happened so far. Everything runs on frame time, so a run of
-- the same number of frames prints the same lines.

Demo = {frames = 0, seconds = 0, tingCalls = 0, winning = 0, calls = {}, levels = {}}

-- Ready hands (client codes) and their wildcards, 0 for none.
local Hands = {
  {tiles = {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}, lai = 0},
  {tiles = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15}, lai = 27},
  {tiles = {31, 32, 33, 35, 35, 35, 11, 11, 11, 5, 6, 7, 34}, lai = 0},
  {tiles = {21, 22, 23, 24, 25, 26, 27, 28, 29, 14, 14, 16, 17}, lai = 0},
}

local MahTingC

-- The demo's areas, started in this order.
DemoAreas = {"ui", "launcher", "table", "dice", "sound", "list", "camera", "phone", "boot", "input", "tween", "world",
             "roleeffects", "effects", "uianim"}

local function List(t)
  return "{" .. table.concat(t, ",") .. "}"
end

local function OnCall(id, ...)
  Demo.calls[#Demo.calls + 1] = {id = id, args = {...}}
  print("demo: call " .. tostring(id))
end

local function Tick(dt)
  Demo.frames = Demo.frames + 1
  if MahTingC ~= nil then
    local hand = Hands[Demo.frames % #Hands + 1]
    Demo.tingCalls = Demo.tingCalls + 1
    Demo.winning = Demo.winning + #MahTingC.ting(hand.tiles, hand.lai)
  end
end

local function Report()
  local line = "demo: second " .. Demo.seconds .. ", frame " .. Demo.frames
  if MahTingC ~= nil then
    local hand = Hands[Demo.seconds % #Hands + 1]
    line = line .. ", ting " .. List(hand.tiles) .. " lai " .. hand.lai .. " -> " ..
           List(MahTingC.ting(hand.tiles, hand.lai))
  end
  print(line)
end

function Main()
  LuaCallMgr.RegisterHandle(OnCall)
  -- The scripts' own files are the last boot stage: half way, then done, then the screen goes.
  if LoadingExtend ~= nil then
    LoadingExtend.InitLuaStateRefresh(0.5, "scripts")
    LoadingExtend.InitLuaStateRefresh(1, "")
    LoadingExtend.ShowLoading(false)
  end
  MahTingC = require("reflection").find("MahTingC")
  UpdateBeat:Add(Tick)
  coroutine.start(function()
    coroutine.wait(1)
    Demo.waited = true
  end)
  coroutine.start(function()
    while true do
      coroutine.wait(1)
      Demo.seconds = Demo.seconds + 1
      Report()
    end
  end)
  -- Each area of the demo lives in its own script under demo/.
  for _, name in ipairs(DemoAreas) do
    require("demo." .. name).Start()
  end
  print("demo: Main, ting calculator " .. (MahTingC ~= nil and "reachable" or "not registered"))
  if MahTingC ~= nil then
    local hand = {1, 2, 2, 3, 5, 6, 7, 13, 14, 15, 16, 16, 16, 19}
    print("demo: xTing " .. List(hand) .. " lai 19 -> " .. List(MahTingC.xTing(hand, 19)))
  end
end

function OnLevelWasLoaded(index)
  Demo.levels[#Demo.levels + 1] = index
  print("demo: level " .. index)
end

function OnApplicationQuit()
  print("demo: quit after " .. Demo.frames .. " frames, " .. Demo.seconds .. " s, " .. Demo.tingCalls ..
        " ting calls, " .. Demo.winning .. " winning tiles")
end
