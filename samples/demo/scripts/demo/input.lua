-- The demo's input scene: Main calls Start once the game has booted. It listens through
-- LuaExtend to taps, clicks and keys, and through the input manager (reached by name with the
-- reflection module) to the pinch scale, then prints every event in the order it came. Run
-- with the demo's scripted input (mjclient ... --input samples/demo/input.txt): a tap, a
-- two-finger spread and two keys held over each other. It also runs a countdown and sends the
-- language-change event through LuaExtend; the event arrives on a later frame.
local M = {}

local function At(x, y)
  return string.format("%d,%d", math.floor(x), math.floor(y))
end

local function Say(text)
  print("demo: input " .. text .. " (frame " .. Demo.frames .. ")")
end

function M.Start()
  if LuaExtend == nil then return end
  LuaExtend.AddTouchBeginListener(function(x, y) Say("touch begin " .. At(x, y)) end)
  LuaExtend.AddTouchEndListener(function(x, y) Say("touch end " .. At(x, y)) end)
  LuaExtend.AddClickListener(function(x, y) Say("click " .. At(x, y)) end)
  LuaExtend.AddKeyDownListener(function(key) Say("key down " .. key) end)
  LuaExtend.AddKeyUpListener(function(key) Say("key up " .. key) end)
  local lastHold
  LuaExtend.AddKeyHoldListener(function(key)
    if key ~= lastHold then Say("key hold " .. key) end
    lastHold = key
  end)
  local InputMgr = require("reflection").find("KivInput.InputMgr")
  if InputMgr ~= nil then
    InputMgr.AddScaleListener(function(delta) Say(string.format("scale %+.1f", delta)) end)
  end

  -- The event is queued: it arrives after Dispatch has returned, from the event component.
  local returned = false
  LuaExtend.AddListener("App_LanguageChange", function(e)
    print("demo: language " .. tostring(e:GetData(0)) .. (returned and " after Dispatch returned" or " during Dispatch"))
  end)
  LuaExtend.Dispatch("App_LanguageChange", "en")
  returned = true
  local started = Demo.frames
  LuaExtend.SetCountDown(1, function(id)
    print("demo: countdown done after " .. (Demo.frames - started) .. " frames, " ..
          LuaExtend.Obj2String("id", id > 0, nil))
  end)
  print("demo: input listening, " .. LuaExtend.GetStrLen("麻将ab") .. " wide")
end

return M
