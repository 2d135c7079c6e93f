/*
 * Turns pointer events into the callbacks set on three kinds of listener, two of which add a scale
 * animation and a click cooldown. Get finds or adds a listener through one shared template and
 * overwrites its payload. Callbacks mostly run straight from the pointer handlers, while a long
 * press is found by polling in Update. State set in OnPointerDown decides what a later release,
 * click or drag does. Where a handler takes a handle to itself, it is because the callback may
 * destroy the listener.
 */
#include "ui/EventListener.h"

#include <cmath>

#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "platform/engine/Time.h"
#include "platform/tween/Shortcuts.h"
#include "ui/UISupport.h"

namespace KivUI {

using engine::Vector2;
using engine::Vector3;
using engine::ui::PointerEventData;

namespace {

// One player serves all listeners; the function-local static exists before its first use, whatever
// the start-up order.
EventListener::AudioPlayer& Player() {
  static EventListener::AudioPlayer player;
  return player;
}

// Moves each axis by a fixed 0.2 against its sign, so a mirrored object stays mirrored: (1, -1, 1)
// becomes (0.8, -0.8, 0.8). The step is not a ratio: 0.5 becomes 0.3.
Vector3 PressedScale(const Vector3& s) {
  auto axis = [](float v) { return v > 0 ? v - 0.2f : v + 0.2f; };
  return Vector3(axis(s.x), axis(s.y), axis(s.z));
}

// Finishes a running tween at once (it jumps to its end).
void Finish(tween::TweenPtr& t) {
  if (t && t->IsActive()) t->Complete();
  // Completing may already have ended the tween, so it is asked again before the kill.
  if (t && t->IsActive()) t->Kill(false);
  t.reset();
}

template <class L>
L* GetListener(engine::GameObject* obj, int64_t intValue, float floatValue, std::string stringValue, bool& added) {
  added = false;
  if (!engine::IsAlive(obj)) return nullptr;
  L* l = obj->GetComponent<L>();
  if (l == nullptr) {
    l = obj->AddComponent<L>();
    added = true;
  }
  // The payload is replaced on every call, so taking an existing listener with default arguments
  // resets it to 0, 0 and an empty string.
  l->intValue = intValue;
  l->floatValue = floatValue;
  l->stringValue = std::move(stringValue);
  return l;
}

}  // namespace

// ---------------------------------------------------------------- EventListener

void EventListener::SetAudioPlayer(AudioPlayer player) { Player() = std::move(player); }

EventListener* EventListener::Get(engine::GameObject* obj, int64_t intValue, float floatValue,
                                  std::string stringValue) {
  bool added = false;
  EventListener* l = GetListener<EventListener>(obj, intValue, floatValue, std::move(stringValue), added);
  if (l == nullptr) return nullptr;
  // A listener emptied by Dispose is switched back on when the scripts take it again.
  if (l->m_isDispose) {
    l->m_isDispose = false;
    l->enabled(true);
  }
  return l;
}

void EventListener::SendBtnClick(engine::Component* listener) {
  if (!engine::IsAlive(listener) || !engine::IsAlive(listener->gameObject())) return;
  KivLuaCallMgr::call(LuaCallCmd::onBtnClick, listener->transform());
}

// The scale at this moment becomes the rest scale, so call it while the object is at rest, not
// while a press has it shrunk.
void EventListener::enableClickAni(bool isEnable) {
  _mIsEnable = isEnable;
  if (!isEnable) return;
  m_trans = transform();
  orgScale = transform()->localScale();
  clickScale = PressedScale(orgScale);
}

void EventListener::OnPointerClick(PointerEventData& e) {
  if (destroyed() || e.button != 0) return;
  eventData = e;
  bool sent = sentOnPress_;
  // Used up even if the click is refused below, so the mark cannot silence a later click.
  sentOnPress_ = false;
  if (!onClick) return;
  double now = UISupport::GetClickTime();
  // Zero means no click was accepted yet. With a gap of 400 and a last click at 1000, a click at
  // 1399 is dropped and one at 1400 passes.
  if (mousetBeginTime != 0 && now - mousetBeginTime < CLICK_GAP_TIME) return;
  engine::Handle<EventListener> self(this);
  onClick(this);
  if (!self) return;
  if (!sent) SendBtnClick(this);
  if (!self) return;
  // The clock is read again after the callback, so time spent inside it does not count towards the
  // gap.
  mousetBeginTime = UISupport::GetClickTime();
}

void EventListener::OnPointerDown(PointerEventData& e) {
  sentOnPress_ = false;
  if (_mIsEnable && m_trans) {
    // Ending the old tween and restoring the rest scale makes each press start from the same size,
    // however fast the presses follow.
    Finish(m_twer);
    m_trans->localScale(orgScale);
    m_twer = tween::DOScale(m_trans.get(), clickScale, 0.2f);
  }
  if (!audioName.empty() && Player()) Player()(audioName, audioVolume);
  if (onDown) {
    engine::Handle<EventListener> self(this);
    onDown(e);
    if (!self) return;
    SendBtnClick(this);
    sentOnPress_ = true;
  }
}

// Also run when the component is disabled, so an object hidden while pressed does not stay shrunk.
void EventListener::ReleaseAnimation() {
  if (!_mIsEnable || !m_trans) return;
  Finish(m_twer);
  m_twer = tween::DOScale(m_trans.get(), orgScale, 0.25f);
}

void EventListener::OnPointerUp(PointerEventData& e) {
  ReleaseAnimation();
  if (onUp) onUp(e);
}

void EventListener::OnPointerEnter(PointerEventData& e) {
  if (onEnter) onEnter(e);
}

void EventListener::OnPointerExit(PointerEventData& e) {
  if (onExit) onExit(e);
}

void EventListener::OnHoldDown(float /*x*/, float /*y*/) {
  if (onRepeat) onRepeat(this);
}

void EventListener::Dispose() {
  m_isDispose = true;
  intValue = 0;
  floatValue = 0;
  stringValue.clear();
  _mIsEnable = false;
  CLICK_GAP_TIME = 400;
  mousetBeginTime = 0;
  // The order matters: completing a press tween leaves the object at clickScale, so the rest scale
  // is written afterwards, while m_trans is still set.
  Finish(m_twer);
  if (m_trans) m_trans->localScale(orgScale);
  m_trans = nullptr;
  eventData.reset();
  onClick = nullptr;
  onDown = nullptr;
  onEnter = nullptr;
  onExit = nullptr;
  onUp = nullptr;
  onRepeat = nullptr;
  sentOnPress_ = false;
}

// ---------------------------------------------------------------- LongPressEventListener

LongPressEventListener* LongPressEventListener::Get(engine::GameObject* obj, int64_t intValue, float floatValue,
                                                    std::string stringValue) {
  bool added = false;
  return GetListener<LongPressEventListener>(obj, intValue, floatValue, std::move(stringValue), added);
}

void LongPressEventListener::enableClickAni(bool isEnable) {
  _mIsEnable = isEnable;
  if (!isEnable) return;
  m_trans = transform();
  orgScale = transform()->localScale();
  clickScale = PressedScale(orgScale);
}

// Checking every tenth frame can report a long press up to ten frames late, about 0.17 seconds at
// 60 frames a second. longPressTriggered limits it to one report per press.
void LongPressEventListener::Update() {
  if (engine::Time::frameCount() % 10 != 0) return;
  if (!onLongPress || !isPointerDown || longPressTriggered) return;
  if (engine::Time::time() - timePressStarted > durationThreshold) {
    longPressTriggered = true;
    // The press's own event: a long press can come before any click.
    PointerEventData e = pressData_ ? *pressData_ : (eventData ? *eventData : PointerEventData{});
    onLongPress(e);
  }
}

void LongPressEventListener::OnPointerDown(PointerEventData& e) {
  timePressStarted = engine::Time::time();
  isPointerDown = true;
  longPressTriggered = false;
  m_firstPressPoint = e.position;
  pressData_ = e;
  if (onDown) onDown(e);
}

void LongPressEventListener::OnPointerClick(PointerEventData& e) {
  // The long-press mark stays set until the next press, which is what keeps the click ending a
  // long press from counting.
  if (longPressTriggered || e.button != 0) return;
  eventData = e;
  if (!onClick) return;
  // The animation comes before the cooldown test, so a click that is then refused still animates.
  if (_mIsEnable && m_trans) {
    if (m_twer && m_twer->IsActive()) m_twer->Kill(false);
    m_trans->localScale(orgScale);
    engine::Handle<engine::Transform> t = m_trans;
    Vector3 back = orgScale;
    auto down = tween::DOScale(m_trans.get(), clickScale, 0.2f);
    if (down) {
      engine::Handle<LongPressEventListener> self(this);
      // The callback holds handles and a copy of the scale because object and listener may be gone
      // when the shrink ends. The return tween is stored in m_twer so that the next click can stop
      // it.
      down->OnComplete([t, back, self] {
        if (!t) return;
        auto up = tween::DOScale(t.get(), back, 0.25f);
        if (LongPressEventListener* l = self.get()) l->m_twer = up;
      });
    }
    m_twer = down;
  }
  double now = UISupport::GetClickTime();
  if (mousetBeginTime != 0 && now - mousetBeginTime < CLICK_GAP_TIME) return;
  engine::Handle<LongPressEventListener> self(this);
  onClick(this);
  if (!self) return;
  mousetBeginTime = UISupport::GetClickTime();
}

void LongPressEventListener::OnPointerUp(PointerEventData& e) {
  isPointerDown = false;
  // longPressTriggered is not cleared here, since a click following this release still has to see
  // it.
  if (onLongPressEnd && longPressTriggered) {
    m_firstPressPoint = Vector2(0, 0);
    m_pressPoint = Vector2(0, 0);
    onLongPressEnd(e);
  }
  if (onUp) onUp(e);
}

void LongPressEventListener::OnPointerEnter(PointerEventData& e) {
  if (onEnter) onEnter(e);
}

void LongPressEventListener::OnPointerExit(PointerEventData& e) {
  // Leaving the object cancels a long press still pending; one already reported gets its end
  // callback on release.
  isPointerDown = false;
  if (onExit) onExit(e);
}

void LongPressEventListener::OnDrag(PointerEventData& e) {
  if (onLongPressMove) {
    m_pressPoint = e.position;
    float dx = m_pressPoint.x - m_firstPressPoint.x, dy = m_pressPoint.y - m_firstPressPoint.y;
    // With the press at (100, 100) and the pointer at (130, 140) the distance is 50, reported if
    // m_pressMoveDistance is at most 50. The default of 0 reports every drag event.
    if (std::sqrt(dx * dx + dy * dy) >= m_pressMoveDistance) {
      engine::Handle<LongPressEventListener> self(this);
      onLongPressMove(e);
      if (!self) return;
      // Later moves are still measured from the press point.
      m_pressPoint = Vector2(0, 0);
    }
  }
  if (onDrag) onDrag(e);
}

void LongPressEventListener::OnDestroy() {
  eventData.reset();
  pressData_.reset();
  onDrag = nullptr;
  onClick = nullptr;
  onDown = nullptr;
  onEnter = nullptr;
  onExit = nullptr;
  onUp = nullptr;
  onLongPress = nullptr;
  onLongPressEnd = nullptr;
  if (m_twer && m_twer->IsActive()) m_twer->Kill(false);
}

// ---------------------------------------------------------------- DragEventListener

DragEventListener* DragEventListener::Get(engine::GameObject* obj, int64_t intValue, float floatValue,
                                          std::string stringValue) {
  bool added = false;
  return GetListener<DragEventListener>(obj, intValue, floatValue, std::move(stringValue), added);
}

void DragEventListener::OnBeginDrag(PointerEventData& e) {
  if (onBeginDrag) onBeginDrag(e);
}
void DragEventListener::OnDrag(PointerEventData& e) {
  if (onDrag) onDrag(e);
}
void DragEventListener::OnEndDrag(PointerEventData& e) {
  if (onEndDrag) onEndDrag(e);
}
void DragEventListener::OnDrop(PointerEventData& e) {
  if (onDrop) onDrop(e);
}
// Emptying the callbacks releases whatever they captured.
void DragEventListener::OnDestroy() {
  onDrag = nullptr;
  onBeginDrag = nullptr;
  onEndDrag = nullptr;
  onDrop = nullptr;
}

}  // namespace KivUI
