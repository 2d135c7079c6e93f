/*
 * Slides the holder to a point read once at the start, so a caster that moves later does not
 * change the path. The tweens only move the holder; a separate countdown of the same length
 * reports the end.
 */
#include "effects/PathEffect.h"

#include <exception>

#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"

void PathEffect::playEffect() {
  if (!_config || _config->duration <= 0.0f) return;
  const float duration = _config->duration;
  if (IEffectActor* caster = _caster.get()) {
    if (engine::Transform* ct = caster->Transform()) {
      // The tweens target the holder's transform: they die with it.
      const engine::Vector3 to = ct->position();
      // Axis 0 is x and axis 2 is z, so the height stays as it was. The argument named "y" holds
      // the ease for z.
      tween::DOMoveAxis(transform(), 0, to.x, duration)->SetEase(tween::EaseFromNumber(getArg("x")));
      tween::DOMoveAxis(transform(), 2, to.z, duration)->SetEase(tween::EaseFromNumber(getArg("y")));
    }
  }
  countDown(duration, [](SimpleEffect& e, int32_t) { e.reportEnd(e.gameObject()); });
}

int32_t PathEffect::getArg(const std::string& key) {
  if (!_config) return 0;
  try {
    // Parsed anew on each call. With {"x": 3}, "x" gives 3, while "y" throws, is logged below and
    // gives 0.
    KivJson::JsonData root = KivJson::Json::ToObject(_config->arguments);
    if (!root) throw std::invalid_argument("PathEffect.getArg: the arguments are no JSON object");
    KivJson::JsonData node = root.Get(key);
    if (!node) throw std::invalid_argument("PathEffect.getArg: no argument \"" + key + "\"");
    return node.ToInt();
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return 0;
  }
}
