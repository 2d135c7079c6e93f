-- The demo's list area: a long list (10,000 rows) in a recycling vertical list, scrolled by
-- simulated touches the script queues, so a run of the same number of frames prints the same
-- lines.
--
-- The list is built the way a UI template would carry it: a view with the list component, a
-- content rectangle with a vertical layout and a size fitter, a hidden row template under a
-- cache root. Only the rows that cover the view exist; the scripts bind each row object by its
-- hash in the instance callback and fill it in the render callback.
local M = {}

M.rows = 10000
M.made = 0
M.labels = {}  -- hash -> the row's label
M.shown = {}   -- hash -> index the row shows

local function Rect(parent, name, w, h)
  local go = GameObject.New(name)
  local rt = go:AddComponent("RectTransform")
  if parent ~= nil then rt:SetParent(parent, false) end
  rt.sizeDelta = Vector2.New(w, h)
  return rt
end

-- The first and last index the content's rows show, in child order.
local function Range()
  local content = M.list.content
  local first, last
  for i = 0, content.childCount - 1 do
    local index = M.shown[content:GetChild(i).gameObject:GetInstanceID()]
    if index ~= nil then
      first = first or index
      last = index
    end
  end
  return first or -1, last or -1
end

local function Report(what)
  local first, last = Range()
  print(string.format("demo: list %s: rows %d..%d of %d, %d objects", what, first, last, M.rows, M.made))
end

-- A drag on the list: press at (x, y), move `steps` frames by `dy` each, release.
local function Drag(x, y, dy, steps)
  InputSimulator.Touch(0, TouchPhase.Began, x, y)
  for i = 1, steps do InputSimulator.Touch(0, TouchPhase.Moved, x, y + dy * i) end
  InputSimulator.Touch(0, TouchPhase.Ended, x, y + dy * steps)
end

function M.Start()
  if KivUI == nil or KivUI.KivLoopVScrollRect == nil then
    print("demo: list needs the UI framework's lists")
    return
  end
  if EventSystem.current == nil then
    GameObject.New("EventSystem"):AddComponent("EventSystem")
  end
  local go = GameObject.New("ListCanvas")
  go:AddComponent("RectTransform")
  local canvas = go:AddComponent("Canvas")
  canvas.renderMode = RenderMode.ScreenSpaceOverlay
  canvas.sortingOrder = 10
  go:AddComponent("GraphicRaycaster")
  -- Drawn invisibly (it still takes the touches), so the UI area's picture stays as it is.
  go:AddComponent("CanvasGroup").alpha = 0
  local root = canvas.transform
  M.canvasObject = go

  -- The view: 400 x 600 in the middle of the screen.
  local view = Rect(root, "LongList", 400, 600)
  view.anchoredPosition = Vector2.New(0, 0)
  view.gameObject:AddComponent("Image").color = Color.New(0.1, 0.1, 0.15, 1)
  local content = Rect(view, "Content", 0, 0)
  content.anchorMin = Vector2.New(0, 1)
  content.anchorMax = Vector2.New(1, 1)
  content.pivot = Vector2.New(0.5, 1)
  local layout = content.gameObject:AddComponent("VerticalLayoutGroup")
  layout.spacing = 4
  layout.childControlHeight = false
  layout.childForceExpandHeight = false
  content.gameObject:AddComponent("ContentSizeFitter").verticalFit = ContentSizeFitter.FitMode.PreferredSize

  local cache = Rect(root, "ListCache", 0, 0)
  local row = Rect(cache, "Row", 400, 96)
  row.gameObject:AddComponent("Image").color = Color.New(0.9, 0.85, 0.7, 1)
  local label = Rect(row, "Label", 380, 80).gameObject:AddComponent("Text")
  label.fontSize = 32
  label.color = Color.New(0.1, 0.1, 0.1, 1)
  label.raycastTarget = false
  row.gameObject:SetActive(false)

  local list = view.gameObject:AddComponent("LoopVerticalScrollRect")
  if list == nil then
    print("demo: list needs the UI framework's lists")
    go:SetActive(false)
    return
  end
  list.content = content
  list.cachePool = cache
  list.itemTemplate = row.gameObject
  list.horizontal = false
  M.list = list

  local widget = KivUI.KivLoopVScrollRect.Create(view.gameObject)
  if widget == nil then
    -- Without the game's UI plug-in factory the list cannot be reached.
    print("demo: list has no plug-in factory")
    return
  end
  widget:Initilize(function(obj, hash)
    M.made = M.made + 1
    M.labels[hash] = obj.transform:GetChild(0).gameObject:GetComponent("Text")
  end, function(hash, index)
    M.shown[hash] = index
    local text = M.labels[hash]
    if text ~= nil then text.text = "第 " .. (index + 1) .. " 行" end
  end)
  widget:UpdateItemCount(M.rows)
  widget:Fill(0)
  M.widget = widget

  coroutine.start(function()
    coroutine.step(10)
    Report("filled")
    -- A fling upward: the rows run on with inertia after the release.
    Drag(360, 400, 50, 8)
    coroutine.step(90)
    Report("after a fling")
    widget:Scroll(5000)
    coroutine.step(2)
    Report("jump to 5000")
    widget:MoveEnd()
    coroutine.step(2)
    Report("end (" .. (widget:IsEnd() and "at the end" or "not at the end") .. ")")
    -- Pull down from the end: back toward the start, the spring settles.
    Drag(360, 500, -50, 6)
    coroutine.step(60)
    Report("after a pull back")
    M.canvasObject:SetActive(false)
  end)
end

return M
