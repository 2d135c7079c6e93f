#pragma once
// A projector throws its material onto the surfaces in its volume. The headless renderer keeps
// its parameters only: nothing is projected, so what a projector would show is read from its
// fields and its material.
#include <cstdint>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"

namespace engine {

class Projector : public Behaviour {
 public:
  Projector() = default;
  Projector(const Projector& other) = default;

  float nearClipPlane() const { return near_; }
  void nearClipPlane(float v) { near_ = v; }
  float farClipPlane() const { return far_; }
  void farClipPlane(float v) { far_ = v; }
  float fieldOfView() const { return fov_; }
  void fieldOfView(float v) { fov_ = v; }
  float aspectRatio() const { return aspect_; }
  void aspectRatio(float v) { aspect_ = v; }
  bool orthographic() const { return ortho_; }
  void orthographic(bool v) { ortho_ = v; }
  float orthographicSize() const { return orthoSize_; }
  void orthographicSize(float v) { orthoSize_ = v; }
  // Layers the projector does not project onto.
  int32_t ignoreLayers() const { return ignore_; }
  void ignoreLayers(int32_t mask) { ignore_ = mask; }
  const std::shared_ptr<Material>& material() const { return material_; }
  void material(std::shared_ptr<Material> m) { material_ = std::move(m); }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  float near_ = 0.1f;
  float far_ = 100.0f;
  float fov_ = 60.0f;
  float aspect_ = 1.0f;
  bool ortho_ = false;
  float orthoSize_ = 10.0f;
  int32_t ignore_ = 0;
  std::shared_ptr<Material> material_;
};

ENGINE_COMPONENT(Projector)

}  // namespace engine
