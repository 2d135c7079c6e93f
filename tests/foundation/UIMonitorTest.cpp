#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "foundation/UIMonitor.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "support/PlayerFixture.h"

using engine::GUI;
using engine::GUIDrawKind;
using KivUtils::UIMonitor;

namespace {

// Stands in for the UI toolkit's event system: answers the status-text message.
class EventSystem : public engine::Behaviour {
 public:
  std::string status;
  void Awake() override {
    // The reply travels back through a string pointer held in the std::any. The pointer form of
    // any_cast gives null for any other type, so such a message is ignored instead of throwing.
    RegisterMessage(UIMonitor::kStatusMessage, [this](const std::any& arg) {
      if (auto* out = std::any_cast<std::string*>(arg)) *out = status;
    });
  }
};

// The second pointer's fields all read Other, so a summary that mixed the two pointers would show
// it.
const std::string kTwoPointers =
    "<b>Selected:</b>StartButton\n"
    "<b>Pointer:</b> 0\n"
    "<b>Position</b>: (10.0, 20.0)\n"
    "<b>pointerEnter</b>: StartButton (UnityEngine.GameObject)\n"
    "<b>pointerPress</b>: StartButton (UnityEngine.GameObject)\n"
    "<b>lastPointerPress</b>: None\n"
    "<b>pointerDrag</b>: ScrollView (UnityEngine.GameObject)\n"
    "<b>Pointer:</b> 1\n"
    "<b>pointerEnter</b>: Other\n"
    "<b>pointerPress</b>: Other\n"
    "<b>lastPointerPress</b>: Other\n"
    "<b>pointerDrag</b>: Other\n";

// The Pointer:0 line has no bold tags or space, unlike the status text, and the position line is
// left out. An empty line closes the pointer block.
const std::string kFirstPointerSummary =
    "<b>Selected:</b>StartButton\n"
    "Pointer:0\n"
    "<b>pointerEnter</b>: StartButton (UnityEngine.GameObject)\n"
    "<b>pointerPress</b>: StartButton (UnityEngine.GameObject)\n"
    "<b>lastPointerPress</b>: None\n"
    "<b>pointerDrag</b>: ScrollView (UnityEngine.GameObject)\n"
    "\n";

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class UIMonitorTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    GUI::Reset();
    UIMonitor::Reset();
  }
  // Undoes SetUp in reverse, so the monitor is reset while the player fixture is still up.
  void TearDown() override {
    UIMonitor::Reset();
    GUI::Reset();
    PlayerFixture::TearDown();
  }
  // Places the event system below _App. The returned component belongs to its game object, so
  // callers must not delete it.
  EventSystem* MakeEventSystem(const std::string& status) {
    auto* app = engine::GameObject::Create("_App");
    auto* go = engine::GameObject::Create("EventSystem");
    go->transform()->SetParent(app->transform());
    auto* es = go->AddComponent<EventSystem>();
    es->status = status;
    return es;
  }
};

TEST_F(UIMonitorTest, SummaryOfStatusTexts) {
  struct Case {
    std::string name, status, summary;
  };
  // The selected line is copied with its own letter case and always followed by a line end, even
  // when none was found. The pointer block appears when all four of its fields are present:
  // without pointerDrag, the other three are dropped too. A line counts once its line end is
  // there, so the last case finds nothing.
  const std::vector<Case> cases = {
      {"two pointers: only the first", kTwoPointers, kFirstPointerSummary},
      {"CR LF line ends", WithCrLf(kTwoPointers), kFirstPointerSummary},
      {"no pointer lines", "<b>Selected:</b>Panel\nother text\n", "<b>Selected:</b>Panel\n"},
      {"nothing selected", "", "\n"},
      {"a field missing",
       "<b>Selected:</b>\n<b>pointerEnter</b>: A\n<b>pointerPress</b>: B\n<b>lastPointerPress</b>: C\n",
       "<b>Selected:</b>\n"},
      {"any case",
       "<B>SELECTED:</B>x\n<B>POINTERENTER</B>: a\n<b>pointerpress</b>: b\n<b>LastPointerPress</b>: c\n"
       "<b>pointerDrag</b>: d\n",
       "<B>SELECTED:</B>x\nPointer:0\n<B>POINTERENTER</B>: a\n<b>pointerpress</b>: b\n<b>LastPointerPress</b>: c\n"
       "<b>pointerDrag</b>: d\n\n"},
      {"a last line without its line end", "<b>Selected:</b>x", "\n"},
  };
  UIMonitor::CreateInstance();
  UIMonitor* monitor = UIMonitor::Instance();
  ASSERT_NE(monitor, nullptr);
  for (const auto& c : cases) EXPECT_EQ(monitor->_MatchSelect(c.status), c.summary) << c.name;
  // Run again because the table's last case has replaced the stored line. lastLine() follows the
  // whole status text, so it ends on the second pointer, which the summary leaves out.
  monitor->_MatchSelect(kTwoPointers);
  EXPECT_EQ(monitor->lastLine(), "<b>pointerDrag</b>: Other");
}

TEST_F(UIMonitorTest, DrawsTheBoxAndTheGreenSummaryAtTheTopCentre) {
  engine::Screen::width(721);  // odd width: W/2 is an integer division
  MakeEventSystem(kTwoPointers);
  UIMonitor::CreateInstance();
  StepFrames(1);
  const auto& list = GUI::DrawList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, GUIDrawKind::Box);
  EXPECT_EQ(list[0].text, "EventSystem");
  // 721 / 2 is 360, and taking off half the box's width of 300 gives 210; a float division would
  // give 210.5. The label starts 20 lower, below the box's title.
  EXPECT_EQ(list[0].rect, engine::Rect(210, 0, 300, 150));
  EXPECT_EQ(list[1].kind, GUIDrawKind::Label);
  EXPECT_EQ(list[1].rect, engine::Rect(210, 20, 300, 150));
  EXPECT_EQ(list[1].text, kFirstPointerSummary);
  EXPECT_EQ(list[1].textColor, engine::Color::green());
}

TEST_F(UIMonitorTest, WithoutAnEventSystemOnlyTheBoxUntilInit) {
  UIMonitor::CreateInstance();
  StepFrames(1);
  ASSERT_EQ(GUI::DrawList().size(), 1u);
  EXPECT_EQ(GUI::DrawList()[0].kind, GUIDrawKind::Box);

  EventSystem* es = MakeEventSystem("<b>Selected:</b>Late\n");
  StepFrames(1);
  EXPECT_EQ(GUI::DrawList().size(), 1u);  // looked up once, at creation
  // init() repeats the lookup on the existing monitor, so an event system made later is picked up
  // without creating a new monitor.
  UIMonitor::Instance()->init();
  EXPECT_EQ(UIMonitor::Instance()->eventSystem(), es);
  StepFrames(1);
  ASSERT_EQ(GUI::DrawList().size(), 2u);
  EXPECT_EQ(GUI::DrawList()[1].text, "<b>Selected:</b>Late\n");
}

TEST_F(UIMonitorTest, StatusReaderTakesPrecedence) {
  MakeEventSystem("<b>Selected:</b>FromMessage\n");
  // Both sources are present and give different texts, so the label shows which one was asked.
  UIMonitor::SetStatusReader([](engine::Component&) { return std::string("<b>Selected:</b>FromReader\n"); });
  UIMonitor::CreateInstance();
  UIMonitor::CreateInstance();  // one monitor only
  StepFrames(1);
  // A second monitor would have drawn a second label, so the single entry also proves that the
  // repeated CreateInstance() added nothing.
  EXPECT_EQ(GUI::DrawnTexts(GUIDrawKind::Label), std::vector<std::string>{"<b>Selected:</b>FromReader\n"});
  EXPECT_EQ(engine::GameObject::Find("_UIMonitor")->scene()->name(), "DontDestroyOnLoad");
}

}  // namespace
