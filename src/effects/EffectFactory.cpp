#include "effects/EffectFactory.h"

#include <string>

#include "effects/EffectData.h"
#include "effects/LineEffect.h"
#include "effects/PathEffect.h"
#include "effects/PickUpEffect.h"
#include "effects/RevolutionEffect.h"
#include "effects/SimpleEffect.h"
#include "platform/engine/GameObject.h"

SimpleEffect* EffectFactory::Create(int32_t eid, int32_t etype) {
  auto* go = engine::GameObject::Create(std::to_string(eid));
  switch (etype) {
    case EffectType::Path: return go->AddComponent<PathEffect>();
    case EffectType::pickUp: return go->AddComponent<PickUpEffect>();
    case EffectType::Line: return go->AddComponent<LineEffect>();
    case EffectType::Revolution: return go->AddComponent<RevolutionEffect>();
    default: return go->AddComponent<SimpleEffect>();
  }
}
