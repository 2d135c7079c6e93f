#pragma once
// The app's own Android classes, simulated on the Java bridge:
//   the application class (AndroidJavaRegistry::kApplicationClass), static methods
//     float getCurBatteryPercent(), int checkLocationStatus(), int checkVoiceStatus();
//   kClipboardClass, `new ClipboardTools()`, methods
//     void copyTextToClipboard(Activity activity, String text), String getTextFromClipboard().
// Install() adds them (again after AndroidJavaRegistry::Reset); the control side sets what they
// answer and records what they were given.
#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

class AppJavaClasses {
 public:
  static constexpr const char* kClipboardClass = "com.belvo.quenmaril.toolapi.ClipboardTools";

  static void Install();

  // Control. Defaults: battery 87.0 %, location and voice status 1, an empty clipboard (null).
  static void SetBatteryPercent(float percent);
  // The next battery reads raise a Java exception with this message (nullopt: none).
  static void SetBatteryFailure(std::optional<std::string> message);
  static void SetLocationStatus(int32_t status);
  static void SetVoiceStatus(int32_t status);
  // What getTextFromClipboard answers; nullopt answers null.
  static void SetClipboard(std::optional<std::string> text);
  static std::optional<std::string> clipboard();
  // copyTextToClipboard calls, and whether the last one was given an activity.
  static int32_t copyCount();
  static bool lastCopyHadActivity();
  static void Reset();
};

}  // namespace sdk
