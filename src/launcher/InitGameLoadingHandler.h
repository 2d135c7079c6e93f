#pragma once
// The game's boot-progress listener: it maps the five boot stages onto one loading bar, each
// stage a band of 0.2 starting at 0.2 x stage, and shows the result with the tip through
// LoadingExtend::RefreshLoading. A stage outside 0 to 4 takes a band of 1 from the last band's
// start. Stage 1 at 0.5 shows 0.3; stage 4 at 1 shows 1.0.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/KivLoadingAgent.h"

class InitGameLoadingHandler {
 public:
  struct LoadingState {
    static constexpr int32_t STATE_MurFS = 0;
    static constexpr int32_t STATE_MANIFEST = 1;
    static constexpr int32_t STATE_CONFIG = 2;
    static constexpr int32_t STATE_INITLUA = 3;
    static constexpr int32_t STATE_LUAFILE = 4;
  };

  class LoadingListener : public KivLauncher::IKivLoadingListener {
   public:
    static constexpr float PROGRESS_MurFS = 0.2f;
    static constexpr float PROGRESS_MANIFEST = 0.2f;
    static constexpr float PROGRESS_CONFIG = 0.2f;
    static constexpr float PROGRESS_INITLUA = 0.2f;
    static constexpr float PROGRESS_LUAFILE = 0.2f;

    void Progress(int32_t state, float progress, const std::string& tips) override;

    // The last bar value and the start of the last band; they keep their values for the run.
    static float progress() { return _progress; }
    static float curBase() { return _curBase; }
    // Back to 0 (framework reset of tests and tools).
    static void Reset() { _progress = _curBase = 0.0f; }

   private:
    static inline float _progress = 0.0f;
    static inline float _curBase = 0.0f;
  };

  // The listener, created on first use.
  static std::shared_ptr<LoadingListener> Listener();
  // Puts a listener of a derived type in its place before start-up registers it (tools that
  // watch the boot progress); null goes back to the default.
  static void SetListener(std::shared_ptr<LoadingListener> listener) { _Listener = std::move(listener); }
  // Forwards to the listener.
  static void Progress(int32_t state, float progress, const std::string& tips);

 private:
  static inline std::shared_ptr<LoadingListener> _Listener;
};
