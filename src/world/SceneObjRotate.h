#pragma once
// A spinning scene object: while `mExcute` is set, its yaw `y` turns by `speed` degrees per
// second (up with `left`, down without) and the object's local Euler angles become
// (baseDir.x, y, baseDir.z), baseDir being the local angles it started with. The spin starts
// from a yaw of 0, not from the object's own yaw.
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Vector3.h"

class SceneObjRotate : public engine::Behaviour {
 public:
  bool mExcute = false;
  float speed = 0;
  bool left = false;
  engine::Vector3 baseDir;
  float y = 0;

  void Start() override;
  void Update() override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

ENGINE_COMPONENT(SceneObjRotate)
