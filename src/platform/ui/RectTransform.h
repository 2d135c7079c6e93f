#pragma once
// The transform of a UI object: a rectangle placed against its parent's rectangle by anchors
// (normalised points of the parent's rectangle), a pivot (normalised point of its own), the
// pivot's offset from the anchors' reference point (anchoredPosition) and the size beyond the
// anchors' span (sizeDelta). Adding it to an object replaces the object's plain transform in
// place (GameObject::AddComponent<RectTransform>); children, pose and handles stay.
//
// The local position's x and y are the anchored position plus the anchors' reference point in
// the parent's rectangle, so moving the transform moves the anchored position and a change of
// the parent's rectangle moves the children with their anchors.
#include <array>
#include <cstdint>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace engine {

// Components that follow their object's rectangle implement it (layout groups, graphics).
class IRectTransformListener {
 public:
  virtual ~IRectTransformListener() = default;
  virtual void OnRectTransformDimensionsChange() {}
  // A child was added to or removed from the object.
  virtual void OnTransformChildrenChanged() {}
};

class RectTransform : public Transform {
 public:
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };

  RectTransform();
  RectTransform(const RectTransform& other);

  Vector2 anchorMin() const { return anchorMin_; }
  void anchorMin(const Vector2& v);
  Vector2 anchorMax() const { return anchorMax_; }
  void anchorMax(const Vector2& v);
  Vector2 pivot() const { return pivot_; }
  void pivot(const Vector2& v);
  Vector2 anchoredPosition() const;
  void anchoredPosition(const Vector2& v);
  Vector3 anchoredPosition3D() const;
  void anchoredPosition3D(const Vector3& v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void sizeDelta(const Vector2& v);
  // The lower-left corner relative to the lower-left anchor, and the upper-right one to the
  // upper-right anchor.
  Vector2 offsetMin() const;
  void offsetMin(const Vector2& v);
  Vector2 offsetMax() const;
  void offsetMax(const Vector2& v);

  // The rectangle in local space: its origin is the pivot.
  Rect rect() const { return rect_; }
  // Corners in the order lower-left, upper-left, upper-right, lower-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;
  void GetLocalCorners(Vector3 out[4]) const;
  void GetWorldCorners(Vector3 out[4]) const;

  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // The parent's rectangle as the anchors see it (zero without a rect-transform parent).
  Rect parentRect() const { return parentRect_; }

  // Counts changes of the rectangle's size or place; layout and graphics compare it.
  uint64_t rectVersion() const { return rectVersion_; }
  // Grows whenever any rect transform's rectangle changes.
  static uint64_t rectEpoch();

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<RectTransform>& Fields();

 protected:
  void OnTransformParentChanged(bool worldPositionStays) override;

 private:
  Vector2 AnchorReference(const Rect& parent) const;
  // Recomputes the rectangle after anchors, pivot, size or the parent's rectangle changed,
  // keeping the anchored position; tells children and the object's UI components.
  void Update(const Vector2& keepAnchored);
  // Update's step for one object: places it and recomputes its rectangle; true when the
  // rectangle changed (its children and components are then still to hear of it).
  bool Place(const Vector2& keepAnchored);
  void PlaceAt(const Vector2& anchored);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100.0f, 100.0f};
  Rect parentRect_;
  Rect rect_{-50.0f, -50.0f, 100.0f, 100.0f};
  uint64_t rectVersion_ = 0;
  Handle<Transform> lastParent_;
};

ENGINE_COMPONENT(RectTransform)

// Rectangle helpers of the UI toolkit.
namespace RectTransformUtility {
// Whether a screen point lies inside the transform's rectangle (screen space = world space of a
// screen-space canvas).
bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint);
// A screen point in the rectangle's local space; false for a missing transform.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, Vector2& localPoint);
}  // namespace RectTransformUtility

}  // namespace engine
