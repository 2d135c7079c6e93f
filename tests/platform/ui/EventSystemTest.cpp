/*
 * Feeds simulated touch and mouse frames through the player and checks which handlers get which
 * pointer events, in what order and with what data. A test builds boxes under one canvas, puts
 * recorders on them, steps a frame so the new event system becomes current, then sends input;
 * recorders write into one shared log, which Take reads and empties. Has checks for a single entry
 * where other events may share the frame, and whole-log comparisons are used where order matters.
 * Input reaches the handlers while Player::Step runs, so the log can be read as soon as it
 * returns.
 */
#include "platform/ui/Events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RaycastFilter.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// One log serves all recorders, so the order across objects can be compared. It lasts for the
// whole run, and SetUp has to clear it.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Writes "<tag>:<event>" for every pointer event it gets.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler {
 public:
  std::string tag = "r";
  PointerEventData last;
  void Note(const char* what, PointerEventData& e) {
    Log().push_back(tag + ":" + what);
    // A copy, so a test can look at the event's fields after the dispatch is over.
    last = e;
  }
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
  void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Note("potential", e); }
  void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Note("end", e); }
  void OnDrop(PointerEventData& e) override { Note("drop", e); }
  void OnScroll(PointerEventData& e) override { Note("scroll", e); }
};

// Only takes clicks.
class ClickOnly : public Behaviour, public IPointerClickHandler {
 public:
  void OnPointerClick(PointerEventData&) override { Log().push_back("c:click"); }
};

// Refuses hits in the left half of the screen.
class LeftHalfFilter : public Behaviour, public ICanvasRaycastFilter {
 public:
  // 360 is half of the 720 pixel wide screen; a point on the line itself is accepted.
  bool IsRaycastLocationValid(const Vector2& p, Camera*) const override { return p.x >= 360; }
};

class EventSystemTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    EventSystem::Reset();
    Log().clear();
    canvas_ = uitest::MakeCanvas();
    canvas_->gameObject()->AddComponent<GraphicRaycaster>();
    es_ = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override {
    // Event state is dropped first, while the objects it may refer to still exist.
    EventSystem::Reset();
    PlayerFixture::TearDown();
  }
  // A rect at (x, y) (lower-left corner, screen pixels) under `parent` with an image.
  RectTransform* Box(Transform* parent, const char* name, float x, float y, float w, float h, bool image = true) {
    RectTransform* rt = uitest::MakeRect(parent, name, w, h);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    // The offset counts from the parent's lower-left corner: a box at (10, 10) in a panel at (100,
    // 100) starts at (110, 110) on screen.
    rt->anchoredPosition(Vector2(x, y));
    // Without an image the rect is not a hit itself but can still carry a filter or a group for
    // its children.
    if (image) rt->gameObject()->AddComponent<Image>();
    return rt;
  }
  Recorder* Rec(RectTransform* rt, const char* tag) {
    auto* r = rt->gameObject()->AddComponent<Recorder>();
    r->tag = tag;
    return r;
  }
  static void Touch(TouchPhase phase, float x, float y, int finger = 0) {
    // One input frame and one step, so two calls are two frames and the events of each have been
    // sent when it returns.
    InputSimulator::Enqueue(InputFrame().Touch(finger, phase, x, y));
    Player::Step();
  }
  static std::vector<std::string> Take() {
    std::vector<std::string> out = std::move(Log());
    // Moving from a vector leaves its content unspecified, so it is cleared before the next use.
    Log().clear();
    return out;
  }
  static bool Has(const std::vector<std::string>& log, const std::string& s) {
    return std::find(log.begin(), log.end(), s) != log.end();
  }
  Canvas* canvas_ = nullptr;
  EventSystem* es_ = nullptr;
};

TEST_F(EventSystemTest, TouchTapIsDownUpClickOnTheNearestHandlingAncestorWithEveryHandlerThere) {
  RectTransform* panel = Box(canvas_->transform(), "panel", 100, 100, 300, 300);
  Recorder* a = Rec(panel, "a");
  Rec(panel, "b");
  RectTransform* label = Box(panel, "label", 10, 10, 100, 100);  // hit object without handlers
  (void)label;
  StepFrames(1);
  ASSERT_EQ(EventSystem::current(), es_);

  // The point lies on the label, which has no handlers, so the events go up to the panel, where
  // both recorders get them.
  Touch(TouchPhase::Began, 150, 150);
  auto log = Take();
  EXPECT_TRUE(Has(log, "a:down"));
  EXPECT_TRUE(Has(log, "b:down"));
  EXPECT_TRUE(Has(log, "a:potential"));
  EXPECT_EQ(a->last.pointerId, 0);
  EXPECT_EQ(a->last.button, 0);
  EXPECT_EQ(a->last.pressEventCamera, nullptr);
  EXPECT_FLOAT_EQ(a->last.pressPosition.x, 150);
  EXPECT_TRUE(es_->IsPointerOverGameObject(0));

  Touch(TouchPhase::Ended, 150, 150);
  log = Take();
  // Each event goes to both recorders before the next one is sent, and lifting the finger also
  // ends the hover.
  std::vector<std::string> want = {"a:up", "b:up", "a:click", "b:click", "a:exit", "b:exit"};
  EXPECT_EQ(log, want);
  EXPECT_FALSE(es_->IsPointerOverGameObject(0));
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), panel->gameObject());
}

TEST_F(EventSystemTest, DragThresholdStartsTheDragAndCancelsTheClickDropGoesToTheTarget) {
  RectTransform* source = Box(canvas_->transform(), "source", 0, 0, 200, 200);
  Rec(source, "s");
  RectTransform* target = Box(canvas_->transform(), "target", 400, 0, 200, 200);
  Rec(target, "t");
  StepFrames(1);

  Touch(TouchPhase::Began, 100, 100);
  Take();
  Touch(TouchPhase::Moved, 109, 100);  // 9 pixels: below the threshold of 10
  auto log = Take();
  EXPECT_FALSE(Has(log, "s:begin"));
  // This move is 1 pixel, but the distance is taken from the press at 100: 110 - 100 = 10 reaches
  // the threshold. Begin and the first drag come in the same frame.
  Touch(TouchPhase::Moved, 110, 100);
  log = Take();
  std::vector<std::string> want = {"s:begin", "s:drag"};
  EXPECT_EQ(log, want);
  Touch(TouchPhase::Moved, 500, 100);
  log = Take();
  EXPECT_TRUE(Has(log, "s:drag"));
  EXPECT_TRUE(Has(log, "t:enter"));
  Touch(TouchPhase::Ended, 500, 100);
  log = Take();
  EXPECT_TRUE(Has(log, "s:up"));
  EXPECT_FALSE(Has(log, "s:click"));
  EXPECT_TRUE(Has(log, "t:drop"));
  EXPECT_TRUE(Has(log, "s:end"));
  // Drop comes before end drag.
  EXPECT_LT(std::find(log.begin(), log.end(), "t:drop"), std::find(log.begin(), log.end(), "s:end"));
}

TEST_F(EventSystemTest, ThresholdIsTheSystemsSettingAndDeltaIsPerMove) {
  RectTransform* box = Box(canvas_->transform(), "box", 0, 0, 300, 300);
  Recorder* r = Rec(box, "r");
  es_->pixelDragThreshold(40);
  StepFrames(1);
  Touch(TouchPhase::Began, 100, 100);
  Touch(TouchPhase::Moved, 130, 100);
  EXPECT_FALSE(Has(Take(), "r:begin"));
  Touch(TouchPhase::Moved, 140, 100);
  EXPECT_TRUE(Has(Take(), "r:begin"));
  // The delta is 140 - 130 from the last move, not the 40 from the press.
  EXPECT_FLOAT_EQ(r->last.delta.x, 10);
  Touch(TouchPhase::Moved, 140, 125);
  EXPECT_FLOAT_EQ(r->last.delta.y, 25);
  EXPECT_TRUE(r->last.dragging);
  Touch(TouchPhase::Ended, 140, 125);
  // The finger is released over the box it pressed, yet the drag has used up the click.
  EXPECT_FALSE(Has(Take(), "r:click"));
}

TEST_F(EventSystemTest, ClickOnlyObjectBecomesThePressAndLosesItWhenSomeoneElseDrags) {
  RectTransform* list = Box(canvas_->transform(), "list", 0, 0, 400, 400);
  Rec(list, "l");  // drags (and takes down, but the child is nearer)
  RectTransform* item = Box(list, "item", 0, 0, 100, 100);
  item->gameObject()->AddComponent<ClickOnly>();
  StepFrames(1);

  Touch(TouchPhase::Began, 50, 50);
  Touch(TouchPhase::Ended, 50, 50);
  auto log = Take();
  // The item is nearer for the click; the list takes the press's down (the nearest down handler).
  EXPECT_TRUE(Has(log, "l:down"));
  EXPECT_FALSE(Has(log, "c:click"));  // the press went to the list, which is not the click target

  RectTransform* button = Box(canvas_->transform(), "button", 500, 500, 100, 100);
  button->gameObject()->AddComponent<ClickOnly>();
  StepFrames(1);
  // Nothing above the button takes a down, so the button's click handler makes it the press; press
  // and click target are the same object this time.
  Touch(TouchPhase::Began, 550, 550);
  Touch(TouchPhase::Ended, 550, 550);
  EXPECT_TRUE(Has(Take(), "c:click"));
}

TEST_F(EventSystemTest, MouseEnterAndExitReachEveryObjectBelowTheCommonAncestor) {
  RectTransform* outer = Box(canvas_->transform(), "outer", 0, 0, 400, 400);
  Rec(outer, "o");
  RectTransform* inner = Box(outer, "inner", 0, 0, 100, 100);
  Rec(inner, "i");
  RectTransform* other = Box(canvas_->transform(), "other", 500, 500, 100, 100);
  Rec(other, "x");
  StepFrames(1);

  InputSimulator::Enqueue(InputFrame().MouseMove(50, 50));
  Player::Step();
  std::vector<std::string> want = {"i:enter", "o:enter"};
  EXPECT_EQ(Take(), want);
  EXPECT_TRUE(es_->IsPointerOverGameObject());

  // Outer is the common ancestor of the old and new target, so it gets neither an exit nor a
  // second enter.
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 300));  // still inside outer
  Player::Step();
  want = {"i:exit"};
  EXPECT_EQ(Take(), want);

  InputSimulator::Enqueue(InputFrame().MouseMove(550, 550));
  Player::Step();
  // The two share just the canvas, so outer is left before the other box is entered.
  want = {"o:exit", "x:enter"};
  EXPECT_EQ(Take(), want);

  // Nothing with an image lies here, so the move brings an exit alone.
  InputSimulator::Enqueue(InputFrame().MouseMove(700, 1000));
  Player::Step();
  want = {"x:exit"};
  EXPECT_EQ(Take(), want);
  EXPECT_FALSE(es_->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, MouseButtonsAreSeparatePointersAndTheWheelScrollsWhatIsUnderTheMouse) {
  RectTransform* box = Box(canvas_->transform(), "box", 0, 0, 300, 300);
  Recorder* r = Rec(box, "r");
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().MouseMove(100, 100).MouseDown(1));
  Player::Step();
  EXPECT_EQ(r->last.button, 1);
  EXPECT_EQ(r->last.pointerId, PointerEventData::kMouseRightId);
  // A handler gets clicks of the right button too; it is the Button control that ignores them.
  InputSimulator::Enqueue(InputFrame().MouseUp(1));
  Player::Step();
  EXPECT_TRUE(Has(Take(), "r:click"));
  // No move is queued: the wheel acts at the mouse's last position, (100, 100).
  InputSimulator::Enqueue(InputFrame().Scroll(0, 2));
  Player::Step();
  EXPECT_TRUE(Has(Take(), "r:scroll"));
  EXPECT_FLOAT_EQ(r->last.scrollDelta.y, 2);
}

TEST_F(EventSystemTest, TwoFingersAreTwoPointers) {
  RectTransform* left = Box(canvas_->transform(), "left", 0, 0, 300, 300);
  Rec(left, "l");
  RectTransform* right = Box(canvas_->transform(), "right", 400, 0, 300, 300);
  Rec(right, "r");
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 100, 100).Touch(1, TouchPhase::Began, 500, 100));
  Player::Step();
  InputSimulator::Enqueue(InputFrame().Touch(1, TouchPhase::Ended, 500, 100));
  Player::Step();
  // Finger 0 is still down, so its click has to wait for its own release.
  auto log = Take();
  EXPECT_TRUE(Has(log, "r:click"));
  EXPECT_FALSE(Has(log, "l:click"));
  EXPECT_TRUE(es_->IsPointerOverGameObject(0));
  EXPECT_FALSE(es_->IsPointerOverGameObject(1));
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 100, 100));
  Player::Step();
  EXPECT_TRUE(Has(Take(), "l:click"));
}

TEST_F(EventSystemTest, FilterOnAnAncestorAndBlockingGroupLetThePointerThrough) {
  RectTransform* back = Box(canvas_->transform(), "back", 0, 0, 720, 1280);
  Rec(back, "back");
  RectTransform* panel = Box(canvas_->transform(), "panel", 0, 0, 720, 600, false);
  // The filter sits on the parent of the graphic, so a refusal there has to reach down to front.
  // Then back, made earlier and so beneath, gets the touch.
  panel->gameObject()->AddComponent<LeftHalfFilter>();
  RectTransform* front = Box(panel, "front", 0, 0, 720, 600);
  Rec(front, "front");
  StepFrames(1);

  Touch(TouchPhase::Began, 100, 100);
  Touch(TouchPhase::Ended, 100, 100);
  auto log = Take();
  EXPECT_TRUE(Has(log, "back:click"));  // the left half is filtered out on the ancestor
  Touch(TouchPhase::Began, 500, 100);
  Touch(TouchPhase::Ended, 500, 100);
  EXPECT_TRUE(Has(Take(), "front:click"));

  // x = 500 passes the filter, so it is the group alone that takes front out of the way.
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  group->blocksRaycasts(false);
  Touch(TouchPhase::Began, 500, 100);
  Touch(TouchPhase::Ended, 500, 100);
  log = Take();
  EXPECT_TRUE(Has(log, "back:click"));
  EXPECT_FALSE(Has(log, "front:click"));
}

TEST_F(EventSystemTest, WithoutACurrentSystemFramesSendNothing) {
  RectTransform* box = Box(canvas_->transform(), "box", 0, 0, 300, 300);
  Rec(box, "r");
  // With its one event system switched off the scene has no current one, so the touches below are
  // not turned into events.
  es_->enabled(false);
  StepFrames(1);
  EXPECT_EQ(EventSystem::current(), nullptr);
  Touch(TouchPhase::Began, 100, 100);
  Touch(TouchPhase::Ended, 100, 100);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EventSystemTest, StatusTextNamesSelectionAndPointerObjects) {
  RectTransform* box = Box(canvas_->transform(), "box", 0, 0, 300, 300);
  Rec(box, "r");
  StepFrames(1);
  // The finger stays down, because the press and drag objects are read while they are set.
  Touch(TouchPhase::Began, 100, 100);
  std::string text;
  std::string* out = &text;
  // The receiver writes its text through the pointer, so text is filled when the call returns.
  es_->gameObject()->SendMessage("GetStatusText", out);
  EXPECT_NE(text.find("<b>Selected:</b>box\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<b>pointerEnter</b>: box\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<b>pointerPress</b>: box\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<b>lastPointerPress</b>: box\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<b>pointerDrag</b>: box\n"), std::string::npos) << text;
  EXPECT_EQ(text, es_->ToString());
}

TEST_F(EventSystemTest, HandlerDestroyingItsObjectMidDispatchIsSafe) {
  RectTransform* box = Box(canvas_->transform(), "box", 0, 0, 300, 300);
  struct Killer : Behaviour, IPointerDownHandler {
    void OnPointerDown(PointerEventData&) override { Object::DestroyImmediate(gameObject()); }
  };
  // Added before the recorder, it gets the down first and destroys the box while the dispatch
  // still has a handler to go.
  box->gameObject()->AddComponent<Killer>();
  Rec(box, "r");
  StepFrames(1);
  Touch(TouchPhase::Began, 100, 100);
  Touch(TouchPhase::Moved, 200, 100);
  Touch(TouchPhase::Ended, 200, 100);
  EXPECT_FALSE(Has(Take(), "r:click"));
}

}  // namespace
