#pragma once
// CameraFadeWidget fades a camera's image in or out through the "_Range" property of the shader
// "qirn/camera/simplefade" (0 black, 1 the image), then, with AutoDes set, removes itself.
// CameraGrayWidget switches the main camera between colour and grey with the grey image effect.
#include <functional>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"
#include "platform/tween/Tween.h"

namespace engine {
class Camera;
}

class CameraFadeWidget : public engine::Behaviour {
 public:
  using Action = std::function<void()>;
  static constexpr const char* kShaderName = "qirn/camera/simplefade";

  CameraFadeWidget();

  // Made at creation from the fade shader.
  std::shared_ptr<engine::Material> Mat;
  // Not used.
  float Speed = 0.0f;
  // Set at creation: the component removes itself when a fade completes.
  bool AutoDes = true;
  // The current value of "_Range".
  float _fadeRange = 0.0f;
  Action _onFadeComplete;

  // One fade of `timer` seconds: "_Range" from 0 to 1 (in) or 1 to 0 (out). A fade still running
  // is killed first (its completion never runs).
  void FadeIn(float timer, Action onComplete);
  void FadeOut(float timer, Action onComplete);

  // The fade on a camera's object (its widget, added when missing), `speed` being the length in
  // seconds; without a camera object `onComplete` runs at once.
  static void FadeIn(engine::Camera* camera, float speed, Action onComplete);
  static void FadeOut(engine::Camera* camera, float speed, Action onComplete);
  // The same on the main camera; without one `onComplete` runs at once.
  static void FadeInMainCam(float speed, Action onComplete);
  static void FadeoutMainCam(float speed, Action onComplete);

  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void OnDestroy() override;

 private:
  void Run(float from, float to, float timer, Action onComplete);
  static void On(engine::Camera* camera, bool in, float speed, Action onComplete);
  tween::TweenPtr tween_;
};

class CameraGrayWidget : public engine::Behaviour {
 public:
  // Takes the grey image effect on this object, adding it when missing, and switches it on
  // (true) or off (false).
  void execute(bool isGray);
  // The same through the main camera's object (its widget, added when missing); nothing
  // without a main camera.
  static void Transition(bool isGray);
};

ENGINE_COMPONENT(CameraFadeWidget)
ENGINE_COMPONENT(CameraGrayWidget)
