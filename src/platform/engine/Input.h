#pragma once
// Keys, mouse, touches and axes as game code reads them, and the input simulator that feeds
// them. The player applies one queued frame of simulated input at the very start of each frame
// (before any component runs), so every reader sees the same state for the whole frame.
//
//   engine::InputSimulator::Enqueue(engine::InputFrame().KeyDown(engine::KeyCode::Escape));
//   engine::Player::Step();                       // Input::GetKeyDown(Escape) is true here
//   engine::InputSimulator::Enqueue(engine::InputFrame().Touch(0, TouchPhase::Began, 100, 200));
//
// Held state carries over: a key stays down until its key-up frame, the mouse stays where it
// was last moved, a touch that began stays on the screen (Stationary) until it ends. A frame
// without queued input is an empty frame. Screen positions are pixels, origin bottom left.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/KeyCode.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace engine {

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

const char* TouchPhaseName(TouchPhase phase);

struct Touch {
  int32_t fingerId = 0;
  Vector2 position;
  Vector2 rawPosition;
  // Movement since the last frame (zero unless the touch moved or ended elsewhere).
  Vector2 deltaPosition;
  // Seconds since the touch last changed.
  float deltaTime = 0.0f;
  int32_t tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

// A key event of this frame, in the order it happened, for the immediate-mode GUI pass. A held
// key's repeats arrive as further KeyDown events with isRepeat set.
enum class KeyEventType : int32_t { KeyDown = 0, KeyUp = 1 };
struct KeyEvent {
  KeyEventType type = KeyEventType::KeyDown;
  KeyCode keyCode = KeyCode::None;
  bool isRepeat = false;
};

class Input {
 public:
  // Held this frame; went down this frame; went up this frame. Mouse buttons are keys Mouse0..6.
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // The same by key name ("escape", "a"); an unknown name logs an error and answers false.
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool anyKey();
  static bool anyKeyDown();

  // Buttons 0 (left), 1 (right), 2 (middle) and up to 6; other numbers answer false.
  static bool GetMouseButton(int32_t button);
  static bool GetMouseButtonDown(int32_t button);
  static bool GetMouseButtonUp(int32_t button);
  // Pixels, origin bottom left, z always 0.
  static Vector3 mousePosition();
  // Wheel movement of this frame (y: one notch is 1).
  static Vector2 mouseScrollDelta();

  static int32_t touchCount();
  // The touch at that position of this frame's array; an index outside it logs an error and
  // answers a default touch (finger -1, phase Canceled).
  static Touch GetTouch(int32_t index);
  static const std::vector<Touch>& touches();
  static bool touchSupported();
  static bool multiTouchEnabled();

  // Axes by name: "Horizontal" (left/right arrows, A/D) and "Vertical" (down/up arrows, S/W)
  // move toward the pressed direction at 3 units a second and fall back to 0 at 3 a second,
  // snapping to 0 when the direction reverses; "Mouse X" and "Mouse Y" are the mouse's movement
  // in pixels this frame times 0.1; "Mouse ScrollWheel" is the wheel's y times 0.1. GetAxisRaw
  // gives -1, 0 or 1 for the key axes and the same value for the mouse axes. An unknown name
  // logs an error and answers 0.
  static float GetAxis(std::string_view axisName);
  static float GetAxisRaw(std::string_view axisName);
  static void ResetInputAxes();

  // This frame's key events in order.
  static const std::vector<KeyEvent>& keyEvents();

  // Nothing held, no touches, axes at 0, mouse at (0, 0); the simulator's queue is kept.
  static void Reset();
};

// One frame of simulated input: events applied in the order they were added.
class InputFrame {
 public:
  enum class Kind : int32_t { KeyDown, KeyUp, KeyRepeat, MouseMove, MouseDown, MouseUp, Scroll, Touch };
  struct Event {
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    int32_t button = 0;  // mouse button, or the touch's finger id
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;  // mouse or touch position, or the scroll delta
  };

  // A key goes down (a key already held repeats instead), goes up, or repeats while held.
  InputFrame& KeyDown(KeyCode key);
  InputFrame& KeyUp(KeyCode key);
  InputFrame& KeyRepeat(KeyCode key);
  InputFrame& MouseMove(float x, float y);
  InputFrame& MouseDown(int32_t button = 0);
  InputFrame& MouseUp(int32_t button = 0);
  InputFrame& Scroll(float x, float y);
  // A touch of one finger: Began puts it on the screen, Moved/Stationary update it, Ended and
  // Canceled lift it (it is gone the frame after). A finger not on the screen that moves or
  // rests starts as Began.
  InputFrame& Touch(int32_t fingerId, TouchPhase phase, float x, float y);

  const std::vector<Event>& events() const { return events_; }
  bool empty() const { return events_.empty(); }

 private:
  static Event Make(Kind kind, KeyCode key = KeyCode::None);
  std::vector<Event> events_;
};

class InputSimulator {
 public:
  // The most frames the queue holds (a scripted file in all, or waits from scripts): about
  // four and a half hours at 60 frames a second. Queuing past it throws std::length_error.
  static constexpr int32_t kMaxQueuedFrames = 1000000;
  // Queues one frame, or n empty frames.
  static void Enqueue(InputFrame frame);
  static void EnqueueEmpty(int32_t frames = 1);
  // Frames still queued.
  static int32_t pending();
  static void Clear();

  // Scripted input: one line per frame (the format is in the README's tools list).
  //   keydown=Escape keyup=A keyrepeat=A  mouse=X,Y mousedown=0 mouseup=0 scroll=X,Y
  //   touch=FINGER,began|moved|stationary|ended|canceled,X,Y     wait=N (alone: N empty frames)
  // A blank line is an empty frame; "#" starts a comment; a line holding only a comment is not
  // a frame. Parse fills `frames` or answers false with "line N: ..." in `error`.
  static bool ParseScript(std::string_view text, std::vector<InputFrame>& frames, std::string& error);
  // Reads and parses a file, then queues its frames; false with the error when it cannot.
  static bool LoadScript(const std::string& path, std::string& error);

  // Internal: the player applies the next queued frame at the start of every frame.
  static void BeginFrame(double deltaSeconds);
};

}  // namespace engine
