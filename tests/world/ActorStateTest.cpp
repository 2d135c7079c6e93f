// The actor state machine, its frame events delivered by method name from animation clips, and
// the animator driver's action codes and fades on the virtual clock.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"
#include "world/AnimatorWidget.h"
#include "world/FSMWidget.h"

namespace {

// Records what the machine asked of it; refuses changes to flags listed in `refuse`.
class TestState : public BaseState {
 public:
  explicit TestState(std::string flag, std::vector<std::string>* journal) : BaseState(std::move(flag)), log(journal) {}
  // Not owned: it points at the fixture's journal and must outlive the state. Null turns recording
  // off. Clones copy the pointer, so they write to the same journal as their originals.
  std::vector<std::string>* log;
  std::vector<std::string> refuse;
  int executes = 0;
  // Kept as the shared pointer itself, so a test can check that the very same arguments object
  // arrived and not an equal one.
  std::shared_ptr<FSMArgs> lastData;

  // Asked of the current state about the one that wants to follow it. Refusal goes by the flag of
  // the next state, so a test can block one change and leave others open.
  bool Allow(BaseState* next, const std::shared_ptr<FSMArgs>&) override {
    for (const auto& r : refuse) {
      if (next->ActionFlag() == r) return false;
    }
    return true;
  }
  void Execute(const std::shared_ptr<FSMArgs>& data) override {
    ++executes;
    lastData = data;
    Note("execute");
  }
  void EnterIdle(const AnimationEvent&) override { Note("idle"); }
  void EndSkill(const AnimationEvent&) override { Note("endSkill"); }
  // The event's string is recorded too, which shows that the clip's data arrived and not just the
  // call.
  void EnterAttack(const AnimationEvent& e) override { Note("attack:" + e.stringParameter); }
  void EnterAttackBack(const AnimationEvent& e) override { Note("attackBack:" + e.stringParameter); }
  void EnterUp(const AnimationEvent&) override { Note("up"); }
  void OnMoveInit() override {}
  void OnJumpInit() override {}
  void OnJumpReached() override {}
  void OnMoveReached(bool) override {}
  void OnMoveUpdate() override {}
  void OnBreakMove() override {}
  void Complete() override { Note("complete"); }
  void onDispose() override { Note("dispose"); }
  void Pause() override { Note("pause"); }
  void Resume() override { Note("resume"); }
  std::shared_ptr<BaseState> Clone() const override {
    // The copy constructor carries over the flag, the refusals, the last arguments and the journal
    // pointer. Only the execute count starts afresh, so it counts what the clone itself ran.
    auto c = std::make_shared<TestState>(*this);
    c->executes = 0;
    return c;
  }
  // Lets tests ask for a change the way a state does.
  FSMChangeStatu Ask(const std::string& flag) { return ChangeState(flag); }

 private:
  // Entries read as flag, dot, event, for example Idle.execute, so one journal shows the order of
  // events across several states.
  void Note(const std::string& what) {
    if (log) log->push_back(ActionFlag() + "." + what);
  }
};

class ActorStateTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    actor = engine::GameObject::Create("actor");
    fsm = actor->AddComponent<FSMWidget>();
    // The id is given to the machine before any state is added, and a state must report the same
    // 42.
    fsm->OwnerID(42);
    for (const char* f : {"Idle", "Run", "Attack"}) {
      auto s = std::make_shared<TestState>(f, &journal);
      // The test shares ownership with the machine, so a state can still be inspected after the
      // machine has let go of it.
      states.push_back(s);
      fsm->AddState(s);
    }
  }
  TestState* State(int i) { return states[i].get(); }

  engine::GameObject* actor = nullptr;
  FSMWidget* fsm = nullptr;
  // Declared before the states, so it is destroyed after them and their raw pointer to it stays
  // valid for as long as this fixture holds them.
  std::vector<std::string> journal;
  std::vector<std::shared_ptr<TestState>> states;
};

TEST_F(ActorStateTest, ChangesRunCompletesAndRefusals) {
  EXPECT_EQ(State(0)->OwnerID(), 42);
  // An unknown flag is told apart from a refused change: Invalid here, Fail further down.
  EXPECT_EQ(fsm->ChangeState("Nowhere"), FSMChangeStatu::Invalid);
  auto args = FSMArgs::create({std::any(1)});
  EXPECT_EQ(fsm->ChangeState("Idle", args), FSMChangeStatu::Success);
  EXPECT_EQ(State(0)->lastData, args);
  EXPECT_EQ(fsm->CurrentStateFlag(), "Idle");
  EXPECT_EQ(State(0)->Ask("Run"), FSMChangeStatu::Success) << "a state asks through its delegate";
  // The old state completes before the new one executes. Code in Execute can therefore count on
  // the previous state having finished.
  EXPECT_EQ(journal, (std::vector<std::string>{"Idle.execute", "Idle.complete", "Run.execute"}));
  EXPECT_EQ(fsm->ChangeState("Run"), FSMChangeStatu::Success);
  EXPECT_EQ(State(1)->executes, 2) << "the same flag runs Execute again without completing";
  // The refusal sits on Run because the current state is the one that decides. After a Fail it
  // stays current.
  State(1)->refuse = {"Attack"};
  EXPECT_EQ(fsm->ChangeState("Attack"), FSMChangeStatu::Fail);
  EXPECT_EQ(fsm->CurrentState(), State(1));
}

TEST_F(ActorStateTest, ChangesDuringAPauseWaitAndOnlyTheLastIsApplied) {
  fsm->ChangeState("Idle");
  fsm->Pause();
  EXPECT_TRUE(fsm->Pausing());
  // While paused, a valid change is held in a single slot and answers Pause. Attack overwrites Run
  // in that slot, and the unknown flag below is turned down without touching it.
  EXPECT_EQ(fsm->ChangeState("Run"), FSMChangeStatu::Pause);
  EXPECT_EQ(fsm->ChangeState("Attack"), FSMChangeStatu::Pause);
  EXPECT_EQ(fsm->ChangeState("Nowhere"), FSMChangeStatu::Invalid) << "even while paused";
  EXPECT_EQ(fsm->CurrentStateFlag(), "Idle");
  fsm->Resume();
  EXPECT_EQ(fsm->CurrentStateFlag(), "Attack");
  EXPECT_EQ(State(1)->executes, 0) << "the earlier held change is gone";
  // The state hears of the resume before it is completed by the held change. Run leaves no entry
  // at all, since it never became current.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Idle.execute", "Idle.pause", "Idle.resume", "Idle.complete", "Attack.execute"}));
}

TEST_F(ActorStateTest, FrameEventsFromClipsReachTheCurrentState) {
  WriteFile(resourcesPath(), "anim/actor.controller", R"({"defaultState":"swing","states":[
    {"name":"swing","length":1.0,"loop":true,"events":[
      {"time":0.1,"function":"enterAttackEvent","string":"hit"},
      {"time":0.2,"function":"enterAttackBackEvent","string":"back"},
      {"time":0.3,"function":"enterUpEvent"},{"time":0.4,"function":"resetEvent"}]}]})");
  auto* anim = actor->AddComponent<engine::Animator>();
  anim->runtimeAnimatorController(engine::AnimatorController::Load("anim/actor"));
  // Half a second passes all four events, the last of which is at 0.4, while no state is set. It
  // also leaves the clip at 0.5 for the steps that follow.
  AdvanceSeconds(0.5);
  EXPECT_TRUE(journal.empty()) << "no current state: nothing";

  fsm->ChangeState("Run");
  // Drops the entry written by the change itself, so what remains comes from the clip.
  journal.clear();
  // From 0.5 the clip runs to its end, wraps and stops near 0.5 again, so each event fires exactly
  // once.
  AdvanceSeconds(1.0);
  // The reset event arrives in the state as EnterIdle, hence the idle entry after up. The two
  // attack events did fire, but Run does not receive them.
  EXPECT_EQ(journal, (std::vector<std::string>{"Run.up", "Run.idle"})) << "attack events need an attack state";

  fsm->ChangeState("Attack");
  journal.clear();
  AdvanceSeconds(1.0);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Attack.attack:hit", "Attack.attackBack:back", "Attack.up", "Attack.idle"}));
}

TEST_F(ActorStateTest, CopyingAMachineCopiesItsStates) {
  fsm->ChangeState("Run");
  fsm->Pause();
  // This change is held by the pause, so the machine is copied with three things to carry over:
  // current state Run, the pause, and the waiting Idle.
  fsm->ChangeState("Idle");
  engine::GameObject* twin = engine::Object::Instantiate(actor);
  auto* other = twin->GetComponent<FSMWidget>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->CurrentStateFlag(), "Run");
  EXPECT_TRUE(other->Pausing());
  ASSERT_NE(other->GetState("Attack"), nullptr);
  EXPECT_NE(other->GetState("Attack"), fsm->GetState("Attack")) << "its own copy of each state";
  EXPECT_NE(other->CurrentState(), fsm->CurrentState());
  // Resuming the twin applies its own held change. The original must stay paused in Run, which
  // would fail if the two shared states or the waiting change.
  other->Resume();
  EXPECT_EQ(other->CurrentStateFlag(), "Idle") << "the held change came along";
  EXPECT_EQ(fsm->CurrentStateFlag(), "Run") << "the original machine is untouched";
  EXPECT_TRUE(fsm->Pausing());

  journal.clear();
  engine::Object::DestroyImmediate(actor);
  // Three disposals for Idle, Run and Attack of the destroyed actor. The twin's clones write to
  // this journal as well, but the twin is still alive and adds nothing.
  EXPECT_EQ(journal.size(), 3u) << "every state is disposed with its machine";
}

TEST_F(ActorStateTest, ArgumentsReadAsTheirTypeOrNone) {
  // The text is wrapped as std::string on purpose: a bare literal would be stored as a const char
  // pointer, and asking for a std::string would not find it.
  auto args = FSMArgs::create({std::any(1), std::any(std::string("text")), std::any(2)});
  EXPECT_EQ(args->Length(), 3);
  EXPECT_EQ(args->GetParam<std::string>(), "text");
  // Without an index the typed lookup prefers the later match: of 1 at index 0 and 2 at index 2,
  // it returns 2.
  EXPECT_EQ(args->GetParam<int>(), 2) << "the last element of the type";
  EXPECT_EQ(args->GetParam<int>(0), 1);
  EXPECT_EQ(args->GetParam<std::string>(0), std::nullopt) << "the wrong type reads as none, no throw";
  EXPECT_EQ(args->GetParam<int>(7), std::nullopt);
  // The untyped form has no optional around it; an index out of range gives an empty any.
  EXPECT_FALSE(args->GetParam(9).has_value());
  EXPECT_EQ(std::any_cast<int>(args->GetParam(2)), 2);
  FSMArgs none;
  EXPECT_EQ(none.Length(), 0);
  EXPECT_EQ(none.GetParam<std::string>(), std::nullopt);
  EXPECT_FALSE(none.GetParam(0).has_value());
  EXPECT_STREQ(StateFlagName(StateFlags::SkillAttack), "SkillAttack");
  AbsController c;
  EXPECT_EQ(c.UniqueID(), c.UniqueID()) << "taken once and kept";
}

class AnimatorWidgetTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The controller file has to be on disk before it is loaded below. It declares the parameters
    // the tests drive.
    WriteFile(resourcesPath(), "anim/role.controller", R"({"parameters":[
      {"name":"speed","type":"float"},{"name":"action","type":"int"},
      {"name":"dead","type":"trigger"},{"name":"dead2","type":"trigger"},
      {"name":"jump","type":"trigger"},{"name":"jumpEnd","type":"trigger"}],
      "states":[{"name":"idle","loop":true}]})");
    auto* go = engine::GameObject::Create("role");
    // The Animator goes on before the widget, so the widget has one to find when its Animator is
    // read.
    go->AddComponent<engine::Animator>()->runtimeAnimatorController(engine::AnimatorController::Load("anim/role"));
    w = go->AddComponent<AnimatorWidget>();
    anim = w->Animator();
  }
  AnimatorWidget* w = nullptr;
  engine::Animator* anim = nullptr;
};

TEST_F(AnimatorWidgetTest, ActionCodes) {
  ASSERT_NE(anim, nullptr);
  EXPECT_FALSE(anim->logWarnings());
  // The calls share one animator and one parameter, so their order matters. Each expected value
  // differs from the one before it, so a call that writes nothing is caught. SitEnd, for instance,
  // must bring 8080 down to 0. A sit code of 0 stands for the default 2030, while 2050 is passed
  // on as given.
  const std::vector<std::pair<std::function<void()>, int32_t>> cases = {
      {[&] { w->ToSit(0); }, 2030},       {[&] { w->ToSit(2050); }, 2050},
      {[&] { w->PlayRevive(); }, 4020},   {[&] { w->ForceToStand(); }, 8080},
      {[&] { w->SitEnd(); }, 0},          {[&] { w->PlayRunning(); }, 8080},
      {[&] { w->RestActionValue(); }, 0}, {[&] { w->PlayAnimation("action", 3); }, 3},
  };
  for (const auto& [call, value] : cases) {
    call();
    EXPECT_EQ(anim->GetInteger("action"), value);
  }
  w->PlayDead2();
  EXPECT_TRUE(anim->IsTriggerSet(engine::Animator::StringToHash("dead2")));
  w->PlayJump();
  EXPECT_TRUE(anim->IsTriggerSet(engine::Animator::StringToHash("jump")));
  EXPECT_STREQ(AnimatorParameterName(AnimatorParameter::jumpEnd), "jumpEnd");
  // A number that matches no known value falls back to Default.
  EXPECT_EQ(AnimatorValue::GetValue(7), AnimatorValues::Default);
}

TEST_F(AnimatorWidgetTest, RunningFadesTheSpeedInAndPausingSkipsEveryWrite) {
  w->PlayRunning();
  StepFrames(3);
  // After three frames the fade is under way but not finished, so the speed lies strictly between
  // 0 and 1. An immediate write would already read 1.
  const float early = anim->GetFloat("speed");
  EXPECT_GT(early, 0.0f);
  EXPECT_LT(early, 1.0f);
  AdvanceSeconds(1.0);
  EXPECT_NEAR(anim->GetFloat("speed"), 1.0f, 1e-3f);

  // Idle starts a fade from 1 towards 0 and sets the action to 0. The pause follows with no frame
  // between them, so the whole fade is still ahead.
  w->PlayIdle();
  w->Pause();
  EXPECT_FALSE(anim->enabled());
  const float held = anim->GetFloat("speed");
  StepFrames(5);
  EXPECT_EQ(anim->GetFloat("speed"), held) << "no fading while paused";
  // Running would normally write 8080 and fade towards 1. While paused it must do neither, so the
  // action stays 0 and the fade still in place is the one towards idle.
  w->PlayRunning();
  EXPECT_EQ(anim->GetInteger("action"), 0) << "the action write is skipped too";
  EXPECT_EQ(w->FadingParameter(), "speed");
  w->Resume();
  AdvanceSeconds(1.0);
  EXPECT_NEAR(anim->GetFloat("speed"), 0.0f, 1e-3f) << "the idle fade was kept";

  // Writing the parameter directly has to cancel its fade, or the next frame would overwrite the
  // 0.5.
  w->PlayAnimation("speed", 0.5f);
  EXPECT_TRUE(w->FadingParameter().empty()) << "a direct write ends the fade";
  w->PlayDead();
  // Dispose leaves the animator in a known state for its next user: the action at 8080, the
  // pending dead trigger cleared, and the speed taken from 0.5 straight to 0 without a fade.
  w->Dispose();
  EXPECT_EQ(anim->GetInteger("action"), 8080);
  EXPECT_FALSE(anim->IsTriggerSet(engine::Animator::StringToHash("dead")));
  EXPECT_EQ(anim->GetFloat("speed"), 0.0f);
  StepFrames(1);
  // Looked up through the animator because w must not be used any more. The object and its
  // Animator remain; only the widget is gone.
  EXPECT_EQ(anim->gameObject()->GetComponent<AnimatorWidget>(), nullptr) << "it removed itself";
}

}  // namespace
