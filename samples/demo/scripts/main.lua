-- The demo game's start script: the host runs it, then calls Main.

Demo = {frames = 0, calls = {}, levels = {}}

local function OnCall(id, ...)
  Demo.calls[#Demo.calls + 1] = {id = id, args = {...}}
end

local function Tick(dt)
  Demo.frames = Demo.frames + 1
end

function Main()
  LuaCallMgr.RegisterHandle(OnCall)
  UpdateBeat:Add(Tick)
  coroutine.start(function()
    coroutine.wait(1)
    Demo.waited = true
  end)
  print("demo: Main")
end

function OnLevelWasLoaded(index)
  Demo.levels[#Demo.levels + 1] = index
end

function OnApplicationQuit()
  print("demo: quit after " .. Demo.frames .. " frames")
end
