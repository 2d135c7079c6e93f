-- The demo's table scene: Main calls Start once the game has booted.
--
-- A full table through the piece facade, as a game's scripts write it: the table camera
-- (ChessExtend.CreateMainCamera), then the table, two dice and 144 tiles, each a record handed
-- to ChessExtend.create with a created callback. The queue builds at most 108 pieces a frame and
-- each piece loads its model from the model bundles; once all have reported, the tiles stand in
-- four walls on the table, the table shows seat 1's marker and starts a 15-second countdown,
-- and the player camera follows the table.
--
-- Then scripted input plays on the table: a tap on a tile, picked with ChessExtend.GetHits
-- (the tile's id is printed), a mouse drag that turns the camera's pitch, and a camera shake.
-- The player camera draws into a render texture that a raw image shows in a strip across the
-- screen, so `mjclient <demo> --screenshot FILE.png` shows the table from the player camera.
local M = {}

local DESK, DICE, TILE = 1, 2, 3
local DESK_ID = 9000
local TILES = 144
local TOTAL = 1 + 2 + TILES
-- The tile the scripted tap lands on: the top of the ninth stack of the near wall.
M.Pick = 18

-- The table's view on the screen (pixels from the bottom left) and its picture's size.
M.ViewX, M.ViewY = 20, 332
M.Width, M.Height = 680, 130

local function Queue(id, kind, skin, created)
  local d = ChessData.New()
  d.ID = id
  d.Type = kind
  d.SkinId = skin
  ChessExtend.create(d, created)
end

-- Four walls of 18 stacks, two tiles high, around the middle of the table.
local function Layout()
  ChessExtend.Kick(DESK_ID, Vector3.New(0, -0.25, 0))
  local desk = ChessExtend.GetEntityBody(DESK_ID)
  desk.localScale = Vector3.New(13, 0.5, 13)
  -- The table model's collider (12 x 1 x 12 under the model) would grow with the scale over the
  -- other areas' ground: it becomes the unit box of the model, the scaled table top.
  local box = desk.gameObject:GetComponent("BoxCollider")
  box.center = Vector3.New(0, 0, 0)
  box.size = Vector3.New(1, 1, 1)
  for id = 1, TILES do
    local wall = (id - 1) // 36
    local i = (id - 1) % 36
    local along = (i // 2 - 8.5) * 0.52
    local y = 0.175 + (i % 2) * 0.35
    local pos
    if wall == 0 then
      pos = Vector3.New(along, y, -5.2)
    elseif wall == 1 then
      pos = Vector3.New(5.2, y, along)
    elseif wall == 2 then
      pos = Vector3.New(-along, y, 5.2)
    else
      pos = Vector3.New(-5.2, y, -along)
    end
    ChessExtend.Kick(id, pos)
    ChessExtend.SetEntityRotate(id, Vector3.New(0, wall * 90, 0))
    ChessExtend.GetEntityBody(id).localScale = Vector3.New(0.5, 0.35, 0.7)
  end
  for i = 1, 2 do
    ChessExtend.Kick(DESK_ID + i, Vector3.New(i * 0.8 - 1.2, 0.2, 0))
    ChessExtend.GetEntityBody(DESK_ID + i).localScale = Vector3.New(0.4, 0.4, 0.4)
  end
end

-- The player camera's picture, read back into the view's texture every frame.
local function ShowView(camera)
  local rt = RenderTexture.New(M.Width, M.Height, 16)
  camera.targetTexture = rt
  camera.clearFlags = CameraClearFlags.SolidColor
  camera.backgroundColor = Color.New(25 / 255, 30 / 255, 45 / 255, 1)
  local tex = Texture2D.New(M.Width, M.Height)
  local go = GameObject.New("TableViewCanvas")
  go:AddComponent("RectTransform")
  local canvas = go:AddComponent("Canvas")
  canvas.renderMode = RenderMode.ScreenSpaceOverlay
  canvas.sortingOrder = 5
  local viewGo = GameObject.New("PlayerCameraView")
  local view = viewGo:AddComponent("RectTransform")
  view:SetParent(canvas.transform, false)
  view.anchorMin = Vector2.New(0, 0)
  view.anchorMax = Vector2.New(0, 0)
  view.pivot = Vector2.New(0, 0)
  view.anchoredPosition = Vector2.New(M.ViewX, M.ViewY)
  view.sizeDelta = Vector2.New(M.Width, M.Height)
  local raw = viewGo:AddComponent("RawImage")
  raw.texture = tex
  raw.raycastTarget = false
  LateUpdateBeat:Add(function()
    RenderTexture.active = rt
    tex:ReadPixels(Rect.New(0, 0, M.Width, M.Height), 0, 0)
    RenderTexture.active = nil
    tex:Apply()
  end)
end

-- The scripted input: a tap on the picked tile, then a drag down the view, then a shake.
local function PlayInput(camera)
  local pcw = PlayerCameraWidget.Instance
  local p = camera:WorldToScreenPoint(ChessExtend.GetEntityPos(M.Pick) + Vector3.New(0, 0.1, 0))
  local tapX, tapY = M.ViewX + p.x, M.ViewY + p.y
  InputSimulator.MouseMove(tapX, tapY)
  InputSimulator.MouseDown(0)
  InputSimulator.MouseUp(0)
  -- The drag starts at the view's left end, away from the other areas' controls.
  local dragX, dragY = M.ViewX + 20, M.ViewY + 100
  InputSimulator.MouseMove(dragX, dragY)
  InputSimulator.MouseDown(0)
  for i = 1, 3 do InputSimulator.MouseMove(dragX, dragY - i * 10) end
  InputSimulator.MouseUp(0)

  local state, pitch, frames, locked = "tap", pcw.Angle.y, 0, false
  local function Watch()
    if state == "tap" and Input.GetMouseButtonDown(0) then
      local at = Input.mousePosition
      local id = ChessExtend.GetHits(at.x - M.ViewX, at.y - M.ViewY, 1000, LayerMask.GetMask({"Role"}))
      print("demo: table tap picks tile " .. tostring(id))
      -- The tap was no drag: the table camera takes no turns until the drag below.
      pcw.allowRotation = true
      state = "lift"
    elseif state == "lift" and Input.GetMouseButtonUp(0) then
      state = "press"
    elseif state == "press" and Input.GetMouseButtonDown(0) then
      pitch = pcw.Angle.y
      state = "drag"
    elseif state == "drag" and Input.GetMouseButtonUp(0) then
      print(string.format("demo: table drag turns the pitch from %.0f to %.0f", pitch, pcw.Angle.y))
      local shake = camera.gameObject:AddComponent("CameraShakeWidget")
      shake:ShakeY(0.3)
      state = "shake"
    elseif state == "shake" then
      local shake = camera.gameObject:GetComponent("CameraShakeWidget")
      if shake.IsShaking then
        frames = frames + 1
        locked = locked or pcw.shakeLock
      else
        -- The lock clears in the shake's first step without a shake, after this frame's update.
        state = "after"
      end
    elseif state == "after" then
      print(string.format("demo: table shake for %d frames, input locked %s, then %s", frames, tostring(locked),
                          tostring(pcw.shakeLock)))
      state = "done"
    end
  end
  UpdateBeat:Add(Watch)
end

-- The desk's template carries a dissolve effect (DissolveAddScript, set by its fields) that
-- fades the desk's "_Amount" in from 1 over a second of game time: print it when the table is
-- in and half a second later.
function M.FollowDissolve(desk)
  local renderer = desk:Prefab():GetComponent("MeshRenderer")
  if renderer == nil then
    return
  end
  local mat = renderer.material
  local start = Demo.frames
  print(string.format("demo: table dissolve %.2f", mat:GetFloat("_Amount")))
  local function Follow()
    if Demo.frames - start >= 15 then
      print(string.format("demo: table dissolve %.2f after %d frames", mat:GetFloat("_Amount"), Demo.frames - start))
      UpdateBeat:Remove(Follow)
    end
  end
  UpdateBeat:Add(Follow)
end

function M.Start()
  -- Hosts without the piece classes (a bare script host) have no table to build.
  if ChessData == nil or ChessExtend == nil then
    return
  end
  ChessExtend.CreateMainCamera(19)
  local camera = Camera.main
  local child = GameObject.Find("Camera2D")
  print("demo: table camera " .. camera.gameObject.name .. " tagged " .. camera.gameObject.tag .. " with " ..
        child.name .. ", the main camera " .. tostring(camera == PlayerCameraWidget.Instance.getCamera))
  ShowView(camera)
  -- The UI area's felt covers the screen; the pointer goes through it to the table, as it goes
  -- through the UI over a table scene.
  local felt = GameObject.Find("Background")
  if felt ~= nil then
    felt:GetComponent("Image").raycastTarget = false
  end

  local built = 0
  local first = Demo.frames
  local function Created(id)
    built = built + 1
    if built < TOTAL then
      return
    end
    ChessExtend.SetIndicatorDir(DESK_ID, 1)
    ChessExtend.setCutDown(DESK_ID, 15)
    print("demo: table of " .. ChessMgr.Count() .. " pieces built within " .. (Demo.frames - first) ..
          " frames, table id " .. ChessMgr.DeskID .. ", countdown " .. ChessMgr.GetDesk():CutDownText())
    M.FollowDissolve(ChessMgr.GetDesk())
    Layout()
    ChessExtend.CreateFollowCamera(DESK_ID)
    ChessExtend.LookAtPlayerBack(0, 30, 11)
    local pcw = PlayerCameraWidget.Instance
    print(string.format("demo: table camera at yaw %.0f pitch %.0f, distance %.1f", pcw.Angle.x, pcw.Angle.y,
                        pcw.distance))
    PlayInput(camera)
  end
  Queue(DESK_ID, DESK, 2, Created)
  for i = 1, 2 do
    Queue(DESK_ID + i, DICE, 7, Created)
  end
  for i = 1, TILES do
    Queue(i, TILE, 1, Created)
  end
  print("demo: table queued " .. TOTAL .. " pieces")
end

return M
