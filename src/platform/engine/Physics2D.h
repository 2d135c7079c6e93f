#pragma once
// 2D colliders and area queries, as small as the UI hit helpers need: box colliders on the
// x-y plane (offset and size in the object's local space, taken to the world by its transform)
// and the colliders whose world bounds overlap an area.
#include <cstdint>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace engine {

class Collider2D : public Behaviour {
 public:
  bool isTrigger() const { return isTrigger_; }
  void isTrigger(bool v) { isTrigger_ = v; }
  Vector2 offset() const { return offset_; }
  void offset(const Vector2& v) { offset_ = v; }
  // The world-space axis-aligned box around the collider.
  virtual Rect bounds() const = 0;
  bool OverlapPoint(const Vector2& point) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }
  static const std::vector<Collider2D*>& all();

 protected:
  bool isTrigger_ = false;
  Vector2 offset_;

 private:
  bool listed_ = false;
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void size(const Vector2& v) { size_ = v; }
  Rect bounds() const override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  Vector2 size_{1, 1};
};
ENGINE_COMPONENT(BoxCollider2D)

class Physics2D {
 public:
  // Every enabled collider on an active object in the layers of `layerMask` whose bounds overlap
  // the box between the two corners (given in any order), in the order they were enabled.
  static std::vector<Collider2D*> OverlapAreaAll(const Vector2& pointA, const Vector2& pointB, int32_t layerMask = -1);
  static Collider2D* OverlapArea(const Vector2& pointA, const Vector2& pointB, int32_t layerMask = -1);
  static std::vector<Collider2D*> OverlapPointAll(const Vector2& point, int32_t layerMask = -1);
};

}  // namespace engine
