#pragma once
// The per-frame UI rebuild: once a frame, before the screen is drawn, canvas scalers and root
// canvases size themselves, then every element marked for a layout rebuild lays out (parents
// before children), then every graphic marked dirty rebuilds its vertices. Nothing marked:
// nothing runs and nothing is allocated. Canvas::ForceUpdateCanvases runs the same pass now.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine::ui {

enum class CanvasUpdate { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4 };

class ICanvasElement {
 public:
  virtual ~ICanvasElement();
  virtual void Rebuild(CanvasUpdate executing) = 0;
  // Depth in the hierarchy; layout runs shallow elements first.
  virtual int32_t HierarchyDepth() const { return 0; }
  virtual bool IsDestroyed() const = 0;

 private:
  friend class CanvasUpdateRegistry;
  bool inLayoutQueue_ = false;
  bool inGraphicQueue_ = false;
};

class CanvasUpdateRegistry {
 public:
  // False while that queue is being rebuilt (the element is then rebuilt in the next pass).
  static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
  static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
  static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
  static bool IsRebuildingLayout();
  static bool IsRebuildingGraphics();

  // Hooks that run at the start of each pass (scalers, root canvases).
  static int32_t AddPreUpdate(std::function<void()> fn);
  static void RemovePreUpdate(int32_t id);
  // Hooks that run after each pass (the screen drawing).
  static int32_t AddPostUpdate(std::function<void()> fn);
  static void RemovePostUpdate(int32_t id);

  // The pass itself.
  static void PerformUpdate();
  // Makes sure the pass runs in the player's rendering stage of every frame.
  static void EnsureFrameHook();

  // For measurements: how many layout and graphic rebuilds ran since start.
  static uint64_t layoutRebuildCount();
  static uint64_t graphicRebuildCount();
};

}  // namespace engine::ui
