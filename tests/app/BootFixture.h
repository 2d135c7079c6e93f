#pragma once
// A game for start-up tests: the built-in configurations, loose scripts under the script folder
// with a script archive beside them (so the first-run check passes), and an empty bundle
// manifest. Tests then hand over to AppMain as the launcher does and step frames.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppMain.h"
#include "app/MurGameLaucher.h"
#include "core/GameConst.h"
#include "core/KivLuaCall.h"
#include "foundation/ByteArray.h"
#include "foundation/MurFS.h"
#include "launcher/InternalResMgr.h"
#include "platform/engine/GameObject.h"
#include "support/FrameworkFixture.h"
#include "support/LuaCallRecorder.h"

class BootFixture : public FrameworkFixture {
 protected:
  static constexpr const char* kCoreCfg = R"({
    "absRootPath": "mjgame/", "absScriptPath": "scripts/", "absLogPath": "log/",
    "absResourcePath": "res/", "absCfgPath": "Cfg/", "absConfigPath": "config/",
    "zipFile": "res.zip", "pkgFile": "scripts.pkg", "mainfest": "res", "entryCfg": "AppCfg.json",
    "altasConfFile": "AtlasConf", "absServerLstPath": "ServerLst.json",
    "platformCfg": "PlatformCfg.json", "installCfg": "install.txt", "buildFrom": "ci",
    "appTag": "mj", "sdkTag": "debug", "sdkCfg": "SDKCfg.json"})";

  void SetUp() override {
    FrameworkFixture::SetUp();
    game_ = rootPath() + "/mjgame";
    WriteFile(resourcesPath(), "Cfg/CoreCfg.json", kCoreCfg);
    const std::string appCfg = std::string(R"({"log": 3, "clientVersion": "1.2.3", "resVersion": "4.5.6",)") +
                               R"( "isdevelop": )" + (develop_ ? "true" : "false") + "}";
    WriteFile(resourcesPath(), "Cfg/AppCfg.json", appCfg);
    WriteFile(resourcesPath(), "Cfg/AppCfg_debug.json", appCfg);
    WriteFile(resourcesPath(), "Cfg/PlatformCfg_mj.json", R"({"channel": "7", "appTag": "mj"})");
    WriteFile(resourcesPath(), "Cfg/ServerLst.json", "[]");
    // The loading screen's template (the launcher's screen is not there to adopt).
    WriteFile(resourcesPath(), "games/default/update.prefab", R"({"name": "LoadingUI"})");
    WriteScript("Lua/base.lua", "");
    WriteScript("main.lua", "function Main() mainCalls = (mainCalls or 0) + 1 end\n");
  }

  void WriteScript(const std::string& rel, const std::string& text) { WriteFile(game_ + "/scripts", rel, text); }

  // The installed script archive (its content is not read: the scripts are loose).
  void WriteArchive() {
    const std::string src = WriteFile(tempPath(), "pkg/readme.txt", "packed");
    auto writer = MurFS::MurFSFileWriter::GetWriter(game_ + "/scripts/scripts.pkg");
    writer->WriteFiles(tempPath() + "/pkg", {src});
    writer->Dispose();
  }
  void WriteManifest() {
    KivUtils::ByteArray b;
    b.WriteInt(0);
    WriteFile(game_ + "/res", "res.mainfest", std::string(b.View().begin(), b.View().end()));
  }
  // A game whose install check passes and whose manifest reads.
  void WriteGame() {
    WriteArchive();
    WriteManifest();
  }

  // The launcher's hand-over.
  AppMain* HandOver() {
    app_ = engine::GameObject::Create(GameConst::GameObj_Name);
    MurGameLaucher::Run(app_, nullptr, nullptr);
    return AppMain::Instance();
  }
  // Steps until start-up has come to `stage` (at most `limit` frames); the frames it took.
  // A background unpack of the first-run install counts as done within the frame it runs in.
  int StepUntil(AppMain::BootStage stage, int limit = 20) {
    for (int i = 1; i <= limit; ++i) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (InternalResMgr* install = InternalResMgr::Current()) {
        if (!install->unpacking() || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      StepFrames(1);
      if (AppMain::Instance() && AppMain::Instance()->bootStage() == stage) return i;
    }
    return -1;
  }

  std::string game_;
  bool develop_ = false;
  engine::GameObject* app_ = nullptr;
};
