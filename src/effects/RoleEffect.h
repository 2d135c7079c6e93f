#pragma once
// Role material effects: short effects that a RoleEffectWidget runs on every eligible renderer
// of its model (RenderCacheHelper::Eligible: active objects, not on the "TransparentFX" or
// "Title" layers, no particle renderers).
//
// - DissolveRoleEffect swaps each renderer's materials for instances of "mats/Dissolve" (with
//   the main texture of the material each replaces) and raises "_Amount" by 0.8 a second
//   until it reaches the duration; the own materials come back at disposal.
// - HitEffect sets "_HitColor" of the model's materials to the hit colour for the duration,
//   then back to black.
// - FadeInEffect and FadeOutEffect put the model's materials in render queue 3001 and tween
//   their "_Alpha" from 0 to 1 or from 1 to 0; disposal leaves alpha 1 and the old queues.
//
// RoleEffectFactroy makes them from a type and a parameter list (RoleEffectArgs.h).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/RoleEffectArgs.h"
#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/tween/Tween.h"

class RoleEffectWidget;

class BaseRoleEffect {
 public:
  BaseRoleEffect(RoleEffectWidget* owner, RoleEffectType type, RoleEffectArgs args);
  virtual ~BaseRoleEffect();
  BaseRoleEffect(const BaseRoleEffect&) = delete;
  BaseRoleEffect& operator=(const BaseRoleEffect&) = delete;

  bool CanOverride() const { return false; }
  RoleEffectType Rtype() const { return _type; }
  // The owner; null after disposal or once the widget is destroyed.
  RoleEffectWidget* widget() const;
  const RoleEffectArgs& args() const { return _args; }
  const std::vector<std::shared_ptr<engine::Material>>& materials() const { return _matLst; }

  // The material swap: each eligible renderer gets one effect material (getEffectMat) per own
  // material, with that material's main texture. Then InitEffect. A renderer is left as it is
  // when no effect material can be made.
  virtual void Initilize();
  virtual void InitEffect() = 0;
  virtual std::shared_ptr<engine::Material> getEffectMat() = 0;
  virtual bool isFinish() = 0;
  virtual void Refresh(float deltaTime) = 0;
  // Gives each swapped renderer its own materials back and empties both collections; the
  // effect materials this effect made are destroyed.
  virtual void reset();
  // reset, then forgets the widget. Running it twice does nothing more.
  virtual void Dispose();
  bool disposed() const { return disposed_; }

 protected:
  // The widget's eligible renderers, in tree order (none without a widget).
  std::vector<engine::Renderer*> Renderers() const;
  // Every material of the eligible renderers (their own per-renderer copies), into _matLst.
  void CollectMaterials();

  struct Swap {
    engine::Handle<engine::Renderer> renderer;
    std::vector<std::shared_ptr<engine::Material>> own;
  };
  engine::Handle<RoleEffectWidget> widget_;
  RoleEffectType _type;
  std::vector<Swap> _materials;
  std::vector<std::shared_ptr<engine::Material>> _matLst;
  RoleEffectArgs _args;
  bool madeMaterials_ = false;  // _matLst holds materials this effect made
  bool disposed_ = false;
};

// Parameter 0: float seconds.
class DissolveRoleEffect : public BaseRoleEffect {
 public:
  static constexpr const char* kMaterial = "mats/Dissolve";
  static constexpr float kSpeed = 0.8f;

  DissolveRoleEffect(RoleEffectWidget* owner, RoleEffectArgs args);
  void InitEffect() override;
  std::shared_ptr<engine::Material> getEffectMat() override;
  bool isFinish() override { return _excuTime <= _curTime; }
  void Refresh(float deltaTime) override;

  float _excuTime = 0.0f;
  float _curTime = 0.0f;

 private:
  std::shared_ptr<engine::Material> source_;
  bool looked_ = false;
};

// Parameters 0: float seconds, 1: Color32 hit colour, 2: int (kept, not used).
class HitEffect : public BaseRoleEffect {
 public:
  HitEffect(RoleEffectWidget* owner, RoleEffectArgs args);
  void Initilize() override;
  void InitEffect() override;
  std::shared_ptr<engine::Material> getEffectMat() override { return nullptr; }
  // Once the duration has passed, sets "_HitColor" back to black and answers true.
  bool isFinish() override;
  void Refresh(float deltaTime) override { _curTime += deltaTime; }
  void reset() override;

  float _excuTime = 0.0f;
  float _curTime = 0.0f;
  int32_t _pow = 0;
  engine::Color32 _hitColor;

 private:
  void SetHitColor(const engine::Color& c);
};

// Parameter 0: float seconds.
class FadeEffect : public BaseRoleEffect {
 public:
  static constexpr int32_t kFadeQueue = 3001;

  FadeEffect(RoleEffectWidget* owner, RoleEffectType type, RoleEffectArgs args);
  ~FadeEffect() override;
  // Collects the model's materials and their render queues, then InitEffect.
  void Initilize() override;
  std::shared_ptr<engine::Material> getEffectMat() override { return nullptr; }
  bool isFinish() override { return _isFinish; }
  void Refresh(float) override {}
  // Puts the remembered render queues back and empties both collections.
  void reset() override;
  // Every material to queue 3001 and alpha 1, the base disposal, then the tween killed with
  // completion (its last writes find no materials).
  void Dispose() override;

  const tween::TweenPtr& fadeTween() const { return tween_; }

  bool _isFinish = false;
  float _excuTime = 0.0f;
  std::vector<std::pair<std::shared_ptr<engine::Material>, int32_t>> _renderQueue;

 protected:
  // Queue 3001 and "_Alpha" = from on every material, then a tween of "_Alpha" to `to`.
  void StartFade(float from, float to);
  void WriteAlpha(float alpha);
  tween::TweenPtr tween_;
};

class FadeInEffect : public FadeEffect {
 public:
  FadeInEffect(RoleEffectWidget* owner, RoleEffectArgs args)
      : FadeEffect(owner, RoleEffectType::FadeIn, std::move(args)) {}
  void InitEffect() override { StartFade(0.0f, 1.0f); }
};

class FadeOutEffect : public FadeEffect {
 public:
  FadeOutEffect(RoleEffectWidget* owner, RoleEffectArgs args)
      : FadeEffect(owner, RoleEffectType::FadeOut, std::move(args)) {}
  void InitEffect() override { StartFade(1.0f, 0.0f); }
};

class RoleEffectFactroy {
 public:
  // The effect of `rtype`, initialised; null for a type without an effect class.
  static std::shared_ptr<BaseRoleEffect> getRoleEffect(RoleEffectWidget* widget, RoleEffectType rtype,
                                                       RoleEffectArgs args);
};
