#pragma once
// Shared by the scene-side tests: a script folder for side files, the model table with the
// piece model bundle ("piece" -> "models/piece") served by started pools, and a recorder of the
// script calls by id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/PoolMgr.h"
#include "core/AppPath.h"
#include "core/KivLuaCall.h"
#include "foundation/ByteArray.h"
#include "platform/engine/Time.h"
#include "platform/tween/Tween.h"
#include "support/LuaCallRecorder.h"
#include "support/PoolTestUtil.h"

namespace scenetest {

using pooltest::TableBytes;

class SceneFixture : public pooltest::TablePoolFixture {
 protected:
  void SetUp() override {
    TablePoolFixture::SetUp();
    AppPath::ScriptPath = persistentPath() + "/scripts/";
    WriteFile(AppPath::ConfigPath, "ModelConfig.txt",
              TableBytes({{"piece", R"({"Id":"piece","ResPath":"models/piece"})"},
                          {"ghost", R"({"Id":"ghost","ResPath":"models/nowhere"})"}}));
    ASSERT_TRUE(LoadTables());
    ASSERT_TRUE(StartPools({"models/piece", "shader/common"}));
    calls_ = std::make_shared<mjtest::LuaCallRecorder>();
    KivLuaCallMgr::Register(calls_);
  }
  void TearDown() override {
    KivLuaCallMgr::Release();
    tween::Tweens::Clear();
    TablePoolFixture::TearDown();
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
