#pragma once
// Shared by the scene-side tests: a script folder for side files, the model table with the
// piece model bundle ("piece" -> "models/piece") served by started pools, and a recorder of the
// script calls by id.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/ConfMgr.h"
#include "assets/PoolMgr.h"
#include "core/AppPath.h"
#include "core/KivLuaCall.h"
#include "foundation/ByteArray.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Time.h"
#include "platform/tween/Tween.h"
#include "support/LuaCallRecorder.h"
#include "support/PoolTestUtil.h"

namespace scenetest {

using pooltest::TableBytes;

class SceneFixture : public pooltest::PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    KivFile::FileProxy::ResetHandler();
    AppPath::Clear();
    AppPath::ConfigPath = persistentPath() + "/config";
    AppPath::ScriptPath = persistentPath() + "/scripts/";
    WriteFile(AppPath::ConfigPath, "ModelConfig.txt",
              TableBytes({{"piece", R"({"Id":"piece","ResPath":"models/piece"})"},
                          {"ghost", R"({"Id":"ghost","ResPath":"models/nowhere"})"}}));
    bool loaded = false;
    KivUtils::ConfMgr::Instance()->Create([&] { loaded = true; });
    for (int i = 0; i < 10 && !loaded; ++i) StepFrames(1);
    ASSERT_TRUE(loaded);
    for (const char* b : {"models/piece", "shader/common"}) assettest::PackFixture(b, streamingPath());
    assettest::WriteManifest(streamingPath(), "res");
    std::filesystem::create_directories(res_);
    std::filesystem::copy_file(streamingPath() + "/res.mainfest", res_ + "/res.mainfest");
    bool started = false;
    KivBundle::PoolMgr::initilizeAsyc(res_, "res", [&](bool ok) { started = ok; });
    for (int i = 0; i < 10 && !started; ++i) StepFrames(1);
    ASSERT_TRUE(started);
    calls_ = std::make_shared<mjtest::LuaCallRecorder>();
    KivLuaCallMgr::Register(calls_);
  }
  void TearDown() override {
    KivLuaCallMgr::Release();
    KivUtils::ConfMgr::Release();
    tween::Tweens::Clear();
    AppPath::Clear();
    PoolFixture::TearDown();
    KivFile::FileProxy::ResetHandler();
  }
  void WriteScript(const std::string& rel, const std::string& text) { WriteFile(AppPath::ScriptPath, rel, text); }
  // Frames of exactly one fixed step each, for `seconds`.
  void Run(double seconds) {
    const double step = engine::Time::fixedDeltaTime();
    for (double t = 0; t < seconds - 1e-9; t += step) engine::Player::Step(step);
  }

  std::shared_ptr<mjtest::LuaCallRecorder> calls_;
};

}  // namespace scenetest
