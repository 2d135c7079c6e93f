-- The demo's UI-animation area, on the UI area's canvas: Main calls Start after the UI.
--
-- A skeleton plays "enter" and then a queued, looping "loop" through the skeletal animation
-- widget, printing each start, end and complete hand; a flipbook of four frames cycles at
-- 0.05 s a frame; a spinner (a shader sprite sheet) plays once through the sprite animation
-- widget. A chat line with a link and an inline picture is tapped on its link by a scripted
-- click (the rich-text widget prints the link's name), and a die shown in a panel through a
-- model view is turned by a scripted drag of its "drag" area; the view's raw image then shows
-- the camera's picture of the die (its drawn pixels are counted). Everything runs on frame time.
local M = {}

local Ui = require("demo.ui")

local kSkeleton = [[{"skeleton":{"name":"dragon","width":120,"height":120},
  "animations":{"enter":{"duration":0.5,"events":[{"name":"roar","time":0.25}]},
                "loop":{"duration":1}}}]]

local Child = Ui.Child

local function Skeleton(root, started)
  local rt = Child(root, "Dragon", -250, 420, 120, 120)
  local g = rt.gameObject:AddComponent("SkeletonGraphic")
  g.color = Ui.Colors.gold
  g.skeletonDataAsset = SkeletonDataAsset.FromText("dragon", kSkeleton)
  g:Initialize(false)
  local w = KivUI.KivSpineAmination.Create(rt.gameObject)
  local completes = 0
  local function Hand(kind)
    return function(name)
      if kind == "complete" then
        completes = completes + 1
        if completes > 2 then
          return
        end
      end
      print(string.format("demo: uianim skeleton %s %s after %d frames", kind, name, Demo.frames - started))
    end
  end
  w:AddStartHand(Hand("start"))
  w:AddEndHand(Hand("end"))
  w:AddCompleteHand(Hand("complete"))
  w:SetAnimation(0, "enter", false)
  w:AddAnimation(0, "loop", true, 0)
end

local function Flipbook(root, started)
  local rt = Child(root, "Flipbook", -80, 420, 80, 80)
  rt.gameObject:AddComponent("Image").color = Ui.Colors.tile
  for i = 1, 3 do
    Child(rt, "Frame" .. i, 0, 0, 80, 80).gameObject:AddComponent("Image")
  end
  local frames = rt.gameObject:AddComponent("KivFrame")
  local seen = 0
  local done = false
  -- Followers stay on the beat once done: taking one off while the beat runs would make the
  -- beat skip the next listener for that frame.
  local function Follow()
    if not done and frames.curFrame ~= seen then
      seen = frames.curFrame
      if seen == 0 then
        print(string.format("demo: uianim flipbook of %d frames cycled after %d frames", frames.FrameCount,
                            Demo.frames - started))
        done = true
      end
    end
  end
  UpdateBeat:Add(Follow)
end

local function Spinner(root, started)
  local rt = Child(root, "UiSpinner", 80, 420, 80, 80)
  rt.gameObject:AddComponent("Image").color = Ui.Colors.bar
  local sheet = rt.gameObject:AddComponent("SpriteAnimation3")
  sheet.Cells = 8
  sheet.Column = 4
  sheet.max = 5
  local w = KivUI.KivSpriteAmination.create(rt.gameObject)
  w:PlayOnce()
  local done = false
  local function Follow()
    if not done and not sheet.isPlayOnce then
      print(string.format("demo: uianim spinner stopped at step %d after %d frames", sheet.Step, Demo.frames - started))
      done = true
    end
  end
  UpdateBeat:Add(Follow)
end

local function Chat(root, started)
  local rt = Child(root, "ChatLine", 0, -20, 600, 40)
  local label = rt.gameObject:AddComponent("RichText")
  label.fontSize = 26
  label.color = Ui.Colors.white
  local w = KivUI.KivRichText.create(rt.gameObject)
  w.text = "玩家 <a href=user:7>小明</a> 送出 <quad name=sprite/default size=30 width=1> 一朵花"
  w:registerLinkHandle(function(name)
    print(string.format("demo: uianim chat link %s clicked after %d frames", name, Demo.frames - started))
  end)
  print(string.format("demo: uianim chat line with %d link and %d picture", label.linkCount, label.quadCount))
  return label
end

local function Viewer(root)
  local rt = Child(root, "ModelPanel", 250, 420, 160, 160)
  local v = KivUI.KivModelView.Create(rt.gameObject)
  v.localScale = Vector3.New(5, 5, 5)  -- remembered until the die arrives
  v.ResId = "model/dice"
  return v, rt
end

-- How much of a model view's picture is drawn: every 8th pixel of the texture its raw image
-- shows, counted when not clear. Answers the count and the texture's size (0s without one).
local function DrawnSamples(panel)
  local tex = panel.gameObject:GetComponent("RawImage").texture
  if tex == nil then
    return 0, 0, 0
  end
  local n = 0
  for y = 0, tex.height - 1, 8 do
    for x = 0, tex.width - 1, 8 do
      if tex:GetPixel(x, y).a > 0 then
        n = n + 1
      end
    end
  end
  return n, tex.width, tex.height
end

-- The scripted input: a tap on the chat line's link, then, once the table has loaded its
-- models, a model view asks for its die, and a drag of 40 pixels to the right turns it.
local function Script(root, label, started)
  local view, panel
  local step = 0
  local done = false
  local function Follow()
    if done then
      return
    end
    step = step + 1
    if step == 20 then
      local p = label:LinkWorldPoint(0)
      EventSystem.Click(Vector2.New(p.x, p.y))
    elseif step == 60 then
      view, panel = Viewer(root)
    elseif step == 100 then
      local c = panel.position
      EventSystem.PointerDown(Vector2.New(c.x, c.y))
      EventSystem.PointerMove(Vector2.New(c.x + 20, c.y))
      EventSystem.PointerMove(Vector2.New(c.x + 40, c.y))
      EventSystem.PointerUp(Vector2.New(c.x + 40, c.y))
      print(string.format("demo: uianim model view turned to %.0f degrees by a drag after %d frames",
                          view.BodyRotationY, Demo.frames - started))
      local drawn, w, h = DrawnSamples(panel)
      print(string.format("demo: uianim model view picture %dx%d shows the die: %s", w, h, tostring(drawn > 0)))
      done = true
    end
  end
  UpdateBeat:Add(Follow)
end

function M.Start()
  if Ui.canvas == nil or KivUI == nil or KivUI.KivSpineAmination == nil then
    return
  end
  local root = Ui.canvas.transform
  local started = Demo.frames
  Skeleton(root, started)
  Flipbook(root, started)
  Spinner(root, started)
  local label = Chat(root, started)
  Script(root, label, started)
  print("demo: uianim area: a skeleton, a flipbook and a spinner playing")
end

return M
