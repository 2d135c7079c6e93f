#pragma once
// EffectTransform: a bare transform as an effect's caster or target: id 0, always ready, unit
// scales and label height, facing the transform's forward (world forward without one).
#include "effects/IEffectActor.h"
#include "platform/engine/Handle.h"

class EffectTransform : public IEffectActor {
 public:
  explicit EffectTransform(engine::Transform* transform) : _transform(transform) {}

  int64_t ID() override { return 0; }
  bool Initilized() override { return true; }
  engine::Vector3 Forward() override;
  float EffectScale() override { return 1.0f; }
  float SelectedScale() override { return 1.0f; }
  float BillBoardHight() override { return 1.0f; }
  engine::Transform* Transform() override { return _transform.get(); }
  engine::GameObject* ModelObject() override;

 private:
  engine::Handle<engine::Transform> _transform;
};
