#pragma once
// The touch classifier of the player camera. Two slots follow finger ids 0 and 1 (on the
// desktop only slot 0, the left mouse button). A slot remembers where its press began: over the
// UI (Point 2) or on the scene (Point 1), until it is released, so a finger that started on a
// panel never turns or zooms the camera. Both slots on the scene mean a pinch (Zoom), one a Drag.
#include <cstdint>

#include "platform/engine/Input.h"
#include "world/CameraTypes.h"

// The touch that drives a drag, and whether there is one.
struct TouchAdapter {
  bool isVauild = false;
  engine::Touch touch;
};

class ICameraFilter {
 public:
  virtual ~ICameraFilter() = default;
  virtual TouchType Filter() = 0;
  virtual TouchAdapter& GetSceneTouchID() = 0;
};

class CameraFilterHelper : public ICameraFilter {
 public:
  struct TouchItem {
    int32_t Point = 0;  // 0 no press, 1 pressed on the scene, 2 pressed over the UI
    int32_t Statu = 0;  // 1 while the slot's press lasts
  };

  TouchType Filter() override;
  // With exactly one touch: that touch, unless it is over the UI. Otherwise the touch at the
  // index of the first scene-pressed slot below the touch count. The adapter is reused.
  TouchAdapter& GetSceneTouchID() override;

  const TouchItem& slot(int32_t i) const { return _touchs[i]; }

  // Whether the pointer (a finger id on phones, the mouse elsewhere) is over a UI object.
  static bool OverUI(int32_t pointer, bool mobile);

 private:
  TouchItem _touchs[2];
  TouchAdapter _adapter;
};
