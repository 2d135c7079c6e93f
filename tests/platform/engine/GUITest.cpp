/*
 * Checks the immediate-mode GUI by running real frames and reading back the draw list they leave.
 * A test hands a drawing function to a component, steps a frame so that the component's GUI pass
 * runs it, then compares the recorded kinds, texts, colours and rectangles. The draw list and the
 * pending click are static state shared by all components, so the fixture clears them around each
 * test. Simulated clicks have to be queued before the frame that is to receive them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// A component whose GUI pass is whatever the test sets.
class Drawer : public Behaviour {
 public:
  std::function<void()> draw;
  void OnGUI() override {
    // Has to come before any drawing: it puts the tints back to white, so one component's colours
    // don't leak into the next.
    GUI::BeginPass();
    if (draw) draw();
  }
};

class GUITest : public PlayerFixture {
 protected:
  // GUI state is static and outlives a test, so it is cleared here and again in TearDown, while
  // the player is still there.
  void SetUp() override {
    PlayerFixture::SetUp();
    GUI::Reset();
  }
  void TearDown() override {
    GUI::Reset();
    PlayerFixture::TearDown();
  }
  // The component belongs to its GameObject and the returned pointer doesn't own it. Drawing
  // functions that capture a test's locals by reference may run only while those locals live, so
  // frames are stepped inside the test body.
  Drawer* MakeDrawer(std::function<void()> draw) {
    auto* d = GameObject::Create("drawer")->AddComponent<Drawer>();
    d->draw = std::move(draw);
    return d;
  }
};

TEST_F(GUITest, FrameRecordsItsOwnDrawListOnly) {
  int frame = 0;
  MakeDrawer([&] {
    ++frame;
    GUI::Label({1, 2, 3, 4}, "frame " + std::to_string(frame));
    if (frame == 1) GUI::Box({0, 0, 10, 10}, "only first");
  });
  StepFrames(1);
  ASSERT_EQ(GUI::DrawList().size(), 2u);
  EXPECT_EQ(GUI::DrawList()[0].kind, GUIDrawKind::Label);
  EXPECT_EQ(GUI::DrawList()[0].text, "frame 1");
  EXPECT_EQ(GUI::DrawList()[0].rect, Rect(1, 2, 3, 4));
  EXPECT_EQ(GUI::DrawList()[1].kind, GUIDrawKind::Box);

  StepFrames(1);
  // The list is replaced, not extended: two commands from the first frame and one from the second
  // leave one, not three.
  ASSERT_EQ(GUI::DrawList().size(), 1u);
  EXPECT_EQ(GUI::DrawList()[0].text, "frame 2");
}

TEST_F(GUITest, FrameThatDrawsNothingLeavesAnEmptyList) {
  bool draw = true;
  MakeDrawer([&] {
    if (draw) GUI::Label({0, 0, 1, 1}, "x");
  });
  StepFrames(1);
  EXPECT_EQ(GUI::DrawList().size(), 1u);
  // The list has to be cleared by the frame itself. If the first draw call did it, the old label
  // would still be there.
  draw = false;
  StepFrames(1);
  EXPECT_TRUE(GUI::DrawList().empty());
}

TEST_F(GUITest, TintsCombineAndResetAtEachPass) {
  auto* first = MakeDrawer([] {
    GUI::color(Color(0.5f, 1, 1, 1));
    GUI::contentColor(Color::green());
    GUI::backgroundColor(Color::red());
    GUI::Box({0, 0, 1, 1}, "tinted");
  });
  (void)first;
  MakeDrawer([] { GUI::Label({0, 0, 1, 1}, "plain"); });
  StepFrames(1);
  ASSERT_EQ(GUI::DrawList().size(), 2u);
  const auto& tinted = GUI::DrawList()[0];
  // The general tint multiplies the specific one, channel by channel. Text gets (0.5 * 0, 1 * 1, 1
  // * 0) = (0, 1, 0) and the background gets (0.5 * 1, 1 * 0, 1 * 0) = (0.5, 0, 0).
  EXPECT_EQ(tinted.textColor, Color(0, 1, 0, 1));
  EXPECT_EQ(tinted.backgroundColor, Color(0.5f, 0, 0, 1));
  // The second component's pass starts from white again.
  EXPECT_EQ(GUI::DrawList()[1].textColor, Color::white());
}

TEST_F(GUITest, CalcSizeUsesFixedMetrics) {
  struct Case {
    std::string text;
    float w, h;
  };
  // Width follows the longest line in characters, not bytes, and height the number of lines. In
  // the third case the CR adds no width and the final newline opens an empty third line; an empty
  // string still counts as one line.
  const std::vector<Case> cases = {
      {"", 0, GUI::kLineHeight},
      {"abc", 3 * GUI::kCharWidth, GUI::kLineHeight},
      {"ab\r\nabcd\n", 4 * GUI::kCharWidth, 3 * GUI::kLineHeight},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", 2 * GUI::kCharWidth, GUI::kLineHeight},  // two Chinese characters
  };
  for (const auto& c : cases) {
    Vector2 size = GUI::CalcSize(c.text);
    EXPECT_FLOAT_EQ(size.x, c.w) << c.text;
    EXPECT_FLOAT_EQ(size.y, c.h) << c.text;
  }
}

TEST_F(GUITest, AutomaticLayoutStacksFromTheTopLeft) {
  MakeDrawer([] {
    GUILayout::Label("one");
    GUILayout::Label("two\nlines");
    GUILayout::Box("box");
  });
  StepFrames(1);
  const auto& list = GUI::DrawList();
  ASSERT_EQ(list.size(), 3u);
  const float h = GUI::kLineHeight, s = GUI::kSpacing, p = GUI::kPadding;
  EXPECT_EQ(list[0].rect, Rect(0, 0, 3 * GUI::kCharWidth, h));
  EXPECT_EQ(list[1].rect, Rect(0, h + s, 5 * GUI::kCharWidth, 2 * h));
  // The two labels take h and 2h with a gap after each, hence 3h + 2s. A box adds padding on both
  // sides, a label none.
  EXPECT_EQ(list[2].rect, Rect(0, 3 * h + 2 * s, 3 * GUI::kCharWidth + 2 * p, h + 2 * p));
}

TEST_F(GUITest, NestedGroupsAndAreas) {
  MakeDrawer([] {
    GUILayout::BeginArea({100, 50, 300, 300});
    GUILayout::BeginHorizontal();
    GUILayout::Label("ab");
    GUILayout::Space(10);
    GUILayout::Label("c");
    GUILayout::EndHorizontal();
    GUILayout::Label("below");
    GUILayout::EndArea();
    GUILayout::Label("root");
  });
  StepFrames(1);
  const auto& list = GUI::DrawList();
  ASSERT_EQ(list.size(), 4u);
  const float cw = GUI::kCharWidth, h = GUI::kLineHeight, s = GUI::kSpacing;
  EXPECT_EQ(list[0].rect, Rect(100, 50, 2 * cw, h));
  // Space adds its 10 without a gap of its own, so one s remains between the two labels.
  EXPECT_EQ(list[1].rect, Rect(100 + 2 * cw + 10 + s, 50, cw, h));
  EXPECT_EQ(list[2].rect, Rect(100, 50 + h + s, 5 * cw, h));
  EXPECT_EQ(list[3].rect, Rect(0, 0, 4 * cw, h));  // the root layout is untouched by the area
}

TEST_F(GUITest, UnbalancedEndIsReportedAndIgnored) {
  MakeDrawer([] {
    GUILayout::EndVertical();
    GUILayout::BeginVertical();
    GUILayout::EndHorizontal();  // wrong kind: the vertical group stays open
    GUILayout::Label("x");
    GUILayout::EndVertical();
  });
  StepFrames(1);
  EXPECT_TRUE(Debug::RecentContains("EndVertical without a matching Begin", LogType::Error));
  EXPECT_TRUE(Debug::RecentContains("EndHorizontal without a matching Begin", LogType::Error));
  ASSERT_EQ(GUI::DrawList().size(), 1u);
  // The rejected calls take up no room, so the label still sits at the top.
  EXPECT_EQ(GUI::DrawList()[0].rect.y, 0.0f);
}

TEST_F(GUITest, ClickGoesToTheFirstEnabledButtonUnderIt) {
  std::vector<std::string> pressed;
  MakeDrawer([&] {
    GUI::enabled(false);
    if (GUI::Button({0, 0, 100, 100}, "disabled")) pressed.push_back("disabled");
    GUI::enabled(true);
    if (GUI::Button({0, 0, 50, 50}, "a")) pressed.push_back("a");
    if (GUI::Button({0, 0, 50, 50}, "b")) pressed.push_back("b");
    if (GUI::Button({200, 200, 10, 10}, "far")) pressed.push_back("far");
  });
  StepFrames(1);
  EXPECT_TRUE(pressed.empty());
  // The point lies under the disabled button, a and b. The disabled one is passed over and a,
  // drawn before b, takes the click.
  GUI::SimulateClick({10, 10});
  StepFrames(1);
  EXPECT_EQ(pressed, std::vector<std::string>{"a"});
  // A disabled button is still recorded, so a is at index 1.
  ASSERT_EQ(GUI::DrawList().size(), 4u);
  EXPECT_TRUE(GUI::DrawList()[1].clicked);
  EXPECT_FALSE(GUI::DrawList()[2].clicked);
  // A click is used once.
  StepFrames(1);
  EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(GUITest, ClickOnNothingExpiresAfterItsFrame) {
  bool draw = false;
  int presses = 0;
  MakeDrawer([&] {
    if (draw && GUI::Button({0, 0, 50, 50}, "late")) ++presses;
  });
  GUI::SimulateClick({1, 1});
  StepFrames(1);  // no button this frame: the click lapses
  draw = true;
  StepFrames(1);
  EXPECT_EQ(presses, 0);
}

}  // namespace
