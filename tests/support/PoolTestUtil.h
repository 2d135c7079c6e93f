#pragma once
// Shared by the pool tests: a rectangle-layout component that prefabs can carry, a recorder for pool callbacks, a
// fixture that tears the pools down after each test and starts them on what a test packed, and one that adds the
// table manager's config folder and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/BasePool.h"
#include "assets/ConfMgr.h"
#include "assets/PoolCacheMgr.h"
#include "assets/PoolMgr.h"
#include "assets/PoolObj.h"
#include "assets/PoolTask.h"
#include "core/AppPath.h"
#include "foundation/ByteArray.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Lifetime.h"
#include "support/AssetsFixture.h"
#include "ui/UIPluginFactory.h"

namespace pooltest {

using TableRows = std::vector<std::pair<std::string, std::string>>;

// A configuration table file as the table manager reads it: the row count, then each key with
// its JSON record. `count` is written as given, for files whose count and records disagree.
inline std::string TableBytes(int32_t count, const TableRows& rows) {
  KivUtils::ByteArray b;
  b.WriteInt(count);
  for (const auto& [key, json] : rows) {
    b.WriteUTF(key);
    b.WriteUTF(json);
  }
  return std::string(b.View().begin(), b.View().end());
}
inline std::string TableBytes(const TableRows& rows) { return TableBytes(static_cast<int32_t>(rows.size()), rows); }

// One answer of a pool callback.
struct Answer {
  std::string tag;
  std::string id;
  bool ok = false;
  engine::Handle<engine::GameObject> obj;
  std::shared_ptr<engine::Object> asset;
};

struct Recorder {
  std::vector<Answer> answers;
  engine::Lifetime owner;
  // Each tag is its own operation, so callbacks of different tags are different callbacks.
  std::map<std::string, std::unique_ptr<char>> ops;
  const void* Op(const std::string& tag) {
    auto& p = ops[tag];
    if (!p) p = std::make_unique<char>(0);
    return p.get();
  }
  KivBundle::PoolObjectCallback Obj(const std::string& tag = "") {
    return KivBundle::PoolObjectCallback::Token(owner.token(), Op(tag),
                                                [this, tag](const std::string& id, bool ok, engine::GameObject* go) {
                                                  answers.push_back({tag, id, ok, go, nullptr});
                                                });
  }
  KivBundle::PoolAssetCallback Asset(const std::string& tag = "") {
    return KivBundle::PoolAssetCallback::Token(
        owner.token(), Op(tag), [this, tag](const std::string& id, bool ok, std::shared_ptr<engine::Object> a) {
          answers.push_back({tag, id, ok, nullptr, a});
        });
  }
  std::vector<std::string> Tags() const {
    std::vector<std::string> t;
    for (const auto& a : answers) t.push_back(a.tag);
    return t;
  }
};

class PoolFixture : public AssetsFixture {
 protected:
  void TearDown() override {
    KivBundle::PoolCacheMgr::Release();
    KivBundle::PoolTaskMgr::Release();
    KivUI::UIPluginFactory::Register(nullptr);
    AssetsFixture::TearDown();
  }

  // Packs the given fixture bundles into the streaming folder beside what the test packed there
  // itself, writes the manifest "res" of it all, copies that into res_ and starts the pools on
  // it; true once they have started.
  bool StartPools(const std::vector<std::string>& fixtureBundles = {}) {
    for (const auto& b : fixtureBundles) assettest::PackFixture(b, streamingPath());
    assettest::WriteManifest(streamingPath(), "res");
    std::filesystem::create_directories(res_);
    std::filesystem::copy_file(streamingPath() + "/res.mainfest", res_ + "/res.mainfest");
    bool started = false;
    KivBundle::PoolMgr::initilizeAsyc(res_, "res", [&](bool ok) { started = ok; });
    for (int i = 0; i < 10 && !started; ++i) StepFrames(1);
    return started;
  }
};

// Pools and the table manager: the config folder under the persistent folder, where a test
// writes its tables before LoadTables; the tables and the folders are released after each test.
class TablePoolFixture : public PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    KivFile::FileProxy::ResetHandler();
    AppPath::Clear();
    AppPath::ConfigPath = persistentPath() + "/config";
  }
  void TearDown() override {
    KivUtils::ConfMgr::Release();
    AppPath::Clear();
    PoolFixture::TearDown();
    KivFile::FileProxy::ResetHandler();
  }

  // Loads the tables written under AppPath::ConfigPath; true once they have arrived.
  bool LoadTables() {
    bool loaded = false;
    KivUtils::ConfMgr::Instance()->Create([&] { loaded = true; });
    for (int i = 0; i < 10 && !loaded; ++i) StepFrames(1);
    return loaded;
  }
};

}  // namespace pooltest
