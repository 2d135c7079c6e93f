// Scripts build and drive UI through the engine's registered UI classes: canvases with scalers,
// layout groups, images, text, buttons, toggles, sliders and input fields, their event lists
// with Lua listeners, and the 2D area queries.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "support/EngineLuaFixture.h"

using namespace engine;

namespace {

// Lua helpers every test shares: a screen-sized root canvas and rect children.
constexpr const char* kHelpers = R"lua(
  function MakeCanvas()
    local go = GameObject.New("Canvas")
    go:AddComponent("RectTransform")
    local canvas = go:AddComponent("Canvas")
    local scaler = go:AddComponent("CanvasScaler")
    scaler.uiScaleMode = CanvasScaler.ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = Vector2.New(720, 1280)
    scaler.matchWidthOrHeight = 1
    go:AddComponent("GraphicRaycaster")
    return canvas
  end
  function MakeRect(parent, name, w, h)
    local go = GameObject.New(name)
    local rt = go:AddComponent("RectTransform")
    rt:SetParent(parent, false)
    rt.sizeDelta = Vector2.New(w or 100, h or 100)
    return rt
  end
  function Near(a, b) return math.abs(a - b) < 1e-3 end
)lua";

// Drives the UI from Lua and checks the result in the script and from C++. SetUp loads the Lua
// helpers into the fresh state, so each test can call MakeCanvas, MakeRect and Near. What a test
// needs after its chunk ends, such as a counter or a button, must be a Lua global: later chunks
// and Number can reach globals but not locals. Layout results are read after
// Canvas.ForceUpdateCanvases, and clicks go in through the event system or straight through an
// event's Invoke.
class UIBindingsTest : public EngineLuaFixture {
 protected:
  void SetUp() override {
    EngineLuaFixture::SetUp();
    // The base SetUp has to come first, since the helpers are defined in the Lua state that the
    // fixture provides.
    Run(kHelpers);
  }
  // Reads a Lua global as a double, so a script must leave its result in a global of that name,
  // not in a local.
  double Number(const std::string& global) { return state->Get<double>(global); }
};

// The row is 400 wide and its content wants 5 + 50 + 10 + 100 + 10 + 150 + 5 = 330, so there is
// room for every cell at its preferred width. Width control lets the group resize the cells from
// their initial 10, and switching off forced expansion keeps the spare 70 from being shared out.
// The scaler matches height only: 1280 / 1280 gives scale 1, so canvas units equal pixels in the
// figures below.
TEST_F(UIBindingsTest, ScriptsLayOutARowAndReadTheRectangles) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local row = MakeRect(canvas.transform, "Row", 400, 100)
    row.anchorMin = Vector2.New(0, 1)
    row.anchorMax = Vector2.New(0, 1)
    row.pivot = Vector2.New(0, 1)
    row.anchoredPosition = Vector2.New(20, -30)
    local group = row.gameObject:AddComponent("HorizontalLayoutGroup")
    group.spacing = 10
    group.padding = RectOffset.New(5, 5, 0, 0)
    group.childControlWidth = true
    group.childForceExpandWidth = false
    group.childAlignment = TextAnchor.MiddleLeft
    cells = {}
    for i = 1, 3 do
      local cell = MakeRect(row, "Cell" .. i, 10, 10)
      local le = cell.gameObject:AddComponent("LayoutElement")
      le.preferredWidth = 50 * i
      cells[i] = cell
    end
    Canvas.ForceUpdateCanvases()
    assert(Near(cells[1].rect.width, 50), cells[1].rect.width)
    assert(Near(cells[3].rect.width, 150))
    -- Left padding 5, then 50 + 10 spacing: the second cell starts at x = 65 within the row.
    local corners = cells[2]:GetWorldCorners()
    assert(#corners == 4)
    secondLeft = corners[1].x
    assert(Near(LayoutUtility.GetPreferredWidth(row), 5 + 50 + 10 + 100 + 10 + 150 + 5))
    assert(Near(group.preferredWidth, 330))
    -- The canvas fits the 720 x 1280 screen at scale 1.
    assert(Near(canvas.scaleFactor, 1))
    assert(canvas.isRootCanvas)
    assert(canvas.rootCanvas == canvas)
  )lua");
  // The row's left edge is 20 from the left of the screen, because its anchor and pivot both sit
  // at the left. Padding, first cell and spacing add 65, so the second cell starts at 85. The
  // value comes from the first corner that GetWorldCorners returns, in Lua's counting from 1.
  EXPECT_NEAR(Number("secondLeft"), 20 + 5 + 50 + 10, 1e-3);
}

// Anchor and pivot at the lower left put the rectangle at x 100 to 300 and y 100 to 200 on the
// screen. Local points are measured from the pivot, so (150, 120) becomes (50, 20). The points
// (299, 199) and (301, 150) lie one pixel inside and one pixel outside the right edge. The camera
// argument may be nil or left out, and a nil rectangle gives false instead of an error.
TEST_F(UIBindingsTest, ScreenPointsIntoRectanglesFromScripts) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local r = MakeRect(canvas.transform, "R", 200, 100)
    r.anchorMin = Vector2.New(0, 0)
    r.anchorMax = Vector2.New(0, 0)
    r.pivot = Vector2.New(0, 0)
    r.anchoredPosition = Vector2.New(100, 100)
    local ok, p = RectTransformUtility.ScreenPointToLocalPointInRectangle(r, Vector2.New(150, 120), nil)
    assert(ok and Near(p.x, 50) and Near(p.y, 20))
    assert(RectTransformUtility.RectangleContainsScreenPoint(r, Vector2.New(299, 199)))
    assert(not RectTransformUtility.RectangleContainsScreenPoint(r, Vector2.New(301, 150), nil))
    local gone = RectTransformUtility.ScreenPointToWorldPointInRectangle(nil, Vector2.New(0, 0))
    assert(gone == false)
  )lua");
}

// With anchors stretched over the 720 x 1280 parent, the offsets are distances from the parent's
// edges: the width is 720 - 10 - 30 = 680 and the height 1280 - 20 - 40 = 1220. The sizeDelta is
// offsetMax minus offsetMin, hence -40 and -60. The inset call then fixes the height at 50, with
// the top edge 100 below the parent's. GetLocalCorners both returns the corners and fills the
// table it is given. Corners 1 and 3 are diagonal, while 1 and 2 share a vertical side.
TEST_F(UIBindingsTest, RectTransformMembersFromScripts) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local rt = MakeRect(canvas.transform, "Box", 200, 80)
    rt.anchorMin = Vector2.New(0, 0)
    rt.anchorMax = Vector2.New(1, 1)
    rt.offsetMin = Vector2.New(10, 20)
    rt.offsetMax = Vector2.New(-30, -40)
    assert(Near(rt.rect.width, 720 - 40), rt.rect.width)
    assert(Near(rt.rect.height, 1280 - 60))
    assert(Near(rt.sizeDelta.x, -40) and Near(rt.sizeDelta.y, -60))
    rt:SetInsetAndSizeFromParentEdge(RectTransform.Edge.Top, 100, 50)
    assert(Near(rt.rect.height, 50))
    assert(Near(rt.offsetMax.y, -100))
    rt:SetSizeWithCurrentAnchors(RectTransform.Axis.Horizontal, 300)
    assert(Near(rt.rect.width, 300))
    local into = {}
    local corners = rt:GetLocalCorners(into)
    assert(#corners == 4, #corners)
    assert(Near(corners[3].x - corners[1].x, 300), corners[3].x - corners[1].x)
    assert(#into == 4, #into)
    assert(Near(into[3].x - into[1].x, 300) and Near(into[2].y - into[1].y, 50))
    rt.anchoredPosition3D = Vector3.New(1, 2, 3)
    assert(Near(rt.anchoredPosition.x, 1) and Near(rt.localPosition.z, 3))
    -- The rect transform is the object's own transform.
    assert(rt.gameObject.transform == rt)
  )lua");
}

// The counters, the button and onFirst are globals because three chunks and the C++ checks share
// them. RemoveListener finds a listener by the function value itself, so onFirst needs a name,
// while the second listener is anonymous and can go only with RemoveAllListeners. The Image gives
// the button a graphic for the click to land on.
TEST_F(UIBindingsTest, ButtonClickReachesLuaListenersAndARemovedOneIsNotCalled) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local rt = MakeRect(canvas.transform, "Button", 200, 100)
    rt.anchoredPosition = Vector2.New(0, 0)
    local img = rt.gameObject:AddComponent("Image")
    btn = rt.gameObject:AddComponent("Button")
    btn.targetGraphic = img
    first, second = 0, 0
    onFirst = function() first = first + 1 end
    btn.onClick:AddListener(onFirst)
    btn.onClick:AddListener(function() second = second + 1 end)
    Canvas.ForceUpdateCanvases()
  )lua");
  // A real click at the centre of the screen, where the button lies.
  ui::EventSystem::Click(Vector2(360, 640));
  // One click must run each listener exactly once.
  EXPECT_EQ(Number("first"), 1);
  EXPECT_EQ(Number("second"), 1);

  // The counts show that removal takes out the one matching function and that an equal-looking but
  // different function matches nothing.
  Run(R"lua(
    assert(btn.onClick:GetListenerCount() == 2)
    btn.onClick:RemoveListener(onFirst)
    assert(btn.onClick:GetListenerCount() == 1)
    -- A function that was never added removes nothing.
    btn.onClick:RemoveListener(function() end)
    assert(btn.onClick:GetListenerCount() == 1)
  )lua");
  ui::EventSystem::Click(Vector2(360, 640));
  // Still 1 from the first click, since onFirst was taken out before the second one.
  EXPECT_EQ(Number("first"), 1);
  EXPECT_EQ(Number("second"), 2);

  // Invoke calls the listeners without a click, which takes second from 2 to 3. After
  // RemoveAllListeners another Invoke changes nothing.
  Run(R"lua(
    btn.onClick:Invoke()
    assert(first == 1 and second == 3)
    btn.onClick:RemoveAllListeners()
    btn.onClick:Invoke()
    assert(second == 3)
    -- Switched off, the button takes no clicks.
    btn.onClick:AddListener(onFirst)
    btn.interactable = false
  )lua");
  ui::EventSystem::Click(Vector2(360, 640));
  // onFirst is registered again at this point, so a count that stays at 1 shows that interactable
  // = false held the click back, not that nobody was listening.
  EXPECT_EQ(Number("first"), 1);
}

// The failing listener is added first on purpose. If its error stopped the round, the second
// listener would not run and ran would stay 0. No canvas is needed, because Invoke reaches the
// listeners without any hit test.
TEST_F(UIBindingsTest, AFailingListenerIsLoggedAndTheOthersStillRun) {
  Run(R"lua(
    local go = GameObject.New("B")
    go:AddComponent("RectTransform")
    btn = go:AddComponent("Button")
    ran = 0
    btn.onClick:AddListener(function() error("boom") end)
    btn.onClick:AddListener(function() ran = ran + 1 end)
  )lua");
  // Empties the recent log so that the "boom" found below can only come from this Invoke.
  Debug::ClearRecent();
  Run("btn.onClick:Invoke()");
  EXPECT_EQ(Number("ran"), 1);
  // The error does not reach the caller of Invoke, so the log is where a script author finds out
  // about it.
  EXPECT_TRUE(Debug::RecentContains("boom", LogType::Error));
}

// A script can keep btn.onClick longer than the button itself. After DestroyImmediate the kept
// list still accepts AddListener and Invoke without raising an error, but it stores nothing, so
// its count is 0.
TEST_F(UIBindingsTest, AnEventListKeptAfterItsControlIsGoneDoesNothing) {
  Run(R"lua(
    local go = GameObject.New("B")
    go:AddComponent("RectTransform")
    local btn = go:AddComponent("Button")
    ev = btn.onClick
    UnityEngine.Object.DestroyImmediate(go)
    ev:AddListener(function() end)
    ev:Invoke()
    assert(ev:GetListenerCount() == 0)
  )lua");
}

// Each typed character raises its own change event, so four characters give four entries and the
// second one holds the first two characters. After the Backspace three characters remain, and the
// limit of 8 leaves room for five of the nine digits. A newline raises both submit and end of edit
// and drops the focus. A script validator gets a code point and returns the one to insert, or 0 to
// refuse it: 97 becomes 65, so "a1-b2" turns into "A1B2". It is cleared before the integer check,
// which then rests on the content type alone.
TEST_F(UIBindingsTest, ScriptsTypeIntoAnInputFieldAndHearItsEvents) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local rt = MakeRect(canvas.transform, "Input", 300, 60)
    rt.gameObject:AddComponent("Image")
    field = rt.gameObject:AddComponent("InputField")
    local label = MakeRect(rt, "Text", 300, 60).gameObject:AddComponent("Text")
    field.textComponent = label
    field.characterLimit = 8
    changes, submitted, ended = {}, nil, nil
    field.onValueChanged:AddListener(function(t) changes[#changes + 1] = t end)
    field.onSubmit:AddListener(function(t) submitted = t end)
    field.onEndEdit:AddListener(function(t) ended = t end)
    field:ActivateInputField()
    assert(field.isFocused)
    field:TypeText("麻将ab")
    assert(field.text == "麻将ab", field.text)
    assert(#changes == 4 and changes[2] == "麻将")
    field:Backspace()
    assert(field.text == "麻将a")
    field:TypeText("123456789")
    -- The limit counts characters, not bytes.
    assert(field.text == "麻将a12345", field.text)
    field:TypeText("\n")
    assert(submitted == "麻将a12345")
    assert(ended == "麻将a12345")
    assert(not field.isFocused)
    assert(label.text == "麻将a12345")

    -- A script's own validation: digits only, letters turned upper-case.
    local other = MakeRect(canvas.transform, "Input2", 300, 60).gameObject:AddComponent("InputField")
    other.onValidateInput = function(text, pos, ch)
      if ch >= 48 and ch <= 57 then return ch end
      if ch >= 97 and ch <= 122 then return ch - 32 end
      return 0
    end
    other:ActivateInputField()
    other:TypeText("a1-b2")
    assert(other.text == "A1B2", other.text)
    other.contentType = InputField.ContentType.IntegerNumber
    other.onValidateInput = nil
    other.text = ""
    other:TypeText("x7y")
    assert(other.text == "7", other.text)
  )lua");
}

// Both toggles are switched off before the listeners are added, so seen starts empty. Turning b on
// adds one entry, and turning a on adds two, because the group switches b off; the silent setter
// leaves the count at 3. The slider rounds 3.6 to 4, which is 0.4 of the range 0 to 10. Five
// scrollbar steps lie at 0, 0.25, 0.5, 0.75 and 1, so 0.3 snaps to 0.25. That lands in values[2],
// as the slider's silent change to 7 added nothing.
TEST_F(UIBindingsTest, TogglesSlidersAndScrollbarsPassTheirValuesToListeners) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local groupGo = MakeRect(canvas.transform, "Group").gameObject
    local group = groupGo:AddComponent("ToggleGroup")
    local a = MakeRect(groupGo.transform, "A").gameObject:AddComponent("Toggle")
    local b = MakeRect(groupGo.transform, "B").gameObject:AddComponent("Toggle")
    group.allowSwitchOff = true
    a.group = group
    b.group = group
    a.isOn = false
    b.isOn = false
    seen = {}
    a.onValueChanged:AddListener(function(on) seen[#seen + 1] = "a" .. tostring(on) end)
    b.onValueChanged:AddListener(function(on) seen[#seen + 1] = "b" .. tostring(on) end)
    b.isOn = true
    assert(b.isOn and not a.isOn)
    assert(#group:ActiveToggles() == 1)
    a.isOn = true
    assert(a.isOn and not b.isOn)
    after = table.concat(seen, " ")
    b:SetIsOnWithoutNotify(false)
    assert(#seen == 3)

    local slider = MakeRect(canvas.transform, "Slider", 200, 20).gameObject:AddComponent("Slider")
    slider.minValue = 0
    slider.maxValue = 10
    slider.wholeNumbers = true
    values = {}
    slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
    slider.value = 3.6
    assert(slider.value == 4)
    assert(Near(slider.normalizedValue, 0.4))
    slider:SetValueWithoutNotify(7)
    assert(#values == 1 and values[1] == 4)
    slider.direction = Slider.Direction.TopToBottom

    local bar = MakeRect(canvas.transform, "Bar", 20, 200).gameObject:AddComponent("Scrollbar")
    bar.numberOfSteps = 5
    bar.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
    bar.value = 0.3
    assert(Near(values[2], 0.25), values[2])
  )lua");
  // The globals seen and after outlive the first chunk. The checks leave open whether "atrue" or
  // "bfalse" came first, so the group may notify in either order.
  Run(R"lua(
    assert(seen[1] == "btrue", seen[1])
    assert(after:find("atrue") and after:find("bfalse"), after)
  )lua");
}

// A fill amount of 1.5 is cut to 1, and SetNativeSize replaces the width of 64 with the sprite's
// 8. Colour tags are markup and do not count, so four characters are visible. A character the font
// lacks makes GetCharacterInfo return false as its first result. Label and glyph are both measured
// at size 32, so the text width should be four times the glyph's advance; the tolerance of 4
// allows one unit per character.
TEST_F(UIBindingsTest, ImagesTextsAndFontsFromScripts) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local tex = Texture2D.New(8, 8)
    for y = 0, 7 do for x = 0, 7 do tex:SetPixel(x, y, Color.New(1, 0, 0, 1)) end end
    tex:Apply()
    local sprite = Sprite.Create(tex, Rect.New(0, 0, 8, 8), Vector2.New(0.5, 0.5), 100, Vector4.New(2, 2, 2, 2))
    assert(sprite.border.x == 2)
    local img = MakeRect(canvas.transform, "Img", 64, 32).gameObject:AddComponent("Image")
    img.sprite = sprite
    assert(img.sprite == sprite)
    img.type = Image.Type.Sliced
    assert(img.hasBorder)
    img.type = Image.Type.Filled
    img.fillMethod = Image.FillMethod.Radial90
    img.fillOrigin = Image.Origin90.TopRight
    img.fillAmount = 1.5
    assert(img.type == Image.Type.Filled and img.fillOrigin == 2 and img.fillAmount == 1)
    img:SetNativeSize()
    assert(Near(img.rectTransform.rect.width, 8))
    img.color = Color.New(0, 1, 0, 0.5)
    assert(Near(img.color.a, 0.5))
    assert(img.canvas == canvas)

    local raw = MakeRect(canvas.transform, "Raw", 10, 10).gameObject:AddComponent("RawImage")
    raw.texture = tex
    raw.uvRect = Rect.New(0, 0, 0.5, 0.5)
    assert(raw.texture == tex and Near(raw.uvRect.width, 0.5))

    label = MakeRect(canvas.transform, "Label", 400, 100).gameObject:AddComponent("Text")
    label.text = "<color=#ff0000>东南</color>西北"
    label.fontSize = 32
    label.alignment = TextAnchor.MiddleCenter
    label.horizontalOverflow = HorizontalWrapMode.Overflow
    label.verticalOverflow = VerticalWrapMode.Overflow
    label.fontStyle = FontStyle.Bold
    assert(label.alignment == TextAnchor.MiddleCenter)
    width = label.preferredWidth
    Canvas.ForceUpdateCanvases()
    assert(label.characterCountVisible == 4, label.characterCountVisible)
    assert(label.lineCount == 1)

    local font = Font.default
    assert(font:HasCharacter(utf8.codepoint("中")))
    font:RequestCharactersInTexture("中文", 32)
    local ok, info = font:GetCharacterInfo(utf8.codepoint("中"), 32)
    assert(ok and info.advance > 0)
    glyph = info.advance
    local missing = font:GetCharacterInfo(0x10FFFE, 32)
    assert(missing == false)
  )lua");
  // Four CJK characters of equal advance, unwrapped.
  EXPECT_NEAR(Number("width"), 4 * Number("glyph"), 4.0);
}

// A canvas below another one is not a root, yet with overrideSorting it keeps its own order of 7.
// The group does not touch the button's own flag: interactable stays true, while IsInteractable
// also takes the groups above into account and is false.
TEST_F(UIBindingsTest, CanvasGroupsAndSortingFromScripts) {
  Run(R"lua(
    local canvas = MakeCanvas()
    local inner = MakeRect(canvas.transform, "Inner").gameObject
    local sub = inner:AddComponent("Canvas")
    sub.overrideSorting = true
    sub.sortingOrder = 7
    assert(sub.sortingOrder == 7 and not sub.isRootCanvas)
    local group = inner:AddComponent("CanvasGroup")
    group.alpha = 0.25
    group.interactable = false
    local btn = MakeRect(inner.transform, "Btn").gameObject:AddComponent("Button")
    assert(btn.interactable and not btn:IsInteractable())
    hits = #GraphicRaycaster.RaycastAll(Vector2.New(360, 640))
  )lua");
  // The button was added without an Image or Text, so there is no graphic for the ray to meet.
  EXPECT_EQ(Number("hits"), 0);  // nothing there takes raycasts
}

// The first box is 2 wide around the origin and reaches from -1 to 1, so (0.9, 0.9) is inside. The
// small area meets only that box, while the one from -5 to 15 also takes in the second at x = 10.
// OverlapAreaAll returns a list, whereas the single form returns nil when it finds nothing.
TEST_F(UIBindingsTest, BoxCollidersAnswerAreaQueries) {
  Run(R"lua(
    local a = GameObject.New("A")
    local box = a:AddComponent("BoxCollider2D")
    box.size = Vector2.New(2, 2)
    local b = GameObject.New("B")
    b.transform.position = Vector3.New(10, 0, 0)
    b:AddComponent("BoxCollider2D")
    local found = Physics2D.OverlapAreaAll(Vector2.New(-0.5, -0.5), Vector2.New(0.5, 0.5))
    assert(#found == 1 and found[1].gameObject == a)
    assert(#Physics2D.OverlapAreaAll(Vector2.New(-5, -5), Vector2.New(15, 5)) == 2)
    assert(Physics2D.OverlapArea(Vector2.New(50, 50), Vector2.New(60, 60)) == nil)
    assert(box:OverlapPoint(Vector2.New(0.9, 0.9)))
    assert(Near(box.bounds.width, 2))
  )lua");
}

}  // namespace
