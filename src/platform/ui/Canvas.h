#pragma once
// Canvases: the roots that UI graphics draw into. A root canvas in a screen-space mode sizes its
// rect transform to the screen divided by its scale factor (world units are screen pixels, the
// origin at the lower-left corner). A nested canvas draws with its parent unless it overrides
// sorting, in which case it draws on its own at its own sorting order.
//
// CanvasGroup fades and blocks a subtree: its alpha multiplies into every graphic below it
// (unless a lower group ignores its parents), and interactable/blocksRaycasts turn the subtree's
// controls and hit tests off.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public ui::UIBehaviour {
 public:
  RenderMode renderMode() const { return renderMode_; }
  void renderMode(RenderMode m) { renderMode_ = m; }
  // A nested canvas's order is its own only while it overrides sorting.
  int32_t sortingOrder() const;
  void sortingOrder(int32_t v) { sortingOrder_ = v; }
  bool overrideSorting() const { return overrideSorting_; }
  void overrideSorting(bool v) { overrideSorting_ = v; }
  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void sortingLayerName(std::string v) { sortingLayerName_ = std::move(v); }
  int32_t sortingLayerID() const { return sortingLayerID_; }
  void sortingLayerID(int32_t v) { sortingLayerID_ = v; }
  float scaleFactor() const { return scaleFactor_; }
  void scaleFactor(float v);
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
  bool pixelPerfect() const { return pixelPerfect_; }
  void pixelPerfect(bool v) { pixelPerfect_ = v; }

  // No enabled canvas above it.
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // Draws on its own (a root, or a nested canvas that overrides sorting).
  bool drawsOnItsOwn() const { return isRootCanvas() || overrideSorting_; }
  // The sorting order the drawing uses: its own when it draws on its own, else its parent's.
  int32_t effectiveSortingOrder() const;

  // Runs the frame's UI rebuild now (scalers, layout, graphics).
  static void ForceUpdateCanvases();
  // Enabled canvases in the order they were enabled.
  static const std::vector<Canvas*>& allCanvases();
  // The enabled canvas nearest above (or on) an object, or null.
  static Canvas* Of(const GameObject* go);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Canvas>& Fields();

  // Internal: sizes a root canvas to the screen.
  void DriveRootRect();

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  int32_t sortingOrder_ = 0;
  bool overrideSorting_ = false;
  std::string sortingLayerName_ = "Default";
  int32_t sortingLayerID_ = 0;
  float scaleFactor_ = 1.0f;
  float referencePixelsPerUnit_ = 100.0f;
  bool pixelPerfect_ = false;
  bool listed_ = false;
};
ENGINE_COMPONENT(Canvas)

class CanvasGroup : public ui::UIBehaviour {
 public:
  float alpha() const { return alpha_; }
  void alpha(float v);
  bool interactable() const { return interactable_; }
  void interactable(bool v) { interactable_ = v; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void blocksRaycasts(bool v) { blocksRaycasts_ = v; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void ignoreParentGroups(bool v) { ignoreParentGroups_ = v; }

  // The combined effect of the enabled groups on an object and above it.
  static float AlphaOf(const GameObject* go);
  static bool InteractableOf(const GameObject* go);
  static bool BlocksRaycastsOf(const GameObject* go);

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<CanvasGroup>& Fields();

 private:
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};
ENGINE_COMPONENT(CanvasGroup)

}  // namespace engine
