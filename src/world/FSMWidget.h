#pragma once
// The actor state machine: FSMWidget holds states keyed by a flag text; a state may refuse a
// change, and changes asked for while the machine is paused are held back (only the last) until
// it resumes. States receive the animation frame events that reach the actor's object by
// method name ("resetEvent", "enterAttackEvent", "enterAttackBackEvent", "enterUpEvent") and
// the mover callbacks, and ask for changes through the delegate they are awoken with.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/AnimatorController.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"

class AnimatorWidget;

enum class FSMChangeStatu : int32_t { Fail = 0, Success = 1, Pause = 2, Invalid = 3 };

enum class StateFlags : int32_t {
  Idle = 0,
  Run = 1,
  Dead = 2,
  Destroy = 3,
  BeAttack = 4,
  Attack = 5,
  NormalAttack = 6,
  SkillAttack = 7,
  BreakAttack = 8,
  BreakMove = 9,
  Control = 10,
  Resume = 11,
  Revive = 12,
  Float = 13,
  Jump = 14,
  AnyMotion = 15,
  Follow = 16,
  Sit = 17,
  Merge = 18,
  ReHit = 19,
  Invincible = 20,
};
// The flag's name ("Idle", "Run", ...); "" for a value outside the list.
const char* StateFlagName(StateFlags flag);

// The arguments of a change: an array of arbitrary values, possibly none.
class FSMArgs {
 public:
  FSMArgs() = default;
  explicit FSMArgs(std::vector<std::any> args) : _args(std::move(args)), _has(true) {}
  static std::shared_ptr<FSMArgs> create(std::vector<std::any> args) {
    return std::make_shared<FSMArgs>(std::move(args));
  }

  int32_t Length() const { return static_cast<int32_t>(_args.size()); }
  // The element, or an empty value when there is no array or the index is outside it.
  std::any GetParam(int32_t index) const;
  // The last element that is a T, or none.
  template <class T>
  std::optional<T> GetParam() const {
    for (auto it = _args.rbegin(); it != _args.rend(); ++it) {
      if (const T* v = std::any_cast<T>(&*it)) return *v;
    }
    return std::nullopt;
  }
  // The element at `index` as a T; none when it is missing or is not a T.
  template <class T>
  std::optional<T> GetParam(int32_t index) const {
    if (index < 0 || index >= Length()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&_args[index])) return *v;
    return std::nullopt;
  }

 private:
  std::vector<std::any> _args;
  bool _has = false;
};

using FSMChangeAction = std::function<FSMChangeStatu(const std::string& flag, std::shared_ptr<FSMArgs> data)>;
using AnimationEvent = engine::AnimationEvent;

// A state of the machine, supplied by the actor code.
class BaseState {
 public:
  explicit BaseState(std::string actionFlag) : _ActionFlag(std::move(actionFlag)) {}
  virtual ~BaseState() = default;

  const std::string& ActionFlag() const { return _ActionFlag; }
  int64_t OwnerID() const { return _ownerID; }

  virtual bool LockMove() const { return false; }
  virtual bool LockAttack() const { return false; }
  virtual bool Allow(BaseState* /*changeState*/, const std::shared_ptr<FSMArgs>& /*data*/) { return true; }
  virtual void Awake(FSMChangeAction action, int64_t ownerID) {
    _changeAction = std::move(action);
    _ownerID = ownerID;
  }
  virtual void Execute(const std::shared_ptr<FSMArgs>& data) = 0;
  virtual void EnterIdle(const AnimationEvent& evt) = 0;
  virtual void EndSkill(const AnimationEvent& evt) = 0;
  virtual void EnterAttack(const AnimationEvent& evt) = 0;
  virtual void EnterAttackBack(const AnimationEvent& evt) = 0;
  virtual void EnterUp(const AnimationEvent& evt) = 0;
  virtual void OnMoveInit() = 0;
  virtual void OnJumpInit() = 0;
  virtual void OnJumpReached() = 0;
  virtual void OnMoveReached(bool success) = 0;
  virtual void OnMoveUpdate() = 0;
  virtual void OnBreakMove() = 0;
  virtual void Complete() = 0;
  virtual void onDispose() {}
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // A copy of this state for another machine (FSMWidget::Copy); null shares this one.
  virtual std::shared_ptr<BaseState> Clone() const { return nullptr; }

 protected:
  // Asks the owning machine for a change; Invalid before the state is awoken.
  FSMChangeStatu ChangeState(const std::string& flag, std::shared_ptr<FSMArgs> data = nullptr) {
    return _changeAction ? _changeAction(flag, std::move(data)) : FSMChangeStatu::Invalid;
  }

  int64_t _ownerID = 0;
  std::string _ActionFlag;
  FSMChangeAction _changeAction;
};

class FSMWidget : public engine::Behaviour {
 public:
  struct CacheState {
    std::string Flag;
    std::shared_ptr<FSMArgs> Data;
  };

  FSMWidget() = default;
  FSMWidget(const FSMWidget& other);
  ~FSMWidget() override;

  int64_t OwnerID() const { return _OwnerID; }
  void OwnerID(int64_t id) { _OwnerID = id; }
  const std::string& CurrentStateFlag() const { return _CurrentStateFlag; }
  BaseState* CurrentState() const { return _currentState.get(); }
  bool Pausing() const { return _bPause; }
  BaseState* GetState(const std::string& flag) const;

  void AddState(std::shared_ptr<BaseState> state);
  // Takes every state of `other` (a copy of each, when the state can copy itself), awoken for
  // this machine, and its current state, held-back change, pause flag and current flag.
  void Copy(const FSMWidget& other);
  // The AnimatorWidget on this object or its children, looked up once.
  AnimatorWidget* AnimationWidget();

  FSMChangeStatu ChangeState(const std::string& flag) { return ChangeState(flag, nullptr); }
  FSMChangeStatu ChangeState(const std::string& flag, std::shared_ptr<FSMArgs> data);
  void Pause();
  void Resume();

  void resetEvent(const AnimationEvent& evt);
  void enterUpEvent(const AnimationEvent& evt);
  void enterAttackEvent(const AnimationEvent& evt);
  void onEnterAttackBackEvent(const AnimationEvent& evt);

  void Awake() override;
  void OnDestroy() override;

 protected:
  virtual FSMChangeStatu execute(const std::string& flag, const std::shared_ptr<FSMArgs>& data);

 private:
  bool InAttack() const;
  FSMChangeAction Delegate();

  int64_t _OwnerID = 0;
  std::string _CurrentStateFlag;
  std::map<std::string, std::shared_ptr<BaseState>> _states;
  std::shared_ptr<BaseState> _currentState;
  std::optional<CacheState> _pauseChangeState;
  engine::Handle<AnimatorWidget> _AnimatorWidget;
  bool _animatorLooked = false;
  bool _bPause = false;
};
ENGINE_COMPONENT(FSMWidget)

// The receiver of the frame events that animation clips fire by method name. Its handlers do
// nothing here; subclasses forward them.
class ActionFrameEvent : public engine::Behaviour {
 public:
  virtual void resetEvent(const AnimationEvent& evt);
  virtual void enterAttackEvent(const AnimationEvent& evt);
  virtual void enterAttackBackEvent(const AnimationEvent& evt);
  virtual void enterUpEvent(const AnimationEvent& evt);
  void Awake() override;
};
ENGINE_COMPONENT(ActionFrameEvent)

// The base of controllers: an id taken on first read and kept.
class AbsController {
 public:
  virtual ~AbsController() = default;
  int32_t UniqueID();

 private:
  std::optional<int32_t> _uniqueId;
};

namespace detail {
// The event record inside a message argument; an empty record for anything else.
AnimationEvent EventOf(const std::any& arg);
}  // namespace detail
