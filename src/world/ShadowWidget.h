#pragma once
// ShadowWidget: the scene's one soft shadow. An orthographic child camera ("ChildCamProjector")
// that follows a target renders the shadow-casting layers into a square temporary texture on a
// white background, the post-render quad turns what was drawn into the shadow's grey, and a
// projector on the same child throws the texture onto the ground (the projector keeps its
// parameters only: nothing is projected headless).
//
// Enable switches the camera between the casting layers and the off layers; camera, texture and
// projector keep running. Enable before the widget has started is remembered and applied when
// it starts. ShadowHelperWidget sits on the child and hands the camera's post-render step back
// to the widget.
#include <cstdint>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Projector.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

namespace KivWorld {

class ShadowWidget : public engine::Behaviour {
 public:
  static constexpr float kShadowSize = 6.2999997f;

  // The widget that started last, or null.
  static ShadowWidget* Instance();
  // Destroys the instance's object and forgets it.
  static void Release();
  void Dispose();

  std::shared_ptr<engine::Texture> m_fadeoutTexture;
  float Lightness = 0.71f;
  int32_t m_cameraCullingLayers = 0;
  int32_t m_unanbleCameraCullingLayers = 0;
  int32_t m_projectIgnoreLayers = 0;
  int32_t TextureSize = 1024;
  float CastingDistance = 3.0f;
  float TargetForward = 0.0f;
  engine::Vector3 TargetOffset{-7.0f, 100.0f, 4.0f};

  void SetTarget(engine::Transform* target, const engine::Vector3& offset, float forward);
  void setFadeoutTexture(std::shared_ptr<engine::Texture> texture);
  int32_t ShadowCullingMask() const;
  void ShadowCullingMask(int32_t mask);
  int32_t UnanbleShadowCullingMask() const { return m_unanbleCameraCullingLayers; }
  void UnanbleShadowCullingMask(int32_t mask) { m_unanbleCameraCullingLayers = mask; }
  int32_t ProjectIgnoreLayers() const;
  void ProjectIgnoreLayers(int32_t mask);
  void Enable(bool on);
  void ResetRenderTexture(int32_t size);
  engine::Material* projectorMaterial();
  engine::Material* shadowMaterial();

  engine::GameObject* child() const { return m_child.get(); }
  engine::Camera* shadowCamera() const { return m_theShadowCamera.get(); }
  engine::Projector* shadowProjector() const { return m_theShadowProjector.get(); }
  const std::shared_ptr<engine::RenderTexture>& shadowmap() const { return m_shadowmap; }
  engine::Transform* target() const { return m_targetTransform.get(); }

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The shadow camera's post-render step, relayed by ShadowHelperWidget.
  void OnShadowPostRender();

 private:
  void MakeTexture();
  bool started_ = false;
  int8_t pendingEnable_ = -1;  // Enable asked before start: -1 none, 0 off, 1 on
  engine::Handle<engine::GameObject> m_child;
  std::shared_ptr<engine::RenderTexture> m_shadowmap;
  std::shared_ptr<engine::Material> m_ProjectorMaterial;
  std::shared_ptr<engine::Material> m_ShadowMaterial;
  engine::Handle<engine::Transform> m_targetTransform;
  engine::Handle<engine::Camera> m_theShadowCamera;
  engine::Handle<engine::Projector> m_theShadowProjector;
};

class ShadowHelperWidget : public engine::Behaviour {
 public:
  void Start() override;
  void OnPostRender() override;
  ShadowWidget* shadow() const { return m_Shadow.get(); }

 private:
  engine::Handle<ShadowWidget> m_Shadow;
};

ENGINE_COMPONENT(ShadowWidget)
ENGINE_COMPONENT(ShadowHelperWidget)

}  // namespace KivWorld
