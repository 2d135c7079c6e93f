#pragma once
// What effects need of their caster and target: an id, whether its model is ready, where it
// faces, how effects and the selection mark scale on it, the height of labels above it, its
// transform and its model object. Table pieces implement it; EffectTransform wraps a bare
// transform.
#include <cstdint>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

class IEffectActor {
 public:
  virtual ~IEffectActor() = default;
  virtual int64_t ID() = 0;
  virtual bool Initilized() = 0;
  virtual engine::Vector3 Forward() = 0;
  virtual float EffectScale() = 0;
  virtual float SelectedScale() = 0;
  virtual float BillBoardHight() = 0;
  virtual engine::Transform* Transform() = 0;
  virtual engine::GameObject* ModelObject() = 0;
  // How far above its transform a beam attaches to this actor: half the height of a table
  // piece's box collider (0 while it has none); 0 for every other actor.
  virtual float BeamLift() { return 0.0f; }
};
