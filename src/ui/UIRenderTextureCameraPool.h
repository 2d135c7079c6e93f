#pragma once
// The cameras that render 3D models shown inside the UI, each into a texture of its own.
// UIRenderTextureCameraPool hands out a free camera or makes one, takes them back, and once a
// minute (checkUnUse) destroys those no longer used, keeping at least one. Each camera stands
// far from the world and from the others, at (d, d, d) with d = 2100, 2200, ... in creation
// order, and carries a child "Root" under which the model view places its model.
// RenderTextureCamera is the component on each camera object. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

namespace KivUI {

class RenderTextureCamera : public engine::Behaviour {
 public:
  int32_t GUID = -1;
  engine::Handle<engine::Camera> rcamera;
  std::shared_ptr<engine::RenderTexture> renderTexture;
  engine::Handle<engine::Transform> root;
  float orthographicSize = -1.0f;
  bool isHighQuality = false;
  // Called each time the camera has drawn into its texture (the model view holding the camera
  // copies the picture then); cleared when the camera goes back to the pool.
  std::function<void()> onRendered;

  // 512 x 512, 16-bit depth, 32-bit ARGB texture as the camera's target; far plane 100;
  // occlusion culling off; finds the child "Root".
  void init();
  void reInit();
  const std::shared_ptr<engine::RenderTexture>& RTexture() const { return renderTexture; }
  engine::Transform* Root() const { return root.get(); }
  void setCamerEnable(bool enable);
  // 1024 x 1024 (high) or 512 x 512; nothing when already at the requested quality.
  void setQuality(bool isHigh);
  // For size > 0: orthographic with that size.
  void setOrthographic(float size);
  // Back to perspective, size -1, camera off, low quality, no onRendered.
  void reset();
  // Textures resized by setQuality since the camera was made (tests).
  int32_t resizes() const { return resizes_; }

  void OnPostRender() override;
  void OnDestroy() override;

 private:
  int32_t resizes_ = 0;
};

class UIRenderTextureCameraPool {
 public:
  static constexpr const char* kPrefab = "prefab/uiModelCamera";
  static constexpr const char* kObjectName = "UIModelCamera";

  static inline int32_t power = 100;
  static inline int32_t dis = 2000;
  static inline int32_t id = 1;

  static RenderTextureCamera* getModelCamera();
  static void release(RenderTextureCamera* camera);
  static void checkUnUse();
  static void DestoryCamera(RenderTextureCamera* camera);
  static engine::Vector3 getPos();

  // The cameras in creation order (live ones).
  static std::vector<RenderTextureCamera*> cameras();
  // Forgets every camera and restarts positions and ids (tests, quit).
  static void Reset();

 private:
  static RenderTextureCamera* NewCamera();
  static inline std::vector<engine::Handle<RenderTextureCamera>> _pools;
};

ENGINE_COMPONENT(RenderTextureCamera)

}  // namespace KivUI
