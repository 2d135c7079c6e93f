#pragma once
// A trigger volume that blends the scene's fog, ambient light and the sky and cloud colours
// toward its targets while the player is inside.
//
// At start it takes the own material instances of the mesh renderers of every object tagged
// "sky" (skyMats) and "cloud" (cloudMats); a tagged object without a mesh renderer is skipped.
// When an object tagged `trigger_tag` enters and `timer` > 0, the fog mode is set at once and a
// blend of timer / frame time frames starts (at least one frame, also when the frame time is 0).
// Each frame of the blend moves the fog colour, density, start and end, the ambient light and
// the materials' colours toward the targets by the frame time as the interpolation factor, so
// the values approach their targets without necessarily reaching them. Leaving stops the blend
// where it is; entering again restarts the count.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"

class EnvironmectChange : public engine::Behaviour {
 public:
  std::string trigger_tag = "MainPlayer";
  float timer = 0;
  int32_t fogMode = 0;
  float fogdensity = 0, fogstart = 0, fogend = 0;
  engine::Color fogColor = engine::Color::white();
  engine::Color skyColor = engine::Color::white();
  engine::Color cloudColor = engine::Color::white();
  engine::Color ambientColor = engine::Color::white();
  std::vector<std::shared_ptr<engine::Material>> skyMats, cloudMats;
  bool active = false;
  int32_t updateCount = 0, currCount = 0;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

ENGINE_COMPONENT(EnvironmectChange)
