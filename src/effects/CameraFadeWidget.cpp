/*
 * Fades a camera's image by tweening a shader value that OnRenderImage applies when it blits the
 * frame, and switches a grey effect on or off. The static calls find or add the widget on the
 * camera's object and end in Run, which replaces any fade in progress. Tween callbacks hold a life
 * token and do nothing once the widget is gone.
 */
#include "effects/CameraFadeWidget.h"

#include <utility>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Shader.h"
#include "platform/tween/Tweener.h"
#include "world/ImageEffects.h"

using namespace engine;

CameraFadeWidget::CameraFadeWidget() { Mat = std::make_shared<Material>(Shader::Find(kShaderName), "CameraFade"); }

void CameraFadeWidget::Run(float from, float to, float timer, Action onComplete) {
  // A fade still running stops here: only the latest fade completes.
  if (tween_) {
    // Moved out first, so tween_ is already empty while the old tween is being killed.
    tween::TweenPtr old = std::move(tween_);
    old->Kill(false);
  }
  _onFadeComplete = std::move(onComplete);
  _fadeRange = from;
  // Applied at once, so a frame drawn before the tween's first step already shows the starting
  // value.
  Mat->SetFloat("_Range", from);
  const LifeToken life = lifeToken();
  auto t = tween::ToValue(from, to, timer, [this, life](float v) {
    if (life.gone()) return;
    _fadeRange = v;
    Mat->SetFloat("_Range", v);
  });
  t->SetTarget(this);
  t->OnComplete([this, life] {
    if (life.gone()) return;
    tween_.reset();
    // Called through a copy, because the callback may start another fade and so overwrite
    // _onFadeComplete while it runs.
    Action done = _onFadeComplete;
    if (done) done();
    // The callback may have destroyed the widget, so the token is tested again before AutoDes is
    // read.
    if (!life.gone() && AutoDes) Object::DestroyImmediate(this);
  });
  tween_ = t;
}

void CameraFadeWidget::FadeIn(float timer, Action onComplete) { Run(0.0f, 1.0f, timer, std::move(onComplete)); }
void CameraFadeWidget::FadeOut(float timer, Action onComplete) { Run(1.0f, 0.0f, timer, std::move(onComplete)); }

void CameraFadeWidget::On(Camera* camera, bool in, float speed, Action onComplete) {
  GameObject* go = camera != nullptr ? camera->gameObject() : nullptr;
  if (go == nullptr) {
    // The callback still runs, so a caller waiting for the fade is not left hanging.
    if (onComplete) onComplete();
    return;
  }
  auto* w = go->GetComponent<CameraFadeWidget>();
  if (w == nullptr) w = go->AddComponent<CameraFadeWidget>();
  if (in) {
    w->FadeIn(speed, std::move(onComplete));
  } else {
    w->FadeOut(speed, std::move(onComplete));
  }
}

void CameraFadeWidget::FadeIn(Camera* camera, float speed, Action onComplete) {
  On(camera, true, speed, std::move(onComplete));
}
void CameraFadeWidget::FadeOut(Camera* camera, float speed, Action onComplete) {
  On(camera, false, speed, std::move(onComplete));
}
void CameraFadeWidget::FadeInMainCam(float speed, Action onComplete) {
  On(Camera::main(), true, speed, std::move(onComplete));
}
void CameraFadeWidget::FadeoutMainCam(float speed, Action onComplete) {
  On(Camera::main(), false, speed, std::move(onComplete));
}

void CameraFadeWidget::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  Graphics::Blit(source, destination, Mat.get());
}

void CameraFadeWidget::OnDestroy() {
  // Dropping the callback releases whatever it captured, and the tween is killed without
  // completing.
  _onFadeComplete = nullptr;
  if (tween_) {
    tween::TweenPtr t = std::move(tween_);
    t->Kill(false);
  }
}

void CameraGrayWidget::execute(bool isGray) {
  GameObject* go = gameObject();
  if (go == nullptr) return;
  auto* grey = go->GetComponent<IE_Gray>();
  if (grey == nullptr) grey = go->AddComponent<IE_Gray>();
  // The effect component is kept and only toggled, so later switches reuse it.
  grey->enabled(isGray);
}

void CameraGrayWidget::Transition(bool isGray) {
  Camera* cam = Camera::main();
  GameObject* go = cam != nullptr ? cam->gameObject() : nullptr;
  if (go == nullptr) return;
  auto* w = go->GetComponent<CameraGrayWidget>();
  if (w == nullptr) w = go->AddComponent<CameraGrayWidget>();
  w->execute(isGray);
}
