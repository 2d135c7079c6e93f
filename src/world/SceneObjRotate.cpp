/*
 * Spins an object about its local y axis at a rate scaled by frame time. Start captures the angles
 * whose x and z Update writes back each frame, so it must run first. Only the three fields in the
 * table are serialized; the captured angles and the running yaw are not.
 */
#include "world/SceneObjRotate.h"

#include "platform/engine/Fields.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

void SceneObjRotate::Start() { baseDir = transform()->localEulerAngles(); }

void SceneObjRotate::Update() {
  if (!mExcute) return;
  const float step = engine::Time::deltaTime() * speed;
  // At speed 90, a frame of 0.5 seconds moves the yaw by 45 degrees.
  y += left ? step : -step;
  transform()->localEulerAngles({baseDir.x, y, baseDir.z});
}

namespace {
const engine::FieldTable<SceneObjRotate>& Fields() {
  static const engine::FieldTable<SceneObjRotate> t = engine::FieldTable<SceneObjRotate>()
                                                          .Add("mExcute", &SceneObjRotate::mExcute)
                                                          .Add("speed", &SceneObjRotate::speed)
                                                          .Add("left", &SceneObjRotate::left);
  return t;
}
}  // namespace

void SceneObjRotate::OnSerialize(engine::FieldWriter& out) const { Fields().Write(*this, out); }
void SceneObjRotate::OnDeserialize(const engine::FieldReader& in) { Fields().Read(*this, in); }
