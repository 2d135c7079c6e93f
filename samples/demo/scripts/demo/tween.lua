-- The demo's tween area, at the foot of the UI area's canvas: Main calls Start after the UI.
--
-- Four wind tiles slide in from the right through DOTweenLua, one after another (each a
-- rectangle move with a completion callback and its parameter, delayed by handle); a panel of
-- tips fades to a third through the fade-list operation; a spinner (a shader sprite sheet)
-- plays its steps once while it turns once; and, five seconds in, a floating "+8" rises over
-- the score label and stays there a while before it flies off. Everything runs on frame time.
local M = {}

local Ui = require("demo.ui")

local function C(r, g, b, a)
  return Color.New(r / 255, g / 255, b / 255, (a or 255) / 255)
end

local Child = Ui.Child

local function Label(parent, name, text, size, color)
  local rt = Child(parent, name, 0, 0, 0, 0)
  rt.anchorMin = Vector2.zero
  rt.anchorMax = Vector2.one
  rt.sizeDelta = Vector2.zero
  local label = rt.gameObject:AddComponent("Text")
  label.text = text
  label.fontSize = size
  label.color = color
  label.alignment = TextAnchor.MiddleCenter
  label.horizontalOverflow = HorizontalWrapMode.Overflow
  label.raycastTarget = false
  return label
end

local function SlideTiles(root, started)
  local names = {"东", "南", "西", "北"}
  local landed = 0
  for i, name in ipairs(names) do
    local tile = Child(root, "WindTile" .. i, 900, -235, 100, 100)
    tile.gameObject:AddComponent("Image").color = Ui.Colors.tile
    Label(tile, "Text", name, 52, Ui.Colors.ink)
    local x = -300 + (i - 1) * 120
    local tw = DOTweenLua.localRectMoveToCallBack(tile, Vector3.New(x, -235, 0), 0.5, 27, true, function(index)
      landed = landed + 1
      print(string.format("demo: tween tile %d in at x %d after %d frames", index, math.floor(tile.anchoredPosition.x),
                          Demo.frames - started))
    end, i)
    DOTweenLua.SetDelay(tw, (i - 1) * 0.2)
  end
end

local function FadePanel(root, started)
  local panel = Child(root, "TipPanel", 240, -235, 180, 100)
  panel.gameObject:AddComponent("Image").color = Ui.Colors.gold
  Label(panel, "Text", "提示 tips", 32, Ui.Colors.ink)
  local fades = DOTweenLua.transDOFadeLst(panel, 0.35, 1.0, 0.5, function(alpha)
    print(string.format("demo: tween panel faded to %.2f after %d frames", alpha, Demo.frames - started))
  end, 0.35)
  local count = 0
  for i = 1, 4 do
    if fades[i] ~= nil then
      count = count + 1
    end
  end
  return count
end

local function Spin(root, started)
  local rt = Child(root, "Spinner", 300, -590, 80, 80)
  local image = rt.gameObject:AddComponent("Image")
  image.color = Ui.Colors.bar
  local sheet = rt.gameObject:AddComponent("SpriteAnimation3")
  sheet.Cells = 8
  sheet.Column = 4
  sheet.max = 7
  sheet:PlayOnce()
  DOTweenLua.rotateWidget(rt, Vector3.New(0, 0, -360), 1.0, 1, 1, function() end, nil)
  local function Follow()
    if not sheet.isPlayOnce then
      print(string.format("demo: tween spinner stopped at step %d after %d frames", sheet.Step, Demo.frames - started))
      UpdateBeat:Remove(Follow)
    end
  end
  UpdateBeat:Add(Follow)
end

local function FloatScore(root, started)
  local score = Child(root, "Score", -250, -600, 200, 60)
  local label = Label(score, "Text", "得分 1200", 40, Ui.Colors.white)
  local float = Child(root, "ScoreFloat", -250, -570, 200, 60)
  Label(float, "Text", "+8", 44, Ui.Colors.gold)
  float.gameObject:SetActive(false)
  coroutine.start(function()
    coroutine.wait(5)
    float.gameObject:SetActive(true)
    print("demo: tween float text rises over " .. label.text .. " after " .. (Demo.frames - started) .. " frames")
    DOTweenLua.NormalFloatAni(float, Vector3.New(0, 60, 0), 7, function()
      label.text = "得分 1208"
      print("demo: tween score " .. label.text)
    end)
  end)
end

function M.Start()
  if DOTweenLua == nil or Ui.canvas == nil then
    return
  end
  local root = Ui.canvas.transform
  local started = Demo.frames
  SlideTiles(root, started)
  local fades = FadePanel(root, started)
  Spin(root, started)
  FloatScore(root, started)
  print("demo: tween area: 4 tiles sliding in, " .. fades .. " panel graphics fading, spinner playing once")
end

return M
