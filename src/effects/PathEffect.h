#pragma once
// PathEffect: moves its holder to the caster's current x and z over the effect's duration, on
// two eased tweens (the ease numbers under "x" and "y" of the record's arguments), then reports
// its end with the holder's object. Without a caster the clock still runs and nothing moves;
// without a positive duration nothing happens at all.
#include <string>

#include "effects/SimpleEffect.h"

class PathEffect : public SimpleEffect {
 public:
  void playEffect() override;
  // The integer under `key` in the record's JSON arguments; 0 (with an error log) when the text
  // is no JSON object, the key is missing or its value is no number.
  int32_t getArg(const std::string& key);
};
ENGINE_COMPONENT(PathEffect)

// A record of two texts that belongs to the path effects; nothing in the framework fills or
// reads it, scripts may.
class PathConfig {
 public:
  std::string name;
  std::string value;
};
