/*
 * Polls touches, mouse and keys and raises the matching handler lists on a single manager object
 * that is found or made on demand. Update picks either the touch or the mouse path, and both write
 * the same position, press time and scale value, so handlers needn't know the device. OnGUI feeds
 * key events through KeyEvent, which keeps the held keys in press order. Multi-touch frames keep
 * the previous list beside the current one, because a pinch is the change in finger distance
 * between the two.
 */
#include "world/InputMgr.h"

#include <cmath>

#include "core/AppLifecycle.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Events.h"
#include "ui/UISupport.h"

namespace KivInput {

namespace {

double Now() { return KivUI::UISupport::GetNowTime(); }

float Distance(const MulTouchData& a, const MulTouchData& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The UI event system, cached in `current` and fetched again once the cached one is gone.
engine::ui::EventSystem* EventSystemNow() {
  // The handle gives null once its object is gone. A failed lookup is stored as null too, so the
  // next call simply asks again.
  if (engine::ui::EventSystem* es = InputMgr::current.get()) return es;
  engine::ui::EventSystem* es = engine::ui::EventSystem::current();
  InputMgr::current = engine::Handle<engine::ui::EventSystem>(es);
  return es;
}

}  // namespace

// Kept outside the unnamed namespace because the Raise template in the header calls it from other
// source files.
void LogHandlerFailure(const char* event, const char* what) {
  engine::Debug::LogError(std::string("InputMgr: a ") + event + " handler failed: " + what);
}

// ---- lifetime -------------------------------------------------------------------------------

InputMgr* InputMgr::Instance() {
  if (InputMgr* m = _instance.get()) return m;
  // Cleared first so the flag reads false if Initilize gives up because the application is
  // quitting; the result is then null.
  _IsInit = false;
  Initilize();
  return _instance.get();
}

void InputMgr::Initilize() {
  if (_IsInit && _instance.get() != nullptr) return;
  if (AppLifecycle::IsQuitting()) return;
  // Looking up by name before creating lets an object that already exists be reused, so a second
  // manager isn't made beside it.
  engine::GameObject* go = engine::GameObject::Find(Tag);
  if (go == nullptr) go = engine::GameObject::Create(Tag);
  InputMgr* m = go->GetComponent<InputMgr>();
  if (m == nullptr) m = go->AddComponent<InputMgr>();
  _instance = engine::Handle<InputMgr>(m);
  engine::Object::DontDestroyOnLoad(go);
  _IsInit = true;
}

void InputMgr::Release() {
  if (InputMgr* m = _instance.get()) engine::Object::DestroyImmediate(m->gameObject());
  _instance.reset();
  _IsInit = false;
}

void InputMgr::OnDestroy() {
  if (_instance.get() == this) {
    _instance.reset();
    _IsInit = false;
  }
}

// ---- static views ---------------------------------------------------------------------------

bool InputMgr::IsClickUI() {
  engine::ui::EventSystem* es = EventSystemNow();
  if (es == nullptr) return false;
  // Off mobile only the pointer is asked about, even while PollPointers is reading touches there.
  // On mobile each finger is asked about by its id, and no touches means false.
  if (!engine::Application::isMobilePlatform()) return es->IsPointerOverGameObject();
  for (const engine::Touch& t : engine::Input::touches()) {
    if (es->IsPointerOverGameObject(t.fingerId)) return true;
  }
  return false;
}

void InputMgr::ActiveInput(bool isActive) {
  // The choice isn't remembered: an event system that later replaces this one keeps its own
  // threshold until the next call.
  if (engine::ui::EventSystem* es = EventSystemNow()) es->pixelDragThreshold(isActive ? 5 : 0);
}

float InputMgr::MouseX() {
  InputMgr* m = Current();
  return m ? m->_mouseX : 0.0f;
}
float InputMgr::MouseY() {
  InputMgr* m = Current();
  return m ? m->_mouseY : 0.0f;
}
int32_t InputMgr::MulTouchLen() {
  InputMgr* m = Current();
  return m ? m->_mulTouchLen : 0;
}

// ---- static listener pairs ------------------------------------------------------------------

#define KIV_INPUT_PAIR(Name, Handle, Type)               \
  void InputMgr::Add##Name##Listener(const Type& h) {    \
    if (InputMgr* m = Instance()) m->Add##Handle(h);     \
  }                                                      \
  void InputMgr::Remove##Name##Listener(const Type& h) { \
    if (InputMgr* m = Instance()) m->Remove##Handle(h);  \
  }

// The macro takes the static and the instance name separately because TouchDebug has no Handle
// suffix. The Scale line, for example, makes AddScaleListener, which calls AddScaleHandle. When
// Instance returns null, adding and removing do nothing.
KIV_INPUT_PAIR(TouchBegin, TouchBeginHandle, OnTouchHandle)
KIV_INPUT_PAIR(TouchMove, TouchMoveHandle, OnTouchHandle)
KIV_INPUT_PAIR(TouchHold, TouchHoldHandle, OnTouchHandle)
KIV_INPUT_PAIR(TouchEnd, TouchEndHandle, OnTouchHandle)
KIV_INPUT_PAIR(Click, ClickHandle, OnTouchHandle)
KIV_INPUT_PAIR(MulTouchBegin, MulTouchBeginHandle, OnMulTouchHandle)
KIV_INPUT_PAIR(MulTouchHold, MulTouchHoldHandle, OnMulTouchHandle)
KIV_INPUT_PAIR(MulTouchMove, MulTouchMoveHandle, OnMulTouchHandle)
KIV_INPUT_PAIR(MulTouchEnd, MulTouchEndHandle, OnMulTouchEndHandle)
KIV_INPUT_PAIR(Scale, ScaleHandle, OnScaleHandle)
KIV_INPUT_PAIR(TouchDebug, TouchDebug, OnTouchDebugHandle)
KIV_INPUT_PAIR(KeyUp, KeyUpHandle, OnKeyHandle)
KIV_INPUT_PAIR(KeyHold, KeyHoldHandle, OnKeyHoldHandle)
KIV_INPUT_PAIR(KeyDown, KeyDownHandle, OnKeyHandle)

#undef KIV_INPUT_PAIR

// ---- polling --------------------------------------------------------------------------------

void InputMgr::Update() { PollPointers(); }

void InputMgr::OnGUI() { PollKeys(); }

void InputMgr::PollPointers() {
  // A desktop player has no touches of its own; touches it is fed (the input simulator, a
  // touch screen) are read as on a phone, until their gesture has ended.
  if (engine::Application::isMobilePlatform() || engine::Input::touchCount() > 0 || _mulTouchLen > 0)
    PollTouches();
  else
    PollMouse();
}

void InputMgr::PollTouches() {
  const std::vector<engine::Touch>& touches = engine::Input::touches();
  if (touches.size() == 1) {
    const engine::Touch& t = touches[0];
    // A lone touch counts as 1, which keeps PollPointers on the touch path for the first empty
    // frame after it.
    _mulTouchLen = 1;
    _mouseX = t.position.x;
    _mouseY = t.position.y;
    switch (t.phase) {
      case engine::TouchPhase::Began:
        mousetBeginTime = Now();
        touchBeginHandle.Raise("touch begin", _mouseX, _mouseY);
        break;
      case engine::TouchPhase::Ended:
        touchEndHandle.Raise("touch end", _mouseX, _mouseY);
        // With a start at 1000 and an end at 1150 the gap is 150, below 200, so a click follows
        // the end event. A gap of exactly 200 is no click. PollMouse raises these two in the
        // opposite order.
        if (Now() - mousetBeginTime < CLICK_GAP_TIME) clickHandle.Raise("click", _mouseX, _mouseY);
        break;
      case engine::TouchPhase::Moved: touchMoveHandle.Raise("touch move", _mouseX, _mouseY); break;
      case engine::TouchPhase::Stationary: touchHoldHandle.Raise("touch hold", _mouseX, _mouseY); break;
      case engine::TouchPhase::Canceled: break;
    }
    return;
  }
  if (touches.size() > 1) {
    // The new list is built in a kept buffer and swapped with the previous one.
    newDatas_.clear();
    _mulTouchLen = 0;
    bool moved = false;
    for (size_t i = 0; i < touches.size(); ++i) {
      const engine::Touch& t = touches[i];
      // Lifted fingers are still in the array for this frame; skipping them keeps the count equal
      // to the size of the new list.
      if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) continue;
      ++_mulTouchLen;
      newDatas_.push_back(MulTouchData{static_cast<int32_t>(i), t.position.x, t.position.y});
      if (t.phase == engine::TouchPhase::Moved) moved = true;
    }
    mulDatas.swap(newDatas_);  // mulDatas: this frame's list; newDatas_: the previous one
    const std::vector<MulTouchData>& previous = newDatas_;
    if (_mulTouchLen > 1) {
      if (moved) {
        mulTouchMoveHandle.Raise("multi-touch move", _mulTouchLen, mulDatas);
        if (!scaleHandle.empty() && previous.size() >= 2) {
          // Fingers 100 pixels apart last frame and 150 now give (150 - 100) / 50 = 1; closing
          // from 150 to 125 gives -0.5. Two fingers sliding in parallel give 0, which is stored
          // but not raised.
          const float delta = (Distance(mulDatas[0], mulDatas[1]) - Distance(previous[0], previous[1])) / kPinchDivisor;
          scaleValue = delta;
          if (delta != 0.0f) scaleHandle.Raise("scale", delta);
        }
      } else {
        mulTouchHoldHandle.Raise("multi-touch hold", _mulTouchLen, mulDatas);
      }
    }
    return;
  }
  if (_mulTouchLen > 0) {
    // Zeroed before the raise, so a handler reading MulTouchLen sees 0 and further empty polls
    // don't raise the end again.
    _mulTouchLen = 0;
    // The gesture is over: the next pinch measures from its own first frame.
    mulDatas.clear();
    newDatas_.clear();
    mulTouchEndHandle.Raise("multi-touch end");
  }
}

void InputMgr::PollMouse() {
  const engine::Vector3 p = engine::Input::mousePosition();
  if (engine::Input::GetMouseButtonDown(0)) {
    _mouseX = _lastX = p.x;
    _mouseY = _lastY = p.y;
    mousetBeginTime = Now();
    touchBeginHandle.Raise("touch begin", _mouseX, _mouseY);
  } else if (engine::Input::GetMouseButtonUp(0)) {
    _mouseX = p.x;
    _mouseY = p.y;
    if (Now() - mousetBeginTime < CLICK_GAP_TIME) clickHandle.Raise("click", _mouseX, _mouseY);
    _lastX = _mouseX;
    _lastY = _mouseY;
    touchEndHandle.Raise("touch end", _mouseX, _mouseY);
  } else if (engine::Input::GetMouseButton(0)) {
    // The old position is saved before it is overwritten, so the test below compares two
    // successive polls: (100, 100) to (100, 103) is a move, and staying there is a hold.
    _lastX = _mouseX;
    _lastY = _mouseY;
    _mouseX = p.x;
    _mouseY = p.y;
    if (_mouseX != _lastX || _mouseY != _lastY)
      touchMoveHandle.Raise("touch move", _mouseX, _mouseY);
    else
      touchHoldHandle.Raise("touch hold", _mouseX, _mouseY);
  }
  // The wheel works whether or not the button is down. Its value isn't divided, so a wheel step of
  // 1 equals a pinch of 50 pixels.
  const float wheel = engine::Input::mouseScrollDelta().y;
  if (wheel != 0.0f) {
    scaleValue = wheel;
    scaleHandle.Raise("scale", wheel);
  }
}

void InputMgr::KeyEvent(bool down, int32_t key) {
  curKey = key;
  if (down) {
    for (int32_t k : curKeys) {
      if (k == key) return;  // a held key's repeats raise nothing more
    }
    curKeys.push_back(key);
    keyDownHandle.Raise("key down", key);
    return;
  }
  // Raised before the key is taken out, so a handler still finds it in curKeys, and raised even
  // for a key that was never listed. The check on key down bars duplicates, so removing one entry
  // is enough.
  keyUpHandle.Raise("key up", key);
  for (auto it = curKeys.begin(); it != curKeys.end(); ++it) {
    if (*it == key) {
      curKeys.erase(it);
      break;
    }
  }
}

void InputMgr::PollKeys() {
  if (!curKeysMade) {
    curKeys.reserve(8);
    curKeysMade = true;
  }
  for (const engine::KeyEvent& e : engine::Input::keyEvents()) {
    if (e.keyCode != engine::KeyCode::None)
      KeyEvent(e.type == engine::KeyEventType::KeyDown, static_cast<int32_t>(e.keyCode));
    // This runs once per event, not once per frame, and also after events without a key code. It
    // reports only the key held longest: with A then B down it gives A, and after A is released it
    // gives B.
    if (!curKeys.empty()) keyHoldHandle.Raise("key hold", curKeys.front());
  }
}

}  // namespace KivInput
