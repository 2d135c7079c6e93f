/*
 * Builds the surroundings an effect test runs in and records what the effects report back. The
 * fixture writes the model table, loads it, starts the pools and adds a tagged camera; a test then
 * makes a TestActor and an EffectData, passes the callbacks of Calls along, and reads the recorded
 * ids and error texts. The effect manager and its shown-effect count are static and outlive a
 * test, so teardown releases the one and zeroes the other.
 */
#pragma once
// Shared by the effect tests: the pools started on the "models/piece" bundle under the effect
// model id "fx_piece" (a mesh renderer on the root and a child with a particle system), a main
// camera, an actor with settable values, and a recorder of the effect callbacks and error logs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppPath.h"
#include "core/TimerMgr.h"
#include "effects/EffectCommon.h"
#include "effects/EffectMgr.h"
#include "foundation/ByteArray.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "support/AssetTestUtil.h"
#include "support/PoolTestUtil.h"
#include "world/AppAudioWidget.h"

namespace fxtest {

// The model is a child of go, so moving go carries it along. Transform() turns null once go is
// destroyed, which lets a test play an actor that has gone; Forward() has no such check and needs
// go alive.
class TestActor : public IEffectActor {
 public:
  explicit TestActor(const engine::Vector3& at, std::string name = "actor") {
    go = engine::GameObject::Create(std::move(name));
    go->transform()->position(at);
    model = engine::GameObject::Create("model");
    model->transform()->SetParent(go->transform(), false);
  }
  int64_t ID() override { return id; }
  bool Initilized() override { return ready; }
  engine::Vector3 Forward() override { return go->transform()->forward(); }
  float EffectScale() override { return effectScale; }
  float SelectedScale() override { return selectedScale; }
  float BillBoardHight() override { return billboard; }
  engine::Transform* Transform() override { return engine::IsAlive(go) ? go->transform() : nullptr; }
  engine::GameObject* ModelObject() override { return model; }
  float BeamLift() override { return lift; }

  int64_t id = 77;
  bool ready = true;
  float effectScale = 2.0f;
  float selectedScale = 5.0f;
  float billboard = 1.5f;
  float lift = 0.0f;
  engine::GameObject* go = nullptr;
  engine::GameObject* model = nullptr;
};

inline EffectActorRef Ref(const std::shared_ptr<TestActor>& a) { return a ? EffectActorRef(a) : EffectActorRef(); }

// Both callbacks capture this, so the Calls object must stay in place for as long as an effect may
// still call them.
struct Calls {
  std::vector<std::pair<int32_t, bool>> completes;  // id, with an object
  std::vector<int32_t> begins;
  EffectPlayComplete Complete() {
    return [this](int32_t id, engine::GameObject* go) { completes.emplace_back(id, go != nullptr); };
  }
  OnEffectBegin Begin() {
    return [this](int32_t id) { begins.push_back(id); };
  }
};

using pooltest::TableBytes;

class EffectFixture : public pooltest::TablePoolFixture {
 protected:
  void SetUp() override {
    TablePoolFixture::SetUp();
    // The table must be on disk before LoadTables() reads it. The row fx_ghost names a bundle that
    // StartPools() is not given.
    WriteFile(AppPath::ConfigPath, "ModelConfig.txt",
              TableBytes({{"fx_piece", R"({"Id":"fx_piece","ResPath":"models/piece"})"},
                          {"fx_ghost", R"({"Id":"fx_ghost","ResPath":"models/nowhere"})"}}));
    ASSERT_TRUE(LoadTables());
    ASSERT_TRUE(StartPools({"models/piece", "shader/common"}));
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->tag("MainCamera");
    camera = cam->AddComponent<engine::Camera>();
    logId_ = engine::Debug::AddLogHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error || t == engine::LogType::Exception) errors.push_back(m);
    });
    EffectMgr::_showEffectCount = 0;
  }
  void TearDown() override {
    // The handler writes to this fixture's errors, so it goes first; what the releases below log
    // is not recorded.
    engine::Debug::RemoveLogHandler(logId_);
    EffectMgr::Release();
    EffectMgr::_showEffectCount = 0;
    EffectCommon::InstallDeskID(nullptr);
    AppAudioWidget::Release();
    TablePoolFixture::TearDown();
  }
  // The id is derived from the unique id, so uid 5 gives id 905 and a test can tell which of the
  // two it got back.
  static std::shared_ptr<EffectData> Data(int32_t uid, int32_t etype = EffectType::Simple, std::string bundle = "",
                                          float duration = 0.0f) {
    auto d = std::make_shared<EffectData>();
    d->uniqueID = uid;
    d->id = 900 + uid;
    d->etype = etype;
    d->bundle = std::move(bundle);
    d->duration = duration;
    return d;
  }
  bool HasError(const std::string& part) const {
    for (const auto& e : errors) {
      if (e.find(part) != std::string::npos) return true;
    }
    return false;
  }
  engine::Camera* camera = nullptr;
  std::vector<std::string> errors;
  Calls calls;

 private:
  int32_t logId_ = 0;
};

}  // namespace fxtest
