#pragma once
// Small self-running components of UI and effect templates:
// - UIRandomMove: the element drifts about its home position towards random targets (a fixed
//   step per frame, a new target every `Refresh` seconds of real time), optionally spinning.
// - UIRotate: the element spins about its z axis.
// - UIScale: the element pulses between 0.9 and 1.1 of its size.
// - UVAlphaFadeScript: an effect material's "_TintColor" alpha fades in, holds and fades out.
// - ImageExtend: the UI image gets a material of a given shader with two masks and a
//   distortion map ("_MaskTex", "_MaskTex1", "_DistortionMap").
// - UIEffectSorting: renderers inside a UI element draw in that element's canvas order.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Task.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace KivUI {

class UIRandomMove : public engine::Behaviour {
 public:
  engine::Handle<engine::RectTransform> _rectTrans;
  engine::Vector3 cachePosition;  // home, the local position when created
  engine::Vector3 targetPosition;
  int32_t Refresh = 2;  // seconds of real time between targets
  int32_t Range = 10;   // distance of a target from home
  float Step = 0.2f;    // distance moved per frame
  bool Rotaion = false;
  float RotaionStep = 0.2f;  // degrees per frame about the world z axis
  float _lastTimer = 0.0f;
  engine::Vector3 _dir;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void PickTarget();
};
ENGINE_COMPONENT(UIRandomMove)

class UIRotate : public engine::Behaviour {
 public:
  bool mExcute = true;
  float speed = 90.0f;  // degrees per second
  bool left = true;     // turning the positive way
  engine::Vector3 baseDir;
  float z = 0.0f;

  void Start() override;
  void Update() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};
ENGINE_COMPONENT(UIRotate)

class UIScale : public engine::Behaviour {
 public:
  bool mExcute = false;
  float speed = 0.1f;  // scale change per second
  bool enlarge = true;
  float largeSize = 1.1f;
  float smallSize = 0.9f;
  float ratio = 1.0f;

  // Starting sets the sizes and the ratio afresh, whatever a template stored.
  void Start() override;
  void Update() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};
ENGINE_COMPONENT(UIScale)

// Without a renderer in its tree, or when that renderer's material has no "_TintColor", it does
// nothing. Its tweens target the material, so they end when the material goes.
class UVAlphaFadeScript : public engine::Behaviour {
 public:
  float Delay = 0.0f;
  float Duration = 0.0f;  // hold between fade-in and fade-out
  float FadeInDuration = 0.0f;
  float FodeOutDuration = 0.0f;
  bool UVAnimation = true;
  float OffsetX = 1.0f;
  float OffsetY = 1.0f;
  engine::Color _tintColor;
  std::shared_ptr<engine::Material> _mat;
  float _value = 0.0f;

  void Start() override;
  void OnDestroy() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  engine::Task delay();
  engine::Task durationDelay();
  void FadeIn();
  void FadeOut();
  tween::TweenPtr Fade(float to, float duration);
  tween::TweenPtr tween_;
};
ENGINE_COMPONENT(UVAlphaFadeScript)

class ImageExtend : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Image> source;
  std::string shader;  // the shader's name; none leaves the image alone
  std::shared_ptr<engine::Texture2D> mask1;
  std::shared_ptr<engine::Texture2D> mask2;
  std::shared_ptr<engine::Texture2D> distortionMap;
  std::shared_ptr<engine::Material> _mat;

  void Start() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};
ENGINE_COMPONENT(ImageExtend)

class UIEffectSorting : public engine::Behaviour {
 public:
  void Start() override;
};
ENGINE_COMPONENT(UIEffectSorting)

}  // namespace KivUI
