/*
 * Keeps asset tests apart by releasing the process-wide asset services, timers, bundles and
 * loading agent before the base player goes down. A test fills res_, often with bytes from
 * ManifestBytes, which wraps one EntryJson record per bundle, and then calls StartUp to run the
 * loader until its callback reports.
 */
#pragma once
// A player with the asset system's services torn down after each test, and helpers to write
// manifests by hand.
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetCache.h"
#include "assets/AssetMgr.h"
#include "assets/AssetThread.h"
#include "assets/LoaderMgr.h"
#include "assets/MAssetBundleManifest.h"
#include "core/KivLoadingAgent.h"
#include "core/TimerMgr.h"
#include "foundation/ByteArray.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/ResourcesAssets.h"
#include "support/AssetTestUtil.h"
#include "support/PlayerFixture.h"

class AssetsFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    res_ = persistentPath() + "/res";
    KivLauncher::KivLoadingAgent::Reset();
  }
  void TearDown() override {
    KivBundle::AssetMgr::Release();
    KivBundle::MAssetBundleManifest::Dispose();
    KivBundle::LoaderMgr::Dispose();
    KivBundle::AssetCache::Dispose();
    KivBundle::AssetThread::Release();
    KivTimer::TimerMgr::Release();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::ResourcesAssets::ClearCache();
    KivLauncher::KivLoadingAgent::Reset();
    PlayerFixture::TearDown();
  }

  using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
  static std::string EntryJson(const std::string& name, const std::vector<std::string>& deps) {
    std::string j = "{\"name\":\"" + name + "\",\"Dependencies\":[";
    // The comma goes before every item but the first, so deps a and b give ["a","b"] and none
    // gives []. Names are not escaped, so they must hold no quotes or backslashes.
    for (size_t i = 0; i < deps.size(); ++i) j += (i ? ",\"" : "\"") + deps[i] + "\"";
    return j + "]}";
  }
  static std::string ManifestBytes(const Entries& entries) {
    KivUtils::ByteArray b;
    // The entry count comes first, then one UTF string per entry, in the given order.
    b.WriteInt(static_cast<int32_t>(entries.size()));
    for (const auto& [n, d] : entries) b.WriteUTF(EntryJson(n, d));
    return std::string(b.View().begin(), b.View().end());
  }

  // Starts the queue on res_ with the manifest "<name>.mainfest" and steps until it reports.
  bool StartUp(const std::string& name = "res") {
    bool done = false, ok = false;
    KivBundle::AssetLoader::initilizeAsyc(res_, name, [&](bool r) {
      done = true;
      ok = r;
    });
    // Steps at most ten frames; no report by then returns false, just like a reported failure.
    for (int i = 0; i < 10 && !done; ++i) StepFrames(1);
    return done && ok;
  }

  std::string res_;
};
