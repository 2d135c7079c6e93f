// Input as components see it during a frame, fed by the input simulator, and the scripted
// input format that mjclient reads.
#include <gtest/gtest.h>

#include <stdexcept>

#include <set>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// Records what Update saw each frame.
class KeyProbe : public Behaviour {
 public:
  // One row holds the three answers taken in a single Update, so a press and a release can be
  // checked against each other for the same frame.
  struct Seen {
    bool down = false, held = false, up = false;
  };
  KeyCode key = KeyCode::Escape;
  std::vector<Seen> frames;
  // Samples all three queries in one call and appends, so frames[i] is the i-th Update since the
  // probe was added, and the row count also tells how many Updates ran.
  void Update() override { frames.push_back({Input::GetKeyDown(key), Input::GetKey(key), Input::GetKeyUp(key)}); }
};

}  // namespace

class InputTest : public PlayerFixture {};

TEST_F(InputTest, KeyStatesAreSeenByUpdateInTheFrameTheyHappen) {
  // The probe exists before the first step, so its row 0 matches the first queued frame.
  auto* probe = GameObject::Create("probe")->AddComponent<KeyProbe>();
  // One queued entry is used up per stepped frame: press, nothing, release. The fourth step finds
  // the queue dry and must behave like an empty frame.
  InputSimulator::Enqueue(InputFrame().KeyDown(KeyCode::Escape));
  InputSimulator::EnqueueEmpty(1);
  InputSimulator::Enqueue(InputFrame().KeyUp(KeyCode::Escape));
  StepFrames(4);
  // Asserted rather than expected, because the lambda below indexes the rows without a bounds
  // check.
  ASSERT_EQ(probe->frames.size(), 4u);
  auto expect = [&](size_t i, bool down, bool held, bool up) {
    EXPECT_EQ(probe->frames[i].down, down) << "frame " << i;
    EXPECT_EQ(probe->frames[i].held, held) << "frame " << i;
    EXPECT_EQ(probe->frames[i].up, up) << "frame " << i;
  };
  // In the frame of the press the key is both down and held. In the frame of the release it is up
  // and no longer held, so held and up are never true together here.
  expect(0, true, true, false);
  expect(1, false, true, false);
  expect(2, false, false, true);
  expect(3, false, false, false);
  EXPECT_EQ(InputSimulator::pending(), 0);
}

TEST_F(InputTest, KeyEventsKeepOrderAndMarkRepeats) {
  // Six events go in and four come out. A down, B down and the repeat of A pass; the second A down
  // becomes a repeat. The repeat of C and the release of Z are dropped, since neither key is held.
  InputSimulator::Enqueue(InputFrame()
                              .KeyDown(KeyCode::A)
                              .KeyDown(KeyCode::B)
                              .KeyRepeat(KeyCode::A)
                              .KeyDown(KeyCode::A)
                              .KeyRepeat(KeyCode::C)
                              .KeyUp(KeyCode::Z));
  StepFrames(1);
  const auto& ev = Input::keyEvents();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].keyCode, KeyCode::A);
  EXPECT_FALSE(ev[0].isRepeat);
  EXPECT_EQ(ev[1].keyCode, KeyCode::B);
  EXPECT_EQ(ev[2].keyCode, KeyCode::A);
  EXPECT_TRUE(ev[2].isRepeat);
  EXPECT_TRUE(ev[3].isRepeat);  // a second key-down of a held key repeats
  // The later repeats of A in the same frame do not wipe out its first press.
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  EXPECT_FALSE(Input::GetKey(KeyCode::C));  // a repeat of a key not held is nothing
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Z));
  EXPECT_TRUE(Input::anyKeyDown());
  // B gets no event in this frame but is still held from the last one. That is why anyKey stays
  // true while anyKeyDown is false: the first looks at held keys, the second at new presses.
  InputSimulator::Enqueue(InputFrame().KeyUp(KeyCode::A));
  StepFrames(1);
  ASSERT_EQ(Input::keyEvents().size(), 1u);
  EXPECT_EQ(Input::keyEvents()[0].type, KeyEventType::KeyUp);
  EXPECT_TRUE(Input::GetKey(KeyCode::B));
  EXPECT_FALSE(Input::anyKeyDown());
  EXPECT_TRUE(Input::anyKey());
}

TEST_F(InputTest, KeysByNameAndMouseButtonsAsKeys) {
  InputSimulator::Enqueue(InputFrame().KeyDown(KeyCode::Escape).MouseDown(1).MouseMove(12.5f, 40.0f));
  StepFrames(1);
  // The two spellings differ in their first letter's case and both find the key, so the lookup by
  // name ignores case here.
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKey("Escape"));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // Button 1 can be read through the mouse query or as a key code; both views must agree.
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // Buttons run from 0 to 6, so -1 and 7 are the nearest numbers outside. They answer false
  // instead of reaching past the button state.
  EXPECT_FALSE(Input::GetMouseButton(-1));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 12.5f);
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 40.0f);
  EXPECT_TRUE(Input::keyEvents().size() == 1u);  // mouse buttons raise no key events
  // Emptied first so that the error found below must come from the lookup of the unknown name.
  Debug::ClearRecent();
  EXPECT_FALSE(Input::GetKey("NoSuchKey"));
  EXPECT_TRUE(Debug::RecentContains("NoSuchKey", LogType::Error));
  // This frame carries no mouse move, so the position checked after it can only come from the
  // earlier frame.
  InputSimulator::Enqueue(InputFrame().MouseUp(1));
  StepFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 12.5f);  // the pointer stays where it was
}

TEST_F(InputTest, TouchesCarryPhasesAcrossFrames) {
  InputSimulator::Enqueue(InputFrame().Touch(3, TouchPhase::Began, 10, 20).Touch(5, TouchPhase::Began, 100, 200));
  InputSimulator::EnqueueEmpty(1);
  // Finger 5 is listed before finger 3 on purpose. The touch array must keep the order in which
  // the fingers began, so index 0 is still finger 3 after this frame.
  InputSimulator::Enqueue(InputFrame().Touch(5, TouchPhase::Moved, 130, 160).Touch(3, TouchPhase::Ended, 10, 20));
  InputSimulator::EnqueueEmpty(1);
  InputSimulator::Enqueue(InputFrame().Touch(5, TouchPhase::Canceled, 130, 160));
  InputSimulator::EnqueueEmpty(1);

  StepFrames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
  StepFrames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  // A live touch with no event in a frame turns Stationary; it neither keeps Began nor disappears.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  StepFrames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  // An ended touch still counts in the frame of its end, so a component polling once per frame can
  // see the Ended phase. It is removed with the next frame.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Touch moved = Input::GetTouch(1);
  EXPECT_EQ(moved.phase, TouchPhase::Moved);
  // The delta is the new position less the last one: 130 - 100 = 30 and 160 - 200 = -40.
  EXPECT_FLOAT_EQ(moved.deltaPosition.x, 30.0f);
  EXPECT_FLOAT_EQ(moved.deltaPosition.y, -40.0f);
  EXPECT_FLOAT_EQ(moved.position.x, 130.0f);
  StepFrames(1);  // the ended touch is gone, the moved one rests
  ASSERT_EQ(Input::touchCount(), 1);
  // With finger 3 gone, finger 5 slides from index 1 to index 0. Code that follows a touch across
  // frames must therefore match fingerId, not the index.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 0.0f);
  StepFrames(1);
  // Canceled behaves like Ended: visible for one frame, then dropped.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  StepFrames(1);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TouchOutsideTheArrayIsNeutral) {
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, 1, 2));  // starts as Began
  StepFrames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  // One touch is live, so 1 is the first index past the end; -1 and 99 cover the other side and a
  // far miss.
  for (int32_t bad : {-1, 1, 99}) {
    Debug::ClearRecent();
    Touch t = Input::GetTouch(bad);
    EXPECT_EQ(t.fingerId, -1);
    EXPECT_EQ(t.phase, TouchPhase::Canceled);
    EXPECT_TRUE(Debug::RecentContains("out of bounds", LogType::Error));
  }
}

TEST_F(InputTest, AxesMoveAtTheirRatesAndSnapOnReversal) {
  // The key axes move 3 units a second: one frame of the target duration moves them 3 * dt.
  InputSimulator::Enqueue(InputFrame().KeyDown(KeyCode::RightArrow));
  StepFrames(1);
  // With a frame of 1/60 s, for example, this is 3 / 60 = 0.05. The raw axis skips the ramp and
  // reads 1 at once.
  float step = static_cast<float>(3.0 * Player::targetFrameDuration());
  EXPECT_NEAR(Input::GetAxis("Horizontal"), step, 1e-5);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  // Many more frames than the ramp needs at ordinary rates: at 0.05 a frame it is full after 20.
  // The exact 1 afterwards shows that the value is clamped.
  StepFrames(100);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  // Releasing right and pressing A in one frame reverses the direction. The value drops from 1 to
  // 0 and then takes one step, giving -step; without the snap it would be 1 - step.
  InputSimulator::Enqueue(InputFrame().KeyUp(KeyCode::RightArrow).KeyDown(KeyCode::A));
  StepFrames(1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -step, 1e-5);  // snapped through 0
  // With no horizontal key held the axis falls back to rest at the same rate, so -step + step
  // lands on 0 in one frame, while W starts the other axis.
  InputSimulator::Enqueue(InputFrame().KeyUp(KeyCode::A).KeyDown(KeyCode::W));
  StepFrames(1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-5);
  EXPECT_NEAR(Input::GetAxis("Vertical"), step, 1e-5);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);

  // The first move only sets a known starting point. The second differs from it by 10 and -20, and
  // the axes report a tenth of that: 1 and -2. The scroll axis is scaled alike, 1 becoming 0.1,
  // while mouseScrollDelta keeps the unscaled 1.
  InputSimulator::Enqueue(InputFrame().MouseMove(100, 50));
  InputSimulator::Enqueue(InputFrame().MouseMove(110, 30).Scroll(0, 1));
  StepFrames(2);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 1.0f);
  // Mouse axes hold the change of one frame and have no ramp, so a quiet frame brings them
  // straight to 0.
  StepFrames(1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);

  Debug::ClearRecent();
  EXPECT_FLOAT_EQ(Input::GetAxis("Fire1"), 0.0f);
  EXPECT_TRUE(Debug::RecentContains("Input Axis Fire1 is not setup.", LogType::Error));
}

TEST_F(InputTest, ShutdownClearsHeldStateAndTheQueue) {
  // One frame is applied and five stay queued, so Shutdown meets a held key, a live touch and
  // waiting frames all at once.
  InputSimulator::Enqueue(InputFrame().KeyDown(KeyCode::Space).Touch(0, TouchPhase::Began, 1, 1));
  InputSimulator::EnqueueEmpty(5);
  StepFrames(1);
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  Player::Shutdown();
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(InputSimulator::pending(), 0);
}

TEST(InputScriptTest, ParsesOneFramePerLine) {
  // Eight frames come from these lines: one for the events, one for the blank line, three for the
  // wait, and one for each of the last three event lines. Comment lines give none. The text also
  // covers a CRLF ending and a last line without a newline.
  const std::string text =
      "# start\n"
      "keydown=Escape mouse=10,20.5 mousedown=0\n"
      "\n"
      "wait=3   # three quiet frames\n"
      "touch=1,began,5,6 touch=2,Moved,7,8 scroll=0,-1\n"
      "keyup=27 keyrepeat=a mouseup=0\r\n"
      "  # an indented comment is no frame\n"
      "keydown=A";
  std::vector<InputFrame> frames;
  std::string error;
  ASSERT_TRUE(InputSimulator::ParseScript(text, frames, error)) << error;
  ASSERT_EQ(frames.size(), 8u);
  using K = InputFrame::Kind;
  ASSERT_EQ(frames[0].events().size(), 3u);
  EXPECT_EQ(frames[0].events()[0].kind, K::KeyDown);
  EXPECT_EQ(frames[0].events()[0].key, KeyCode::Escape);
  EXPECT_EQ(frames[0].events()[1].kind, K::MouseMove);
  EXPECT_FLOAT_EQ(frames[0].events()[1].position.y, 20.5f);
  EXPECT_EQ(frames[0].events()[2].kind, K::MouseDown);
  // Frame 1 is the blank line and frames 2 to 4 are the wait.
  for (size_t i = 1; i <= 4; ++i) EXPECT_TRUE(frames[i].empty()) << i;
  ASSERT_EQ(frames[5].events().size(), 3u);
  EXPECT_EQ(frames[5].events()[1].phase, TouchPhase::Moved);
  // A touch event carries its finger id in the button field, so touch=2 shows up as button 2.
  EXPECT_EQ(frames[5].events()[1].button, 2);
  EXPECT_EQ(frames[5].events()[2].kind, K::Scroll);
  ASSERT_EQ(frames[6].events().size(), 3u);
  // Keys may be given by number or by name: 27 is Escape, and a lower-case a is KeyCode::A.
  EXPECT_EQ(frames[6].events()[0].key, KeyCode::Escape);
  EXPECT_EQ(frames[6].events()[1].kind, K::KeyRepeat);
  EXPECT_EQ(frames[6].events()[1].key, KeyCode::A);
  EXPECT_EQ(frames[7].events()[0].key, KeyCode::A);

  // The vector still holds the eight frames from above, so the empty result also shows that a
  // successful parse replaces its contents. Empty text has no line and gives no frame, while a
  // lone newline is one blank line and gives one.
  ASSERT_TRUE(InputSimulator::ParseScript("", frames, error));
  EXPECT_TRUE(frames.empty());
  ASSERT_TRUE(InputSimulator::ParseScript("\n", frames, error));
  EXPECT_EQ(frames.size(), 1u);
}

TEST(InputScriptTest, RejectsBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"keydown=Nope", "line 1: unknown key 'Nope'"},
      {"\nkeydown=999", "line 2: unknown key code 999"},
      {"mouse=1", "line 1: expected X,Y"},
      {"mouse=1,x", "line 1: expected X,Y"},
      {"mouse=nan,1", "line 1: expected X,Y"},
      {"mousedown=7", "line 1: mouse button must be 0 to 6"},
      {"touch=1,began,5", "line 1: expected touch=FINGER,PHASE,X,Y"},
      {"touch=1,tapped,5,6", "line 1: expected touch=FINGER,PHASE,X,Y"},
      {"wait=0", "line 1: wait needs a frame count"},
      {"wait=-4", "line 1: wait needs a frame count"},
      {"wait=99999999999", "line 1: wait needs a frame count"},
      {"wait=2 keydown=A", "line 1: wait=N stands alone"},
      {"jump=1", "line 1: unknown input 'jump'"},
      {"keydown", "line 1: expected name=value"},
  };
  for (const auto& c : cases) {
    // Two frames are put in beforehand so that an output left alone can be told from one that was
    // emptied.
    std::vector<InputFrame> frames(2);
    std::string error;
    EXPECT_FALSE(InputSimulator::ParseScript(c.text, frames, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(frames.size(), 2u) << "a failed parse leaves the output alone";
  }
}

TEST_F(InputTest, LoadScriptQueuesFramesThePlayerApplies) {
  std::string path = WriteFile(rootPath(), "input.txt", "wait=2\nkeydown=Escape\nkeyup=Escape\n");
  std::string error;
  // Loading puts four frames in the queue: two waits, the press and the release. None is applied
  // until the player steps, so the probe added afterwards still sees them all, with the press in
  // row 2.
  ASSERT_TRUE(InputSimulator::LoadScript(path, error)) << error;
  EXPECT_EQ(InputSimulator::pending(), 4);
  auto* probe = GameObject::Create("probe")->AddComponent<KeyProbe>();
  StepFrames(4);
  ASSERT_EQ(probe->frames.size(), 4u);
  EXPECT_FALSE(probe->frames[1].down);
  EXPECT_TRUE(probe->frames[2].down);
  EXPECT_TRUE(probe->frames[3].up);
  EXPECT_FALSE(InputSimulator::LoadScript(rootPath() + "/missing.txt", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  // The first line is valid and the second is not. An empty queue afterwards shows that the whole
  // file is parsed before any of it is queued.
  WriteFile(rootPath(), "bad.txt", "keydown=A\nbogus\n");
  EXPECT_FALSE(InputSimulator::LoadScript(rootPath() + "/bad.txt", error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  EXPECT_EQ(InputSimulator::pending(), 0) << "a bad script queues nothing";
}

// The frames a script holds are bounded in all, not only per line; a script past the bound
// queues nothing.
TEST_F(InputTest, QueuedFramesAreBoundedInAll) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += "wait=300000\n";
  std::vector<InputFrame> frames;
  std::string error;
  EXPECT_FALSE(InputSimulator::ParseScript(text, frames, error));
  EXPECT_NE(error.find("line 4: the script holds more than 1000000 frames in all"), std::string::npos) << error;
  EXPECT_TRUE(frames.empty());
  // Exactly at the bound is fine; a blank line past it is not.
  const std::string full = "wait=500000\nwait=499999\n\n";
  // The sum is 500000 + 499999 + 1 for the blank line, exactly 1000000. One more newline adds a
  // frame and fails.
  ASSERT_TRUE(InputSimulator::ParseScript(full, frames, error)) << error;
  EXPECT_EQ(frames.size(), 1000000u);
  EXPECT_FALSE(InputSimulator::ParseScript(full + "\n", frames, error));
  // A file's frames together with those already queued.
  InputSimulator::EnqueueEmpty(10);
  std::string path = WriteFile(rootPath(), "long.txt", full);
  // The file passes on its own, but its 1000000 frames and the 10 already waiting exceed the
  // bound. The load is refused as a whole and the 10 remain.
  EXPECT_FALSE(InputSimulator::LoadScript(path, error));
  EXPECT_NE(error.find("would be queued"), std::string::npos) << error;
  EXPECT_EQ(InputSimulator::pending(), 10);
  // Waits from code.
  EXPECT_THROW(InputSimulator::EnqueueEmpty(2147483647), std::length_error);
  // Adding 10 to the largest 32-bit int would overflow, so the bound has to hold without wrapping,
  // and the refused call must leave the count as it was.
  EXPECT_EQ(InputSimulator::pending(), 10);
  // Fills the queue to its exact limit, which is allowed; the single frame after it is not.
  InputSimulator::EnqueueEmpty(InputSimulator::kMaxQueuedFrames - 10);
  EXPECT_THROW(InputSimulator::Enqueue(InputFrame()), std::length_error);
  // The queue is shared static state, and Enqueue throws for as long as it is full.
  InputSimulator::Clear();
}

// A bad token is shown cut in the message: a line of megabytes does not become the error.
TEST_F(InputTest, LongBadTokensAreCutInTheMessage) {
  const std::string huge(1 << 20, 'x');
  // The long token sits in a different place each time: a line with no equals sign, a key name, a
  // coordinate, an input name and a finger number. Each of these error paths has to do its own
  // cutting.
  for (const std::string& text :
       {huge, "keydown=" + huge, "mouse=" + huge, "jump" + huge + "=1", "touch=" + huge + ",began,1,2"}) {
    std::vector<InputFrame> frames;
    std::string error;
    EXPECT_FALSE(InputSimulator::ParseScript(text, frames, error));
    // The limit covers the whole message, and the "bytes)" part shows that the cut is marked in
    // it.
    EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
    EXPECT_NE(error.find("bytes)"), std::string::npos) << error.substr(0, 200);
  }
}

TEST(KeyCodeTest, TableNamesAndNumbersAreUnique) {
  std::set<int32_t> numbers;
  std::set<std::string> names;
  for (const auto& e : KeyCodes()) {
    // insert reports false in second when the value was already there, which is how a duplicate
    // number or name is caught.
    EXPECT_TRUE(numbers.insert(static_cast<int32_t>(e.code)).second) << e.name;
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_EQ(KeyCodeFromName(e.name), e.code);
  }
  EXPECT_EQ(static_cast<int32_t>(KeyCode::Escape), 27);
  EXPECT_EQ(static_cast<int32_t>(KeyCode::A), 97);
  EXPECT_EQ(static_cast<int32_t>(KeyCode::Mouse0), 323);
  EXPECT_STREQ(KeyCodeName(KeyCode::Return), "Return");
  // A number outside the table gives a null name, so a caller must check it before using it as a
  // string.
  EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(1)), nullptr);
  EXPECT_FALSE(KeyCodeFromName("").has_value());
}
