/*
 * Holds the state of keys, mouse buttons, pointer, touches and axes in one shared record, which
 * the query functions read and BeginFrame updates. Input comes in as frames of events, built by
 * chained calls or parsed from a text script, and waits in a queue inside that record. A
 * BeginFrame call drops what lasted one frame, applies at most one queued frame in event order,
 * then derives the mouse movement and steps the key axes. Queries made between two such calls
 * therefore see the same input, except after a reset.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"

namespace engine {
namespace {

// Valid buttons are 0 to 6. ParseButton's error text spells out that range, so change both
// together.
constexpr int32_t kMouseButtons = 7;
// Axis units per second while a key is held: at dt 0.1 the value grows by 0.3, so it reaches 1
// after a third of a second.
constexpr float kAxisSensitivity = 3.0f;
// Units per second on the way back to 0 once no direction wins: at dt 0.1, 1.0 falls to 0.7.
constexpr float kAxisGravity = 3.0f;
// Scales movement and scroll per frame, without dt: a move of 20 reads as 2.0.
constexpr float kMouseSensitivity = 0.1f;

// Two keys serve each direction, and either is enough. StepAxis keeps value within -1..1.
struct KeyAxis {
  const char* name;
  KeyCode negative, altNegative, positive, altPositive;
  float value = 0.0f;
};

// held, mouse and touches carry over from frame to frame; down, up, keyEvents and scroll describe
// the current frame and are emptied by the next BeginFrame.
struct InputState {
  std::unordered_set<int32_t> held, down, up;
  std::vector<KeyEvent> keyEvents;
  Vector2 mouse;
  Vector2 mouseDelta;
  Vector2 scroll;
  std::vector<Touch> touches;
  KeyAxis horizontal{"Horizontal", KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D};
  KeyAxis vertical{"Vertical", KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W};
  // Frames still to be played, oldest at the front. Input::Reset keeps them.
  std::deque<InputFrame> queue;
};

// The record is built on the first call, so code running during static initialisation can use it
// too.
InputState& S() {
  static InputState state;
  return state;
}

int32_t K(KeyCode k) { return static_cast<int32_t>(k); }

bool Has(const std::unordered_set<int32_t>& set, KeyCode k) { return set.count(K(k)) != 0; }

// Relies on the mouse key codes following Mouse0 without gaps. Callers check ValidButton first,
// because the cast accepts whatever sum comes out.
KeyCode MouseKey(int32_t button) { return static_cast<KeyCode>(K(KeyCode::Mouse0) + button); }

// Opposite directions cancel to 0, while both keys of one direction still count once: LeftArrow
// with A gives -1, and adding D gives 0.
float RawOf(const KeyAxis& a) {
  const auto& held = S().held;
  if (held.empty()) return 0.0f;
  float v = 0.0f;
  if (Has(held, a.negative) || Has(held, a.altNegative)) v -= 1.0f;
  if (Has(held, a.positive) || Has(held, a.altPositive)) v += 1.0f;
  return v;
}

// Moves the smoothed value towards the held direction, or back to 0 without one. From 0.8 with the
// negative key held and dt 0.1, the value first drops to 0 and then becomes -0.3, where plain
// addition would leave 0.5.
void StepAxis(KeyAxis& a, float dt) {
  const float target = RawOf(a);
  if (target != 0.0f) {
    if (a.value * target < 0.0f) a.value = 0.0f;  // snap on reversal
    a.value += target * kAxisSensitivity * dt;
    a.value = std::clamp(a.value, -1.0f, 1.0f);
  } else if (a.value > 0.0f) {
    // The bound at 0 stops the decay from overshooting: 0.1 less 0.3 ends at 0 instead of swinging
    // to -0.2 and back.
    a.value = std::max(0.0f, a.value - kAxisGravity * dt);
  } else if (a.value < 0.0f) {
    a.value = std::min(0.0f, a.value + kAxisGravity * dt);
  }
}

// The insert result tells a new press from a repeat. Pressing a held key again does not set down a
// second time; it adds just a key event marked as a repeat. Mouse buttons pass keyEvent false and
// so share the key sets without producing key events.
void Press(KeyCode key, bool keyEvent) {
  InputState& s = S();
  if (s.held.insert(K(key)).second) {
    s.down.insert(K(key));
    if (keyEvent) s.keyEvents.push_back({KeyEventType::KeyDown, key, false});
  } else if (keyEvent) {
    s.keyEvents.push_back({KeyEventType::KeyDown, key, true});
  }
}

// A release without an earlier press is ignored. The down entry stays, so a key pressed and
// released within one frame reports both down and up while no longer being held.
void Release(KeyCode key, bool keyEvent) {
  InputState& s = S();
  if (s.held.erase(K(key)) == 0) return;
  s.up.insert(K(key));
  if (keyEvent) s.keyEvents.push_back({KeyEventType::KeyUp, key, false});
}

// Touch events carry the finger id in the button field. One entry per finger is kept, found by
// that id.
void ApplyTouch(const InputFrame::Event& e, float dt) {
  auto& touches = S().touches;
  auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == e.button; });
  if (it == touches.end()) {
    Touch t;
    t.fingerId = e.button;
    t.position = t.rawPosition = e.position;
    t.deltaTime = dt;
    // A finger first seen moving or resting is reported as Began, so its touch still starts
    // properly. Ended and Canceled stay as they are: such a touch shows for one frame and the next
    // BeginFrame removes it.
    t.phase = (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary) ? TouchPhase::Began : e.phase;
    touches.push_back(t);
    return;
  }
  Touch& t = *it;
  // Began for a finger already tracked starts a fresh touch; resetting the entry keeps the old
  // movement out of it.
  if (e.phase == TouchPhase::Began) {
    t = Touch{};
    t.fingerId = e.button;
    t.position = t.rawPosition = e.position;
    t.deltaTime = dt;
    return;
  }
  // Must come before position is overwritten, or the difference would be 0.
  t.deltaPosition = Vector2(e.position.x - t.position.x, e.position.y - t.position.y);
  t.position = t.rawPosition = e.position;
  t.deltaTime = dt;
  t.phase = e.phase;
}

bool ValidButton(int32_t button) { return button >= 0 && button < kMouseButtons; }

// known separates an unknown name from an axis that happens to read 0.
float MouseAxis(std::string_view name, bool* known) {
  InputState& s = S();
  *known = true;
  if (name == "Mouse X") return s.mouseDelta.x * kMouseSensitivity;
  if (name == "Mouse Y") return s.mouseDelta.y * kMouseSensitivity;
  if (name == "Mouse ScrollWheel") return s.scroll.y * kMouseSensitivity;
  *known = false;
  return 0.0f;
}

// Names match exactly, case included. The pointer leads into the shared record, so writes through
// it change the real axis.
KeyAxis* KeyAxisNamed(std::string_view name) {
  InputState& s = S();
  if (name == s.horizontal.name) return &s.horizontal;
  if (name == s.vertical.name) return &s.vertical;
  return nullptr;
}

void UnknownAxis(std::string_view name) { Debug::LogError("Input Axis " + std::string(name) + " is not setup."); }

// A failed lookup is logged on each call, and the by-name queries then answer false.
std::optional<KeyCode> NamedKey(std::string_view name) {
  auto key = KeyCodeFromName(name);
  if (!key) Debug::LogError("Input Key named: " + std::string(name) + " is unknown");
  return key;
}

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  // Reached just for a value outside the enumerators, such as a cast integer.
  return "Began";
}

bool Input::GetKey(KeyCode key) { return Has(S().held, key); }
bool Input::GetKeyDown(KeyCode key) { return Has(S().down, key); }
bool Input::GetKeyUp(KeyCode key) { return Has(S().up, key); }
bool Input::GetKey(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKey(*k);
}
bool Input::GetKeyDown(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKeyDown(*k);
}
bool Input::GetKeyUp(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKeyUp(*k);
}
// Mouse buttons count as well, since Press puts them in the same set.
bool Input::anyKey() { return !S().held.empty(); }
bool Input::anyKeyDown() { return !S().down.empty(); }

// The range check has to stand first: button 7 would otherwise map to whatever code follows the
// last mouse button.
bool Input::GetMouseButton(int32_t button) { return ValidButton(button) && GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int32_t button) { return ValidButton(button) && GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int32_t button) { return ValidButton(button) && GetKeyUp(MouseKey(button)); }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0.0f}; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

int32_t Input::touchCount() { return static_cast<int32_t>(S().touches.size()); }
// A bad index does not throw. It logs and returns a Canceled touch with finger id -1, which
// callers can tell from a real one.
Touch Input::GetTouch(int32_t index) {
  const auto& touches = S().touches;
  if (index < 0 || index >= static_cast<int32_t>(touches.size())) {
    Debug::LogError("Input.GetTouch: index " + std::to_string(index) + " is out of bounds (" +
                    std::to_string(touches.size()) + " touches)");
    Touch none;
    none.fingerId = -1;
    none.tapCount = 0;
    none.phase = TouchPhase::Canceled;
    return none;
  }
  return touches[static_cast<size_t>(index)];
}
// Refers to the live list, which BeginFrame edits in place; copy it to keep touches beyond the
// frame.
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchSupported() { return true; }
bool Input::multiTouchEnabled() { return true; }

// Key axes give the smoothed value as of the last BeginFrame; an unknown name logs an error and
// gives 0.
float Input::GetAxis(std::string_view axisName) {
  if (KeyAxis* a = KeyAxisNamed(axisName)) return a->value;
  bool known = false;
  float v = MouseAxis(axisName, &known);
  if (!known) UnknownAxis(axisName);
  return v;
}

// Key axes are worked out from the held keys as -1, 0 or 1, without smoothing. Mouse axes read the
// same as in GetAxis.
float Input::GetAxisRaw(std::string_view axisName) {
  if (KeyAxis* a = KeyAxisNamed(axisName)) return RawOf(*a);
  bool known = false;
  float v = MouseAxis(axisName, &known);
  if (!known) UnknownAxis(axisName);
  return v;
}

// Clears the smoothed values but not the held keys, so a key still down builds its axis up again
// from 0 at the next BeginFrame.
void Input::ResetInputAxes() {
  S().horizontal.value = 0.0f;
  S().vertical.value = 0.0f;
}

const std::vector<KeyEvent>& Input::keyEvents() { return S().keyEvents; }

// The queue is moved aside and put back, because assigning a fresh state would drop the scripted
// frames still to come.
void Input::Reset() {
  std::deque<InputFrame> queue = std::move(S().queue);
  S() = InputState{};
  S().queue = std::move(queue);
}

// ---- frames -------------------------------------------------------------------------------

InputFrame::Event InputFrame::Make(Kind kind, KeyCode key) {
  // Shared start of the builders below, which fill in the remaining fields. They return the frame
  // itself so calls can be chained, and call order is the order of application.
  Event e;
  e.kind = kind;
  e.key = key;
  return e;
}

InputFrame& InputFrame::KeyDown(KeyCode key) {
  events_.push_back(Make(Kind::KeyDown, key));
  return *this;
}
InputFrame& InputFrame::KeyUp(KeyCode key) {
  events_.push_back(Make(Kind::KeyUp, key));
  return *this;
}
InputFrame& InputFrame::KeyRepeat(KeyCode key) {
  events_.push_back(Make(Kind::KeyRepeat, key));
  return *this;
}
// An absolute position, not a step: BeginFrame assigns it and derives the delta itself.
InputFrame& InputFrame::MouseMove(float x, float y) {
  Event e = Make(Kind::MouseMove);
  e.position = {x, y};
  events_.push_back(e);
  return *this;
}
// The number is not checked here; BeginFrame skips a button outside the valid range.
InputFrame& InputFrame::MouseDown(int32_t button) {
  Event e = Make(Kind::MouseDown);
  e.button = button;
  events_.push_back(e);
  return *this;
}
InputFrame& InputFrame::MouseUp(int32_t button) {
  Event e = Make(Kind::MouseUp);
  e.button = button;
  events_.push_back(e);
  return *this;
}
// The amounts travel in the position field.
InputFrame& InputFrame::Scroll(float x, float y) {
  Event e = Make(Kind::Scroll);
  e.position = {x, y};
  events_.push_back(e);
  return *this;
}
InputFrame& InputFrame::Touch(int32_t fingerId, TouchPhase phase, float x, float y) {
  Event e = Make(Kind::Touch);
  e.button = fingerId;
  e.phase = phase;
  e.position = {x, y};
  events_.push_back(e);
  return *this;
}

// ---- simulator ----------------------------------------------------------------------------

namespace {
// Compares against the room left rather than adding the sizes. The min keeps the unsigned
// subtraction from wrapping to a huge number should the queue ever exceed the limit.
void CheckRoom(size_t more) {
  const size_t queued = S().queue.size();
  if (more > static_cast<size_t>(InputSimulator::kMaxQueuedFrames) -
                 std::min(queued, static_cast<size_t>(InputSimulator::kMaxQueuedFrames)))
    throw std::length_error("InputSimulator: more than " + std::to_string(InputSimulator::kMaxQueuedFrames) +
                            " frames would be queued");
}
}  // namespace

// The check throws before the push, so a refused frame leaves the queue unchanged.
void InputSimulator::Enqueue(InputFrame frame) {
  CheckRoom(1);
  S().queue.push_back(std::move(frame));
}

void InputSimulator::EnqueueEmpty(int32_t frames) {
  // Also keeps negative counts from the cast below, which would turn them into huge ones.
  if (frames <= 0) return;
  // Room is checked for the whole run at once, so either every empty frame fits or none is added.
  CheckRoom(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) S().queue.emplace_back();
}

int32_t InputSimulator::pending() { return static_cast<int32_t>(S().queue.size()); }

// Drops waiting frames only; keys already held stay held until a release or a Reset.
void InputSimulator::Clear() { S().queue.clear(); }

// The order matters: clear one-frame data, age the touches, apply the events, then derive the
// mouse delta and axes from the result.
void InputSimulator::BeginFrame(double deltaSeconds) {
  InputState& s = S();
  // A negative delta becomes 0, and so does NaN, since its comparison is false.
  const float dt = static_cast<float>(deltaSeconds > 0.0 ? deltaSeconds : 0.0);
  // Clearing a hash set wipes its buckets even when it is empty: a quiet frame skips that.
  if (!s.down.empty()) s.down.clear();
  if (!s.up.empty()) s.up.clear();
  s.keyEvents.clear();
  s.scroll = Vector2();
  // Taken before the events so that the delta is the net move of the frame: x going 10, 14, 12
  // gives 2.
  const Vector2 mouseBefore = s.mouse;
  if (!s.touches.empty()) {
    // Finished touches are removed one frame late on purpose, so that queries get to see their
    // last phase.
    std::erase_if(s.touches, [](const engine::Touch& t) {
      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
  }
  for (auto& t : s.touches) {
    // Surviving touches rest unless an event below says otherwise.
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vector2();
    // Adds up while a finger has no events; ApplyTouch sets it back to dt.
    t.deltaTime += dt;
  }

  // With an empty queue the frame still runs: held keys stay held and keep driving the axes.
  if (!s.queue.empty()) {
    InputFrame frame = std::move(s.queue.front());
    s.queue.pop_front();
    for (const auto& e : frame.events()) {
      switch (e.kind) {
        case InputFrame::Kind::KeyDown: Press(e.key, true); break;
        case InputFrame::Kind::KeyUp: Release(e.key, true); break;
        case InputFrame::Kind::KeyRepeat:
          // A repeat counts only for a held key and does not set down again, so it shows up in
          // keyEvents alone.
          if (Has(s.held, e.key)) s.keyEvents.push_back({KeyEventType::KeyDown, e.key, true});
          break;
        case InputFrame::Kind::MouseMove: s.mouse = e.position; break;
        case InputFrame::Kind::MouseDown:
          if (ValidButton(e.button)) Press(MouseKey(e.button), false);
          break;
        case InputFrame::Kind::MouseUp:
          if (ValidButton(e.button)) Release(MouseKey(e.button), false);
          break;
        // Several scrolls in one frame add up, whereas the last mouse position wins.
        case InputFrame::Kind::Scroll: s.scroll = Vector2(s.scroll.x + e.position.x, s.scroll.y + e.position.y); break;
        case InputFrame::Kind::Touch: ApplyTouch(e, dt); break;
      }
    }
  }
  s.mouseDelta = Vector2(s.mouse.x - mouseBefore.x, s.mouse.y - mouseBefore.y);
  // Stepped after the events, so a key pressed in this frame already moves its axis: 0 becomes 0.3
  // at dt 0.1.
  StepAxis(s.horizontal, dt);
  StepAxis(s.vertical, dt);
}

// ---- scripted input -----------------------------------------------------------------------

namespace {

// A token as an error message shows it: long ones are cut (a script line may be megabytes).
constexpr size_t kShownToken = 40;
std::string Shown(std::string_view token) {
  if (token.size() <= kShownToken) return std::string(token);
  // token[n] is the first byte cut off. If a three-byte character fills bytes 39 to 41, byte 40 is
  // a continuation byte, so n steps back to 39 and the character is left out whole.
  size_t n = kShownToken;
  while (n > 0 && (static_cast<unsigned char>(token[n]) & 0xC0) == 0x80) --n;  // whole characters
  return std::string(token.substr(0, n)) + "... (" + std::to_string(token.size()) + " bytes)";
}

// The whole token must be used up: "1.5x" fails because parsing stops before the end. "inf" parses
// but is refused as not finite. out may be written even on failure.
bool ParseFloat(std::string_view s, float& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

// A number too large for 32 bits is refused through ec instead of wrapping.
bool ParseInt(std::string_view s, int32_t& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// Empty parts are kept, so "1,,2" gives three and an empty text gives one; callers rely on the
// count to refuse malformed values. The parts are views into the caller's text.
std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t comma = s.find(',', start);
    parts.push_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Numbers are tried first and never fall back to names: "5" means key code 5, and is an error if
// no such code exists.
bool ParseKey(std::string_view s, KeyCode& out, std::string& error) {
  int32_t number = 0;
  if (ParseInt(s, number)) {
    if (!IsKeyCode(number)) {
      error = "unknown key code " + Shown(s);
      return false;
    }
    out = static_cast<KeyCode>(number);
    return true;
  }
  auto key = KeyCodeFromName(s);
  if (!key) {
    error = "unknown key '" + Shown(s) + "'";
    return false;
  }
  out = *key;
  return true;
}

bool ParsePoint(std::string_view s, float& x, float& y, std::string& error) {
  auto parts = SplitCommas(s);
  if (parts.size() != 2 || !ParseFloat(parts[0], x) || !ParseFloat(parts[1], y)) {
    error = "expected X,Y, not '" + Shown(s) + "'";
    return false;
  }
  return true;
}

bool ParseButton(std::string_view s, int32_t& b, std::string& error) {
  if (!ParseInt(s, b) || !ValidButton(b)) {
    error = "mouse button must be 0 to 6, not '" + Shown(s) + "'";
    return false;
  }
  return true;
}

bool ParsePhase(std::string_view s, TouchPhase& out) {
  static const std::pair<const char*, TouchPhase> kPhases[] = {
      {"began", TouchPhase::Began}, {"moved", TouchPhase::Moved},       {"stationary", TouchPhase::Stationary},
      {"ended", TouchPhase::Ended}, {"canceled", TouchPhase::Canceled}, {"cancelled", TouchPhase::Canceled}};
  for (const auto& [name, phase] : kPhases) {
    if (AsciiEqualsIgnoreCase(s, name)) {
      out = phase;
      return true;
    }
  }
  return false;
}

// One token into the frame; false with the reason.
bool ParseToken(std::string_view token, InputFrame& frame, std::string& error) {
  // Splits at the first equals sign; later ones stay in the value.
  size_t eq = token.find('=');
  if (eq == std::string_view::npos) {
    error = "expected name=value, not '" + Shown(token) + "'";
    return false;
  }
  // Lowering the case here makes input names case-insensitive, while the value is passed on as
  // written.
  std::string name = LowerAscii(token.substr(0, eq));
  std::string_view value = token.substr(eq + 1);
  KeyCode key = KeyCode::None;
  float x = 0.0f, y = 0.0f;
  int32_t button = 0;
  if (name == "keydown" || name == "keyup" || name == "keyrepeat") {
    if (!ParseKey(value, key, error)) return false;
    if (name == "keydown")
      frame.KeyDown(key);
    else if (name == "keyup")
      frame.KeyUp(key);
    else
      frame.KeyRepeat(key);
    return true;
  }
  if (name == "mouse") {
    if (!ParsePoint(value, x, y, error)) return false;
    frame.MouseMove(x, y);
    return true;
  }
  if (name == "mousedown" || name == "mouseup") {
    if (!ParseButton(value, button, error)) return false;
    if (name == "mousedown")
      frame.MouseDown(button);
    else
      frame.MouseUp(button);
    return true;
  }
  if (name == "scroll") {
    if (!ParsePoint(value, x, y, error)) return false;
    frame.Scroll(x, y);
    return true;
  }
  if (name == "touch") {
    auto parts = SplitCommas(value);
    TouchPhase phase = TouchPhase::Began;
    int32_t finger = 0;
    // The count is tested first because the indexing after it needs four parts.
    if (parts.size() != 4 || !ParseInt(parts[0], finger) || !ParsePhase(parts[1], phase) || !ParseFloat(parts[2], x) ||
        !ParseFloat(parts[3], y)) {
      error = "expected touch=FINGER,PHASE,X,Y, not '" + Shown(token) + "'";
      return false;
    }
    frame.Touch(finger, phase, x, y);
    return true;
  }
  error = "unknown input '" + Shown(token.substr(0, eq)) + "'";
  return false;
}

// Limits a single wait before its count is added to the frames already parsed, which keeps that
// sum far from overflow.
constexpr int32_t kMaxWait = 1000000;

}  // namespace

// Each line is one frame: a blank line is an empty frame, a line with just a comment is none, and
// wait=N stands for N empty ones. "mousedown=0", a blank line and "mouseup=0" thus make three
// frames. Results gather in a local list, so on failure the caller's frames stay untouched.
bool InputSimulator::ParseScript(std::string_view text, std::vector<InputFrame>& frames, std::string& error) {
  std::vector<InputFrame> out;
  size_t lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    const bool last = nl == std::string_view::npos;
    // One past the end stops the loop after the last line. A text ending in a line end leaves pos
    // equal to the size instead, giving one more round that breaks on the empty rest.
    pos = last ? text.size() + 1 : nl + 1;
    ++lineNo;
    if (last && line.empty()) break;  // the end of the text after its last line end
    // Only blanks and tabs separate tokens, so a carriage return left in place would stick to the
    // last value and make it invalid.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Remembered before the cut, since afterwards a line with only a comment looks blank and would
    // wrongly cost a frame.
    const bool hadComment = line.find('#') != std::string_view::npos;
    if (hadComment) line = line.substr(0, line.find('#'));

    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (tokens.empty()) {
      if (!hadComment) {
        if (out.size() >= static_cast<size_t>(kMaxQueuedFrames))
          return fail("the script holds more than " + std::to_string(kMaxQueuedFrames) + " frames in all");
        out.emplace_back();
      }
      continue;
    }
    // A bare "wait=" is too short to match and goes on to ParseToken, which refuses it as unknown
    // input. The same happens to a wait that is not first on its line.
    if (tokens[0].size() > 5 && AsciiEqualsIgnoreCase(tokens[0].substr(0, 5), "wait=")) {
      int32_t n = 0;
      if (tokens.size() != 1) return fail("wait=N stands alone on its line");
      if (!ParseInt(tokens[0].substr(5), n) || n < 1 || n > kMaxWait)
        return fail("wait needs a frame count from 1 to " + std::to_string(kMaxWait));
      if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxQueuedFrames))
        return fail("the script holds more than " + std::to_string(kMaxQueuedFrames) + " frames in all");
      out.insert(out.end(), static_cast<size_t>(n), InputFrame());
      continue;
    }
    InputFrame frame;
    // Tokens of a line share one frame and apply from left to right; a single bad one fails the
    // whole script.
    for (std::string_view token : tokens) {
      std::string why;
      if (!ParseToken(token, frame, why)) return fail(why);
    }
    if (out.size() >= static_cast<size_t>(kMaxQueuedFrames))
      return fail("the script holds more than " + std::to_string(kMaxQueuedFrames) + " frames in all");
    out.push_back(std::move(frame));
  }
  frames = std::move(out);
  return true;
}

bool InputSimulator::LoadScript(const std::string& path, std::string& error) {
  // Binary mode hands over the bytes unchanged; ParseScript deals with both kinds of line end.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::vector<InputFrame> frames;
  std::string why;
  if (!ParseScript(ss.str(), frames, why)) {
    error = path + ": " + why;
    return false;
  }
  // Checked for the whole script up front, so that Enqueue does not throw halfway and leave part
  // of it queued.
  if (frames.size() + static_cast<size_t>(pending()) > static_cast<size_t>(kMaxQueuedFrames)) {
    error = path + ": more than " + std::to_string(kMaxQueuedFrames) + " frames would be queued";
    return false;
  }
  // The script plays after frames already waiting.
  for (auto& f : frames) Enqueue(std::move(f));
  return true;
}

}  // namespace engine
