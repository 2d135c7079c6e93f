#pragma once
// The ease list. The numbers are part of the scripts' interface: 0 unset (the library's
// default, out-quadratic), 1 linear, 2..31 in/out/in-out of sine, quadratic, cubic, quartic,
// quintic, exponential, circular, elastic, back and bounce, 32..35 the flash eases, 36 and 37
// internal (they evaluate as constant 0 and as linear).
#include <cstdint>

namespace tween {

enum class Ease : int32_t {
  Unset = 0,
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Flash,
  InFlash,
  OutFlash,
  InOutFlash,
  InternalZero,
  InternalCustom,
};

inline constexpr float kDefaultOvershoot = 1.70158f;

// An ease number from a script; numbers outside the list read as Unset.
Ease EaseFromNumber(int32_t number);

// The eased fraction for the time fraction t in [0, 1] (values outside are clamped).
// `overshootOrAmplitude`: the back eases' overshoot, the elastic eases' amplitude, and the
// flash eases' number of flashes (rounded, at least 1). `period`: the elastic period (0 picks
// 0.3, or 0.45 for in-out), and for the flash eases how far each flash reaches back towards
// the start: 0 all the way, 1 not at all (clamped to [0, 1]).
float Evaluate(Ease ease, float t, float overshootOrAmplitude = kDefaultOvershoot, float period = 0.0f);

}  // namespace tween
