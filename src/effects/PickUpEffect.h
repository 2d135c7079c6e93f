#pragma once
// PickUpEffect: flies its holder from the start position to the target on a one-second
// quadratic curve whose control point lies beside and above the target, on the side the start
// lies (following a moving target), then ends itself: it reports play-complete (once: not when
// its clock reported it already) and its end, so the manager forgets it. It never has a caster.
// Without a target (or once the target has gone) it ends at once through the failure reports.
#include "effects/SimpleEffect.h"

class PickUpEffect : public SimpleEffect {
 public:
  void Initilize(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target,
                 const engine::Vector3& initPosition, float scaler) override;
  void Initilize(std::shared_ptr<EffectData> data, const engine::Vector3& initPosition, float scaler) override;
  void onRoleSpawned(const std::string& url, bool ok, engine::GameObject* obj) override;
  void setPosition() override;
  void Update() override;
  void resetRun() override;

  // The same as the five-argument Initilize without a caster.
  void pickUpEffInit(std::shared_ptr<EffectData> data, EffectActorRef target, const engine::Vector3& initPosition,
                     float scaler);
  void OnMoveReached(bool success);
  void OnMoveInit() {}
  void OnJumpInit() {}
  void OnJumpReached() {}
  void OnBreakMove() {}
  void OnMoveUpdate() {}
  engine::Vector3 Position();
  void SetPosition(float x, float y, float z);
  engine::GameObject* Owner() { return gameObject(); }

  // The curve point at flight time t (0..1) toward the target's current position.
  engine::Vector3 CurvePoint(float t);

  float randomAngle() const { return _randomAngle; }
  float randomDistance() const { return _randomDistance; }
  float randomHeight() const { return _randomHeight; }
  bool flying() const { return _fly; }
  float timer() const { return _timer; }

 protected:
  float _randomAngle = 0.0f;
  float _randomDistance = 10.0f;
  float _randomHeight = 1.0f;
  bool _fly = false;
  float _timer = 0.0f;
  float _attenuation = 0.0f;

 private:
  // The end of the flight: play-complete unless reported, then the end report (or, with the
  // manager's report already cleared, a plain disposal).
  void land();
};
ENGINE_COMPONENT(PickUpEffect)
