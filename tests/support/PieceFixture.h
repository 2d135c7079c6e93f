#pragma once
// Shared by the piece tests: model tables and mjpack-made model bundles ("models/piece",
// "models/piece2", "models/desk"), the pools started on them, the empty piece template
// "prefab/roleTemp" among the built-in resources, and a recorder of what the pieces report to
// the scripts by call id.
//
// Model records: 1 the tile model at Scale 2 (collider box 1 x 2 x 0.5), 2 the same model at
// Scale 0 (the fallback record), 3 the second model at Scale 1, 4 the table at Scale 1,
// 5 a record without a model name, 9 a model whose bundle does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/ConfMgr.h"
#include "assets/PoolMgr.h"
#include "board/ChessMgr.h"
#include "core/AppPath.h"
#include "core/KivLuaCall.h"
#include "foundation/ByteArray.h"
#include "foundation/FileProxy.h"
#include "support/PoolTestUtil.h"

namespace piecetest {

// One report to the scripts: the call id and its arguments as integers (bools as 0 or 1).
struct LuaReport {
  int32_t id = 0;
  std::vector<int64_t> args;
};

class LuaRecorder : public IKivLua {
 public:
  std::vector<LuaReport> reports;
  // Called with each report as it arrives (to look at the world at that moment).
  std::function<void(const LuaReport&)> onReport;
  std::vector<LuaReport> Of(int32_t id) const {
    std::vector<LuaReport> out;
    for (const auto& r : reports) {
      if (r.id == id) out.push_back(r);
    }
    return out;
  }

  void call(Any a1) override { Add({a1}); }
  void call(Any a1, Any a2) override { Add({a1, a2}); }
  void call(Any a1, Any a2, Any a3) override { Add({a1, a2, a3}); }
  void call(Any a1, Any a2, Any a3, Any a4) override { Add({a1, a2, a3, a4}); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5) override { Add({a1, a2, a3, a4, a5}); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6) override { Add({a1, a2, a3, a4, a5, a6}); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7) override { Add({a1, a2, a3, a4, a5, a6, a7}); }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8) override {
    Add({a1, a2, a3, a4, a5, a6, a7, a8});
  }
  void call(Any a1, Any a2, Any a3, Any a4, Any a5, Any a6, Any a7, Any a8, Any a9) override {
    Add({a1, a2, a3, a4, a5, a6, a7, a8, a9});
  }
  void Dispatch(const std::string&, int16_t, const KivUtils::ByteArray&) override {}

 private:
  static int64_t Num(const Any& a) {
    return std::visit(
        [](const auto& v) -> int64_t {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t>) {
            return static_cast<int64_t>(v);
          } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
            return static_cast<int64_t>(v);
          } else {
            return -1;
          }
        },
        a.storage());
  }
  void Add(std::vector<Any> all) {
    LuaReport r;
    r.id = static_cast<int32_t>(Num(all[0]));
    for (size_t i = 1; i < all.size(); ++i) r.args.push_back(Num(all[i]));
    reports.push_back(std::move(r));
    if (onReport) onReport(reports.back());
  }
};

using pooltest::TableBytes;

class PieceFixture : public pooltest::PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    KivFile::FileProxy::ResetHandler();
    AppPath::Clear();
    AppPath::ConfigPath = persistentPath() + "/config";
    WriteFile(AppPath::ConfigPath, "ModelConfig.txt",
              TableBytes({{"piece", R"({"Id":"piece","ResPath":"models/piece"})"},
                          {"piece2", R"({"Id":"piece2","ResPath":"models/piece2"})"},
                          {"desk", R"({"Id":"desk","ResPath":"models/desk"})"},
                          {"ghost", R"({"Id":"ghost","ResPath":"models/nowhere"})"}}));
    WriteFile(AppPath::ConfigPath, "ModelInfo.txt",
              TableBytes({{"1", R"({"ID":1,"Model":"piece","Scale":2,"width":1,"height":2,"volume":0.5})"},
                          {"2", R"({"ID":2,"Model":"piece","Scale":0})"},
                          {"3", R"({"ID":3,"Model":"piece2","Scale":1})"},
                          {"4", R"({"ID":4,"Model":"desk","Scale":1})"},
                          {"5", R"({"ID":5,"Model":""})"},
                          {"9", R"({"ID":9,"Model":"ghost"})"}}));
    bool loaded = false;
    KivUtils::ConfMgr::Instance()->Create([&] { loaded = true; });
    for (int i = 0; i < 10 && !loaded; ++i) StepFrames(1);
    ASSERT_TRUE(loaded);

    for (const char* b : {"models/piece", "models/piece2", "models/desk", "shader/common"}) {
      assettest::PackFixture(b, streamingPath());
    }
    assettest::WriteManifest(streamingPath(), "res");
    std::filesystem::create_directories(res_);
    std::filesystem::copy_file(streamingPath() + "/res.mainfest", res_ + "/res.mainfest");
    bool started = false;
    KivBundle::PoolMgr::initilizeAsyc(res_, "res", [&](bool ok) { started = ok; });
    for (int i = 0; i < 10 && !started; ++i) StepFrames(1);
    ASSERT_TRUE(started);

    WriteFile(resourcesPath(), "prefab/roleTemp.prefab", R"({"name": "roleTemp"})");

    lua_ = std::make_shared<LuaRecorder>();
    KivLuaCallMgr::Register(lua_);
  }
  void TearDown() override {
    ChessMgr::Release();
    ChessMgr::Chesss.RemoveAll();
    ChessMgr::Chesss.Clear();
    KivLuaCallMgr::Release();
    KivUtils::ConfMgr::Release();
    AppPath::Clear();
    PoolFixture::TearDown();
    KivFile::FileProxy::ResetHandler();
  }

  // A record of type `type` with model record `skin`, its model record taken from the tables.
  static std::shared_ptr<ChessData> Record(int32_t id, int32_t type, int32_t skin) {
    auto d = std::make_shared<ChessData>();
    d->id = id;
    d->type = type;
    d->skinId = skin;
    d->ChangModel(skin);
    return d;
  }
  // Steps frames until the bundles have loaded and the pools answered.
  void Settle(int frames = 8) { StepFrames(frames); }

  std::shared_ptr<LuaRecorder> lua_;
};

}  // namespace piecetest
