#pragma once
// Application-wide settings of the player: the platform it pretends to run on, the data
// folders, the frame-rate target, quit, and the focus/pause/quit notifications.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The platform is a setting, so every platform branch of the system runs on Linux.
enum class Platform { Android, IPhone, WindowsPlayer, LinuxPlayer, Editor };

const char* PlatformName(Platform p);

class Application {
 public:
  static Platform platform();
  static void SetPlatform(Platform p);
  static bool isMobilePlatform();  // Android or iPhone
  static bool isEditor();
  // True while the player runs (from Player::Boot to Player::Shutdown).
  static bool isPlaying();
  static void SetPlayingState(bool playing);

  // Writable per-user folder ("persistent data path").
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // The program's own data folder.
  static const std::string& dataPath();
  static void SetDataPath(std::string path);
  // The read-only folder of files packaged with the app ("streaming assets"). On a simulated
  // Android build these files are read through the simulated application class instead.
  static const std::string& streamingAssetsPath();
  static void SetStreamingAssetsPath(std::string path);
  // Temporary/cache folder.
  static const std::string& temporaryCachePath();
  static void SetTemporaryCachePath(std::string path);

  static const std::string& version();
  static void SetVersion(std::string v);
  static const std::string& identifier();
  static void SetIdentifier(std::string id);

  // Frames per second the player aims for; -1 means the platform default (60 here).
  static int32_t targetFrameRate();
  static void SetTargetFrameRate(int32_t fps);

  static bool runInBackground();
  static void SetRunInBackground(bool on);

  // Asks the player to stop after the current frame.
  static void Quit();
  static bool quitRequested();
  static void ClearQuit();

  // OpenURL only records the address; tests and tools read it back.
  static void OpenURL(const std::string& url);
  static const std::vector<std::string>& openedURLs();
  static void ClearOpenedURLs();

  static bool isFocused();
  static bool isPaused();
  // Internal: the player keeps these up to date as it raises focus and pause.
  static void SetFocusedState(bool focused);
  static void SetPausedState(bool paused);

  // Back to the defaults (Linux player, empty folders, no quit); used between tests.
  static void Reset();
};

}  // namespace engine
