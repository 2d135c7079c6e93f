// mjclient: runs a game folder on the headless player through the app's real start-up.
//
//   mjclient <game folder> [--frames N] [--data DIR] [--streaming DIR] [--input FILE]
//            [--screenshot FILE.png] [--launcher]
//
// The folder's "resources" subfolder is the built-in resources (Cfg/CoreCfg and the app,
// platform and SDK configurations), its "streaming" subfolder (or --streaming DIR) the files
// packaged with the app, among them the resource zip that a first start installs (made with
// `mjpack game <game folder> <out-folder>`). The writable data lives under --data DIR, or in a
// fresh temporary folder that is removed afterwards, so every run without --data is a first
// start.
//
// mjclient hands over to the game as the launcher does: the object "_App" gets AppMain
// through MurGameLaucher.Run, and AppMain brings every service up in its order (settings,
// install, archive, manifest, tables, modules, Lua host and the scripts' Main). With --frames
// the player runs N frames on the virtual clock (fast and deterministic); without, it runs on
// the real clock until the game quits (or Ctrl-C). Then the quit sequence runs (the scripts'
// OnApplicationQuit first) and a report lists frames, objects, the boot stages the loading
// screen saw, how far start-up came, the lines the scripts printed (the first and the last 200
// of a long run, and their number) and the errors logged.
//
// --launcher starts at the splash scene instead: the launcher scene's AppLauncher builds its
// settings and screen, checks the version server named by the game's app configuration
// (update_url, needUpdate), downloads and applies the resource patches, and hands over to the
// game. Frames spent on the launcher's road (waiting for the network) are not counted in
// --frames; the report says how many there were, what the launcher's screen showed and which
// versions were reached. A launcher that has not handed over after 120 s of real time ends the
// run with an error.
// --input FILE queues scripted input, one line per frame from the first frame on (the format is
// in the README's tools list); without it the run has no input.
// --screenshot FILE.png draws the screen every frame (the UI canvases, headless) and writes the
// last frame to FILE.png at the end of the run.
//
// Exit status: 0 after a clean run; 1 when start-up did not reach the scripts' Main or an
// error was logged; 2 for bad arguments.
#include <lua.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppMain.h"
#include "app/AppSplash.h"
#include "app/FrameworkReset.h"
#include "app/MurGameLaucher.h"
#include "app/MurUIPluginFactory.h"
#include "core/AppPath.h"
#include "core/GameConst.h"
#include "core/LuaSvr.h"
#include "launcher/AppLauncher.h"
#include "launcher/InitGameLoadingHandler.h"
#include "launcher/InternalResMgr.h"
#include "launcher/LauncherLoading.h"
#include "launcher/LoadingAgent.h"
#include "launcher/UpdateSetting.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/WebRequest.h"
#include "platform/sdk/ChannelSDK.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScreenRenderer.h"
#include "services/ShareUtil.h"

namespace fs = std::filesystem;

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: mjclient <game folder> [--frames N] [--data DIR] [--streaming DIR] [--input FILE] [--screenshot "
               "FILE.png] [--launcher]\n");
}

void OnSignal(int) { engine::Application::Quit(); }

// How long (real time) a --launcher run waits for the launcher to hand over to the game.
constexpr std::chrono::seconds kLauncherRoadLimit{120};

// What the scripts printed: the first and the last lines, and how many there were in all, so
// that a long run keeps a bounded record whatever the scripts print.
constexpr size_t kKeptLines = 200;
std::vector<std::string> gFirstLines;
std::deque<std::string> gLastLines;
size_t gScriptLineCount = 0;

void KeepScriptLine(std::string line) {
  ++gScriptLineCount;
  if (gFirstLines.size() < kKeptLines) {
    gFirstLines.push_back(std::move(line));
    return;
  }
  gLastLines.push_back(std::move(line));
  if (gLastLines.size() > kKeptLines) gLastLines.pop_front();
}

// The temporary data folder of a run without --data, removed however the run ends: at the end
// of main, at exit (after the framework's own statics, which may still write into it, are
// gone) and on a terminate.
std::string gTempData;
void RemoveTempData() {
  if (gTempData.empty()) return;
  std::error_code ec;
  fs::remove_all(gTempData, ec);
}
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
  KeepScriptLine(std::move(line));
  return 0;
}

void RegisterClientBindings(lua::Binder& b) { lua_register(b.L(), "print", &ScriptPrint); }

// The game's boot-progress listener, keeping every report (with the bar it showed) for the
// report.
class BootRecorder : public InitGameLoadingHandler::LoadingListener {
 public:
  struct Report {
    int32_t stage;
    float progress;
    float bar;
  };
  std::vector<Report> reports;

  void Progress(int32_t state, float progress, const std::string& tips) override {
    LoadingListener::Progress(state, progress, tips);
    reports.push_back(Report{state, progress, LoadingListener::progress()});
  }
};

const char* StageName(AppMain::BootStage s) {
  switch (s) {
    case AppMain::BootStage::Created: return "AppMain created";
    case AppMain::BootStage::ResCheck: return "internal resource check";
    case AppMain::BootStage::Manifest: return "bundle manifest";
    case AppMain::BootStage::Config: return "configuration tables";
    case AppMain::BootStage::LuaStart: return "Lua host did not start";
    case AppMain::BootStage::LuaRunning: return "scripts' Main";
    case AppMain::BootStage::Failed: return "start-up failed";
  }
  return "?";
}

// What the command line asks for.
struct Options {
  std::string folder, dataDir, streamingDir, inputScript, screenshot;
  long long frames = -1;  // below 0: the real clock until the game quits
  bool launcher = false;
};

// Reads the command line into `o`. An exit status when the run ends here: 0 after the usage
// was asked for, 2 for bad arguments.
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--launcher") {
      o.launcher = true;
    } else if (arg == "--frames" || arg == "--data" || arg == "--streaming" || arg == "--input" ||
               arg == "--screenshot") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        Usage();
        return 2;
      }
      std::string value = argv[++i];
      if (arg == "--screenshot") {
        o.screenshot = value;
      } else if (arg == "--data") {
        o.dataDir = value;
      } else if (arg == "--input") {
        o.inputScript = value;
      } else if (arg == "--streaming") {
        o.streamingDir = value;
      } else {
        char* end = nullptr;
        o.frames = std::strtoll(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || o.frames < 0) {
          std::fprintf(stderr, "mjclient: --frames needs a number >= 0, not '%s'\n", value.c_str());
          return 2;
        }
      }
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (o.folder.empty()) {
      o.folder = arg;
    } else {
      Usage();
      return 2;
    }
  }
  if (o.folder.empty()) {
    Usage();
    return 2;
  }
  return std::nullopt;
}

// The run's folders: the game folder and the writable data.
struct Folders {
  fs::path root;
  fs::path data;
  bool tempData = false;  // a temporary data folder for this run only
};

// Checks the game folder and makes the data folder with its "data" and "persistent" parts (a
// temporary one without --data, removed however the run ends). An exit status when the run
// ends here.
std::optional<int> PrepareFolders(const Options& o, Folders& f) {
  std::error_code ec;
  if (!fs::is_directory(o.folder, ec)) {
    std::fprintf(stderr, "mjclient: '%s' is not a folder\n", o.folder.c_str());
    return 2;
  }
  f.root = fs::absolute(o.folder, ec).lexically_normal();
  if (!f.root.empty() && !f.root.has_filename()) f.root = f.root.parent_path();

  std::string dataDir = o.dataDir;
  if (dataDir.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "mjclient-data-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::fprintf(stderr, "mjclient: cannot make a temporary data folder\n");
      return 1;
    }
    dataDir = tmpl;
    f.tempData = true;
    gTempData = fs::absolute(dataDir, ec).lexically_normal().string();
    std::atexit(&RemoveTempData);
    std::set_terminate([] {
      RemoveTempData();
      std::abort();
    });
  }
  f.data = fs::absolute(dataDir, ec).lexically_normal();
  fs::create_directories(f.data / "data", ec);
  fs::create_directories(f.data / "persistent", ec);
  return std::nullopt;
}

// What the run saw, for the report.
struct RunRecord {
  bool virtualClock = false;
  int64_t ran = 0;             // the game's frames
  int64_t launcherFrames = 0;  // frames on the launcher's road
  std::vector<std::string> launcherTips;
  std::vector<std::string> errors;
  std::shared_ptr<BootRecorder> recorder = std::make_shared<BootRecorder>();
  // The last frame's state of start-up and of the loading screen.
  AppMain::BootStage stage = AppMain::BootStage::Created;
  float bar = 0.0f;
  std::string percent, tip;
  bool shown = false;
  // Start-up's steps with the frame each was reached in.
  std::vector<std::pair<int64_t, AppMain::BootStage>> steps;
  bool shotSaved = false;
  int32_t objects = 0;
  std::string scriptPath, reached;
};

// Boots the player on the run's clock with its folders, scripted input and log capture. An exit
// status when the run ends here (an input file that does not read).
std::optional<int> StartPlayer(const Options& o, const Folders& f, RunRecord& r) {
  using namespace engine;
  std::error_code ec;
  r.virtualClock = o.frames >= 0;
  Player::Boot(r.virtualClock ? ClockMode::Virtual : ClockMode::Real);
  // The Java classes the phone build carries (the app's own, the location SDK's).
  sdk::InstallPhoneStandIns();
  if (!o.inputScript.empty()) {
    std::string error;
    if (!InputSimulator::LoadScript(o.inputScript, error)) {
      std::fprintf(stderr, "mjclient: %s\n", error.c_str());
      if (f.tempData) RemoveTempData();
      return 2;
    }
  }
  // On the desktop the app's folders sit beside its data folder.
  Application::SetDataPath((f.data / "data").string());
  Application::SetPersistentDataPath((f.data / "persistent").string());
  const fs::path streaming = o.streamingDir.empty() ? f.root / "streaming" : fs::absolute(o.streamingDir, ec);
  if (fs::is_directory(streaming, ec)) Application::SetStreamingAssetsPath(streaming.string());
  if (fs::is_directory(f.root / "resources", ec)) Resources::SetRoot((f.root / "resources").string());

  // The report on standard output is the run's record; the engine's own console echo stays
  // off. A live run shows the scripts' lines and the errors on standard error as they come.
  Debug::SetConsoleEcho(false);
  gLive = !r.virtualClock;
  Debug::AddLogHandler([&errors = r.errors](const std::string& message, const std::string&, LogType type) {
    if (type != LogType::Error && type != LogType::Exception && type != LogType::Assert) return;
    if (gLive) std::fprintf(stderr, "%s: %s\n", LogTypeName(type), message.c_str());
    errors.push_back(message);
  });
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  return std::nullopt;
}

// Starts the game (at the splash scene with --launcher, else through the launcher's hand-over),
// runs its frames, writes the screenshot, and quits: the quit notification, then every service
// released the way the quit sequence takes them.
void Run(const Options& o, RunRecord& r) {
  using namespace engine;
  InitGameLoadingHandler::SetListener(r.recorder);
  LuaSvr::AddBindings("mjclient", &RegisterClientBindings);

  if (o.launcher) {
    // The app's own road: the splash scene loads the launcher scene, whose launcher checks for
    // patches and hands over.
    SceneManager::AddSceneSource([](const std::string& name, Scene&) {
      if (name != AppSplash::kLauncherScene) return false;
      GameObject::Create("Launcher")->AddComponent<KivLauncher::AppLauncher>();
      return true;
    });
    GameObject::Create("Splash")->AddComponent<AppSplash>();
  } else {
    // The launcher's hand-over: the game's UI plug-in factory and the share-and-login plug-in on
    // "SDKobj".
    GameObject* app = GameObject::Create(GameConst::GameObj_Name);
    Object::DontDestroyOnLoad(app);
    MurGameLaucher::Run(app, Ext::UI::MurUIPluginFactory::Instance(), ShareUtil::Plugin());
  }

  if (AppMain* m = AppMain::Instance()) r.steps.emplace_back(0, m->bootStage());
  int64_t frame = 0;
  const int32_t watch = Player::AddRenderHook([&] {
    ++frame;
    if (AppMain* m = AppMain::Instance()) {
      r.stage = m->bootStage();
      if (r.steps.empty() || r.steps.back().second != r.stage) r.steps.emplace_back(frame, r.stage);
    }
    if (auto* screen = KivLauncher::Loading::LoadingAgent::Instance()) {
      const std::string& t = screen->UI().warningShown() ? screen->UI().warningTips() : screen->UI().text();
      if (!t.empty() && (r.launcherTips.empty() || r.launcherTips.back() != t)) r.launcherTips.push_back(t);
    }
    if (LoadingAgent* agent = LoadingAgent::Instance()) {
      r.bar = agent->UI().fill();
      r.percent = agent->UI().percentText();
      r.tip = agent->UI().text();
      r.shown = agent->UI().IsActive();
    }
  });
  if (!o.screenshot.empty()) engine::ui::ScreenRenderer::enabled(true);
  const auto roadStart = std::chrono::steady_clock::now();
  if (r.virtualClock) {
    // Frame by frame, so that a background unpack of the first-run install counts as done
    // within the frame it started in: a run then takes the same frames every time.
    while (r.ran < o.frames && !Application::quitRequested()) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
      while (InternalResMgr* install = InternalResMgr::Current()) {
        if (!install->unpacking() || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The launcher's road waits for the network; its frames are not the game's.
      const auto* road = KivLauncher::AppLauncher::Instance();
      if (road != nullptr && !road->finished()) {
        // A road that never ends (a warning no one confirms) is given up after a while of real
        // time: its frames wait for the network, so their number says nothing of how long it took.
        ++r.launcherFrames;
        if (std::chrono::steady_clock::now() - roadStart > kLauncherRoadLimit) {
          Debug::LogError("mjclient: the launcher did not hand over within " +
                          std::to_string(kLauncherRoadLimit.count()) + " s");
          break;
        }
        WebRequestManager::Wait(2);
        Player::Step();
        continue;
      }
      Player::Step();
      ++r.ran;
    }
  } else {
    r.ran = Player::Run(o.frames);
  }
  Player::RemoveRenderHook(watch);
  if (!o.screenshot.empty()) {
    // A run of no frames has drawn nothing yet: draw the screen as it stands.
    if (engine::ui::ScreenRenderer::framesDrawn() == 0) {
      engine::Canvas::ForceUpdateCanvases();
      engine::ui::ScreenRenderer::Render();
    }
    std::string why;
    r.shotSaved = engine::ui::ScreenRenderer::SavePNG(o.screenshot, &why);
    if (!r.shotSaved) Debug::LogError("cannot write the screenshot " + o.screenshot + ": " + why);
  }
  // The quit notification (once, also when the run ended on a quit request).
  Player::RaiseQuit();
  r.objects = Player::objectCount();
  r.scriptPath = AppPath::ScriptPath;
  r.reached = KivLauncher::Setting::UpdateSetting::Version();
  // Whatever start-up reached, every service goes the same way the quit sequence takes them.
  ReleaseFramework(FrameworkRelease::Reset);
}

// The run's record on standard output.
void Report(const Options& o, const Folders& f, const RunRecord& r) {
  using namespace engine;
  std::printf("mjclient: %s\n", f.root.string().c_str());
  std::printf("  clock       %s\n", r.virtualClock ? "virtual" : "real");
  std::printf("  frames      %lld at %d fps\n", static_cast<long long>(r.ran),
              static_cast<int>(1.0 / Player::targetFrameDuration() + 0.5));
  std::printf("  game time   %.3f s (realtime since start-up %.3f s)\n", Time::timeAsDouble(),
              Time::realtimeSinceStartupAsDouble());
  std::printf("  objects     %d\n", r.objects);
  std::printf("  roots       data=%s streaming=%s resources=%s\n", f.tempData ? "temporary" : f.data.string().c_str(),
              Application::streamingAssetsPath().empty() ? "-" : "yes", Resources::root().empty() ? "-" : "yes");
  std::printf("  scripts     %s\n", r.scriptPath.c_str());
  if (o.launcher) {
    std::printf("  launcher    %lld frames, versions %s\n", static_cast<long long>(r.launcherFrames),
                r.reached.c_str());
    for (const std::string& t : r.launcherTips) std::printf("    %s\n", t.c_str());
  }
  const std::vector<BootRecorder::Report>& reports = r.recorder->reports;
  std::printf("  boot stages %zu reports\n", reports.size());
  int32_t lastStage = -1;
  for (const BootRecorder::Report& b : reports) {
    // One line per stage: its first and last report.
    if (b.stage == lastStage) continue;
    lastStage = b.stage;
    const BootRecorder::Report* last = &b;
    for (const BootRecorder::Report& s : reports)
      if (s.stage == b.stage) last = &s;
    int count = 0;
    for (const BootRecorder::Report& s : reports) count += s.stage == b.stage ? 1 : 0;
    std::printf("    stage %d   %d reports, to %.2f, bar %.2f\n", b.stage, count, last->progress, last->bar);
  }
  std::printf("  start-up    %s\n", StageName(r.stage));
  for (const auto& [at, s] : r.steps) std::printf("    frame %-4lld %s\n", static_cast<long long>(at), StageName(s));
  std::printf("  loading     bar %.3f %s tip \"%s\" %s\n", r.bar, r.percent.c_str(), r.tip.c_str(),
              r.shown ? "shown" : "hidden");
  std::printf("  lua         %s\n", r.stage == AppMain::BootStage::LuaRunning ? "started" : "did not start");
  std::printf("  script output, %zu lines\n", gScriptLineCount);
  for (const std::string& line : gFirstLines) std::printf("    %s\n", line.c_str());
  if (const size_t dropped = gScriptLineCount - gFirstLines.size() - gLastLines.size(); dropped > 0)
    std::printf("    ... %zu lines not kept ...\n", dropped);
  for (const std::string& line : gLastLines) std::printf("    %s\n", line.c_str());
  if (r.shotSaved) {
    std::printf("  screenshot  %s (%dx%d)\n", o.screenshot.c_str(), engine::ui::ScreenRenderer::width(),
                engine::ui::ScreenRenderer::height());
  }
  std::printf("  errors      %zu\n", r.errors.size());
  for (const std::string& e : r.errors) std::printf("    %s\n", e.c_str());
}

}  // namespace

int RunClient(int argc, char** argv) {
  Options options;
  if (auto rc = ParseOptions(argc, argv, options)) return *rc;
  Folders folders;
  if (auto rc = PrepareFolders(options, folders)) return *rc;
  // The record outlives the player: the log handler that fills it goes with the player.
  RunRecord record;
  if (auto rc = StartPlayer(options, folders, record)) return *rc;
  Run(options, record);
  Report(options, folders, record);
  engine::Player::Shutdown();
  if (folders.tempData) RemoveTempData();
  return record.stage == AppMain::BootStage::LuaRunning && record.errors.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
  try {
    return RunClient(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mjclient: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "mjclient: unknown error\n");
  }
  RemoveTempData();
  return 1;
}
