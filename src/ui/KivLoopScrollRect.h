#pragma once
// The scripts' handles on scrolling lists.
//
// KivLoopScrollRect (created as KivLoopVScrollRect or KivLoopHScrollRect) drives a loop-grid
// list on the same object, found through the UI plug-in factory: the scripts give it their
// instance callback (itemObj, hash) and render callback (hash, index) and call Fill, Scroll,
// MoveTop, MoveEnd, Refresh and Clear; indices are 0-based both ways. Dispose releases the
// list's items and pools.
//
// KivScrollRect wraps the engine scroll rectangle on the same object: a few of its settings and
// one hook each for begin-drag, drag and end-drag, called before the scroll rectangle's own
// handler (which acts once per event even when the event system also reaches it directly).
#include <cstdint>
#include <functional>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Events.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/UIPlugins.h"

namespace KivUI {

using OnLoopRectInstanceItem = std::function<void(engine::GameObject* itemObj, int32_t hash)>;
using OnLoopRectRender = std::function<void(int32_t hash, int32_t index)>;

class KivLoopScrollRect : public engine::ui::UIBehaviour {
 public:
  void Initilize(OnLoopRectInstanceItem OnInstance, OnLoopRectRender OnRender);
  bool IsEnd();
  bool IsFullFill();
  void MoveTop();
  void MoveEnd();
  void Scroll(int32_t index);
  void UpdateItemCount(int32_t count);
  void Refresh(bool isForce);
  void Fill(int32_t startIndex);
  void Clear();
  void SetMovementType(int32_t newMoveType);
  void Dispose() { Release(); }
  void Release();

  // The list held, or null (none found, disposed, or destroyed).
  ILoopScrollRect* list() const;

 protected:
  // Takes or adds the widget of kind W, finds the list with `find`, prepares it.
  template <class W>
  static W* CreateWith(engine::GameObject* root, ILoopScrollRect* (*find)(engine::Object*));

 private:
  ILoopScrollRect* _loopScrollRect = nullptr;
  engine::Handle<engine::Component> listComponent_;
  bool listIsComponent_ = false;
  OnLoopRectInstanceItem _onInstanceFunc;
  OnLoopRectRender _onRenderFunc;
};

class KivLoopVScrollRect : public KivLoopScrollRect {
 public:
  static KivLoopVScrollRect* Create(engine::GameObject* root);
};

class KivLoopHScrollRect : public KivLoopScrollRect {
 public:
  static KivLoopHScrollRect* Create(engine::GameObject* root);
};

class KivScrollRect : public engine::ui::UIBehaviour,
                      public engine::ui::IBeginDragHandler,
                      public engine::ui::IDragHandler,
                      public engine::ui::IEndDragHandler {
 public:
  using EventDelegate = std::function<void(engine::ui::PointerEventData& dt)>;

  static KivScrollRect* Create(engine::GameObject* go);
  void init();

  void addOnDrag(EventDelegate hande) { _onDrag = std::move(hande); }
  void addBeginDrag(EventDelegate hande) { _beginDrag = std::move(hande); }
  void addEndDrag(EventDelegate hande) { _endDrag = std::move(hande); }
  void OnBeginDrag(engine::ui::PointerEventData& data) override;
  void OnDrag(engine::ui::PointerEventData& data) override;
  void OnEndDrag(engine::ui::PointerEventData& data) override;
  // The scroll rectangle's end-drag handler only.
  void onEndDrag(engine::ui::PointerEventData& data);

  int32_t movementType() const;
  void movementType(int32_t v);
  engine::RectTransform* content() const;
  void content(engine::RectTransform* v);
  float elasticity() const;
  void elasticity(float v);
  bool horizontal() const;
  void horizontal(bool v);
  bool vertical() const;
  void vertical(bool v);
  engine::Vector2 normalizedPosition() const;
  void normalizedPosition(const engine::Vector2& v);
  float verticalNormalizedPosition() const;
  void verticalNormalizedPosition(float v);
  void Dispose();
  void OnDestroy() override { Dispose(); }

  engine::ui::ScrollRect* scrollRect() const { return _mElement.get(); }

 private:
  engine::Handle<engine::ui::ScrollRect> _mElement;
  EventDelegate _onDrag;
  EventDelegate _beginDrag;
  EventDelegate _endDrag;
};

ENGINE_COMPONENT(KivLoopVScrollRect)
ENGINE_COMPONENT(KivLoopHScrollRect)
ENGINE_COMPONENT(KivScrollRect)

}  // namespace KivUI
