#pragma once
// CanvasScaler sets its canvas's scale factor each frame: a constant factor, or the screen
// against a reference resolution (matching width, height or a blend of both in log space,
// expanding or shrinking). GraphicRaycaster finds the graphics of its canvas under a screen
// point, topmost first.
#include <cstdint>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {
class Canvas;
}

namespace engine::ui {

class Graphic;

class CanvasScaler : public UIBehaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode() const { return uiScaleMode_; }
  void uiScaleMode(ScaleMode m) { uiScaleMode_ = m; }
  float scaleFactor() const { return scaleFactor_; }
  void scaleFactor(float v) { scaleFactor_ = v > 0.01f ? v : 0.01f; }
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
  Vector2 referenceResolution() const { return referenceResolution_; }
  void referenceResolution(const Vector2& v);
  ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
  void screenMatchMode(ScreenMatchMode m) { screenMatchMode_ = m; }
  float matchWidthOrHeight() const { return matchWidthOrHeight_; }
  void matchWidthOrHeight(float v);

  // The factor the current screen gives (what Handle sets on the canvas).
  float ComputeScaleFactor() const;
  // Applies the factor to the canvas on the object.
  void Handle();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<CanvasScaler>& Fields();

 private:
  ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
  float scaleFactor_ = 1.0f;
  float referencePixelsPerUnit_ = 100.0f;
  Vector2 referenceResolution_{800, 600};
  ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight_ = 0.0f;
  bool listed_ = false;
};
ENGINE_COMPONENT(CanvasScaler)

class GraphicRaycaster : public UIBehaviour {
 public:
  bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
  void ignoreReversedGraphics(bool v) { ignoreReversedGraphics_ = v; }

  // Graphics of this canvas that take raycasts at the point (active, raycast targets, not under
  // a canvas group that blocks raycasts), topmost first.
  std::vector<Graphic*> Raycast(const Vector2& screenPoint) const;
  // Every enabled raycaster's hits, the canvases sorted topmost first.
  static std::vector<Graphic*> RaycastAll(const Vector2& screenPoint);
  // The first of RaycastAll's hits, or null.
  static Graphic* RaycastTop(const Vector2& screenPoint);

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

  // Counts rebuilds of the raycaster's list of its canvas's graphics (tests).
  uint64_t targetRebuilds() const { return targets_.rebuilds; }

 private:
  // The canvas's graphics in drawing order, each with a screen box outside which it cannot be
  // hit, kept until an object, component, pose or rectangle changes anywhere (the engine's
  // epochs). Activity, raycastTarget and filters are read at each raycast.
  struct Target {
    Graphic* graphic;
    float xMin, yMin, xMax, yMax;
    bool bounded;  // false: the box is not known (a rotation out of the screen plane)
  };
  struct Targets {
    Targets() = default;
    Targets(const Targets&) {}  // a copy builds its own
    Targets& operator=(const Targets&) { return *this; }
    std::vector<Target> list;
    const Canvas* canvas = nullptr;
    uint64_t structure = 0, pose = 0, rect = 0;
    bool built = false;
    uint64_t rebuilds = 0;
  };
  const std::vector<Target>& CurrentTargets(const Canvas* canvas) const;
  // Appends this canvas's hits topmost first; with `firstOnly` stops at the first.
  void RaycastInto(const Vector2& screenPoint, std::vector<Graphic*>& out, bool firstOnly) const;

  bool ignoreReversedGraphics_ = true;
  mutable Targets targets_;
};
ENGINE_COMPONENT(GraphicRaycaster)

}  // namespace engine::ui
