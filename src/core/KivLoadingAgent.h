#pragma once
// The boot-progress path: the manifest reader, the configuration tables, the internal
// resource install and the scripts report (stage, progress within the stage, tip) through
// KivLoadingAgent to the one listener registered at start-up.
//
// Lives in core because the reporters (assets, launcher, the script host) all sit at or above
// it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace KivLauncher {

class IKivLoadingListener {
 public:
  virtual ~IKivLoadingListener() = default;
  // `state`: the boot stage (KivLoadingAgent::STATE_*); `progress`: 0 to 1 within it.
  virtual void Progress(int32_t state, float progress, const std::string& tips) = 0;
};

class KivLoadingAgent {
 public:
  static constexpr int32_t STATE_MurFS = 0;
  static constexpr int32_t STATE_MANIFEST = 1;
  static constexpr int32_t STATE_CONFIG = 2;
  static constexpr int32_t STATE_INITLUA = 3;
  static constexpr int32_t STATE_LUAFILE = 4;

  // Keeps `listener` only when none is registered yet: the first registration wins.
  static void Register(std::shared_ptr<IKivLoadingListener> listener) {
    if (!_listener() && listener) _listener() = std::move(listener);
  }
  // Forwards to the registered listener; nothing when there is none.
  static void Progress(int32_t state, float progess, const std::string& tips) {
    if (auto& l = _listener()) l->Progress(state, progess, tips);
  }
  static bool HasListener() { return static_cast<bool>(_listener()); }
  // Forgets the listener (quit, and between tests).
  static void Reset() { _listener().reset(); }

 private:
  static std::shared_ptr<IKivLoadingListener>& _listener() {
    static std::shared_ptr<IKivLoadingListener> listener;
    return listener;
  }
};

}  // namespace KivLauncher
