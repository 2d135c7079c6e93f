/*
 * Filters trigger entries by tag and forwards the accepted ones to the scripts. Both fields that
 * steer this are saved and loaded, and the key texts must match between the two directions.
 */
#include "world/SceneAreaListener.h"

#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"

void SceneAreaListener::OnTriggerEnter(engine::Collider* other) {
  if (other == nullptr || !other->gameObject()->CompareTag(trigger_tag)) return;
  KivLuaCallMgr::call(LuaCallCmd::OnEnterSceneArea, areaTag);
}

void SceneAreaListener::OnSerialize(engine::FieldWriter& out) const {
  out.Write("trigger_tag", trigger_tag);
  out.Write("areaTag", areaTag);
}

void SceneAreaListener::OnDeserialize(const engine::FieldReader& in) {
  in.Read("trigger_tag", trigger_tag);
  in.Read("areaTag", areaTag);
}
