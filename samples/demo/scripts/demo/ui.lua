-- The demo's UI area: a screen canvas built from scripts with the engine's UI classes.
--
-- A scaled canvas (reference 720 x 1280, fit to the height) holds, from the top: a title in
-- Chinese and Latin, a nine-sliced panel with a line of CJK text, a horizontal progress bar
-- (a filled image) beside a radial one, a button with a label and a click listener, and a row
-- of five tiles placed by a horizontal layout group. `mjclient <demo> --screenshot FILE.png`
-- shows it.
local M = {}

-- Colours in whole steps of 1/255, so that the drawn pixels are exact.
local function C(r, g, b, a)
  return Color.New(r / 255, g / 255, b / 255, (a or 255) / 255)
end

M.Colors = {
  felt = C(20, 90, 50),
  gold = C(230, 180, 40),
  cream = C(250, 240, 210),
  ink = C(30, 40, 30),
  barBack = C(60, 60, 60),
  bar = C(255, 128, 0),
  button = C(200, 40, 40),
  tile = C(245, 240, 220),
  white = C(255, 255, 255),
}

-- A child rectangle centred on its parent at (x, y) from the parent's centre.
local function Child(parent, name, x, y, w, h)
  local go = GameObject.New(name)
  local rt = go:AddComponent("RectTransform")
  rt:SetParent(parent, false)
  rt.anchoredPosition = Vector2.New(x, y)
  rt.sizeDelta = Vector2.New(w, h)
  return rt
end
M.Child = Child

-- A rectangle that fills its parent.
local function Stretch(parent, name)
  local rt = Child(parent, name, 0, 0, 0, 0)
  rt.anchorMin = Vector2.zero
  rt.anchorMax = Vector2.one
  rt.sizeDelta = Vector2.zero
  return rt
end

local function Label(parent, text, size, color)
  local label = Stretch(parent, "Text").gameObject:AddComponent("Text")
  label.text = text
  label.fontSize = size
  label.color = color
  label.alignment = TextAnchor.MiddleCenter
  label.horizontalOverflow = HorizontalWrapMode.Overflow
  label.raycastTarget = false
  return label
end

-- A 16 x 16 panel texture: a 4-pixel gold frame around a cream centre, sliced at the frame.
local function PanelSprite()
  local tex = Texture2D.New(16, 16)
  local colors = M.Colors
  for y = 0, 15 do
    for x = 0, 15 do
      local edge = x < 4 or y < 4 or x > 11 or y > 11
      tex:SetPixel(x, y, edge and colors.gold or colors.cream)
    end
  end
  tex:Apply()
  return Sprite.Create(tex, Rect.New(0, 0, 16, 16), Vector2.New(0.5, 0.5), 100, Vector4.New(4, 4, 4, 4))
end

-- A plain white sprite: filled images need one to fill (without a sprite an image is drawn whole).
local function WhiteSprite()
  local tex = Texture2D.New(4, 4)
  for y = 0, 3 do
    for x = 0, 3 do
      tex:SetPixel(x, y, M.Colors.white)
    end
  end
  tex:Apply()
  return Sprite.Create(tex, Rect.New(0, 0, 4, 4), Vector2.New(0.5, 0.5))
end

function M.Start()
  local colors = M.Colors
  local go = GameObject.New("DemoCanvas")
  go:AddComponent("RectTransform")
  local canvas = go:AddComponent("Canvas")
  canvas.renderMode = RenderMode.ScreenSpaceOverlay
  local scaler = go:AddComponent("CanvasScaler")
  scaler.uiScaleMode = CanvasScaler.ScaleMode.ScaleWithScreenSize
  scaler.referenceResolution = Vector2.New(720, 1280)
  scaler.matchWidthOrHeight = 1
  go:AddComponent("GraphicRaycaster")
  local root = canvas.transform

  local back = Stretch(root, "Background").gameObject:AddComponent("Image")
  back.color = colors.felt

  local title = Child(root, "Title", 0, 520, 680, 90)
  Label(title, "麻将 Mahjong 演示", 56, colors.white)

  local panel = Child(root, "Panel", 0, 300, 600, 200)
  local panelImage = panel.gameObject:AddComponent("Image")
  panelImage.sprite = PanelSprite()
  panelImage.type = Image.Type.Sliced
  Label(panel, "东南西北 中发白", 44, colors.ink)

  local barBack = Child(root, "Bar", -80, 80, 400, 30).gameObject:AddComponent("Image")
  barBack.color = colors.barBack
  local bar = Stretch(barBack.transform, "Fill").gameObject:AddComponent("Image")
  bar.sprite = WhiteSprite()
  bar.color = colors.bar
  bar.type = Image.Type.Filled
  bar.fillMethod = Image.FillMethod.Horizontal
  bar.fillOrigin = Image.OriginHorizontal.Left
  bar.fillAmount = 0.6

  local dial = Child(root, "Dial", 230, 80, 120, 120).gameObject:AddComponent("Image")
  dial.sprite = bar.sprite
  dial.color = colors.gold
  dial.type = Image.Type.Filled
  dial.fillMethod = Image.FillMethod.Radial360
  dial.fillOrigin = Image.Origin360.Top
  dial.fillAmount = 0.75

  local buttonRect = Child(root, "StartButton", 0, -120, 300, 100)
  local buttonImage = buttonRect.gameObject:AddComponent("Image")
  buttonImage.color = colors.button
  local button = buttonRect.gameObject:AddComponent("Button")
  button.targetGraphic = buttonImage
  M.clicks = 0
  button.onClick:AddListener(function()
    M.clicks = M.clicks + 1
    print("demo: ui button clicked " .. M.clicks)
  end)
  Label(buttonRect, "开始游戏", 40, colors.white)

  local row = Child(root, "TileRow", 0, -360, 660, 110)
  local layout = row.gameObject:AddComponent("HorizontalLayoutGroup")
  layout.padding = RectOffset.New(10, 10, 10, 10)
  layout.spacing = 12
  layout.childControlWidth = true
  layout.childControlHeight = true
  layout.childForceExpandWidth = true
  layout.childForceExpandHeight = true
  local names = {"一万", "二万", "三万", "四万", "五万"}
  M.tiles = {}
  for i, name in ipairs(names) do
    local tile = Child(row, "Tile" .. i, 0, 0, 50, 50)
    local img = tile.gameObject:AddComponent("Image")
    img.color = colors.tile
    Label(tile, name, 30, colors.ink)
    M.tiles[i] = tile
  end

  Canvas.ForceUpdateCanvases()
  M.canvas = canvas
  M.button = button
  local tile = M.tiles[1].rect
  print(string.format("demo: ui canvas %dx%d scale %.2f, %d tiles of %.1fx%.1f, first at x %.1f, button %s",
                      math.floor(root.rect.width + 0.5), math.floor(root.rect.height + 0.5), canvas.scaleFactor,
                      #M.tiles, tile.width, tile.height, M.tiles[1]:GetWorldCorners()[1].x,
                      button.onClick:GetListenerCount() == 1 and "listening" or "deaf"))
end

return M
