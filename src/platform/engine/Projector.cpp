/*
 * Saves and restores the projector's clip planes, view shape and layer mask under matching keys,
 * so a key renamed in one method must be renamed in the other. The material is in neither list.
 */
#include "platform/engine/Projector.h"

namespace engine {

void Projector::OnSerialize(FieldWriter& out) const {
  out.Write("nearClipPlane", near_);
  out.Write("farClipPlane", far_);
  out.Write("fieldOfView", fov_);
  out.Write("aspectRatio", aspect_);
  out.Write("orthographic", ortho_);
  out.Write("orthographicSize", orthoSize_);
  out.Write("ignoreLayers", ignore_);
}

void Projector::OnDeserialize(const FieldReader& in) {
  in.Read("nearClipPlane", near_);
  in.Read("farClipPlane", far_);
  in.Read("fieldOfView", fov_);
  in.Read("aspectRatio", aspect_);
  in.Read("orthographic", ortho_);
  in.Read("orthographicSize", orthoSize_);
  in.Read("ignoreLayers", ignore_);
}

}  // namespace engine
