#pragma once
// Messages from the native side of the app to named game objects, and calls handed to the main
// thread. Both may be queued from any thread; the player delivers them on the main thread at
// the start of the next frame (everything queued before that frame started, in order). A
// message is SendMessage(method, text) on the first active object of that name; an object
// that is not there drops the message with a warning, as the engine's native bridge does.
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class NativeMessages {
 public:
  // Any thread.
  static void Send(std::string objectName, std::string methodName, std::string text);
  // Any thread: runs `call` on the main thread in the next frame.
  static void Post(std::function<void()> call);

  // Main thread, once a frame (the player calls it): delivers what was queued before.
  static void Pump();
  // Messages and calls still waiting.
  static size_t pending();
  // Drops everything waiting (player shutdown).
  static void Clear();
};

}  // namespace engine
