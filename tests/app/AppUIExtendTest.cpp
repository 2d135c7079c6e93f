// The scripts' UI facade: component keys, branch alpha, template copies, grid heights with whole
// rows, scene prefixes that never collapse positions, colour text and the chat text operations
// (CJK line breaking by glyph widths with face codes), driven from C++ and from Lua.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/AppBindings.h"
#include "app/AppUIExtend.h"
#include "app/UIExtend.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTestSupport.h"
#include "support/EngineLuaFixture.h"
#include "ui/LuaBindings.h"
#include "world/GameUtil.h"
#include "world/PlayerCameraWidget.h"
#include "world/ScreenConfig.h"

namespace {

// Gives each test a Lua state that knows the UI classes and the facade, plus a canvas to hang
// objects on. The helpers build nodes and labels below that canvas, so the same objects can be
// passed to the C++ facade directly or handed to a script through the state.
class AppUIExtendTest : public EngineLuaFixture {
 protected:
  // The base set-up has to come first: the binder dereferences the Lua state that it leaves
  // behind.
  void SetUp() override {
    EngineLuaFixture::SetUp();
    lua::Binder b(*state);
    RegisterUIBindings(b);
    RegisterUIFacadeBindings(b);
    canvas = uitest::MakeCanvas();
  }
  // The screen sizes are static and the prefix test overwrites them with 720 x 1280. Without the
  // reset, a later test in the same process would start with a screen size already applied.
  void TearDown() override {
    ScreenConfig::Reset();
    EngineLuaFixture::TearDown();
  }
  // A null parent means the canvas, so a node made without one is still part of the UI tree.
  engine::GameObject* Node(const char* name, engine::Transform* parent = nullptr, float w = 100, float h = 100) {
    return uitest::MakeRect(parent ? parent : canvas->transform(), name, w, h)->gameObject();
  }
  engine::ui::Text* Label(const char* name, int32_t size = 20) {
    auto* t = Node(name, nullptr, 1000, 100)->AddComponent<engine::ui::Text>();
    t->fontSize(size);
    return t;
  }
  // Reads the advance from the default font at the size Label uses by default, so line widths can
  // be derived from the font and not fixed in the test. A label of another size needs the same
  // size passed here.
  float Advance(uint32_t cp, int32_t size = 20) { return engine::Font::Default()->GetGlyph(cp, size).advance; }
  engine::Canvas* canvas = nullptr;
};

// Tells three outcomes apart: a key whose component is present, a known key whose component is
// absent (null), and an unknown key, which falls back to the transform. A non-null result
// therefore does not prove that the key was known.
TEST_F(AppUIExtendTest, ComponentKeysFollowTheirRows) {
  auto* win = Node("win");
  auto* child = Node("child", win->transform());
  auto* img = child->AddComponent<engine::ui::Image>();
  child->AddComponent<engine::ui::VerticalLayoutGroup>();
  EXPECT_EQ(AppUIExtend::GetComponentInChildren(win, "Image"), img);
  // The child does carry this component, but for this key the search stops at the object it was
  // given.
  EXPECT_EQ(AppUIExtend::GetComponentInChildren(win, "VerticalLayoutGroup"), nullptr) << "the object itself only";
  EXPECT_EQ(AppUIExtend::GetComponentInChildren(win, "Camera"), nullptr);
  EXPECT_EQ(AppUIExtend::GetComponent(win, "Image"), nullptr);
  EXPECT_EQ(AppUIExtend::GetComponent(win, "NoSuchKey"), win->transform());
  EXPECT_EQ(AppUIExtend::GetComponent(win, "BoxCollider2D"), nullptr);
  auto* sprite = AppUIExtend::GetComponent(win, "SpriteAnimation3");  // the widget, added
  EXPECT_NE(sprite, nullptr);
  EXPECT_EQ(sprite, win->GetComponent("KivSpriteAmination"));
  // From here the only Image sits on an inactive object. The active-only rule also covers the
  // transform fallback, so even an unknown key gives null.
  child->SetActive(false);
  EXPECT_EQ(AppUIExtend::GetComponentInChildren(win, "Image"), nullptr) << "active objects only";
  EXPECT_EQ(AppUIExtend::GetComponentInChildren(child, "Other"), nullptr) << "an inactive object's own transform";
  EXPECT_EQ(AppUIExtend::GetComponent(nullptr, "Image"), nullptr);
}

// Only the alpha may change: the red image stays red at 0.25, and the deactivated one is reached
// as well. Reading gives 0 for a branch without graphics and for a null transform, so 0 alone does
// not mean that something is drawn transparent.
TEST_F(AppUIExtendTest, BranchAlphaReachesInactiveGraphicsAndKeepsTheirColours) {
  auto* win = Node("win");
  auto* a = Node("a", win->transform())->AddComponent<engine::ui::Image>();
  auto* b = Node("b", win->transform())->AddComponent<engine::ui::Image>();
  a->color(engine::Color(1, 0, 0, 1));
  b->gameObject()->SetActive(false);
  AppUIExtend::setTransAlpha(win->transform(), 0.25f);
  EXPECT_EQ(a->color(), engine::Color(1, 0, 0, 0.25f));
  EXPECT_FLOAT_EQ(b->color().a, 0.25f);
  EXPECT_FLOAT_EQ(AppUIExtend::GetTransAlpha(win->transform()), 0.25f);
  EXPECT_FLOAT_EQ(AppUIExtend::GetTransAlpha(Node("empty")->transform()), 0.0f);
  EXPECT_FLOAT_EQ(AppUIExtend::GetTransAlpha(nullptr), 0.0f);
}

// The template starts inactive, displaced and at double scale, and the parent has layer 5, so
// every value that AddChild must reset or take over differs from what a plain copy would have.
TEST_F(AppUIExtendTest, AddChildCopiesActivatesAndResetsThePlacement) {
  auto* parent = Node("parent");
  parent->layer(5);
  auto* tmpl = engine::GameObject::Create("item");
  tmpl->AddComponent<engine::RectTransform>();
  tmpl->transform()->localPosition(engine::Vector3(3, 4, 5));
  tmpl->transform()->localScale(engine::Vector3(2, 2, 2));
  tmpl->SetActive(false);
  engine::GameObject* copy = AppUIExtend::AddChild(parent, tmpl);
  ASSERT_NE(copy, tmpl);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  EXPECT_EQ(copy->transform()->localPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(copy->transform()->localScale(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_THROW(AppUIExtend::AddChild(parent, nullptr), std::invalid_argument);
  // The children are counted only after a frame has passed, so a destroy that is deferred to the
  // end of the frame has taken effect.
  AppUIExtend::CleanChildGo(parent);
  StepFrames(1);
  EXPECT_EQ(parent->transform()->childCount(), 0);
}

// Height is rows x cell height, plus the spacing between rows, plus the optional extra. Five cells
// in 2 columns round up to 3 rows: 3 x 100 + 2 x 10 = 320.
TEST_F(AppUIExtendTest, GridHeightCountsWholeRowsAndRefusesAZeroConstraint) {
  auto* go = Node("grid", nullptr, 300, 50);
  auto* grid = go->AddComponent<engine::ui::GridLayoutGroup>();
  grid->constraint(engine::ui::GridLayoutGroup::Constraint::FixedColumnCount);
  grid->constraintCount(2);
  grid->cellSize(engine::Vector2(100, 100));
  grid->spacing(engine::Vector2(0, 10));
  for (int i = 0; i < 5; ++i) Node("cell", go->transform());
  AppUIExtend::SetGridHeight(grid);
  EXPECT_FLOAT_EQ(go->GetComponent<engine::RectTransform>()->rect().height, 320);
  // Destroyed at once, so the next call already counts 4 cells: 2 x 100 + 10 + the extra 5 = 215.
  engine::Object::DestroyImmediate(go->transform()->GetChild(4)->gameObject());
  AppUIExtend::SetGridHeight(grid, 5);
  EXPECT_FLOAT_EQ(go->GetComponent<engine::RectTransform>()->rect().height, 215) << "4 cells in 2 columns are 2 rows";
  // Index 0 each time, because the remaining children move down after each removal. With no rows
  // left, the formula's rows - 1 gaps would give -10, so the empty grid has to be handled as 0.
  for (int i = 0; i < 4; ++i) engine::Object::DestroyImmediate(go->transform()->GetChild(0)->gameObject());
  AppUIExtend::SetGridHeight(grid);
  EXPECT_FLOAT_EQ(go->GetComponent<engine::RectTransform>()->rect().height, 0) << "no rows, no spacing";

  // Neither no argument nor three matches an overload. The error has to reach the script as a
  // catchable Lua error that names the method.
  for (const char* call : {"AppUIExtend.SetGridHeight()", "AppUIExtend.SetGridHeight(1, 2, 3)"}) {
    Run(std::string("ok, err = pcall(function() ") + call + " end)");
    EXPECT_FALSE(state->Get<bool>("ok"));
    EXPECT_NE(state->Get<std::string>("err").find("invalid arguments to method: AppUIExtend.SetGridHeight"),
              std::string::npos)
        << state->Get<std::string>("err");
  }
}

TEST_F(AppUIExtendTest, AZeroConstraintCountIsAnError) {
  // The engine's grid keeps at least 1; a grid that reads 0 anyway is refused, not divided by.
  auto* go = Node("grid");
  auto* grid = go->AddComponent<engine::ui::GridLayoutGroup>();
  grid->constraintCount(0);
  // Where the setter raises 0 to 1, the refusal cannot be provoked from here, so the test reports
  // itself skipped and not passed.
  if (grid->constraintCount() >= 1) GTEST_SKIP() << "the engine clamps the count";
  EXPECT_THROW(AppUIExtend::SetGridHeight(grid), std::invalid_argument);
}

// The prefix is the BloodRoot size divided by the applied screen size. While either is missing it
// stays empty, and positions pass through unchanged; scaling by a zero prefix would move them all
// to the origin.
TEST_F(AppUIExtendTest, ScenePrefixesReportAbsenceInsteadOfCollapsingPositions) {
  const engine::Vector3 pos(10, 20, 30);
  EXPECT_FALSE(GameUtil::getScenePrefix().has_value()) << "no BloodRoot";
  EXPECT_EQ(AppUIExtend::getFixPosotionAuto(pos), pos) << "positions stay where they are";
  auto* blood = Node("BloodRoot", nullptr, 360, 640);
  ScreenConfig::REAL_SCREEN_WIDTH = 0;
  EXPECT_FALSE(GameUtil::RefreshScenePrefix()) << "no applied screen size yet";
  EXPECT_EQ(AppUIExtend::getFixPosotionAuto(pos), pos);
  ScreenConfig::REAL_SCREEN_WIDTH = 720;
  ScreenConfig::REAL_SCREEN_HEIGHT = 1280;
  // Nobody refreshed after the size was set, so the getter computes a missing prefix itself: 360 /
  // 720 and 640 / 1280 give 0.5 each. Depth is not scaled, so (10, 20, 30) becomes (5, 10, 30).
  ASSERT_TRUE(GameUtil::getScenePrefix().has_value());
  EXPECT_EQ(*GameUtil::getScenePrefix(), engine::Vector3(0.5f, 0.5f, 1));
  EXPECT_EQ(AppUIExtend::getFixPosotionAuto(pos), engine::Vector3(5, 10, 30));
  blood->GetComponent<engine::RectTransform>()->sizeDelta(engine::Vector2(720, 1280));
  EXPECT_EQ(*GameUtil::getScenePrefix(), engine::Vector3(0.5f, 0.5f, 1)) << "kept until the next refresh";
  GameUtil::RefreshScenePrefix();
  EXPECT_EQ(*GameUtil::getScenePrefix(), engine::Vector3(1, 1, 1));

  // This function differs from the GameUtil one of the same name: it looks for the object tagged
  // MainUI and throws when there is none. With 360 x 320 on a 720 x 1280 screen it gives 0.5 and
  // 0.25.
  EXPECT_THROW(AppUIExtend::getScenePrefix(), std::invalid_argument) << "nothing tagged MainUI";
  auto* mainUi = Node("UIRoot", nullptr, 360, 320);
  mainUi->tag("MainUI");
  engine::Screen::SetResolution(720, 1280);
  EXPECT_EQ(AppUIExtend::getScenePrefix(), engine::Vector3(0.5f, 0.25f, 1));
  EXPECT_FALSE(UIExtend::getScenePrefix().has_value()) << "no UI camera on it";
  EXPECT_EQ(UIExtend::getUICamera(), nullptr);
}

TEST_F(AppUIExtendTest, ColourTextAndCjkTextOperations) {
  EXPECT_EQ(AppUIExtend::ColorToHex(engine::Color32(255, 0, 128, 7)), "FF0080");
  // Six hex digits of either case are read and the rest is ignored; alpha becomes 1. Fewer than
  // six digits, or a character that is not hex among them, throws.
  engine::Color c = AppUIExtend::HexToColor("ff0080xyz");
  EXPECT_EQ(c, engine::Color(1, 0, 128 / 255.0f, 1));
  EXPECT_THROW(AppUIExtend::HexToColor("ff00"), std::invalid_argument);
  EXPECT_THROW(AppUIExtend::HexToColor("ff00zz"), std::invalid_argument);
  EXPECT_EQ(AppUIExtend::getStrLen("麻将a😀"), 5) << "16-bit units: the emoji counts two";
  // The arguments are a start and a length. A range past the end throws, but an empty text returns
  // empty before the range matters.
  EXPECT_EQ(AppUIExtend::getSubstring("麻将abc", 1, 2), "将a");
  EXPECT_THROW(AppUIExtend::getSubstring("abc", 2, 5), std::out_of_range);
  EXPECT_EQ(AppUIExtend::getSubstring("", 2, 5), "");
  // Values go to the names in order of first appearance. A repeated name takes the same value
  // again, and a name without a value keeps its braces.
  EXPECT_EQ(AppUIExtend::PropsReplace("{a} and {b}", {std::string("x")}), "x and {b}");
  EXPECT_EQ(AppUIExtend::PropsReplace("{a}{b}{a}", {std::string("1"), std::string("2")}), "121");
  EXPECT_TRUE(AppUIExtend::IsHasUILink("hi AddFriend_7"));
  EXPECT_FALSE(AppUIExtend::IsHasUILink("hi AddFriend"));
  EXPECT_EQ(AppUIExtend::hasFaceCount(R"(<QUAD class="face_1"/> <quad class="face_2"/>)"), 2);
  EXPECT_TRUE(AppUIExtend::IsHasVoice(R"(<quad class="voice_x"/>)"));
  EXPECT_TRUE(AppUIExtend::isRedPacket("redpacketid_9"));
  EXPECT_FALSE(AppUIExtend::IsFullFace("[a][b][c][d][e]"));
  EXPECT_TRUE(AppUIExtend::IsFullPorps("{东风}{南\n风}", 2));
  // The name in Latin letters is not counted, which leaves one prop where 2 are needed. The line
  // above shows that a line break inside the braces does not stop a prop from counting.
  EXPECT_FALSE(AppUIExtend::IsFullPorps("{东风}{ab}", 2));
  EXPECT_EQ(AppUIExtend::getVoiceStr("x voice_12 y"), "voice_12");
  EXPECT_EQ(AppUIExtend::getVoiceStr(""), "");
}

TEST_F(AppUIExtendTest, LineBreakingMeasuresGlyphsAndKeepsFaceCodesWhole) {
  engine::ui::Text* label = Label("chat");
  const float han = Advance(0x4E00);  // every Han character of the font is as wide
  // Two characters fit; a face is 30 wide and is never cut.
  const int32_t width = static_cast<int32_t>(2 * han + 1);
  // The width is two Han advances plus 1, so cutting it to an integer cannot drop it below two
  // characters. No line break follows the last line.
  EXPECT_EQ(AppUIExtend::insertTextReturnFlag(label, 30, width, "一二三四五"), "一二\n三四\n五");
  const std::string withFaces = "一[微笑][大哭]二";
  // Here a face is given about the width of one Han character. The first line holds one character
  // and one face; the second face would be the third item, so its whole code moves to the next
  // line.
  const std::string broken = AppUIExtend::insertTextReturnFlag(label, static_cast<int32_t>(han), width, withFaces);
  EXPECT_EQ(broken, "一[微笑]\n[大哭]二");
  EXPECT_EQ(AppUIExtend::insertTextReturnFlag(label, 30, 10, "一"), "\n一") << "too wide at once: an empty first line";
  EXPECT_EQ(AppUIExtend::insertTextReturnFlag(label, 30, width, "a&b"), "a&b") << "an & is just a character";
  // Unlike insertTextReturnFlag, FormatText ends every piece between the <br> marks with a line
  // break, the last one too. A lone <br> separates two empty pieces and so gives two breaks.
  EXPECT_EQ(AppUIExtend::FormatText(label, 30, 1000, "ab<br>cd"), "ab\ncd\n");
  EXPECT_EQ(AppUIExtend::FormatText(label, 30, 1000, "<br>"), "\n\n");
  EXPECT_EQ(AppUIExtend::FormatText(nullptr, 30, 1000, "ab"), "");
}

// Checks what the binding layer adds: a Lua table with a string and a number becomes the list of
// values, 0.5019608 x 255 rounds to 128 (hex 80), and a C++ exception arrives as an error that
// pcall can catch.
TEST_F(AppUIExtendTest, ScriptsReachTheFacade) {
  auto* win = Node("win");
  Node("cell", win->transform())->AddComponent<engine::ui::Image>();
  state->Set("win", win);
  Run(R"(
    hex = AppUIExtend.ColorToHex(Color.New(1, 0, 0.5019608, 1))
    filled = AppUIExtend.PropsReplace("{a}-{b}-{c}", {"x", 3})
    img = AppUIExtend.GetComponentInChildren(win, "Image")
    tr = AppUIExtend.GetComponent(win, "Whatever")
    len = AppUIExtend.getStrLen("麻将")
    ok = pcall(AppUIExtend.HexToColor, "zz")
    AppUIExtend.setTransAlpha(win.transform, 0.5)
    alpha = AppUIExtend.GetTransAlpha(win.transform)
  )");
  EXPECT_EQ(state->Get<std::string>("hex"), "FF0080");
  EXPECT_EQ(state->Get<std::string>("filled"), "x-3-{c}");
  EXPECT_NE(state->Global("img").type(), LUA_TNIL);
  EXPECT_EQ(state->Get<engine::Transform*>("tr"), win->transform());
  EXPECT_EQ(state->Get<int32_t>("len"), 2);
  EXPECT_FALSE(state->Get<bool>("ok"));
  EXPECT_FLOAT_EQ(state->Get<float>("alpha"), 0.5f);
}

}  // namespace

namespace {

TEST_F(AppUIExtendTest, TextChecksAndOperationsReadNilAsTheEmptyText) {
  engine::ui::Text* label = Label("label");
  state->Set<engine::Component*>("label", label);
  // The loops use fixed bounds because a nil result would make the length of a Lua table
  // unreliable; a nil then fails its own comparison. Only nil is read as empty text, as the last
  // assert shows with a table.
  Run(R"(
    local U = AppUIExtend
    local checks = {
      U.IsHasFace(nil), U.IsHasUILink(nil), U.IsHasVoice(nil), U.isRedPacket(nil), U.IsFullFace(nil),
      U.IsFullPorps(nil, 1), U.IsHasNewline(nil),
    }
    for i = 1, 7 do assert(checks[i] == false, "check " .. i) end
    assert(U.hasFaceCount(nil) == 0 and U.getStrLen(nil) == 0)
    local texts = {
      U.PropsReplace(nil, {"x"}), U.getSubstring(nil, 0, 2), U.getVoiceStr(nil),
      U.insertTextReturnFlag(label, 20, 100, nil), U.FormatText(label, 20, 100, nil),
    }
    for i = 1, 5 do assert(texts[i] == "", "text " .. i .. ": " .. tostring(texts[i])) end
    -- A value of another type is still an error.
    assert(not pcall(U.getStrLen, {}))
  )");
}

}  // namespace

TEST_F(AppUIExtendTest, SetMainCameraEnableSwitchesThePlayerCameraWhenThereIsOne) {
  AppUIExtend::SetMainCameraEnable(false);  // none yet: nothing to switch
  auto* go = engine::GameObject::Create("cam");
  go->AddComponent<engine::Camera>();
  auto* pcw = go->AddComponent<PlayerCameraWidget>();
  pcw->initilize();
  // Switched off and then on, so one of the two calls must really change the flag, whatever value
  // the widget started with.
  AppUIExtend::SetMainCameraEnable(false);
  EXPECT_FALSE(pcw->_enable);
  AppUIExtend::SetMainCameraEnable(true);
  EXPECT_TRUE(pcw->_enable);
  // The facade finds this camera without being given it, so it is shared state. Releasing it keeps
  // the no-camera case at the top true for tests that follow in the same process.
  PlayerCameraWidget::Release();
}
