// Windows, scroll views and text areas of the immediate-mode GUI: their rectangles in the draw
// list, contents in their own coordinates, dragging by the title bar and wheel scrolling.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class WindowDrawer : public Behaviour {
 public:
  Rect rect{100, 50, 200, 150};
  Vector2 scroll{0, 0};
  int clicks = 0;
  void OnGUI() override {
    GUI::BeginPass();
    rect = GUI::Window(
        7, rect,
        [this](int32_t id) {
          EXPECT_EQ(id, 7);
          scroll = GUI::BeginScrollView(Rect(10, 20, 100, 50), scroll, Rect(10, 20, 100, 200));
          GUI::TextArea(Rect(10, 20, 90, 200), "text");
          GUI::EndScrollView();
          if (GUI::Button(Rect(10, 100, 60, 30), "ok")) ++clicks;
        },
        "title");
    GUI::Label(Rect(0, 0, 10, 10), "outside");
  }
};

class GUIWindowTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    GUI::Reset();
    Screen::SetResolution(720, 1280);
    drawer = GameObject::Create("drawer")->AddComponent<WindowDrawer>();
  }
  void TearDown() override {
    GUI::Reset();
    PlayerFixture::TearDown();
  }
  const GUIDrawCommand* Find(GUIDrawKind kind) {
    for (const auto& c : GUI::DrawList()) {
      if (c.kind == kind) return &c;
    }
    return nullptr;
  }
  // The mouse at a GUI point (origin top-left).
  static InputFrame At(InputFrame f, float x, float y) { return f.MouseMove(x, 1280.0f - y); }

  WindowDrawer* drawer = nullptr;
};

TEST_F(GUIWindowTest, ContentsAreRecordedInScreenCoordinates) {
  StepFrames(1);
  const GUIDrawCommand* w = Find(GUIDrawKind::Window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text, "title");
  EXPECT_EQ(w->rect, Rect(100, 50, 200, 150));
  const GUIDrawCommand* view = Find(GUIDrawKind::ScrollView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->rect, Rect(110, 70, 100, 50));
  const GUIDrawCommand* area = Find(GUIDrawKind::TextArea);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->text, "text");
  EXPECT_EQ(area->rect, Rect(110, 70, 90, 200));
  EXPECT_EQ(Find(GUIDrawKind::Button)->rect, Rect(110, 150, 60, 30));
  EXPECT_EQ(Find(GUIDrawKind::Label)->rect, Rect(0, 0, 10, 10));  // the window's origin is gone after it
  // A click lands on the button where the draw list has it.
  GUI::SimulateClick(Vector2(115, 155));
  StepFrames(1);
  EXPECT_EQ(drawer->clicks, 1);
}

TEST_F(GUIWindowTest, ThePointerDragsTheWindowByItsTitleBarOnly) {
  // A press inside the window but below the title bar does not drag.
  InputSimulator::Enqueue(At(InputFrame(), 150, 120).MouseDown(0));
  InputSimulator::Enqueue(At(InputFrame(), 170, 130));
  InputSimulator::Enqueue(InputFrame().MouseUp(0));
  StepFrames(3);
  EXPECT_EQ(drawer->rect, Rect(100, 50, 200, 150));
  // A press on the title bar drags until release.
  InputSimulator::Enqueue(At(InputFrame(), 150, 60).MouseDown(0));
  InputSimulator::Enqueue(At(InputFrame(), 180, 100));
  InputSimulator::Enqueue(At(InputFrame(), 190, 110));
  InputSimulator::Enqueue(InputFrame().MouseUp(0));
  InputSimulator::Enqueue(At(InputFrame(), 400, 400));
  StepFrames(5);
  EXPECT_EQ(drawer->rect, Rect(140, 100, 200, 150));
  EXPECT_EQ(Find(GUIDrawKind::Window)->rect, Rect(140, 100, 200, 150));
}

TEST_F(GUIWindowTest, TheWheelScrollsTheViewWithinItsContent) {
  InputSimulator::Enqueue(At(InputFrame(), 120, 80).Scroll(0, -1));
  StepFrames(1);
  EXPECT_EQ(drawer->scroll, Vector2(0, GUI::kLineHeight));
  EXPECT_EQ(Find(GUIDrawKind::TextArea)->rect.y, 70 - GUI::kLineHeight);
  InputSimulator::Enqueue(At(InputFrame(), 120, 80).Scroll(0, -100));
  StepFrames(1);
  EXPECT_EQ(drawer->scroll, Vector2(0, 150));                        // 200 of content in a 50-high view
  InputSimulator::Enqueue(At(InputFrame(), 500, 500).Scroll(0, 3));  // elsewhere: no scrolling
  StepFrames(1);
  EXPECT_EQ(drawer->scroll, Vector2(0, 150));
}

}  // namespace
