/*
 * Carries a SceneTriggerWidget's number through saving and loading, under one key that both
 * directions must share.
 */
#include "world/SceneMarkers.h"

#include "platform/engine/Fields.h"

void SceneTriggerWidget::OnSerialize(engine::FieldWriter& out) const { out.Write("TriggerID", TriggerID); }
void SceneTriggerWidget::OnDeserialize(const engine::FieldReader& in) { in.Read("TriggerID", TriggerID); }
