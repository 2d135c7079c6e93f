/*
 * Drives the game loop: a step works out how long the frame lasts, and Frame then takes that
 * duration through time figures, input, scripts, tasks, rendering hooks and clean-up in a fixed
 * order. One function-local state object holds the hook lists, the deferred calls and the flags
 * that steps, hooks and shutdown share. Run repeats Step until a quit is requested or the frame
 * limit is reached. Stepping from inside a frame is refused, since the frame's stages would nest.
 */
#include "platform/engine/Player.h"
#include "platform/engine/WebRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Device.h"
#include "platform/engine/Input.h"
#include "platform/engine/NativeMessages.h"
#include "platform/engine/RenderSettings.h"
#include "platform/engine/RenderStage.h"
#include "platform/engine/Screen.h"
#include "platform/engine/TaskScheduler.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace engine {

namespace detail {
void ResetSceneCallbacks();
}

namespace {

struct HookEntry {
  int32_t id;
  Player::Hook fn;
};

// Removal blanks an entry and leaves the erasing to Tidy. The iterating field is a depth, not a
// flag, so a nested Run does not tidy under the outer one.
struct HookList {
  std::vector<HookEntry> entries;
  int32_t iterating = 0;
  bool holes = false;

  void Run() {
    ++iterating;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].fn) CallHook([&] { entries[i].fn(); });
    }
    --iterating;
    Tidy();
  }
  void Remove(int32_t id) {
    for (auto& e : entries) {
      if (e.id == id) {
        e.fn = nullptr;
        holes = true;
      }
    }
    Tidy();
  }
  void Tidy() {
    // Erasing under a running loop would skip a hook: with A, B, C and B running at index 1,
    // erasing A moves C to index 1 and the loop goes on to index 2.
    if (!holes || iterating != 0) return;
    std::erase_if(entries, [](const HookEntry& e) { return !e.fn; });
    holes = false;
  }
};

struct DeferredCall {
  int64_t frame;  // the frame that was current when the call was queued
  Player::Hook fn;
};

struct PlayerState {
  std::vector<DeferredCall> deferred;
  HookList input;
  HookList render;
  // Both lists draw from this counter and Shutdown leaves it alone, so an id kept from before a
  // shutdown does not match a newer hook.
  int32_t nextHookId = 1;
  bool inFrame = false;
  bool quitRaised = false;
  // Negative while no real-clock frame has been stamped; Step then has nothing to measure from.
  double lastRealFrame = -1.0;
};

PlayerState& P() {
  static PlayerState state;
  return state;
}

void RunDeferredCalls(PlayerState& p) {
  if (p.deferred.empty()) return;
  const int64_t frame = detail::FrameCounter();
  std::vector<DeferredCall> due;
  std::vector<DeferredCall> later;
  // A call queued while the counter is 7 stays in the later list for the rest of frame 7 and
  // becomes due in frame 8. The split is finished before the first call runs.
  for (auto& c : p.deferred) (c.frame < frame ? due : later).push_back(std::move(c));
  p.deferred = std::move(later);
  // Calls queued by these calls land in p.deferred and wait for the next frame.
  for (auto& c : due) CallHook([&] { c.fn(); });
}

void Frame(double dt) {
  PlayerState& p = P();
  World& w = World::Get();
  auto& tasks = detail::TaskScheduler::Get();
  auto& t = detail::Times();
  p.inFrame = true;

  if (dt < 0.0) dt = 0.0;
  detail::SetFrameCounter(detail::FrameCounter() + 1);
  t.unscaledDeltaTime = dt;
  // The cap and the scale touch deltaTime alone. With dt 0.5, a maximum of 0.1 and a scale of 2,
  // deltaTime is 0.2 while unscaledDeltaTime stays 0.5.
  t.deltaTime = std::min(dt, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += dt;
  // A ring of the latest scaled durations. Dividing by recentCount rather than the ring size keeps
  // the average right in the first frames, and the count is at least 1 here.
  t.recent[t.recentNext] = t.deltaTime;
  t.recentNext = (t.recentNext + 1) % detail::TimeState::kSmoothFrames;
  if (t.recentCount < detail::TimeState::kSmoothFrames) ++t.recentCount;
  double sum = 0.0;
  for (int i = 0; i < t.recentCount; ++i) sum += t.recent[i];
  t.smoothDeltaTime = sum / t.recentCount;

  InputSimulator::BeginFrame(dt);
  p.input.Run();
  WebRequestManager::Pump();
  // Native messages and calls posted from other threads before this frame started.
  NativeMessages::Pump();
  w.RunStarts();
  w.RunFixedSteps();
  // Repeated so that components added during the fixed steps get their Start before Update is
  // dispatched.
  w.RunStarts();
  w.Dispatch(World::kUpdate);
  tasks.RunFrameWaits();
  RunDeferredCalls(p);
  // Animators and legacy animations advance once the frame's scripts and tasks have set
  // their parameters, so LateUpdate sees this frame's states.
  Animator::UpdateAll(static_cast<float>(t.deltaTime));
  w.Dispatch(World::kLateUpdate);
  p.render.Run();
  w.Dispatch(World::kOnGUI);
  tasks.RunEndOfFrame();
  w.RunDeferredDestruction();
  w.RunSceneLoads();
  w.FreeGraveyard();
  Debug::PumpPending();

  p.inFrame = false;
}

// Checks without setting the flag; Frame sets and clears it.
bool EnterFrame() {
  if (P().inFrame) {
    Debug::LogError("Player::Step cannot run inside a frame");
    return false;
  }
  return true;
}

}  // namespace

void Player::Boot(ClockMode mode) {
  Debug::SetMainThread();
  Application::SetPlayingState(true);
  // Booting again in the same mode leaves the clock untouched.
  if (Clock::Instance().mode() != mode) Clock::Instance().SetMode(mode);
  P().lastRealFrame = -1.0;
}

void Player::Shutdown() {
  // The world goes first so that OnDisable and OnDestroy still find time, screen and input in
  // place. Hooks and deferred calls are cleared last, which also drops whatever those callbacks
  // queued.
  World::Get().Reset();
  Time::Reset();
  Screen::Reset();
  Input::Reset();
  InputSimulator::Clear();
  AudioListener::Reset();  // the listener's volume and pause are global
  NativeMessages::Clear();
  Device::Reset();
  RenderSettings::Reset();
  Application::SetPlayingState(false);
  detail::ResetSceneCallbacks();
  // The screen surface and the pooled temporary render textures go with the scenes.
  RenderStage::Reset();
  PlayerState& p = P();
  p.input.entries.clear();
  p.render.entries.clear();
  p.deferred.clear();
  p.quitRaised = false;
  p.lastRealFrame = -1.0;
}

void Player::CallNextFrame(Hook call) {
  if (call) P().deferred.push_back({detail::FrameCounter(), std::move(call)});
}

double Player::targetFrameDuration() {
  int32_t fps = Application::targetFrameRate();
  if (fps <= 0) fps = 60;
  return 1.0 / fps;
}

void Player::Step() {
  if (!EnterFrame()) return;
  Clock& clock = Clock::Instance();
  if (clock.isVirtual()) {
    double dt = targetFrameDuration();
    // The clock moves before the frame runs, so code that reads it inside the frame sees the new
    // time.
    clock.AdvanceTime(dt);
    Frame(dt);
    return;
  }
  double now = clock.Now();
  double dt = P().lastRealFrame < 0.0 ? targetFrameDuration() : now - P().lastRealFrame;
  P().lastRealFrame = now;
  Frame(dt);
}

void Player::Step(double seconds) {
  if (!EnterFrame()) return;
  Clock& clock = Clock::Instance();
  if (clock.isVirtual()) {
    clock.AdvanceTime(seconds);
  } else {
    // Stamped so that a following Step() measures from here and does not count this time twice.
    P().lastRealFrame = clock.Now();
  }
  Frame(seconds);
}

int64_t Player::Run(int64_t maxFrames) {
  int64_t frames = 0;
  Clock& clock = Clock::Instance();
  double nextFrameAt = clock.Now();
  while (!Application::quitRequested() && (maxFrames < 0 || frames < maxFrames)) {
    if (!clock.isVirtual()) {
      double now = clock.Now();
      if (now < nextFrameAt) std::this_thread::sleep_for(std::chrono::duration<double>(nextFrameAt - now));
      // Adding to the old deadline keeps small oversleeps from piling up. The second term stops a
      // burst after a stall: at 50 frames per second, deadline 1.00 and time 1.50 give max(1.02,
      // 1.48) = 1.48.
      nextFrameAt = std::max(nextFrameAt + targetFrameDuration(), clock.Now() - targetFrameDuration());
    }
    Step();
    ++frames;
  }
  if (Application::quitRequested()) RaiseQuit();
  return frames;
}

void Player::SetFocus(bool hasFocus) {
  Application::SetFocusedState(hasFocus);
  World::Get().ForEachActiveBehaviour([](Behaviour* b, bool v) { b->OnApplicationFocus(v); }, hasFocus);
}

void Player::SetPause(bool paused) {
  Application::SetPausedState(paused);
  World::Get().ForEachActiveBehaviour([](Behaviour* b, bool v) { b->OnApplicationPause(v); }, paused);
}

void Player::RaiseQuit() {
  if (!P().quitRaised) {
    // Set before the walk, so a handler that calls RaiseQuit again does not start a second round.
    P().quitRaised = true;
    World::Get().ForEachActiveBehaviour([](Behaviour* b, bool) { b->OnApplicationQuit(); }, false);
  }
  Application::Quit();
}

int32_t Player::AddInputHook(Hook hook) {
  int32_t id = P().nextHookId++;
  P().input.entries.push_back({id, std::move(hook)});
  return id;
}
void Player::RemoveInputHook(int32_t id) { P().input.Remove(id); }

int32_t Player::AddRenderHook(Hook hook) {
  int32_t id = P().nextHookId++;
  P().render.entries.push_back({id, std::move(hook)});
  return id;
}
void Player::RemoveRenderHook(int32_t id) { P().render.Remove(id); }
bool Player::HasRenderHook(int32_t id) {
  for (const auto& e : P().render.entries) {
    // A hook removed during a pass keeps its id until Tidy, so the callable must be checked too.
    if (e.id == id && e.fn) return true;
  }
  return false;
}

int32_t Player::objectCount() { return World::Get().objectCount(); }
bool Player::inFrame() { return P().inFrame; }

}  // namespace engine
