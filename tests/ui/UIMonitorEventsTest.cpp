// The developer overlay reads the real UI event system.
#include <gtest/gtest.h>

#include "LoopListTestSupport.h"
#include "foundation/UIMonitor.h"
#include "platform/engine/GUI.h"

using namespace engine;
using KivUtils::UIMonitor;

namespace {

// The event system, the GUI draw list and the monitor keep static state, so they are reset on both
// sides of a test, in reverse order on the way out.
class UIMonitorEventsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    ui::EventSystem::Reset();
    GUI::Reset();
    UIMonitor::Reset();
  }
  void TearDown() override {
    UIMonitor::Reset();
    GUI::Reset();
    ui::EventSystem::Reset();
    PlayerFixture::TearDown();
  }
};

TEST_F(UIMonitorEventsTest, ShowsWhatTheFirstPointerIsOverAndPressing) {
  auto* cgo = GameObject::Create("Canvas");
  cgo->AddComponent<RectTransform>();
  cgo->AddComponent<Canvas>();
  cgo->AddComponent<ui::GraphicRaycaster>();
  RectTransform* card = looptest::Rect(cgo->transform(), "card", Vector2(200, 200));
  // Anchors and pivot at the corner place the 200 x 200 card from (0, 0) to (200, 200), so the
  // touch at (100, 100) lands in its middle.
  card->anchorMin(Vector2(0, 0));
  card->anchorMax(Vector2(0, 0));
  card->pivot(Vector2(0, 0));
  card->gameObject()->AddComponent<ui::Image>();
  // The bodies can stay empty, because the event system only looks for an object that implements
  // the handlers. The press handler fills pointerPress and the drag handler fills pointerDrag.
  struct Press : Behaviour, ui::IPointerDownHandler, ui::IDragHandler {
    void OnPointerDown(ui::PointerEventData&) override {}
    void OnDrag(ui::PointerEventData&) override {}
  };
  card->gameObject()->AddComponent<Press>();
  auto* app = GameObject::Create("_App");
  auto* esGo = GameObject::Create("EventSystem");
  esGo->transform()->SetParent(app->transform());
  auto* es = esGo->AddComponent<ui::EventSystem>();
  // Created after the event system, because the next line expects the monitor to hold it already,
  // before a frame has run.
  UIMonitor::CreateInstance();
  ASSERT_EQ(UIMonitor::Instance()->eventSystem(), es);
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 100, 100));
  // Drops what the earlier frame drew, so the single label found below comes from the frame that
  // takes in the touch.
  GUI::ClearDrawList();
  Player::Step();
  std::vector<std::string> labels = GUI::DrawnTexts(GUIDrawKind::Label);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0],
            "<b>Selected:</b>card\n"
            "Pointer:0\n"
            "<b>pointerEnter</b>: card\n"
            "<b>pointerPress</b>: card\n"
            "<b>lastPointerPress</b>: card\n"
            "<b>pointerDrag</b>: card\n"
            "\n");
}

}  // namespace
