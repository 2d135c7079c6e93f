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
#include "support/PoolTestUtil.h"

namespace scenetest {

// Script calls as (id, first argument as a double; 0 when none).
class CallRecorder : public IKivLua {
 public:
  std::vector<std::pair<int32_t, double>> calls;

  void call(Any a1) override { Add(a1, Any(0)); }
  void call(Any a1, Any a2) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any, Any) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any, Any, Any) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any, Any, Any, Any) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any, Any, Any, Any, Any) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any, Any, Any, Any, Any, Any) override { Add(a1, a2); }
  void call(Any a1, Any a2, Any, Any, Any, Any, Any, Any, Any) override { Add(a1, a2); }
  void Dispatch(const std::string&, int16_t, const KivUtils::ByteArray&) override {}

 private:
  static double Num(const Any& a) {
    return std::visit(
        [](const auto& v) -> double {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_arithmetic_v<V>) {
            return static_cast<double>(v);
          } else {
            return -1;
          }
        },
        a.storage());
  }
  void Add(const Any& id, const Any& arg) { calls.emplace_back(static_cast<int32_t>(Num(id)), Num(arg)); }
};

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
    calls_ = std::make_shared<CallRecorder>();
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

  std::shared_ptr<CallRecorder> calls_;
};

}  // namespace scenetest
