/*
 * Reaches the Android application class by name and calls two of its static methods, one to
 * install a package and one to read the CPU description. Both take the class name from
 * VromApplication and turn standard exceptions into a log line, so an empty CPU text can mean
 * failure.
 */
#include "launcher/SDKTools.h"

#include <exception>

#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"

namespace KivLauncher::SDK {

std::optional<std::string> SDKTools::VromApplication() {
  if (engine::Application::platform() != engine::Platform::Android) return std::nullopt;
  if (!_vromApplication) _vromApplication = engine::AndroidJavaRegistry::kApplicationClass;
  return _vromApplication;
}

void SDKTools::release() { _vromApplication.reset(); }

void SDKTools::installApkInAndroid(const std::string& path) {
  try {
    const auto cls = VromApplication();
    // Thrown inside the try so that a missing class ends in the same log line as a Java failure.
    if (!cls) throw engine::AndroidJavaException("no Android application class on this platform");
    engine::AndroidJavaClass(*cls).CallStatic(InstallMethod, path);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("installApkInAndroid  error") + e.what());
  }
}

std::string SDKTools::getCpuInfoInAndroid() {
  try {
    const auto cls = VromApplication();
    if (!cls) throw engine::AndroidJavaException("no Android application class on this platform");
    return engine::AndroidJavaClass(*cls).CallStatic<std::string>(GetCpuInfo);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("getCpuInfo  error") + e.what());
    return {};
  }
}

}  // namespace KivLauncher::SDK
