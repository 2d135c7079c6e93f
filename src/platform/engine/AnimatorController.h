#pragma once
// Animator controllers: JSON assets that describe what an Animator plays. A controller has
// parameters, and layers of states; each state is a clip of a length in seconds that loops or
// holds its last frame, with events that call a method by name on the animated object when the
// clip passes their time. Transitions move a layer from one state (or from any state) to
// another when all their conditions on parameters hold and, when they have an exit time, once
// the state has played that far.
//
// The file (".controller" in bundles and resources; any text asset whose content is such an
// object also reads as one):
//   {
//     "parameters": [{"name": "action", "type": "int", "default": 0},
//                    {"name": "speed", "type": "float"}, {"name": "dead", "type": "trigger"}],
//     "layers": [{
//       "name": "Base Layer", "defaultState": "idle",
//       "states": [{"name": "idle", "length": 1.0, "loop": true, "speed": 1.0,
//                   "events": [{"time": 0.5, "function": "onStep", "string": "left"}]}],
//       "transitions": [{"from": "idle", "to": "roll", "exitTime": 0.9,
//                        "conditions": [{"parameter": "action", "mode": "equals", "threshold": 1}]}]
//     }]
//   }
// An Animator's prefab field "controller" names the asset; in a bundle that holds other
// assets of the same stem ("dice.prefab" beside "dice.controller") it names the file in full.
// A file without "layers" is one layer named "Base Layer" with the top-level "states",
// "defaultState" and "transitions". Parameter types: "float", "int", "bool", "trigger".
// Condition modes: "if", "ifnot" (bools and triggers), "greater", "less", "equals", "notequal".
// An event carries at most one of "string", "int" and "float". "from" missing or "Any" is any
// state; a transition never leads from a state to itself through "Any".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"

namespace engine {

// The hash by which animator parameters and states are named: CRC-32 of the UTF-8 text.
int32_t AnimatorStringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

// What an animation event hands to its receiver.
struct AnimationEvent {
  std::string functionName;
  std::string stringParameter;
  int32_t intParameter = 0;
  float floatParameter = 0.0f;
  float time = 0.0f;      // seconds into the clip
  std::string stateName;  // the state (clip) that fired it
};

class AnimatorController : public Object {
 public:
  struct Parameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
  };
  struct Event {
    float time = 0.0f;
    std::string function;
    std::string stringParameter;
    int32_t intParameter = 0;
    float floatParameter = 0.0f;
  };
  struct State {
    std::string name;
    int32_t nameHash = 0;      // of the name
    int32_t fullPathHash = 0;  // of "<layer>.<name>"
    float length = 1.0f;       // seconds
    bool loop = false;
    float speed = 1.0f;
    std::vector<Event> events;  // by time
  };
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  struct Condition {
    int32_t parameter = -1;  // index into parameters
    Mode mode = Mode::If;
    float threshold = 0.0f;
  };
  struct Transition {
    int32_t from = -1;  // state index; -1 = any state
    int32_t to = 0;
    bool hasExitTime = false;
    float exitTime = 0.0f;  // normalised
    std::vector<Condition> conditions;
  };
  struct Layer {
    std::string name;
    int32_t defaultState = 0;
    std::vector<State> states;
    std::vector<Transition> transitions;
  };

  explicit AnimatorController(std::string name) : Object(std::move(name)) {}

  // Null, with the reason in *error, when the text is no controller.
  static std::shared_ptr<AnimatorController> FromJson(std::string name, std::string_view text,
                                                      std::string* error = nullptr);
  // The built-in resource of that name (a ".controller" file), or null.
  static std::shared_ptr<AnimatorController> Load(std::string_view name);

  std::vector<Parameter> parameters;
  std::vector<Layer> layers;

  // Index of the parameter, or -1.
  int32_t FindParameter(int32_t nameHash) const;
};

namespace detail {
// Registers controllers as an asset kind that prefab fields can name; idempotent.
void RegisterAnimatorControllerAssets();
}  // namespace detail

}  // namespace engine
