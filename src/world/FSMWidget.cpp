/*
 * Runs an actor's states and passes animation events to the current one. A request enters through
 * ChangeState, which rejects unknown flags, holds requests while paused and starts the first state
 * directly; later ones go through execute, where the current state may refuse. States ask for
 * changes through the delegate they receive in AddState, so a request can arrive while another
 * state call is still running.
 */
#include "world/FSMWidget.h"

#include "foundation/StaticExpansion.h"
#include "platform/engine/GameObject.h"
#include "world/AnimatorWidget.h"

namespace {
// Indexed by the numeric value of StateFlags, so the order here and the bound of 20 in
// StateFlagName must follow the enum.
const char* const kFlagNames[] = {"Idle",         "Run",         "Dead",        "Destroy",   "BeAttack", "Attack",
                                  "NormalAttack", "SkillAttack", "BreakAttack", "BreakMove", "Control",  "Resume",
                                  "Revive",       "Float",       "Jump",        "AnyMotion", "Follow",   "Sit",
                                  "Merge",        "ReHit",       "Invincible"};
}  // namespace

const char* StateFlagName(StateFlags flag) {
  const auto i = static_cast<int32_t>(flag);
  return i >= 0 && i <= 20 ? kFlagNames[i] : "";
}

AnimationEvent detail::EventOf(const std::any& arg) {
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a message
  // without an event record still reaches its handler.
  if (const auto* e = std::any_cast<AnimationEvent>(&arg)) return *e;
  return {};
}

std::any FSMArgs::GetParam(int32_t index) const {
  if (!_has || index < 0 || index >= Length()) return {};
  return _args[index];
}

// ---- FSMWidget ----

FSMWidget::FSMWidget(const FSMWidget& other) : engine::Behaviour(other), _OwnerID(other._OwnerID) { Copy(other); }

FSMWidget::~FSMWidget() = default;

void FSMWidget::Awake() {
  RegisterMessage("resetEvent", [this](const std::any& a) { resetEvent(detail::EventOf(a)); });
  RegisterMessage("enterUpEvent", [this](const std::any& a) { enterUpEvent(detail::EventOf(a)); });
  RegisterMessage("enterAttackEvent", [this](const std::any& a) { enterAttackEvent(detail::EventOf(a)); });
  // Clips fire the attack-back event under this name.
  RegisterMessage("enterAttackBackEvent", [this](const std::any& a) { onEnterAttackBackEvent(detail::EventOf(a)); });
  RegisterMessage("onEnterAttackBackEvent", [this](const std::any& a) { onEnterAttackBackEvent(detail::EventOf(a)); });
}

void FSMWidget::OnDestroy() {
  for (auto& [flag, state] : _states) {
    if (state) state->onDispose();
  }
}

FSMChangeAction FSMWidget::Delegate() {
  // States keep this delegate and may outlive the machine through shared ownership. The weak
  // handle makes a late request return Invalid instead of reaching a destroyed object.
  engine::Handle<FSMWidget> self(this);
  return [self](const std::string& flag, std::shared_ptr<FSMArgs> data) {
    FSMWidget* w = self.get();
    return w ? w->ChangeState(flag, std::move(data)) : FSMChangeStatu::Invalid;
  };
}

BaseState* FSMWidget::GetState(const std::string& flag) const {
  auto it = _states.find(flag);
  return it == _states.end() ? nullptr : it->second.get();
}

void FSMWidget::AddState(std::shared_ptr<BaseState> state) {
  if (!state) return;
  // The owner id is passed at this moment, so set it before adding states. The state is not in the
  // map yet while its Awake runs.
  state->Awake(Delegate(), _OwnerID);
  // A flag already in use has its entry replaced; if the older state is current, _currentState
  // still keeps it alive.
  _states[state->ActionFlag()] = std::move(state);
}

void FSMWidget::Copy(const FSMWidget& other) {
  if (&other == this) return;
  // Maps each source state to its counterpart here, so that the current state below points at this
  // machine's copy and not at the source's.
  std::map<const BaseState*, std::shared_ptr<BaseState>> copies;
  for (const auto& [flag, state] : other._states) {
    if (!state) continue;
    std::shared_ptr<BaseState> mine = state->Clone();
    if (!mine) mine = state;
    copies[state.get()] = mine;
    AddState(mine);
  }
  auto cur = copies.find(other._currentState.get());
  _currentState = cur != copies.end() ? cur->second : other._currentState;
  _pauseChangeState = other._pauseChangeState;
  _bPause = other._bPause;
  _CurrentStateFlag = other._CurrentStateFlag;
}

AnimatorWidget* FSMWidget::AnimationWidget() {
  // A separate flag marks the search as done, so a miss is remembered too and not searched for
  // again.
  if (!_animatorLooked) {
    _animatorLooked = true;
    _AnimatorWidget = GetComponentInChildren<AnimatorWidget>(true);
  }
  return _AnimatorWidget.get();
}

FSMChangeStatu FSMWidget::ChangeState(const std::string& flag, std::shared_ptr<FSMArgs> data) {
  auto it = _states.find(flag);
  // Checked before the pause, so only flags known at that time are ever held back. Asking for
  // "Run" and then "Jump" while paused keeps just "Jump".
  if (it == _states.end()) return FSMChangeStatu::Invalid;
  if (_bPause) {
    _pauseChangeState = CacheState{flag, std::move(data)};
    return FSMChangeStatu::Pause;
  }
  // The first state has no predecessor, so nothing can refuse it and nothing is completed.
  if (!_currentState) {
    _currentState = it->second;
    _CurrentStateFlag = flag;
    _currentState->Execute(data);
    return FSMChangeStatu::Success;
  }
  return execute(flag, data);
}

// Relies on ChangeState having checked that the flag exists and a current state is set: the map's
// operator[] would insert a null entry for an unknown flag, and `current` is used unchecked.
FSMChangeStatu FSMWidget::execute(const std::string& flag, const std::shared_ptr<FSMArgs>& data) {
  std::shared_ptr<BaseState> next = _states[flag];
  std::shared_ptr<BaseState> current = _currentState;
  if (!current->Allow(next.get(), data)) return FSMChangeStatu::Fail;
  // Asking for the flag that is already current runs Execute again without Complete.
  if (current->ActionFlag() != flag) {
    current->Complete();
    _currentState = next;
  }
  // The flag is stored before Execute, because Execute may itself ask for a change. If "Attack"
  // moves on to "Run" in there, the machine ends with "Run" and nothing afterwards overwrites it.
  _CurrentStateFlag = flag;
  _currentState->Execute(data);
  return FSMChangeStatu::Success;
}

void FSMWidget::Pause() {
  _bPause = true;
  if (_currentState) _currentState->Pause();
}

void FSMWidget::Resume() {
  // Cleared first, or the held change below would only be held again. The current state resumes
  // before that change is tried, so it is running again when asked to allow it.
  _bPause = false;
  if (_currentState) _currentState->Resume();
  if (_pauseChangeState) {
    // Moved out and reset before the call, so a request held during the change itself is not
    // erased afterwards.
    CacheState held = std::move(*_pauseChangeState);
    _pauseChangeState.reset();
    ChangeState(held.Flag, std::move(held.Data));
  }
}

bool FSMWidget::InAttack() const {
  return _CurrentStateFlag == "Attack" || _CurrentStateFlag == "NormalAttack" || _CurrentStateFlag == "SkillAttack";
}

void FSMWidget::resetEvent(const AnimationEvent& evt) {
  // The local shared pointer keeps the state alive while its handler runs, even if that handler
  // switches the machine to another state.
  if (auto s = _currentState) s->EnterIdle(evt);
}

void FSMWidget::enterUpEvent(const AnimationEvent& evt) {
  if (auto s = _currentState) s->EnterUp(evt);
}

void FSMWidget::enterAttackEvent(const AnimationEvent& evt) {
  // Attack frames count only under an attack flag, so an event from a clip still playing after the
  // change is dropped.
  if (auto s = _currentState; s && InAttack()) s->EnterAttack(evt);
}

void FSMWidget::onEnterAttackBackEvent(const AnimationEvent& evt) {
  if (auto s = _currentState; s && InAttack()) s->EnterAttackBack(evt);
}

// ---- ActionFrameEvent ----

void ActionFrameEvent::resetEvent(const AnimationEvent&) {}
void ActionFrameEvent::enterAttackEvent(const AnimationEvent&) {}
void ActionFrameEvent::enterAttackBackEvent(const AnimationEvent&) {}
void ActionFrameEvent::enterUpEvent(const AnimationEvent&) {}

void ActionFrameEvent::Awake() {
  // The handlers are virtual, so these registrations reach a subclass's overrides. A subclass with
  // its own Awake has to call this one to keep them.
  RegisterMessage("resetEvent", [this](const std::any& a) { resetEvent(detail::EventOf(a)); });
  RegisterMessage("enterAttackEvent", [this](const std::any& a) { enterAttackEvent(detail::EventOf(a)); });
  RegisterMessage("enterAttackBackEvent", [this](const std::any& a) { enterAttackBackEvent(detail::EventOf(a)); });
  RegisterMessage("enterUpEvent", [this](const std::any& a) { enterUpEvent(detail::EventOf(a)); });
}

// ---- AbsController ----

int32_t AbsController::UniqueID() {
  // The optional marks "not taken yet" apart from every id value, so no number has to be reserved
  // for it.
  if (!_uniqueId) _uniqueId = KivUtils::StaticExpansion::UniqueID();
  return *_uniqueId;
}
