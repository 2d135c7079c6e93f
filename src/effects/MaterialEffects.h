#pragma once
// Small components that animate shader properties of a model or an effect object.
//
// - Dissolve and Appear swap a model's materials for dissolve materials and run "_Amount" to 1
//   (dissolve away) or to 0 (dissolve in). DissolveAddScript runs "_Amount" on a timed
//   in-hold-out schedule; DissolveNoVertexScript fades a tint colour out after a wait.
// - Thunder flashes the "_TintColor" alpha of every mesh material twice a second.
// - RoleFade fades an afterimage's "_Color1" out over 0.8 s and then destroys its object.
// - RoleActionFrameEvent receives a table piece's animation events.
//
// Eligible renderers: those on active objects in the component's tree, except renderers on the
// "TransparentFX" or "Title" layers and the renderers of particle systems.
//
// Materials a component creates are its own: destroying the component gives the renderers
// their own materials back and destroys the created ones. A component's tweens stop when it is
// disabled or destroyed.
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/RenderCacheHelper.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Task.h"
#include "platform/tween/Tween.h"
#include "world/FSMWidget.h"

// The base of Dissolve and Appear: the material swap and its tween.
class DissolveBaseEffect : public engine::Behaviour {
 public:
  // The material resources of the two dissolve types.
  static constexpr const char* kDissolve = "mats/Dissolve";
  static constexpr const char* kDissolve2 = "mats/Dissolve2";

  // Stores the tween length, gives every eligible renderer one dissolve material per own
  // material (type 2: "mats/Dissolve2" with "_TintColor" = tintColor; type 1: "mats/Dissolve";
  // each with the main texture of the material it replaces), then runs doit. Other types, or a
  // missing material resource, leave the slots as they are.
  void Execute(float timer, int32_t dissolveType, const engine::Color& tintColor);
  virtual void doit() {}

  float amount() const { return _amount; }
  bool endDestory() const { return _endDestory; }
  const std::vector<std::shared_ptr<engine::Material>>& materials() const { return _matLst; }

  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Writes _amount to every dissolve material as "_Amount".
  void WriteAmount();
  // Tweens _amount to `to` over _timer seconds; `done` runs on completion.
  void TweenAmount(float to, std::function<void()> done);

  float _amount = 0.0f;
  float _step = 0.0f;
  bool _endDestory = false;
  std::vector<std::shared_ptr<engine::Material>> _matLst;
  RenderCacheHelper::Cache _materials;  // the renderers' own materials before the swap
  float _timer = 0.0f;
  float _useTimer = 0.0f;
  tween::TweenPtr tween_;
};

// Dissolves away: "_Amount" from its current value to 1.
class Dissolve : public DissolveBaseEffect {
 public:
  void doit() override;
};

// Dissolves in: "_Amount" from 1 to 0, then the component removes itself.
class Appear : public DissolveBaseEffect {
 public:
  void Execute(float timer) { DissolveBaseEffect::Execute(timer, 1, engine::Color::white()); }
  void doit() override;
};

// "_Amount" of the first renderer's material on a timed schedule: a wait of Delay seconds,
// a fade-in window that lowers it by 1 a second (not below 0), a hold of Duration, and a
// fade-out window that raises it by 1 a second (not above 1). The clock restarts each time the
// component is enabled.
class DissolveAddScript : public engine::Behaviour {
 public:
  float StartValue = 1.0f;
  float Delay = 0.0f;
  float Duration = 0.0f;
  float FadeInDuration = 0.0f;
  float FodeOutDuration = 0.0f;

  float value() const { return _value; }

  void Start() override;
  void OnEnable() override { _useTime = 0.0f; }
  void Update() override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Write();
  float _useTime = 0.0f;
  std::shared_ptr<engine::Material> _mat;
  float _value = 0.0f;
};

// Each time it is enabled: the first renderer's "_TintColor" alpha goes to 1, and after WaitSec
// seconds fades to 0 over fadeSec seconds. Disabling or destroying it stops the wait and the fade.
class DissolveNoVertexScript : public engine::Behaviour {
 public:
  float WaitSec = 0.0f;
  float fadeSec = 0.0f;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  engine::Task Fade();
  void Stop();
  engine::Color _tintColor;
  engine::Handle<engine::Renderer> _render;
  engine::Coroutine fade_;
  tween::TweenPtr tween_;
};

// Flashes the "_TintColor" alpha of every mesh material in its tree (inactive objects
// included): full alpha every updateInterval seconds of real time, falling by 10 a second of
// game time in between.
class Thunder : public engine::Behaviour {
 public:
  float updateInterval = 0.5f;

  float alpha() const { return _alpha; }

  void Awake() override;
  void Start() override;
  void Update() override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Apply();
  float lastInterval = 0.0f;
  float _alpha = 0.0f;
  std::vector<std::shared_ptr<engine::Material>> _renders;
};

// On its first frame, fades the alpha of its mesh renderer's "_Color1" to 0 over kFadeSeconds
// and then destroys its object. Disabled, the fade pauses where it is; enabled again, it goes
// on from there.
class RoleFade : public engine::Behaviour {
 public:
  static constexpr float kFadeSeconds = 0.8f;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Run(float seconds);
  engine::Color _color;
  std::shared_ptr<engine::Material> mat_;
  float startAlpha_ = 1.0f;
  bool started_ = false;
  tween::TweenPtr tween_;
};

// Receives a table piece's animation events; the four handlers do nothing. The piece that
// sends them is kept weakly (a destroyed piece reads as null).
class RoleActionFrameEvent : public ActionFrameEvent {
 public:
  void SetFSM(engine::Component* fsm) { _fsm = engine::Handle<engine::Component>(fsm); }
  engine::Component* fsm() const { return _fsm.get(); }

  void resetEvent(const AnimationEvent& evt) override;
  void enterAttackEvent(const AnimationEvent& evt) override;
  void enterAttackBackEvent(const AnimationEvent& evt) override;
  void enterUpEvent(const AnimationEvent& evt) override;

 private:
  engine::Handle<engine::Component> _fsm;
};

ENGINE_COMPONENT(Dissolve)
ENGINE_COMPONENT(Appear)
ENGINE_COMPONENT(DissolveAddScript)
ENGINE_COMPONENT(DissolveNoVertexScript)
ENGINE_COMPONENT(Thunder)
ENGINE_COMPONENT(RoleFade)
ENGINE_COMPONENT(RoleActionFrameEvent)
