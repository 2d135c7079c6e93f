#pragma once
// The trigger component of a scene area: an object tagged `trigger_tag` entering the area's
// trigger box sends script call 16 (LuaCallCmd::OnEnterSceneArea) with `areaTag`. Leaving sends
// nothing; every entry reports again.
#include <cstdint>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

class SceneAreaListener : public engine::Behaviour {
 public:
  std::string trigger_tag = "MainPlayer";
  int32_t areaTag = 1;

  void OnTriggerEnter(engine::Collider* other) override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

ENGINE_COMPONENT(SceneAreaListener)
