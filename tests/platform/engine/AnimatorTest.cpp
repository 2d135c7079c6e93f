// The animator and the legacy animation on the virtual clock: parameters and their types,
// damping, transitions on conditions, triggers used up, Play by name and hash, clip events by
// method name, the place of the animation step in the frame, and controllers read from built-in
// resources and from bundles.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Animation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/ResourcesAssets.h"
#include "support/AssetTestUtil.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// idle (loops) -> roll when "action" is 1; roll (0.5 s, once) back to idle at its end;
// "hit" trigger from any state to hurt; hurt -> idle when "alive" and past half of it.
const char* kDice = R"({
  "parameters": [{"name": "action", "type": "int"}, {"name": "speed", "type": "float", "default": 0.25},
                 {"name": "alive", "type": "bool", "default": true}, {"name": "hit", "type": "trigger"}],
  "layers": [{
    "name": "Base Layer", "defaultState": "idle",
    "states": [
      {"name": "idle", "length": 1.0, "loop": true,
       "events": [{"time": 0.5, "function": "onTick", "int": 7}]},
      {"name": "roll", "length": 0.5,
       "events": [{"time": 0.0, "function": "onRoll", "string": "start"},
                  {"time": 0.5, "function": "onRoll", "string": "end"},
                  {"time": 0.25, "function": "onValue", "float": 2.5}]},
      {"name": "hurt", "length": 0.2}
    ],
    "transitions": [
      {"from": "idle", "to": "roll", "conditions": [{"parameter": "action", "mode": "equals", "threshold": 1}]},
      {"from": "roll", "to": "idle", "exitTime": 1.0},
      {"from": "Any", "to": "hurt", "conditions": [{"parameter": "hit", "mode": "if"}]},
      {"from": "hurt", "to": "idle", "exitTime": 0.5, "conditions": [{"parameter": "alive", "mode": "if"}]}
    ]
  }, {"name": "Face", "states": [{"name": "blink", "length": 2.0, "loop": true}]}]
})";

// Collects the events that reach its object.
class EventLog : public Behaviour {
 public:
  std::vector<AnimationEvent> events;
  std::vector<std::string> order;  // "update", "late" and event names, as they happened
  std::string lateState;
  void Awake() override {
    // Handlers are registered under the function names that the clips' events use; an event finds
    // its receiver by this name alone.
    for (const char* n : {"onTick", "onRoll", "onValue"}) {
      RegisterMessage(n, [this](const std::any& a) {
        // The cast throws if the message carries anything other than an AnimationEvent.
        events.push_back(std::any_cast<AnimationEvent>(a));
        order.push_back(events.back().functionName);
        // Called after the event is recorded, so an event whose receiver stops or destroys the
        // animation still counts in the log.
        if (onEvent) onEvent(events.back());
      });
    }
  }
  std::function<void(const AnimationEvent&)> onEvent;
};

class AnimatorTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    std::string err;
    // FromJson returns null and fills err on bad input. A failed ASSERT in SetUp also skips the
    // test body, which would otherwise use null pointers.
    controller = AnimatorController::FromJson("dice", kDice, &err);
    ASSERT_TRUE(controller) << err;
    go = GameObject::Create("dice");
    log = go->AddComponent<EventLog>();
    anim = go->AddComponent<Animator>();
    anim->runtimeAnimatorController(controller);
  }
  void TearDown() override {
    // Loaded bundles and cached resources are shared between tests, so they are dropped here while
    // the player is still set up.
    AssetBundle::UnloadAllAssetBundles(true);
    ResourcesAssets::ClearCache();
    PlayerFixture::TearDown();
  }
  // IsName accepts the short name as well as the path with its layer, so both "idle" and
  // "Face.blink" work here.
  bool In(const char* state, int layer = 0) const { return anim->GetCurrentAnimatorStateInfo(layer).IsName(state); }

  std::shared_ptr<AnimatorController> controller;
  // These pointers do not own anything. A test that destroys the object must not use go, log or
  // anim afterwards.
  GameObject* go = nullptr;
  EventLog* log = nullptr;
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, HashesAreCrc32AndStateInfoCarriesBothNames) {
  EXPECT_EQ(Animator::StringToHash(""), 0);
  // 0xCBF43926 is the standard CRC-32 check value for the text "123456789". The hash comes back
  // signed, so it is cast before the comparison.
  EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash("123456789")), 0xCBF43926u);
  const auto info = anim->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("idle"));
  EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base Layer.idle"));
  EXPECT_TRUE(info.IsName("Base Layer.idle"));
  EXPECT_TRUE(info.loop);
  EXPECT_EQ(anim->layerCount(), 2);
  EXPECT_EQ(anim->GetLayerName(1), "Face");
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Face.blink")) << "the first state is the default";
  // A layer that does not exist yields an empty state info with hash 0 and no exception.
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(5).fullPathHash, 0);
}

TEST_F(AnimatorTest, ParametersByNameAndHashWithTheirDefaults) {
  EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 0.25f);
  EXPECT_TRUE(anim->GetBool("alive"));
  anim->SetInteger("action", 4);
  EXPECT_EQ(anim->GetInteger(Animator::StringToHash("action")), 4);
  anim->SetFloat(Animator::StringToHash("speed"), 2.0f);
  EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 2.0f);
  anim->SetBool("alive", false);
  EXPECT_FALSE(anim->GetBool("alive"));
  anim->SetTrigger("hit");
  EXPECT_TRUE(anim->IsTriggerSet(Animator::StringToHash("hit")));
  anim->ResetTrigger("hit");
  EXPECT_FALSE(anim->IsTriggerSet(Animator::StringToHash("hit")));
  // Numbers cross between float and integer parameters.
  anim->SetFloat("action", 2.6f);
  // 2.6 is rounded to 3; cutting off the fraction would give 2.
  EXPECT_EQ(anim->GetInteger("action"), 3);
  anim->SetInteger("speed", 5);
  EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 5.0f);
  // Rebind brings back the declared defaults: speed goes from 5 to 0.25, and action, which
  // declares none, from 3 to 0.
  anim->Rebind();
  EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 0.25f);
  EXPECT_EQ(anim->GetInteger("action"), 0);
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWarnAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // The first case names an unknown parameter, the others a known one of the wrong type. The text
  // in "what" doubles as the method name that the warning has to contain.
  const std::vector<Case> cases = {
      {"SetFloat", [&] { anim->SetFloat("nope", 1.0f); }},    {"SetInteger", [&] { anim->SetInteger("alive", 1); }},
      {"SetBool", [&] { anim->SetBool("speed", true); }},     {"SetTrigger", [&] { anim->SetTrigger("action"); }},
      {"ResetTrigger", [&] { anim->ResetTrigger("alive"); }},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so an earlier warning cannot satisfy the check.
    Debug::ClearRecent();
    EXPECT_NO_THROW(c.call());
    EXPECT_TRUE(Debug::RecentContains(c.what, LogType::Warning)) << c.what;
  }
  // The refused calls must leave the values at their defaults; a warning alone would not prove
  // that.
  EXPECT_FLOAT_EQ(anim->GetFloat("speed"), 0.25f);
  EXPECT_TRUE(anim->GetBool("alive"));
  EXPECT_EQ(anim->GetInteger("action"), 0);
  EXPECT_FALSE(anim->GetBool("speed")) << "a float read as a bool is false";
  EXPECT_EQ(anim->GetFloat("alive"), 0.0f);

  // The switch also covers Play with an unknown state name, not just the parameter setters.
  anim->logWarnings(false);
  Debug::ClearRecent();
  anim->SetFloat("nope", 1.0f);
  anim->Play("nowhere");
  EXPECT_TRUE(Debug::Recent().empty());
}

TEST_F(AnimatorTest, DampedFloatEasesInWithoutOvershoot) {
  float last = anim->GetFloat("speed");
  // Sixty steps of 1/60 s make one second, over eight times the 0.12 s damping time, so the value
  // should be within 0.001 of its target. Checking every step catches a dip or an overshoot that
  // the final value would hide.
  for (int i = 0; i < 60; ++i) {
    anim->SetFloat("speed", 1.0f, 0.12f, 1.0f / 60.0f);
    const float v = anim->GetFloat("speed");
    EXPECT_GE(v, last);
    EXPECT_LE(v, 1.0f);
    last = v;
  }
  EXPECT_NEAR(last, 1.0f, 1e-3f);
  anim->SetFloat("speed", 0.0f, 0.0f, 1.0f / 60.0f);
  EXPECT_EQ(anim->GetFloat("speed"), 0.0f) << "no damping sets at once";
}

TEST_F(AnimatorTest, TransitionsOnConditionsAndExitTime) {
  StepFrames(3);
  EXPECT_TRUE(In("idle"));
  anim->SetInteger("action", 1);
  // One frame is enough to test the condition and switch. The new state begins at 0; the frame's
  // time is not carried over into it.
  StepFrames(1);
  EXPECT_TRUE(In("roll"));
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  // Reset before roll ends. If action were still 1, idle would meet the condition for roll again.
  anim->SetInteger("action", 0);
  // Roll lasts 0.5 s, so 0.25 s is a normalised time of 0.5. The second step brings it to 1.0, the
  // exit time of its transition.
  Player::Step(0.25);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
  Player::Step(0.25);
  EXPECT_TRUE(In("idle")) << "roll leaves at its end";
}

TEST_F(AnimatorTest, TriggersAreUsedUpByTheTransitionThatTestsThem) {
  anim->SetTrigger("hit");
  StepFrames(1);
  EXPECT_TRUE(In("hurt"));
  // The transition consumed the trigger, so one SetTrigger causes one transition.
  EXPECT_FALSE(anim->IsTriggerSet(Animator::StringToHash("hit")));
  StepFrames(1);
  EXPECT_TRUE(In("hurt")) << "no transition from any state back into the state itself";
  anim->SetBool("alive", false);
  // The exit time of 0.5 on a 0.2 s state is reached after 0.1 s, so after a full second only the
  // "alive" condition still holds the state back.
  AdvanceSeconds(1.0);
  EXPECT_TRUE(In("hurt")) << "the exit time alone is not enough";
  anim->SetBool("alive", true);
  // An exit time that has already passed still counts: a single frame is enough once the condition
  // is true.
  StepFrames(1);
  EXPECT_TRUE(In("idle"));
}

TEST_F(AnimatorTest, PlayByNameOrHashOnALayerAtANormalisedTime) {
  anim->Play("roll", 0, 0.5f);
  EXPECT_TRUE(In("idle")) << "Play applies at the next update";
  // A step of zero applies the pending Play without moving the clock, so the time read next is
  // exactly the one asked for.
  anim->Update(0.0f);
  EXPECT_TRUE(In("roll"));
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);

  // The hash of the full path works as well as a short name. Without a given time the state starts
  // from 0.
  anim->Play(Animator::StringToHash("Base Layer.idle"));
  anim->Update(0.0f);
  EXPECT_TRUE(In("idle"));
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  // Idle lasts 1 s, so the 0.25 s step puts it at 0.25. Play without a time on the state already
  // running must not throw that progress away.
  Player::Step(0.25);
  anim->Play("idle");
  anim->Update(0.0f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f) << "already playing: kept";

  // Layer -1 means any layer that has the state; "blink" exists only on "Face".
  anim->Play("blink", -1, 0.5f);  // found on the second layer
  anim->Update(0.0f);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f);
  anim->logWarnings(false);
  // "roll" does exist on layer 0, but naming a layer limits the search to it, so layer 1 keeps its
  // state.
  anim->Play("roll", 1, 0.0f);  // not on that layer
  anim->Update(0.0f);
  EXPECT_TRUE(In("Face.blink", 1));
}

TEST_F(AnimatorTest, ClipEventsReachTheirMethodsWithTheirArguments) {
  anim->SetInteger("action", 1);
  StepFrames(1);  // into roll
  anim->SetInteger("action", 0);
  // 0.55 s runs past roll's 0.5 s. The events must come ordered by time, at 0, 0.25 and 0.5,
  // although the controller lists the one at 0.5 before the one at 0.25.
  AdvanceSeconds(0.55);
  ASSERT_EQ(log->events.size(), 3u);
  EXPECT_EQ(log->events[0].functionName, "onRoll");
  EXPECT_EQ(log->events[0].stringParameter, "start");
  EXPECT_EQ(log->events[1].functionName, "onValue");
  EXPECT_FLOAT_EQ(log->events[1].floatParameter, 2.5f);
  EXPECT_EQ(log->events[2].stringParameter, "end") << "an event at the very end of a clip fires";
  EXPECT_EQ(log->events[2].stateName, "roll");
  StepFrames(3);
  EXPECT_EQ(log->events.size(), 3u) << "a clip that does not loop fires once";

  log->events.clear();
  // Leaves idle somewhat past 0.3 s but short of its event at 0.5 s. The 2.3 s update then crosses
  // 0.5, 1.5 and 2.5, one event for each pass, within a single step.
  Player::Step(0.3);
  anim->Update(2.3f);  // idle loops: its 0.5 s event in each of the passes
  ASSERT_EQ(log->events.size(), 3u);
  EXPECT_EQ(log->events[0].intParameter, 7);
}

TEST_F(AnimatorTest, ReceiversMayStopOrDestroyTheAnimator) {
  anim->SetInteger("action", 1);
  StepFrames(1);
  // Counted in a local, because the log is destroyed together with the object and cannot be asked
  // afterwards.
  int fired = 0;
  log->onEvent = [&](const AnimationEvent& e) {
    ++fired;
    // The first event of roll destroys the object while two more events of the clip are still
    // ahead.
    if (e.stringParameter == "start") Object::DestroyImmediate(go);
  };
  EXPECT_NO_THROW(AdvanceSeconds(0.55));
  EXPECT_EQ(fired, 1) << "nothing more once the object is gone";
  // The destroyed animator must also have left the list of active ones, or the next frame would
  // step it.
  EXPECT_EQ(Animator::activeCount(), 0);

  auto* other = GameObject::Create("other")->AddComponent<Animator>();
  other->runtimeAnimatorController(controller);
  auto* second = other->gameObject()->AddComponent<EventLog>();
  second->onEvent = [&](const AnimationEvent&) { other->enabled(false); };
  // Idle fires its event at 0.5 s and the receiver disables the animator there. Of the 0.6 s
  // nothing after that may fire, and the time read next must not change over further frames.
  AdvanceSeconds(0.6);
  EXPECT_EQ(second->events.size(), 1u);
  const float t = other->GetCurrentAnimatorStateInfo(0).normalizedTime;
  StepFrames(5);
  EXPECT_EQ(other->GetCurrentAnimatorStateInfo(0).normalizedTime, t) << "a disabled animator stands still";
}

// Runs in Update and LateUpdate around the animation step.
class FrameProbe : public Behaviour {
 public:
  Animator* anim = nullptr;
  std::vector<std::string> seen;
  void Update() override {
    // The empty "seen" limits this to the first frame. The trigger is set in Update, so the
    // animation step of the same frame can already use it.
    if (anim->GetCurrentAnimatorStateInfo(0).IsName("idle") && seen.empty()) anim->SetTrigger("hit");
    seen.push_back(std::string("update:") + (anim->GetCurrentAnimatorStateInfo(0).IsName("hurt") ? "hurt" : "idle"));
  }
  void LateUpdate() override {
    seen.push_back(std::string("late:") + (anim->GetCurrentAnimatorStateInfo(0).IsName("hurt") ? "hurt" : "idle"));
  }
};

TEST_F(AnimatorTest, AnimatorsStepBetweenUpdateAndLateUpdate) {
  auto* probe = go->AddComponent<FrameProbe>();
  probe->anim = anim;
  StepFrames(1);
  // "late:hurt" in the first frame proves the order: had animators stepped before Update or after
  // LateUpdate, both entries would read idle.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"update:idle", "late:hurt"}));
}

TEST_F(AnimatorTest, ControllersFromResourcesAndBundlesThroughPrefabFields) {
  WriteFile(resourcesPath(), "anim/dice.controller", kDice);
  // Resources are addressed without the file extension.
  auto fromResources = AnimatorController::Load("anim/dice");
  ASSERT_TRUE(fromResources);
  EXPECT_EQ(fromResources->layers.size(), 2u);
  // Compares pointers: a second load has to return the cached controller, not an equal copy.
  EXPECT_EQ(AnimatorController::Load("anim/dice"), fromResources) << "one controller per asset";

  const std::string src = rootPath() + "/src/dice";
  WriteFile(src, "dice.controller", kDice);
  // The prefab refers to its controller by the asset's file name, which is resolved inside the
  // same bundle. The speed of 2 differs from the usual 1, so it shows that the field was really
  // applied.
  WriteFile(
      src, "Dice.prefab",
      R"({"name":"Dice","components":[{"type":"Animator","fields":{"controller":"dice.controller","speed":2}}]})");
  WriteFile(src, "__bundle__.json", R"({"main":"Dice"})");
  assettest::Pack(src, rootPath() + "/out/dice");
  auto bundle = AssetBundle::LoadFromFile(rootPath() + "/out/dice");
  ASSERT_TRUE(bundle);
  auto prefab = bundle->LoadAsset<Prefab>("Dice");
  ASSERT_TRUE(prefab);
  GameObject* made = prefab->Instantiate();
  ASSERT_NE(made, nullptr);
  auto* a = made->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->runtimeAnimatorController());
  EXPECT_FLOAT_EQ(a->speed(), 2.0f);
  // Copies a live object, not the prefab. The copy shares the controller, which describes the
  // states, but has its own parameter values and current state.
  GameObject* copy = Object::Instantiate(made);
  auto* b = copy->GetComponent<Animator>();
  EXPECT_EQ(b->runtimeAnimatorController(), a->runtimeAnimatorController());
  a->SetInteger("action", 1);
  StepFrames(1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("roll"));
  EXPECT_TRUE(b->GetCurrentAnimatorStateInfo(0).IsName("idle")) << "copies keep their own parameters";
}

TEST_F(AnimatorTest, MalformedControllersAreRefusedWithAReason) {
  // Each text breaks one rule, paired with a fragment of the expected message. Checking the
  // fragment ensures that the text was refused for that reason and not for some other one.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[]", "JSON object"},
      {R"({"states":[{"name":"a"},{"name":"a"}]})", "two states"},
      {R"({"states":[{"name":"a"}],"defaultState":"b"})", "no state named"},
      {R"({"parameters":[{"name":"p","type":"vector"}]})", "parameter type"},
      {R"({"states":[{"name":"a"}],"transitions":[{"to":"a","conditions":[{"parameter":"q"}]}]})", "unknown parameter"},
      {R"({"states":[{"name":"a","length":"long"}]})", "not a number"},
      {R"({"states":[{"name":"a","events":[{"time":0}]}]})", "names no function"},
  };
  for (const auto& [text, why] : cases) {
    std::string err;
    EXPECT_FALSE(AnimatorController::FromJson("bad", text, &err)) << text;
    EXPECT_NE(err.find(why), std::string::npos) << text << ": " << err;
  }
}

TEST_F(AnimatorTest, LegacyAnimationPlaysClipsByName) {
  GameObject* g = GameObject::Create("legacy");
  auto* a = g->AddComponent<Animation>();
  // The clip's arguments are name, length in seconds and whether it loops; the second argument of
  // AddClip is the name that Play looks up.
  a->AddClip(std::make_shared<AnimationClip>("open", 0.5f, false), "open");
  a->AddClip(std::make_shared<AnimationClip>("spin", 1.0f, true), "spin");
  EXPECT_FALSE(a->isPlaying()) << "no default clip";
  // An unknown name is reported through the return value and starts nothing.
  EXPECT_FALSE(a->Play("missing"));
  EXPECT_TRUE(a->Play("open"));
  EXPECT_TRUE(a->IsPlaying("open"));
  Player::Step(0.3);
  EXPECT_TRUE(a->isPlaying());
  // 0.3 s and 0.3 s make 0.6 s, past the 0.5 s length, so the clip has ended without a call to
  // Stop.
  Player::Step(0.3);
  EXPECT_FALSE(a->isPlaying()) << "a clip that does not loop ends by itself";
  a->Play("spin");
  AdvanceSeconds(3.0);
  EXPECT_TRUE(a->IsPlaying("spin"));
  a->Stop("open");
  EXPECT_TRUE(a->isPlaying()) << "stopping another clip changes nothing";
  a->Stop();
  EXPECT_FALSE(a->isPlaying());

  std::string err;
  auto prefab = Prefab::FromJson(
      "p",
      R"({"name":"Door","components":[{"type":"Animation","fields":{"clip":"open","clips":["open:0.5","spin:1:loop"]}}]})",
      &err);
  ASSERT_TRUE(prefab) << err;
  GameObject* door = prefab->Instantiate();
  auto* da = door->GetComponent<Animation>();
  ASSERT_NE(da, nullptr);
  // A clip in a prefab is written as name:length, with an optional :loop at the end, so
  // "spin:1:loop" is a looping clip of one second.
  EXPECT_EQ(da->GetClipCount(), 2);
  EXPECT_TRUE(da->GetClip("spin")->loop());
  EXPECT_TRUE(da->IsPlaying("open")) << "plays its default clip automatically";
}

// A legacy animation with events on the same object as an event log.
struct LegacyRig {
  GameObject* go = nullptr;
  EventLog* log = nullptr;
  Animation* anim = nullptr;
};
// The events of "open" are added out of time order, 0.5, 0, 0.25, so that a test can tell sorting
// by time from the order of adding.
LegacyRig Legacy() {
  LegacyRig r;
  r.go = GameObject::Create("legacy");
  r.log = r.go->AddComponent<EventLog>();
  r.anim = r.go->AddComponent<Animation>();
  auto open = std::make_shared<AnimationClip>("open", 0.5f, false);
  open->AddEvent({"onRoll", "end", 0, 0.0f, 0.5f, ""});
  open->AddEvent({"onRoll", "start", 0, 0.0f, 0.0f, ""});
  open->AddEvent({"onValue", "", 0, 2.5f, 0.25f, ""});
  r.anim->AddClip(open, "open");
  auto spin = std::make_shared<AnimationClip>("spin", 1.0f, true);
  spin->AddEvent({"onTick", "", 7, 0.0f, 0.5f, ""});
  r.anim->AddClip(spin, "spin");
  return r;
}

TEST_F(AnimatorTest, LegacyClipEventsReachTheirMethodsInTimeOrder) {
  LegacyRig r = Legacy();
  ASSERT_TRUE(r.anim->Play("open"));
  // 0.3 s passes the events at 0 and 0.25 but not the one at 0.5. The event at time 0 belongs to
  // the first step after Play.
  Player::Step(0.3);
  ASSERT_EQ(r.log->order, (std::vector<std::string>{"onRoll", "onValue"})) << "events by time, not by adding";
  EXPECT_EQ(r.log->events[0].stringParameter, "start");
  EXPECT_FLOAT_EQ(r.log->events[1].floatParameter, 2.5f);
  EXPECT_FLOAT_EQ(r.log->events[1].time, 0.25f);
  EXPECT_EQ(r.log->events[1].stateName, "open") << "the clip's name in the animation";
  Player::Step(0.3);
  ASSERT_EQ(r.log->events.size(), 3u);
  EXPECT_EQ(r.log->events[2].stringParameter, "end") << "an event at the very end of a clip fires";
  EXPECT_FALSE(r.anim->isPlaying());
  StepFrames(3);
  EXPECT_EQ(r.log->events.size(), 3u) << "a clip that does not loop fires once";

  r.log->events.clear();
  r.anim->Play("spin");
  // On a clip of 1 s, one step of 2.6 s passes the event at 0.5, 1.5 and 2.5. The clip's time
  // keeps counting across loops, so it reads 2.6 and not 0.6.
  r.anim->Advance(2.6f);  // every loop the step passes fires the event again
  ASSERT_EQ(r.log->events.size(), 3u);
  EXPECT_EQ(r.log->events[2].intParameter, 7);
  EXPECT_EQ(r.log->events[2].stateName, "spin");
  EXPECT_FLOAT_EQ(r.anim->time(), 2.6f);
}

TEST_F(AnimatorTest, LegacyReceiversMayStopRestartOrDestroyTheAnimation) {
  {
    // Stopped at the first event: no more events, the clip stays stopped.
    LegacyRig r = Legacy();
    r.log->onEvent = [&](const AnimationEvent&) { r.anim->Stop(); };
    r.anim->Play("open");
    // 0.6 s covers the whole clip, so all three events fall due within this one step. The cases
    // below use the same step to interfere between two events.
    r.anim->Advance(0.6f);
    EXPECT_EQ(r.log->events.size(), 1u);
    EXPECT_FALSE(r.anim->isPlaying());
  }
  {
    // Restarted at the middle event: the restart holds, at the clip's start.
    LegacyRig r = Legacy();
    bool restarted = false;
    r.log->onEvent = [&](const AnimationEvent& e) {
      // The flag restricts the restart to the first "onValue", so playing the clip again cannot
      // restart it without end.
      if (e.functionName == "onValue" && !restarted) {
        restarted = true;
        r.anim->Play("open");
      }
    };
    r.anim->Play("open");
    r.anim->Advance(0.6f);
    EXPECT_EQ(r.log->order, (std::vector<std::string>{"onRoll", "onValue"}));
    EXPECT_TRUE(r.anim->IsPlaying("open")) << "the step that reached the end does not stop the restart";
    // The 0.35 s left of the step after the event at 0.25 are not applied to the restarted clip.
    EXPECT_FLOAT_EQ(r.anim->time(), 0.0f);
  }
  {
    // Switched to the other clip: the rest of the old clip's events do not fire.
    LegacyRig r = Legacy();
    r.log->onEvent = [&](const AnimationEvent& e) {
      if (e.stringParameter == "start") r.anim->Play("spin");
    };
    r.anim->Play("open");
    r.anim->Advance(0.6f);
    EXPECT_EQ(r.log->events.size(), 1u);
    EXPECT_TRUE(r.anim->IsPlaying("spin"));
  }
  {
    // The clip replaced under its name by its receiver: the step finishes on the clip it began.
    LegacyRig r = Legacy();
    r.log->onEvent = [&](const AnimationEvent& e) {
      // The replacement has no events. Three recorded events therefore show that the running step
      // kept to the old clip, which must stay alive until the step ends.
      if (e.stringParameter == "start") r.anim->AddClip(std::make_shared<AnimationClip>("open", 0.5f, false), "open");
    };
    r.anim->Play("open");
    EXPECT_NO_THROW(r.anim->Advance(0.6f));
    EXPECT_EQ(r.log->events.size(), 3u);
  }
  {
    // Destroyed by its receiver: nothing more, and the frame's step carries on.
    LegacyRig r = Legacy();
    r.log->onEvent = [&](const AnimationEvent&) { Object::DestroyImmediate(r.go); };
    r.anim->Play("open");
    // Made after the first rig, so both animations are due in the same frame when the first one
    // destroys its own object.
    LegacyRig other = Legacy();
    other.anim->Play("open");
    Player::Step(0.3);
    // The events at 0 and 0.25 have fired; a step broken off by the destruction, or one that
    // skipped the next entry, would leave fewer.
    EXPECT_EQ(other.log->events.size(), 2u) << "the other animation still steps";
    Player::Step(0.3);
    EXPECT_EQ(other.log->events.size(), 3u);
  }
}

}  // namespace
