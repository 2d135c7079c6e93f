#pragma once
// EffectFactory: the holder object of an effect, named by the effect number in decimal, with
// the component its type asks for (EffectType; any other value gets the simple effect).
//
// Holders are pooled per component type. A disposed effect's holder is parked, inactive, under
// the root "_effectHolderPool" (a root of the scene it was parked in, so a scene change clears
// it); it is handed out again from the next frame on, never in the frame it was parked, since
// the run that ended may still be on the stack. A holder handed out again is a root of the
// scene at the origin, unrotated, unscaled, active, on layer 0, with a fresh run.
#include <cstdint>

namespace engine {
class GameObject;
}

class SimpleEffect;

class EffectFactory {
 public:
  static constexpr const char* kPoolRootName = "_effectHolderPool";

  static SimpleEffect* Create(int32_t eid, int32_t etype);
  // Takes a disposed effect's holder back; a holder being destroyed is left to its end.
  static void Park(SimpleEffect* effect);
  // Parked holders still alive (for tests and diagnostics).
  static int32_t ParkedCount();
  // The empty effect object of an effect without a bundle: one parked in an earlier frame,
  // else a new "New Game Object"; a root at the origin, unrotated, unscaled, active, layer 0.
  static engine::GameObject* EmptyObject();
  // Takes an empty effect object back when its effect ends.
  static void ParkEmpty(engine::GameObject* obj);
  // Destroys the parked holders and their root.
  static void Clear();
};
