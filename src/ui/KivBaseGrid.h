#pragma once
// Stacking grids: KivVerticalGrid and KivHorizontalGrid stack the active children of a content
// rectangle one after another, each at its own size (no spacing), size the content to the
// total, and clamp the enclosing scroll rectangle while everything fits (it gets back the
// movement type it had when the grid woke once the content is longer than the view).
// The scripts call refresh after showing, hiding or resizing children.
#include <cstdint>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

class KivBaseGrid : public engine::ui::UIBehaviour {
 public:
  virtual void FindAllChild();
  virtual void refresh();
  virtual void doLayout() = 0;
  virtual void needMove() = 0;

  engine::RectTransform* Parent();
  engine::RectTransform* Trans();
  engine::ui::ScrollRect* scrollRect();
  const std::vector<engine::Handle<engine::RectTransform>>& childs() const { return _childs; }

  void Awake() override;

 protected:
  // Places the active children one after another along `axis` (downward or rightward) and sizes
  // the content to their total.
  void Stack(engine::RectTransform::Axis axis);
  // Clamps the enclosing scroll rectangle while the content fits the view along `axis`, else
  // gives it back the movement type it had when the grid woke.
  void ClampWhileItFits(engine::RectTransform::Axis axis);

  std::vector<engine::Handle<engine::RectTransform>> _childs;
  engine::Handle<engine::RectTransform> _Trans;
  engine::Handle<engine::ui::ScrollRect> _scrollRect;
  engine::Handle<engine::RectTransform> _Parent;
  engine::ui::ScrollRect::MovementType _moveType = engine::ui::ScrollRect::MovementType::Clamped;
  bool looked_ = false;
};

class KivVerticalGrid : public KivBaseGrid {
 public:
  static KivVerticalGrid* Create(engine::GameObject* go);
  void doLayout() override;
  void needMove() override;
};

class KivHorizontalGrid : public KivBaseGrid {
 public:
  static KivHorizontalGrid* Create(engine::GameObject* go);
  void doLayout() override;
  void needMove() override;
};

ENGINE_COMPONENT(KivVerticalGrid)
ENGINE_COMPONENT(KivHorizontalGrid)

}  // namespace KivUI
