/*
 * Passes script calls on to a scrolling list or scroll rectangle found on the same object. Create
 * takes or adds the widget and binds its target; from then on each call looks the target up again
 * and does nothing, or returns a fallback, once it is gone. For loop lists, Initilize must follow
 * Create to connect the script callbacks, and Release undoes both steps.
 */
#include "ui/KivLoopScrollRect.h"

#include "platform/engine/Debug.h"
#include "ui/UIPluginFactory.h"

namespace KivUI {

// The list is held by a plain interface pointer, which cannot tell when its object is destroyed.
// If the list is also a component, the handle beside it answers that; listIsComponent_ separates a
// handle that has gone empty from one that was never filled.
ILoopScrollRect* KivLoopScrollRect::list() const {
  if (listIsComponent_ && !listComponent_) return nullptr;
  return _loopScrollRect;
}

template <class W>
W* KivLoopScrollRect::CreateWith(engine::GameObject* root, ILoopScrollRect* (*find)(engine::Object*)) {
  if (!engine::IsAlive(root)) return nullptr;
  W* w = root->GetComponent<W>();
  if (w == nullptr) w = root->AddComponent<W>();
  ILoopScrollRect* l = find(root);
  if (l == nullptr) {
    // The widget has already been taken or added by now and stays on the object, although the
    // caller gets null.
    engine::Debug::LogError("Not Found ScroolRect");
    return nullptr;
  }
  l->InitLoopRect();
  w->_loopScrollRect = l;
  auto* c = dynamic_cast<engine::Component*>(l);
  w->listIsComponent_ = c != nullptr;
  w->listComponent_ = c;
  return w;
}

KivLoopVScrollRect* KivLoopVScrollRect::Create(engine::GameObject* root) {
  return CreateWith<KivLoopVScrollRect>(root, &UIPluginFactory::GetVSLoopScrollRect);
}

KivLoopHScrollRect* KivLoopHScrollRect::Create(engine::GameObject* root) {
  return CreateWith<KivLoopHScrollRect>(root, &UIPluginFactory::GetHSLoopScrollRect);
}

void KivLoopScrollRect::Initilize(OnLoopRectInstanceItem OnInstance, OnLoopRectRender OnRender) {
  _onInstanceFunc = std::move(OnInstance);
  _onRenderFunc = std::move(OnRender);
  ILoopScrollRect* l = list();
  if (l == nullptr) return;
  // The list may outlive this widget, so its callbacks hold a handle instead of this. They read
  // the stored functions at call time, so a cleared one is skipped.
  engine::Handle<KivLoopScrollRect> self(this);
  l->SetInstanceFunc([self](engine::GameObject* obj, int32_t hash) {
    KivLoopScrollRect* w = self.get();
    if (w != nullptr && w->_onInstanceFunc) w->_onInstanceFunc(obj, hash);
  });
  l->SetRenderFunc([self](int32_t hash, int32_t index) {
    KivLoopScrollRect* w = self.get();
    if (w != nullptr && w->_onRenderFunc) w->_onRenderFunc(hash, index);
  });
}

bool KivLoopScrollRect::IsEnd() {
  ILoopScrollRect* l = list();
  // With a total of 20, an end of 20 gives true and 19 gives false. A missing list is never at its
  // end.
  return l != nullptr && l->GetItemTypeEnd() == l->GetTotalCount();
}
bool KivLoopScrollRect::IsFullFill() {
  ILoopScrollRect* l = list();
  return l != nullptr && l->IsFullFill();
}
void KivLoopScrollRect::MoveTop() {
  if (ILoopScrollRect* l = list()) l->GotoTop();
}
void KivLoopScrollRect::MoveEnd() {
  if (ILoopScrollRect* l = list()) l->GotoBottom();
}
void KivLoopScrollRect::Scroll(int32_t index) {
  if (ILoopScrollRect* l = list()) l->GotoIndex(index);
}
void KivLoopScrollRect::UpdateItemCount(int32_t count) {
  if (ILoopScrollRect* l = list()) l->SetItemCount(count);
}
void KivLoopScrollRect::Refresh(bool isForce) {
  if (ILoopScrollRect* l = list()) l->RefreshLoopRect(isForce);
}
void KivLoopScrollRect::Fill(int32_t startIndex) {
  if (ILoopScrollRect* l = list()) l->ReFill(startIndex);
}
void KivLoopScrollRect::Clear() {
  if (ILoopScrollRect* l = list()) l->ClearLoopRect();
}
void KivLoopScrollRect::SetMovementType(int32_t newMoveType) {
  if (ILoopScrollRect* l = list()) l->SetMovementType(newMoveType);
}

// Script callbacks are dropped before ReleaseLoopRect, so releasing the items cannot call back
// into them. Resetting the three list fields makes list() return null, which turns a second
// Release into a no-op.
void KivLoopScrollRect::Release() {
  _onInstanceFunc = nullptr;
  _onRenderFunc = nullptr;
  if (ILoopScrollRect* l = list()) {
    l->SetInstanceFunc(nullptr);
    l->SetRenderFunc(nullptr);
    l->ReleaseLoopRect();
  }
  _loopScrollRect = nullptr;
  listComponent_ = nullptr;
  listIsComponent_ = false;
}

// ---------------------------------------------------------------- KivScrollRect

KivScrollRect* KivScrollRect::Create(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  auto* w = go->GetComponent<KivScrollRect>();
  if (w == nullptr) w = go->AddComponent<KivScrollRect>();
  w->init();
  return w;
}

void KivScrollRect::init() { _mElement = GetComponent<engine::ui::ScrollRect>(); }

void KivScrollRect::OnBeginDrag(engine::ui::PointerEventData& data) {
  engine::ui::ScrollRect* s = _mElement.get();
  if (s == nullptr) return;
  if (_beginDrag) _beginDrag(data);
  // The hook runs script code that may dispose this widget or destroy the scroll rectangle, so the
  // pointer read earlier cannot be reused and the handle is asked again.
  if ((s = _mElement.get()) != nullptr) s->OnBeginDrag(data);
}

void KivScrollRect::OnDrag(engine::ui::PointerEventData& data) {
  engine::ui::ScrollRect* s = _mElement.get();
  if (s == nullptr) return;
  if (_onDrag) _onDrag(data);
  if ((s = _mElement.get()) != nullptr) s->OnDrag(data);
}

void KivScrollRect::OnEndDrag(engine::ui::PointerEventData& data) {
  engine::ui::ScrollRect* s = _mElement.get();
  if (s == nullptr) return;
  if (_endDrag) _endDrag(data);
  if ((s = _mElement.get()) != nullptr) s->OnEndDrag(data);
}

// Bypasses _endDrag, so an end-drag hook can call this without calling itself again.
void KivScrollRect::onEndDrag(engine::ui::PointerEventData& data) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->OnEndDrag(data);
}

int32_t KivScrollRect::movementType() const {
  engine::ui::ScrollRect* s = _mElement.get();
  return s != nullptr ? static_cast<int32_t>(s->movementType()) : 2;
}
void KivScrollRect::movementType(int32_t v) {
  // Values outside 0..2 are ignored, because the cast would carry any integer into the enum: 3 or
  // -1 leaves the setting as it was.
  if (engine::ui::ScrollRect* s = _mElement.get(); s != nullptr && v >= 0 && v <= 2) {
    s->movementType(static_cast<engine::ui::ScrollRect::MovementType>(v));
  }
}
engine::RectTransform* KivScrollRect::content() const {
  engine::ui::ScrollRect* s = _mElement.get();
  return s != nullptr ? s->content() : nullptr;
}
void KivScrollRect::content(engine::RectTransform* v) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->content(v);
}
float KivScrollRect::elasticity() const {
  engine::ui::ScrollRect* s = _mElement.get();
  return s != nullptr ? s->elasticity() : 0.0f;
}
void KivScrollRect::elasticity(float v) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->elasticity(v);
}
bool KivScrollRect::horizontal() const {
  engine::ui::ScrollRect* s = _mElement.get();
  return s != nullptr && s->horizontal();
}
void KivScrollRect::horizontal(bool v) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->horizontal(v);
}
bool KivScrollRect::vertical() const {
  engine::ui::ScrollRect* s = _mElement.get();
  return s != nullptr && s->vertical();
}
void KivScrollRect::vertical(bool v) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->vertical(v);
}
engine::Vector2 KivScrollRect::normalizedPosition() const {
  engine::ui::ScrollRect* s = _mElement.get();
  // Without a scroll rectangle this gives (1, 1), whereas verticalNormalizedPosition gives 0.
  return s != nullptr ? s->normalizedPosition() : engine::Vector2(1, 1);
}
void KivScrollRect::normalizedPosition(const engine::Vector2& v) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->normalizedPosition(v);
}
float KivScrollRect::verticalNormalizedPosition() const {
  engine::ui::ScrollRect* s = _mElement.get();
  return s != nullptr ? s->verticalNormalizedPosition() : 0.0f;
}
void KivScrollRect::verticalNormalizedPosition(float v) {
  if (engine::ui::ScrollRect* s = _mElement.get()) s->verticalNormalizedPosition(v);
}

void KivScrollRect::Dispose() {
  // Emptying the handle is what makes the wrapper inert: the drag handlers return before reaching
  // their hooks, and the getters give their fallbacks. A later Create finds the scroll rectangle
  // again through init.
  _mElement = nullptr;
  _onDrag = nullptr;
}

}  // namespace KivUI
