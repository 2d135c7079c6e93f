// mjclient: runs a game folder on the headless player, with its scripts on the Lua host.
//
//   mjclient <game folder> [--frames N] [--input FILE]
//
// The folder's "persistent" (writable user data), "streaming" (packaged assets) and
// "resources" (built-in resources) subfolders are the player's roots when present; its
// "scripts" subfolder is the script folder. Scripts are read through the file proxy: loose
// files first, then the script archive "scripts.pkg" in the script folder when there is one.
//
// Start-up registers the core-side Lua caller, opens the archive and starts the Lua host on
// "LuaSvrProxy" (which runs "Lua/base.lua", then "main.lua" and its Main). With --frames the
// player runs N frames on the virtual clock (fast and deterministic); without, it runs on the
// real clock until the game quits (or Ctrl-C). Then the quit notification reaches every
// component (the scripts' OnApplicationQuit among them), the managers are released, and a
// report lists frames, objects, the lines the scripts printed and the errors logged.
//
// --input FILE queues scripted input, one line per frame from the first frame on (the format is
// in the README's tools list); without it the run has no input.
//
// Exit status: 0 after a clean run; 1 when the Lua host did not start or an error was logged;
// 2 for bad arguments.
#include <lua.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/LuaBindings.h"
#include "core/AppPath.h"
#include "core/KivEvent.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallMgr.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "core/TimerMgr.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveName = "scripts.pkg";

void Usage() { std::fprintf(stderr, "usage: mjclient <game folder> [--frames N] [--input FILE]\n"); }

void OnSignal(int) { engine::Application::Quit(); }

// What the scripts printed, in order.
std::vector<std::string> gScriptLines;
// A live run also shows script lines and errors on standard error as they come.
bool gLive = false;

// The scripts' print: its arguments as texts joined by tabs, written to the engine log (at the
// Log level) and kept for the report.
int ScriptPrint(lua_State* L) {
  std::string line;
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  engine::Debug::Log(line);
  if (gLive) std::fprintf(stderr, "%s\n", line.c_str());
  gScriptLines.push_back(std::move(line));
  return 0;
}

void RegisterClientBindings(lua::Binder& b) { lua_register(b.L(), "print", &ScriptPrint); }

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  std::string inputScript;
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
    } else if (arg == "--input") {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      inputScript = argv[++i];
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
  fs::path root = fs::absolute(folder, ec).lexically_normal();
  if (!root.empty() && !root.has_filename()) root = root.parent_path();

  using namespace engine;
  const bool virtualClock = frames >= 0;
  Player::Boot(virtualClock ? ClockMode::Virtual : ClockMode::Real);
  if (!inputScript.empty()) {
    std::string error;
    if (!InputSimulator::LoadScript(inputScript, error)) {
      std::fprintf(stderr, "mjclient: %s\n", error.c_str());
      return 2;
    }
  }
  Application::SetDataPath(root.string());
  auto use = [&](const char* name, void (*set)(std::string)) {
    fs::path p = root / name;
    if (fs::is_directory(p, ec)) set(p.string());
  };
  use("persistent", &Application::SetPersistentDataPath);
  use("streaming", &Application::SetStreamingAssetsPath);
  use("resources", &Resources::SetRoot);

  // The report on standard output is the run's record; the engine's own console echo (every
  // log line, the ting calculator's timings among them) stays off. A live run shows the
  // scripts' lines and the errors on standard error as they come.
  Debug::SetConsoleEcho(false);
  gLive = !virtualClock;
  std::vector<std::string> errors;
  Debug::AddLogHandler([&](const std::string& message, const std::string&, LogType type) {
    if (type != LogType::Error && type != LogType::Exception && type != LogType::Assert) return;
    if (gLive) std::fprintf(stderr, "%s: %s\n", LogTypeName(type), message.c_str());
    errors.push_back(message);
  });
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  // The script folder, and the archive in it when there is one.
  AppPath::ScriptPath = (root / "scripts").string() + "/";
  const std::string archive = AppPath::ScriptPath + kArchiveName;
  std::string scriptSource = "loose";
  if (fs::is_regular_file(archive, ec)) {
    KivFile::FileProxy::Initilize(archive);
    if (KivFile::FileProxy::Archive() != nullptr) {
      scriptSource = std::string("loose, then archive ") + kArchiveName;
    } else {
      Debug::LogError("cannot read the script archive " + archive);
    }
  }

  KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
  LuaSvr::AddBindings(&RegisterBoardBindings);
  LuaSvr::AddBindings(&RegisterClientBindings);
  LuaMgr::initilize();
  // The host sets its collection timer as the last step of a complete start.
  const bool luaStarted = LuaMgr::luaSvr && LuaMgr::luaSvr->gcTimerId() != -1;

  int64_t ran = Player::Run(frames);
  if (!Application::quitRequested()) Player::RaiseQuit();
  const int32_t objects = Player::objectCount();

  // Quit order: the Lua callers, the timer service, the event trigger, the Lua host, the file
  // proxy.
  KivLuaCallMgr::Release();
  LuaCallMgr::Release();
  KivTimer::TimerMgr::Release();
  KivEvent::KivEventTrigger::Release();
  LuaMgr::Release();
  KivFile::FileProxy::Release();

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
  std::printf("  scripts     %s (%s)\n", AppPath::ScriptPath.c_str(), scriptSource.c_str());
  std::printf("  lua         %s\n", luaStarted ? "started" : "did not start");
  std::printf("  script output, %zu lines\n", gScriptLines.size());
  for (const std::string& line : gScriptLines) std::printf("    %s\n", line.c_str());
  std::printf("  errors      %zu\n", errors.size());
  for (const std::string& e : errors) std::printf("    %s\n", e.c_str());
  Player::Shutdown();
  return luaStarted && errors.empty() ? 0 : 1;
}
