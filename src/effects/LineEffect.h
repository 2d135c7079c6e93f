#pragma once
// LineEffect: a beam from caster to target. The beam mesh is two crossed quads one unit long
// along local z; each frame the effect object stretches along z to the beam length and looks at
// the target. The beam grows out from the caster by its full distance per second, and once it
// has reached the target it follows both actors exactly. Without a caster or target the beam
// stays as built.
#include <memory>

#include "effects/SimpleEffect.h"
#include "platform/engine/Mesh.h"

class LineEffect : public SimpleEffect {
 public:
  void onRoleSpawned(const std::string& url, bool ok, engine::GameObject* obj) override;
  void Update() override;
  void resetRun() override;

  // The caster's and the target's transform positions, lifted by half a table piece's
  // collider height.
  engine::Vector3 CasterPosiiton();
  engine::Vector3 TargetPosition();

  // The beam mesh for a half width of 1 / thickness.
  static std::shared_ptr<engine::Mesh> BuildMesh(float thickness);

  const engine::Vector3& scale() const { return _scale; }
  float dist() const { return _dist; }
  bool linked() const { return _linked; }

 protected:
  engine::Vector3 _scale{1.0f, 1.0f, 1.0f};
  float _dist = 0.0f;
  float _thickness = 4.0f;
  bool _linked = false;
};
ENGINE_COMPONENT(LineEffect)
