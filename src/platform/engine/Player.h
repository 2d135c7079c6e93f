#pragma once
// The player loop. Step() runs one frame:
//   simulated input (InputSimulator) -> input hooks -> native messages -> Start of new components -> fixed steps
//   (FixedUpdate) -> Update -> tasks waiting for the next frame (and for seconds, predicates, operations) -> LateUpdate
//   -> rendering hooks (cameras) -> OnGUI -> tasks waiting for the end of the frame -> deferred destruction, scene
//   loads -> messages logged on other threads reach the log hooks.
// Under the virtual clock a frame lasts 1/targetFrameRate seconds (60 when the rate is -1) of
// clock time; Step(dt) takes an explicit duration. Under the real clock, Step() measures.
#include <cstdint>
#include <functional>

#include "platform/engine/Clock.h"

namespace engine {

class Player {
 public:
  using Hook = std::function<void()>;

  // Makes this thread the main thread and sets the clock mode; Application::isPlaying turns
  // true. Safe to call again.
  static void Boot(ClockMode mode = ClockMode::Virtual);
  // Destroys every object (their OnDisable/OnDestroy run), ends every task, and resets time,
  // scenes, screen, input (the simulator's queue too) and the player's hooks; isPlaying turns
  // false. The clock keeps its mode.
  static void Shutdown();

  static void Step();
  static void Step(double seconds);
  // Steps until Application::Quit (or `maxFrames` frames when >= 0), pacing frames to the
  // target frame rate under the real clock. Raises the quit notification at the end. Returns
  // the number of frames run.
  static int64_t Run(int64_t maxFrames = -1);

  // The app's focus, pause and quit notifications: the hooks of every active, enabled behaviour.
  static void SetFocus(bool hasFocus);
  static void SetPause(bool paused);
  // OnApplicationQuit on every active, enabled behaviour (once), then asks the loop to stop.
  static void RaiseQuit();

  // Seconds one frame lasts at the target frame rate.
  static double targetFrameDuration();

  // Callbacks of the input stage and of the rendering stage (cameras register here).
  static int32_t AddInputHook(Hook hook);
  static void RemoveInputHook(int32_t id);
  static int32_t AddRenderHook(Hook hook);
  static void RemoveRenderHook(int32_t id);
  // Whether a rendering hook is still registered (Shutdown drops them all).
  static bool HasRenderHook(int32_t id);

  // Calls `call` once in the next frame, with the tasks waiting for the next frame: never
  // inside the current call, nor later in a frame that is running. Shutdown drops calls
  // still waiting.
  static void CallNextFrame(Hook call);

  // Live game objects in every scene.
  static int32_t objectCount();
  // Whether a frame is running.
  static bool inFrame();
};

}  // namespace engine
