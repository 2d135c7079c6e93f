/*
 * Registers handlers on the Java bridge for the app's static calls and its clipboard object, all
 * answering from one shared state. The setters write that state and the handlers read it when a
 * call arrives, so a new answer takes effect without registering again. Clipboard copies travel
 * the other way, from the handler into the state, where the getters find them. One mutex guards
 * both sides, since Java calls and control calls may come from different threads.
 */
#include "platform/sdk/AppJavaClasses.h"

#include <mutex>

#include "platform/engine/AndroidJava.h"

namespace sdk {
namespace {

using engine::AndroidJavaException;
using engine::AndroidJavaRegistry;
using engine::JavaArgs;
using engine::JavaInstance;
using engine::JavaValue;

// The starting values here are written out again in Reset, so a changed default must be changed in
// both places.
struct State {
  std::mutex mutex;
  float battery = 87.0f;
  std::optional<std::string> batteryFailure;
  int32_t locationStatus = 1;
  int32_t voiceStatus = 1;
  std::optional<std::string> clipboard;
  int32_t copies = 0;
  bool lastHadActivity = false;
};

// A function-local static is built on first use and its construction is thread-safe, so the state
// is ready even when called during another file's static initialisation.
State& S() {
  static State s;
  return s;
}

}  // namespace

void AppJavaClasses::Install() {
  const char* app = AndroidJavaRegistry::kApplicationClass;
  AndroidJavaRegistry::RegisterStatic(app, "getCurBatteryPercent", [](const JavaArgs&) -> JavaValue {
    std::lock_guard lock(S().mutex);
    // The failure is not cleared by raising it: reads keep throwing until
    // SetBatteryFailure(nullopt) or Reset. The lock guard releases the mutex as the exception
    // leaves.
    if (S().batteryFailure) throw AndroidJavaException("java.lang.RuntimeException: " + *S().batteryFailure);
    return JavaValue(S().battery);
  });
  AndroidJavaRegistry::RegisterStatic(app, "checkLocationStatus", [](const JavaArgs&) -> JavaValue {
    std::lock_guard lock(S().mutex);
    return JavaValue(S().locationStatus);
  });
  AndroidJavaRegistry::RegisterStatic(app, "checkVoiceStatus", [](const JavaArgs&) -> JavaValue {
    std::lock_guard lock(S().mutex);
    return JavaValue(S().voiceStatus);
  });
  AndroidJavaRegistry::RegisterConstructor(kClipboardClass, [](JavaInstance&, const JavaArgs& args) {
    if (!args.empty()) throw AndroidJavaException("java.lang.NoSuchMethodError: ClipboardTools takes no arguments");
  });
  AndroidJavaRegistry::RegisterMethod(
      kClipboardClass, "copyTextToClipboard", [](JavaInstance&, const JavaArgs& args) -> JavaValue {
        // The size is tested first because args[1] may be read only when two arguments came. A
        // rejected call leaves the clipboard and the copy count as they were.
        if (args.size() != 2 || !std::holds_alternative<std::string>(args[1]))
          throw AndroidJavaException("java.lang.IllegalArgumentException: copyTextToClipboard(Activity, String)");
        std::lock_guard lock(S().mutex);
        // The first argument is not required to be an object; anything else still copies the text
        // but is recorded as a call without an activity.
        S().lastHadActivity = std::holds_alternative<engine::JavaObjectRef>(args[0]);
        S().clipboard = std::get<std::string>(args[1]);
        ++S().copies;
        return JavaValue();
      });
  AndroidJavaRegistry::RegisterMethod(kClipboardClass, "getTextFromClipboard",
                                      [](JavaInstance&, const JavaArgs&) -> JavaValue {
                                        std::lock_guard lock(S().mutex);
                                        // An unset clipboard answers a null value, while a copied
                                        // empty string comes back as a string.
                                        if (!S().clipboard) return JavaValue();
                                        return JavaValue(*S().clipboard);
                                      });
}

void AppJavaClasses::SetBatteryPercent(float percent) {
  std::lock_guard lock(S().mutex);
  S().battery = percent;
}
void AppJavaClasses::SetBatteryFailure(std::optional<std::string> message) {
  std::lock_guard lock(S().mutex);
  S().batteryFailure = std::move(message);
}
void AppJavaClasses::SetLocationStatus(int32_t status) {
  std::lock_guard lock(S().mutex);
  S().locationStatus = status;
}
void AppJavaClasses::SetVoiceStatus(int32_t status) {
  std::lock_guard lock(S().mutex);
  S().voiceStatus = status;
}
// Setting the text here does not count as a copy, so copyCount keeps counting handler calls only.
void AppJavaClasses::SetClipboard(std::optional<std::string> text) {
  std::lock_guard lock(S().mutex);
  S().clipboard = std::move(text);
}
std::optional<std::string> AppJavaClasses::clipboard() {
  std::lock_guard lock(S().mutex);
  return S().clipboard;
}
int32_t AppJavaClasses::copyCount() {
  std::lock_guard lock(S().mutex);
  return S().copies;
}
bool AppJavaClasses::lastCopyHadActivity() {
  std::lock_guard lock(S().mutex);
  return S().lastHadActivity;
}
void AppJavaClasses::Reset() {
  {
    std::lock_guard lock(S().mutex);
    S().battery = 87.0f;
    S().batteryFailure.reset();
    S().locationStatus = 1;
    S().voiceStatus = 1;
    S().clipboard.reset();
    S().copies = 0;
    S().lastHadActivity = false;
  }
  // Runs after the inner block has released the mutex, so the registry is never called with the
  // state locked.
  Install();
}

}  // namespace sdk
