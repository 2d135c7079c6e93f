// mjclient: runs a game folder on the headless player.
//
//   mjclient <game folder> [--frames N]
//
// The folder's "persistent" (writable user data), "streaming" (packaged assets) and
// "resources" (built-in resources) subfolders are the player's roots when present. With
// --frames the player runs N frames on the virtual clock (fast and deterministic); without, it
// runs on the real clock until the game quits (or Ctrl-C).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"

namespace fs = std::filesystem;

namespace {

void Usage() { std::fprintf(stderr, "usage: mjclient <game folder> [--frames N]\n"); }

void OnSignal(int) { engine::Application::Quit(); }

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  long long frames = -1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--frames") {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      char* end = nullptr;
      frames = std::strtoll(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || frames < 0) {
        std::fprintf(stderr, "mjclient: --frames needs a number >= 0, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (folder.empty()) {
      folder = arg;
    } else {
      Usage();
      return 2;
    }
  }
  if (folder.empty()) {
    Usage();
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "mjclient: '%s' is not a folder\n", folder.c_str());
    return 2;
  }
  fs::path root = fs::absolute(folder, ec);

  using namespace engine;
  const bool virtualClock = frames >= 0;
  Player::Boot(virtualClock ? ClockMode::Virtual : ClockMode::Real);
  Application::SetDataPath(root.string());
  auto use = [&](const char* name, void (*set)(std::string)) {
    fs::path p = root / name;
    if (fs::is_directory(p, ec)) set(p.string());
  };
  use("persistent", &Application::SetPersistentDataPath);
  use("streaming", &Application::SetStreamingAssetsPath);
  use("resources", &Resources::SetRoot);

  int errors = 0;
  Debug::AddLogHandler([&](const std::string&, const std::string&, LogType type) {
    if (type == LogType::Error || type == LogType::Exception || type == LogType::Assert) ++errors;
  });
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  int64_t ran = Player::Run(frames);
  int32_t objects = Player::objectCount();
  std::printf("mjclient: %s\n", root.string().c_str());
  std::printf("  clock       %s\n", virtualClock ? "virtual" : "real");
  std::printf("  frames      %lld at %d fps\n", static_cast<long long>(ran),
              static_cast<int>(1.0 / Player::targetFrameDuration() + 0.5));
  std::printf("  game time   %.3f s (realtime since start-up %.3f s)\n", Time::timeAsDouble(),
              Time::realtimeSinceStartupAsDouble());
  std::printf("  objects     %d\n", objects);
  std::printf("  roots       persistent=%s streaming=%s resources=%s\n",
              Application::persistentDataPath().empty() ? "-" : "yes",
              Application::streamingAssetsPath().empty() ? "-" : "yes", Resources::root().empty() ? "-" : "yes");
  std::printf("  errors      %d\n", errors);
  Player::Shutdown();
  return 0;
}
