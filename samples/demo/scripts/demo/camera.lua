-- The demo's camera area: the table seen through a camera, shown in the UI.
--
-- A camera looks down at the table (the table area's pieces when it has built them, and a felt
-- board with a row of tiles and two dice of this area's own) and draws into a render texture.
-- The camera and its bloom image effect come from a bundle template (demo/democam) with their
-- fields. The picture is read back into a texture that a raw image on an overlay canvas shows at the
-- bottom of the screen, so `mjclient <demo> --screenshot FILE.png` shows the table under the
-- camera. Renderers are drawn as flat-shaded boxes of their bounds in their material's colour.
local M = {}

local function C(r, g, b)
  return Color.New(r / 255, g / 255, b / 255, 1)
end

M.Colors = {
  sky = C(25, 30, 45),
  felt = C(30, 120, 70),
  wood = C(120, 70, 30),
  tile = C(245, 240, 220),
  back = C(40, 140, 200),
  die = C(250, 250, 250),
}

M.Width, M.Height = 320, 180

-- A box primitive at a position with a scale and a plain colour.
local function Box(name, pos, scale, color)
  local go = GameObject.CreatePrimitive(PrimitiveType.Cube)
  go.name = name
  go.transform.position = pos
  go.transform.localScale = scale
  local mat = Material.New(Shader.Find("Standard"))
  mat.color = color
  go:GetComponent("MeshRenderer").sharedMaterial = mat
  return go
end

local function BuildTable(root)
  local colors = M.Colors
  local o = root
  Box("DemoBoard", Vector3.New(o.x, o.y - 0.3, o.z), Vector3.New(8, 0.4, 5), colors.wood)
  Box("DemoFelt", Vector3.New(o.x, o.y - 0.05, o.z), Vector3.New(7.2, 0.1, 4.2), colors.felt)
  local n = 0
  for i = -3, 3 do
    Box("DemoTile" .. i, Vector3.New(o.x + i * 0.75, o.y + 0.25, o.z - 1.2), Vector3.New(0.6, 0.5, 0.4), colors.tile)
    Box("DemoTileBack" .. i, Vector3.New(o.x + i * 0.75, o.y + 0.15, o.z + 1.4), Vector3.New(0.6, 0.3, 0.4), colors.back)
    n = n + 2
  end
  Box("DemoDie1", Vector3.New(o.x - 0.5, o.y + 0.2, o.z + 0.1), Vector3.New(0.4, 0.4, 0.4), colors.die)
  Box("DemoDie2", Vector3.New(o.x + 0.4, o.y + 0.2, o.z - 0.2), Vector3.New(0.4, 0.4, 0.4), colors.die)
  return n + 4
end

function M.Start()
  -- Hosts without the app's object pools (a bare script host) have no camera template to load.
  if AppPoolExtend == nil then
    print("demo: camera needs the app's object pools")
    return
  end
  -- The table stands away from the world's origin, where other areas place their pieces.
  local centre = Vector3.New(0, 0, 40)
  local pieces = BuildTable(centre)

  -- The camera comes from the demo's camera bundle: a camera with a bloom image effect, both
  -- set up by the template's fields.
  AppPoolExtend.Load("demo/democam", function(url, ok, camGo)
    if not ok or camGo == nil then
      print("demo: camera template " .. url .. " missing")
      return
    end
    M.Show(camGo, centre, pieces)
  end, false, 3, 0, 0, 1)
end

function M.Show(camGo, centre, pieces)
  camGo.transform.position = Vector3.New(centre.x, centre.y + 6, centre.z - 6.5)
  camGo.transform:LookAt(centre)
  local cam = camGo:GetComponent("Camera")
  local bloom = camGo:GetComponent("IE_Bloom")
  local rt = RenderTexture.New(M.Width, M.Height, 16)
  cam.targetTexture = rt
  cam:Render()

  -- Read the camera's picture back into a texture the UI can show.
  local tex = Texture2D.New(M.Width, M.Height)
  RenderTexture.active = rt
  local read = tex:ReadPixels(Rect.New(0, 0, M.Width, M.Height), 0, 0)
  RenderTexture.active = nil
  tex:Apply()

  local go = GameObject.New("DemoCameraCanvas")
  go:AddComponent("RectTransform")
  local canvas = go:AddComponent("Canvas")
  canvas.renderMode = RenderMode.ScreenSpaceOverlay
  canvas.sortingOrder = 10
  local scaler = go:AddComponent("CanvasScaler")
  scaler.uiScaleMode = CanvasScaler.ScaleMode.ScaleWithScreenSize
  scaler.referenceResolution = Vector2.New(720, 1280)
  scaler.matchWidthOrHeight = 1
  local viewGo = GameObject.New("TableView")
  local view = viewGo:AddComponent("RectTransform")
  view:SetParent(canvas.transform, false)
  view.anchoredPosition = Vector2.New(0, -530)
  view.sizeDelta = Vector2.New(M.Width, M.Height)
  local raw = viewGo:AddComponent("RawImage")
  raw.texture = tex
  raw.raycastTarget = false
  Canvas.ForceUpdateCanvases()

  M.camera, M.texture, M.view = cam, tex, raw
  print(string.format("demo: camera %dx%d of %d pieces, read %s, %d cameras, effect %s", M.Width, M.Height, pieces,
                      tostring(read), Camera.allCamerasCount, bloom ~= nil and "IE_Bloom" or "none"))
end

return M
