#pragma once
// EffectFactory: the holder object of an effect, named by the effect number in decimal, with
// the component its type asks for (EffectType; any other value gets the simple effect).
#include <cstdint>

class SimpleEffect;

class EffectFactory {
 public:
  static SimpleEffect* Create(int32_t eid, int32_t etype);
};
