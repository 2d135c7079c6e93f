#pragma once
// EffectData: the record scripts fill for every skill or scene effect, and the small classes of
// integer constants they put into it (EffectType picks the component, EffectBindType the
// placement and the scale factor). A running effect keeps the record itself, not a copy: colour
// and rotation changes are written back into it.
//
// The callbacks: EffectPlayComplete(id, effect object or null when loading failed) when the
// effect has finished playing, OnEffectBegin(id) once the effect object is placed and started,
// OnEffectComplete(id, object) the effect's own end report to the manager. The id is always the
// record's uniqueID.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector3.h"

class EffectData {
 public:
  int32_t uniqueID = 0;
  int32_t id = 0;
  int32_t etype = 0;
  int32_t eclass = 0;
  std::string audio;
  float volume = 0.0f;
  bool audioLoop = false;
  int32_t bindtype = 0;
  int32_t anchor = 0;
  std::string bundle;
  float duration = 0.0f;
  float offset_height = 0.0f;
  float offset_forward = 0.0f;
  int32_t shaker_force = 0;
  int32_t shaker_type = 0;
  float shaker_delay = 0.0f;
  float shaker_timer = 0.0f;
  std::string shaker_repeat;
  float shader_amplitude = 0.0f;
  std::string arguments;
  engine::Color color{0.0f, 0.0f, 0.0f, 0.0f};
  engine::Vector3 rotate{0.0f, 0.0f, 0.0f};
  bool isRandom = false;
  int32_t showType = 0;
  float moveSpeed = 0.0f;
  int32_t poolType = 0;
  int32_t poolCount = 0;
  int32_t poolUserInterval = 0;
};

// The component an effect gets; any other value gets the simple effect.
class EffectType {
 public:
  static constexpr int32_t Simple = 1;
  static constexpr int32_t Path = 2;
  static constexpr int32_t pickUp = 3;
  static constexpr int32_t Line = 4;
  static constexpr int32_t Revolution = 5;
};

// Where the effect is placed (SimpleEffect::setPosition) and which actor's scale it takes.
class EffectBindType {
 public:
  static constexpr int32_t WorldSpace = 1;
  static constexpr int32_t CasterLocalSpace = 2;
  static constexpr int32_t TargetLocalSpace = 3;
  static constexpr int32_t CasterWorldSpace = 4;
  static constexpr int32_t TargetWorldSpace = 5;
  static constexpr int32_t CaseterBone = 6;
  static constexpr int32_t TargetBone = 7;
  static constexpr int32_t UIEFFECT = 8;
  static constexpr int32_t SELECT = 9;
  static constexpr int32_t CasterBillBoard = 10;
  static constexpr int32_t TargetBillBoard = 11;
  static constexpr int32_t Transform = 12;
};

using EffectPlayComplete = std::function<void(int32_t id, engine::GameObject* go)>;
using OnEffectBegin = std::function<void(int32_t id)>;
using OnEffectComplete = std::function<void(int32_t id, engine::GameObject* go)>;
