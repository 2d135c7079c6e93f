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

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/PoolMgr.h"
#include "board/ChessMgr.h"
#include "core/AppPath.h"
#include "core/KivLuaCall.h"
#include "foundation/ByteArray.h"
#include "support/LuaCallRecorder.h"
#include "support/PoolTestUtil.h"

namespace piecetest {

using pooltest::TableBytes;

class PieceFixture : public pooltest::TablePoolFixture {
 protected:
  void SetUp() override {
    TablePoolFixture::SetUp();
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
    ASSERT_TRUE(LoadTables());
    ASSERT_TRUE(StartPools({"models/piece", "models/piece2", "models/desk", "shader/common"}));

    WriteFile(resourcesPath(), "prefab/roleTemp.prefab", R"({"name": "roleTemp"})");

    lua_ = std::make_shared<mjtest::LuaCallRecorder>();
    KivLuaCallMgr::Register(lua_);
  }
  void TearDown() override {
    ChessMgr::Release();
    ChessMgr::Chesss.RemoveAll();
    ChessMgr::Chesss.Clear();
    KivLuaCallMgr::Release();
    TablePoolFixture::TearDown();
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

  std::shared_ptr<mjtest::LuaCallRecorder> lua_;
};

}  // namespace piecetest
