#pragma once
// Small scene-side types that scenes, object templates and scripts may name and that nothing in
// the framework drives: map helpers that do nothing, the constant texts of teleporters and
// touchable entities, and two marker components that carry data only (a collider entering a
// SceneTriggerWidget has no effect).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Vector3.h"

namespace MapUtils {

struct MapEffectData {
  std::string name;
  engine::Vector3 pos, rota, scale;
};

class MapHelper {
 public:
  static void SetLightMaps(engine::GameObject* /*obj*/, int32_t /*len*/) {}
};

}  // namespace MapUtils

struct TeleporterCmd {
  static constexpr const char* Teleporter_Touch = "Teleporter_Touch";
  static constexpr const char* Teleporter_Update = "Teleporter_Update";
};

struct TouchEntityCmd {
  static constexpr const char* Touch_Entity_Touch = "Touch_Entity_Touch";
  static constexpr const char* Touch_Entity_TouchExit = "Touch_Entity_TouchExit";
  static constexpr const char* Touch_Entity_Update = "Touch_Entity_Update";
};

class WalkerHelper {
 public:
  static void Spawn(int32_t /*sceneId*/) {}
};

class OcclusionBox : public engine::Behaviour {
 public:
  std::vector<engine::Handle<engine::Renderer>> Renderers;
};

class SceneTriggerWidget : public engine::Behaviour {
 public:
  int32_t TriggerID = 0;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

ENGINE_COMPONENT(OcclusionBox)
ENGINE_COMPONENT(SceneTriggerWidget)
