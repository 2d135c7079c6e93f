/*
 * Holds the player's application-wide settings in one process-wide record and gives access to them
 * through static getters and setters. The setters only store: quit, focus, pause and playing are
 * flags that take effect when other code reads them. The string getters return references into the
 * record, so a reference kept by a caller shows a later change. Only the quit flag is atomic; the
 * other fields are plain and have no lock. Reset puts the record back to its starting values
 * between runs.
 */
#include "platform/engine/Application.h"

#include <atomic>

#include "platform/engine/SystemInfo.h"

namespace engine {
namespace {

// The initialisers are the starting state of the process. Reset repeats them by hand, so a changed
// default must be changed in both places.
struct AppState {
  Platform platform = Platform::LinuxPlayer;
  std::string persistentDataPath;
  std::string dataPath;
  std::string streamingAssetsPath;
  std::string temporaryCachePath;
  std::string version = "1.0.0";
  std::string identifier = "com.kiv.mahjong";
  int32_t targetFrameRate = -1;
  bool runInBackground = false;
  // Atomic, so a quit can be requested on one thread and read on another without a lock.
  std::atomic<bool> quit{false};
  std::vector<std::string> openedURLs;
  bool focused = true;
  bool paused = false;
  bool playing = false;
};

// The record is built on the first call, so code that runs during static initialisation of another
// source file can already use it.
AppState& S() {
  static AppState state;
  return state;
}

}  // namespace

const char* PlatformName(Platform p) {
  switch (p) {
    case Platform::Android: return "Android";
    case Platform::IPhone: return "IPhonePlayer";
    case Platform::WindowsPlayer: return "WindowsPlayer";
    case Platform::LinuxPlayer: return "LinuxPlayer";
    case Platform::Editor: return "Editor";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. With no default case
  // in the switch, compilers can warn when a new platform is left out.
  return "LinuxPlayer";
}

Platform Application::platform() { return S().platform; }
void Application::SetPlatform(Platform p) { S().platform = p; }
bool Application::isMobilePlatform() { return S().platform == Platform::Android || S().platform == Platform::IPhone; }
bool Application::isEditor() { return S().platform == Platform::Editor; }
bool Application::isPlaying() { return S().playing; }
void Application::SetPlayingState(bool playing) { S().playing = playing; }

const std::string& Application::persistentDataPath() { return S().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { S().persistentDataPath = std::move(path); }
const std::string& Application::dataPath() { return S().dataPath; }
void Application::SetDataPath(std::string path) { S().dataPath = std::move(path); }
const std::string& Application::streamingAssetsPath() { return S().streamingAssetsPath; }
void Application::SetStreamingAssetsPath(std::string path) { S().streamingAssetsPath = std::move(path); }
const std::string& Application::temporaryCachePath() { return S().temporaryCachePath; }
void Application::SetTemporaryCachePath(std::string path) { S().temporaryCachePath = std::move(path); }

const std::string& Application::version() { return S().version; }
void Application::SetVersion(std::string v) { S().version = std::move(v); }
const std::string& Application::identifier() { return S().identifier; }
void Application::SetIdentifier(std::string id) { S().identifier = std::move(id); }

int32_t Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int32_t fps) { S().targetFrameRate = fps; }

bool Application::runInBackground() { return S().runInBackground; }
void Application::SetRunInBackground(bool on) { S().runInBackground = on; }

void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }
void Application::ClearQuit() { S().quit = false; }

void Application::OpenURL(const std::string& url) { S().openedURLs.push_back(url); }
const std::vector<std::string>& Application::openedURLs() { return S().openedURLs; }
void Application::ClearOpenedURLs() { S().openedURLs.clear(); }

bool Application::isFocused() { return S().focused; }
bool Application::isPaused() { return S().paused; }
void Application::SetFocusedState(bool focused) { S().focused = focused; }
void Application::SetPausedState(bool paused) { S().paused = paused; }

void Application::Reset() {
  // Fields are reset one by one because the atomic member makes AppState impossible to assign as a
  // whole. `playing` keeps its value; SetPlayingState is its only writer.
  auto& s = S();
  s.platform = Platform::LinuxPlayer;
  s.persistentDataPath.clear();
  s.dataPath.clear();
  s.streamingAssetsPath.clear();
  s.temporaryCachePath.clear();
  s.version = "1.0.0";
  s.identifier = "com.kiv.mahjong";
  s.targetFrameRate = -1;
  s.runInBackground = false;
  s.quit = false;
  s.openedURLs.clear();
  s.focused = true;
  s.paused = false;
  SystemInfo::Reset();
}

}  // namespace engine
