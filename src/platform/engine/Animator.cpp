/*
 * Plays controller states as a small state machine per layer. The controller is read but not
 * written here, so animators can share one; the live values sit in params_ and layers_, which
 * Rebind builds in the controller's order so that an index means the same in both. Setters and
 * Play only record what is wanted, and Update acts on it: for each layer it applies the pending
 * Play, fires the clip events of the step, advances the time and then takes at most one
 * transition. Event receivers may call back into the animator in the middle of this, so changes_
 * counts rebinds and state moves and lets the event walk notice them.
 */
#include "platform/engine/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Animation.h"
#include "platform/engine/AnimationStep.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"

namespace engine {

namespace {

// Built on first use, so the list exists whenever the first animator is enabled, whatever order
// the static objects start in.
detail::ActiveList<Animator>& Active() {
  static detail::ActiveList<Animator> list;
  return list;
}

// The engine visits Behaviour::Update only for types that declare one; the animator's own
// Update(float) is run by the animation step instead.
const bool kNoUpdateHook = [] {
  detail::TypeOf<Animator>().hooks &= ~kHookUpdate;
  return true;
}();

const char* TypeName(AnimatorControllerParameterType t) {
  switch (t) {
    case AnimatorControllerParameterType::Float: return "float";
    case AnimatorControllerParameterType::Int: return "int";
    case AnimatorControllerParameterType::Bool: return "bool";
    case AnimatorControllerParameterType::Trigger: return "trigger";
  }
  return "?";
}

}  // namespace

// Compares hashes rather than texts, so the case of the letters matters. A state Run in the layer
// Base Layer answers to both "Run" and "Base Layer.Run".
bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int32_t h = AnimatorStringToHash(name);
  return h == shortNameHash || h == fullPathHash;
}

Animator::Animator() {
  (void)kNoUpdateHook;
  detail::RegisterAnimatorControllerAssets();
}

// slot_ is not copied and starts at -1: the copy is outside the active list until its own
// OnEnable, even when the source is in it.
Animator::Animator(const Animator& other)
    : Behaviour(other), controller_(other.controller_), speed_(other.speed_), logWarnings_(other.logWarnings_) {
  Rebind();
}

Animator::~Animator() {
  // OnDisable normally took it out already; a component freed without its hooks still must
  // not stay in the list.
  if (slot_ >= 0) OnDisable();
}

void Animator::runtimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  Rebind();
}

// Invalidates every Param pointer and LayerState reference taken before it. Without a controller
// both lists stay empty, so the getters return 0 or false and Update has nothing to do. Pending
// Play requests are dropped with the old layers.
void Animator::Rebind() {
  // Counted before anything is cleared, also when there is no controller, so a FireEvents walk
  // that is under way stops instead of going on with the old state.
  ++changes_;
  params_.clear();
  layers_.clear();
  if (!controller_) return;
  params_.reserve(controller_->parameters.size());
  for (const auto& p : controller_->parameters) {
    Param q;
    q.hash = p.nameHash;
    q.type = p.type;
    q.f = p.defaultFloat;
    q.i = p.defaultInt;
    // A default counts for bools only; a trigger starts unset whatever its default says.
    q.b = p.type == AnimatorControllerParameterType::Bool && p.defaultBool;
    params_.push_back(q);
  }
  layers_.resize(controller_->layers.size());
  for (size_t i = 0; i < layers_.size(); ++i) layers_[i].state = controller_->layers[i].defaultState;
}

bool Animator::HasParameter(int32_t hash) const {
  for (const Param& p : params_) {
    if (p.hash == hash) return true;
  }
  return false;
}

// Callers have only the hash, so the readable name is looked up in the controller. That works for
// a parameter of the wrong type; for one the controller lacks, the message shows the hash number.
void Animator::Warn(const char* op, int32_t hash, bool wrongType) const {
  if (!logWarnings_) return;
  std::string name = std::to_string(hash);
  if (controller_) {
    for (const auto& p : controller_->parameters) {
      if (p.nameHash == hash) name = "'" + p.name + "'";
    }
  }
  std::string msg = std::string("Animator.") + op + ": parameter " + name;
  msg += wrongType ? " is of another type" : " does not exist";
  if (GameObject* go = gameObject()) msg += " (" + go->name() + ")";
  Debug::LogWarning(msg);
}

// The first parameter with the hash decides, and a wrong type ends the search with a warning. The
// pointer leads into params_ and must not be kept across a Rebind.
Animator::Param* Animator::Find(int32_t hash, AnimatorControllerParameterType type, const char* op) {
  for (Param& p : params_) {
    if (p.hash != hash) continue;
    if (p.type == type) return &p;
    Warn(op, hash, true);
    return nullptr;
  }
  Warn(op, hash, false);
  return nullptr;
}

// The silent counterpart of Find for the getters: a missing parameter and one of another type both
// give null, without a warning.
const Animator::Param* Animator::FindConst(int32_t hash, AnimatorControllerParameterType type) const {
  for (const Param& p : params_) {
    if (p.hash == hash) return p.type == type ? &p : nullptr;
  }
  return nullptr;
}

// Accepts both number types and leaves the conversion to the caller, which must look at the type
// before it writes f or i.
Animator::Param* Animator::FindNumber(int32_t hash, const char* op) {
  for (Param& p : params_) {
    if (p.hash != hash) continue;
    if (p.type == AnimatorControllerParameterType::Float || p.type == AnimatorControllerParameterType::Int) return &p;
    Warn(op, hash, true);
    return nullptr;
  }
  Warn(op, hash, false);
  return nullptr;
}

float Animator::GetFloat(int32_t hash) const {
  for (const Param& p : params_) {
    if (p.hash != hash) continue;
    if (p.type == AnimatorControllerParameterType::Float) return p.f;
    return p.type == AnimatorControllerParameterType::Int ? static_cast<float>(p.i) : 0.0f;
  }
  return 0.0f;
}

void Animator::SetFloat(int32_t hash, float value) {
  Param* p = FindNumber(hash, "SetFloat");
  if (p == nullptr) return;
  if (p->type == AnimatorControllerParameterType::Int) {
    // Rounds to nearest with halves away from zero: 2.5 is stored as 3 and -2.5 as -3.
    p->i = static_cast<int32_t>(std::lround(value));
    return;
  }
  p->f = value;
  // A direct set ends any damping, so the next damped call starts from rest and not with the speed
  // left from an earlier target.
  p->velocity = 0.0f;
}

void Animator::SetFloat(int32_t hash, float value, float dampTime, float deltaTime) {
  Param* p = FindNumber(hash, "SetFloat");
  if (p == nullptr) return;
  // An integer cannot hold the fractions that damping moves through, and a damp time of 0 or less
  // leaves nothing to smooth, so both take the value at once.
  if (p->type == AnimatorControllerParameterType::Int || dampTime <= 0.0f) {
    SetFloat(hash, value);
    return;
  }
  // SmoothDamp also updates velocity, which carries the motion from one call to the next; that is
  // why it is kept with the parameter.
  p->f = Mathf::SmoothDamp(p->f, value, p->velocity, dampTime, deltaTime);
}

int32_t Animator::GetInteger(int32_t hash) const {
  for (const Param& p : params_) {
    if (p.hash != hash) continue;
    if (p.type == AnimatorControllerParameterType::Int) return p.i;
    // Reading a float as an integer cuts the fraction off, while SetFloat on an integer rounds:
    // 2.9 reads as 2 here but would be stored there as 3.
    return p.type == AnimatorControllerParameterType::Float ? static_cast<int32_t>(p.f) : 0;
  }
  return 0;
}

void Animator::SetInteger(int32_t hash, int32_t value) {
  Param* p = FindNumber(hash, "SetInteger");
  if (p == nullptr) return;
  if (p->type == AnimatorControllerParameterType::Float) {
    p->f = static_cast<float>(value);
    p->velocity = 0.0f;
  } else {
    p->i = value;
  }
}

bool Animator::GetBool(int32_t hash) const {
  const Param* p = FindConst(hash, AnimatorControllerParameterType::Bool);
  return p ? p->b : false;
}

void Animator::SetBool(int32_t hash, bool value) {
  if (Param* p = Find(hash, AnimatorControllerParameterType::Bool, "SetBool")) p->b = value;
}

// The trigger stays set over any number of updates until a transition that tests it is taken,
// ResetTrigger clears it or a Rebind starts afresh.
void Animator::SetTrigger(int32_t hash) {
  if (Param* p = Find(hash, AnimatorControllerParameterType::Trigger, "SetTrigger")) p->b = true;
}

void Animator::ResetTrigger(int32_t hash) {
  if (Param* p = Find(hash, AnimatorControllerParameterType::Trigger, "ResetTrigger")) p->b = false;
}

bool Animator::IsTriggerSet(int32_t hash) const {
  const Param* p = FindConst(hash, AnimatorControllerParameterType::Trigger);
  return p != nullptr && p->b;
}

// Only notes the request; the current state and its time stay as they are until Update. A second
// call for the same layer before then replaces the first. When a layer is given, no other layer is
// searched, and a layer past the end finds nothing and ends in the warning.
void Animator::Play(int32_t stateHash, int32_t layer, float normalizedTime) {
  if (!controller_) return;
  const int32_t n = static_cast<int32_t>(controller_->layers.size());
  for (int32_t l = layer < 0 ? 0 : layer; l < n; ++l) {
    const auto& states = controller_->layers[l].states;
    for (size_t s = 0; s < states.size(); ++s) {
      if (states[s].nameHash == stateHash || states[s].fullPathHash == stateHash) {
        layers_[l].pending = static_cast<int32_t>(s);
        layers_[l].pendingTime = normalizedTime;
        return;
      }
    }
    if (layer >= 0) break;
  }
  if (logWarnings_) Debug::LogWarning("Animator.Play: state " + std::to_string(stateHash) + " could not be found");
}

// Describes the state as of the last update, so a Play still pending does not show. The speed is
// the state's own, without the animator's factor.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) const {
  AnimatorStateInfo info;
  if (!controller_ || layer < 0 || layer >= static_cast<int32_t>(layers_.size())) return info;
  const auto& lay = controller_->layers[layer];
  if (lay.states.empty()) return info;
  const LayerState& ls = layers_[layer];
  const auto& st = lay.states[ls.state];
  info.shortNameHash = st.nameHash;
  info.fullPathHash = st.fullPathHash;
  info.length = st.length;
  info.loop = st.loop;
  info.speed = st.speed;
  // The time is not wrapped at the end of a loop: 5 seconds into a state of 2 seconds gives 2.5,
  // two whole loops and a half. A state without length counts as finished, which also avoids a
  // division by zero.
  info.normalizedTime = st.length > 0.0f ? ls.time / st.length : 1.0f;
  return info;
}

std::string Animator::GetLayerName(int32_t layer) const {
  if (!controller_ || layer < 0 || layer >= static_cast<int32_t>(controller_->layers.size())) return {};
  return controller_->layers[layer].name;
}

// c.parameter indexes params_ directly, which relies on Rebind keeping the controller's parameter
// order. A mode that does not suit the parameter's type, such as Greater on a bool, never holds.
bool Animator::Holds(const AnimatorController::Condition& c) const {
  const Param& p = params_[c.parameter];
  using M = AnimatorController::Mode;
  switch (p.type) {
    case AnimatorControllerParameterType::Bool:
    case AnimatorControllerParameterType::Trigger: return c.mode == M::IfNot ? !p.b : (c.mode == M::If ? p.b : false);
    case AnimatorControllerParameterType::Int: {
      const float v = static_cast<float>(p.i);
      switch (c.mode) {
        case M::Greater: return v > c.threshold;
        case M::Less: return v < c.threshold;
        // Equality is tested between integers after rounding the threshold, so 2.5 matches 3;
        // Greater and Less above use the threshold unrounded.
        case M::Equals: return p.i == static_cast<int32_t>(std::lround(c.threshold));
        case M::NotEqual: return p.i != static_cast<int32_t>(std::lround(c.threshold));
        default: return false;
      }
    }
    case AnimatorControllerParameterType::Float:
      switch (c.mode) {
        case M::Greater: return p.f > c.threshold;
        case M::Less: return p.f < c.threshold;
        case M::Equals: return p.f == c.threshold;
        case M::NotEqual: return p.f != c.threshold;
        default: return false;
      }
  }
  return false;
}

// The walk gets the time before the step, so Update must call this before it advances the layer.
bool Animator::FireEvents(size_t layer, const AnimatorController::State& st, float from, float step) {
  if (st.events.empty()) return true;
  const uint32_t before = changes_;
  Handle<Animator> self(this);
  return detail::PassClipEvents(st.events, st.length, st.loop, from, step, [&](const AnimatorController::Event& ev) {
    GameObject* go = gameObject();
    if (go == nullptr) return false;
    detail::SendClipEvent(*go, eventArg_, ev.function, ev.stringParameter, ev.intParameter, ev.floatParameter, ev.time,
                          st.name);
    // The handle is tested first because the members after it may be read only while the animator
    // still exists. Any counted change ends the walk, even one made to another layer.
    return self.get() != nullptr && changes_ == before && layer < layers_.size();
  });
}

void Animator::Update(float deltaTime) {
  if (!controller_) return;
  const float dt = deltaTime * speed_;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const auto& lay = controller_->layers[l];
    if (lay.states.empty()) continue;
    LayerState& ls = layers_[l];
    if (ls.pending >= 0) {
      const auto& st = lay.states[ls.pending];
      // A given time is a fraction of the length: 0.5 in a state of 2 seconds starts at 1 second.
      // With kKeepTime a new state starts at 0, and the current one plays on undisturbed.
      if (ls.pendingTime != kKeepTime) {
        ls.time = ls.pendingTime * st.length;
      } else if (ls.pending != ls.state) {
        ls.time = 0.0f;
      }
      ls.state = ls.pending;
      ls.pending = -1;
      // A receiver may call Update from within an event; counting the move here stops the outer
      // event walk.
      ++changes_;
    }
    const auto& st = lay.states[ls.state];
    const float step = dt * st.speed;
    // With a step of 0 or less no event fires and the time stands still, but the transitions below
    // are still tested.
    if (step > 0.0f) {
      if (!FireEvents(l, st, ls.time, step)) {
        if (gameObject() == nullptr || l >= layers_.size()) return;
        // The step belonged to the state that was playing before the receiver acted, so it is
        // neither added nor followed by a transition; the remaining layers still get theirs.
        continue;
      }
      ls.time += step;
    }
    // The first transition that may fire moves the layer on.
    const float norm = st.length > 0.0f ? ls.time / st.length : 1.0f;
    for (const auto& tr : lay.transitions) {
      // A negative from means any state, except that such a transition does not restart the state
      // it leads to.
      if (tr.from >= 0 ? tr.from != ls.state : tr.to == ls.state) continue;
      // The time grows past 1 in a loop, so an exit time of 0.75 in a state of 2 seconds holds
      // from 1.5 seconds on, not once in each loop.
      if (tr.hasExitTime && norm < tr.exitTime) continue;
      // With neither an exit time nor a condition nothing would hold the transition back, so it is
      // never taken.
      if (!tr.hasExitTime && tr.conditions.empty()) continue;
      bool ok = true;
      for (const auto& c : tr.conditions) {
        if (!Holds(c)) {
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      // Triggers are used up only once all conditions hold. If one condition tests a set trigger
      // and another fails, the trigger remains for a later update.
      for (const auto& c : tr.conditions) {
        Param& p = params_[c.parameter];
        if (p.type == AnimatorControllerParameterType::Trigger) p.b = false;
      }
      ls.state = tr.to;
      // The part of the step beyond the exit point is not carried into the new state.
      ls.time = 0.0f;
      ++changes_;
      // One transition per layer and update: a chain of states moves on by one link each time.
      break;
    }
  }
}

void Animator::OnEnable() { Active().Add(this); }

void Animator::OnDisable() { Active().Remove(this); }

// All animators step before the legacy animations. A standard exception that leaves one animator's
// Update costs only the rest of that animator's step, since Walk logs it and goes on.
void Animator::UpdateAll(float deltaTime) {
  Active().Walk([deltaTime](Animator& a) { a.Update(deltaTime); });
  Animation::UpdateAll(deltaTime);
}

int32_t Animator::activeCount() { return Active().count(); }

// Saves the controller by asset name together with the settings; parameter values and layer states
// are not written.
void Animator::OnSerialize(FieldWriter& out) const {
  if (controller_) out.Write("controller", std::string_view(FieldAssets::NameOf(controller_.get())));
  out.Write("speed", speed_);
  out.Write("logWarnings", logWarnings_);
}

void Animator::OnDeserialize(const FieldReader& in) {
  std::shared_ptr<AnimatorController> c;
  fields::IO<std::shared_ptr<AnimatorController>>::Read(in, "controller", c);
  // Goes through the setter so that parameters and layers are rebuilt to match. When the read
  // yields no controller, the present one stays.
  if (c) runtimeAnimatorController(std::move(c));
  in.Read("speed", speed_);
  in.Read("logWarnings", logWarnings_);
}

}  // namespace engine
