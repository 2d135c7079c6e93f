// The request queue over mjpack-built bundles: dependencies, patched over packaged copies,
// joins and priorities, failures, built-in resources, cached parts, gone owners and throwing
// callbacks.
#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Prefab.h"
#include "support/AssetsFixture.h"

using namespace KivBundle;

namespace {
// Records completions as "path:ok" or "path:null" in the order they arrive.
struct Log {
  std::vector<std::string> order;
  // Completions are tied to this token and capture the Log by pointer. Once the Log is gone its
  // token lapses, so a late answer is not delivered to it.
  engine::Lifetime owner;
  // A tag replaces the path in the record, which lets a test tell apart several requests for the
  // same bundle.
  AssetComplete Done(const std::string& tag = "") {
    return AssetComplete(CallbackOwner::Token(owner.token()),
                         [this, tag](const std::string& p, std::shared_ptr<KivAsset> a) {
                           order.push_back((tag.empty() ? p : tag) + (a ? ":ok" : ":null"));
                         });
  }
};
}  // namespace

class AssetMgrTest : public AssetsFixture {
 protected:
  // Every fixture bundle packed as the packaged copy, with the manifest under the resource root.
  void PackagedSetUp() {
    // The bundles go only to the packaged location, with just the manifest under the resource
    // root. A test that wants a patched copy adds it there afterwards.
    for (const auto& b : assettest::FixtureBundles()) assettest::PackFixture(b, streamingPath());
    assettest::WriteManifest(streamingPath(), "res");
    std::filesystem::create_directories(res_);
    std::filesystem::copy_file(streamingPath() + "/res.mainfest", res_ + "/res.mainfest");
    ASSERT_TRUE(StartUp());
  }
  void Load(const std::string& path, AssetComplete done, bool priority = false, AssetProgress progress = nullptr,
            bool builtIn = false) {
    AssetLoader::WWW(path, std::move(done), nullptr, std::move(progress), true, builtIn, priority);
  }
};

TEST_F(AssetMgrTest, MissingManifestFailsStartUp) { EXPECT_FALSE(StartUp("absent")); }

TEST_F(AssetMgrTest, BundleArrivesWithItsDependenciesAndThePatchedCopyWins) {
  PackagedSetUp();
  // A patched copy of the texture bundle under the resource root, with something extra in it.
  const std::string patchSrc = rootPath() + "/patch";
  // The patched copy is the original source plus one more file. That extra asset is what shows
  // later which of the two copies was read.
  std::filesystem::copy(assettest::kSources + "/textures/face", patchSrc);
  WriteFile(patchSrc, "patched.txt", "new");
  // Packed after start-up, so the choice between patched and packaged copy must be made when the
  // bundle is loaded.
  assettest::Pack(patchSrc, res_ + "/textures/face");

  std::shared_ptr<KivAsset> got;
  std::vector<std::tuple<std::string, int, int>> progress;
  engine::Lifetime owner;
  // Requested in mixed case; the callback receives the path in lower case.
  Load("Models/Tile",
       AssetComplete(CallbackOwner::Token(owner.token()),
                     [&](const std::string& p, std::shared_ptr<KivAsset> a) {
                       EXPECT_EQ(p, "models/tile");
                       got = a;
                     }),
       false,
       AssetProgress(CallbackOwner::Token(owner.token()), [&](const std::string& part, int32_t n, int32_t total) {
         progress.emplace_back(part, n, total);
       }));
  StepFrames(3);
  ASSERT_TRUE(got);
  auto prefab = std::dynamic_pointer_cast<engine::Prefab>(got->Content());
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->rootName(), "Tile");
  // There is one progress call for each part: the bundle itself, the face texture and the common
  // shader. The last one reports 3 of 3.
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(std::get<1>(progress.back()), 3);
  EXPECT_EQ(std::get<2>(progress.back()), 3);
  auto face = AssetLoader::GetAsset("TEXTURES/FACE");
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->Asset()->Contains("patched")) << "the patched copy under the resource root is read";
  EXPECT_TRUE(AssetLoader::GetAsset("shader/common"));
  EXPECT_EQ(AssetMgr::Instance()->Status(), AssetMgr::WorkStatus::Idle);
}

TEST_F(AssetMgrTest, JoinsAndPrioritiesDecideTheOrder) {
  PackagedSetUp();
  Log log;
  // The queue is idle, so this request starts at once and never appears in the waiting list
  // checked below.
  Load("models/tile", log.Done("tile"));
  Load("audio/ding", log.Done("ding"));
  // A priority request goes to the very front, so the later one, "p2", ends up ahead of "p1".
  Load("shader/common", log.Done("p1"), true);
  Load("scenes/table", log.Done("p2"), true);
  // The same path as the running request, apart from case, so it joins that one and takes no place
  // in the queue.
  Load("MODELS/TILE", log.Done("tile-join"));
  // "audio/ding" is still waiting rather than running, so this second request is queued on its own
  // and the path is listed twice.
  Load("audio/ding", log.Done("ding-again"));
  EXPECT_EQ(AssetMgr::Instance()->WaitingPaths(),
            (std::vector<std::string>{"scenes/table", "shader/common", "audio/ding", "audio/ding"}));
  StepFrames(20);
  // The joined caller is answered right after the one it joined, then the queue is served from the
  // front.
  EXPECT_EQ(log.order,
            (std::vector<std::string>{"tile:ok", "tile-join:ok", "p2:ok", "p1:ok", "ding:ok", "ding-again:ok"}));
}

TEST_F(AssetMgrTest, MissingBundleAnswersEveryJoinedCallerWithNothing) {
  PackagedSetUp();
  Log log;
  // The first request is running when the second arrives, so "b" joins "a" and one failure has to
  // answer both. The third request shows that the queue moves on afterwards.
  Load("missing/thing", log.Done("a"));
  Load("missing/thing", log.Done("b"));
  Load("audio/ding", log.Done("next"));
  StepFrames(6);
  EXPECT_EQ(log.order, (std::vector<std::string>{"a:null", "b:null", "next:ok"}));
  // The message counts the parts loaded against the total: none of one. The text after "reason = "
  // is left out of the comparison.
  EXPECT_TRUE(engine::Debug::RecentContains(
      "loadAsync Fail url = missing/thing count = 0 _loaderCandidateItem.ResourceTotal = 1 reason = ",
      engine::LogType::Error));
  EXPECT_FALSE(AssetLoader::GetAsset("missing/thing"));
}

TEST_F(AssetMgrTest, MissingDependencyStillDeliversTheBundle) {
  for (const auto& b : assettest::FixtureBundles()) assettest::PackFixture(b, res_);
  // The manifest is written by hand so that it can name a dependency for which no bundle exists.
  WriteFile(res_, "res.mainfest", ManifestBytes({{"models/tile", {"shader/common", "gone/away"}}}));
  ASSERT_TRUE(StartUp());
  Log log;
  Load("models/tile", log.Done());
  StepFrames(4);
  // The answer depends on the requested bundle alone; the missing dependency is only logged as an
  // error.
  EXPECT_EQ(log.order, (std::vector<std::string>{"models/tile:ok"}));
  EXPECT_TRUE(engine::Debug::RecentContains("loadAsync Fail url = gone/away", engine::LogType::Error));
}

TEST_F(AssetMgrTest, BuiltInRequestHasOnePartAndAMissingOneCachesNothing) {
  // The manifest gives this path a dependency on purpose. The total of 1 below then shows that a
  // built-in request does not follow the manifest.
  WriteFile(res_, "res.mainfest", ManifestBytes({{"cfg/table", {"shader/common"}}}));
  // The resource is requested without its extension, and in different case.
  WriteFile(resourcesPath(), "cfg/table.json", "{}");
  ASSERT_TRUE(StartUp());
  engine::Lifetime owner;
  int total = 0;
  Log log;
  Load("Cfg/Table", log.Done(), false,
       AssetProgress(CallbackOwner::Token(owner.token()), [&](const std::string&, int32_t, int32_t t) { total = t; }),
       true);
  Load("cfg/absent", log.Done(), false, nullptr, true);
  StepFrames(4);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(log.order, (std::vector<std::string>{"cfg/table:ok", "cfg/absent:null"}));
  EXPECT_TRUE(AssetLoader::GetAsset("cfg/table"));
  EXPECT_FALSE(AssetLoader::GetAsset("cfg/absent"));
}

TEST_F(AssetMgrTest, CachedPartIsLockedDuringTheRequestAndExpiredAfter) {
  PackagedSetUp();
  Log log;
  // Puts the shader into the cache first, so that the later request for the tile finds one of its
  // parts already there.
  Load("shader/common", log.Done());
  StepFrames(3);
  auto shader = AssetLoader::GetAsset("shader/common");
  ASSERT_TRUE(shader);
  Load("models/tile", log.Done());
  // No frame has been stepped yet: the lock is taken inside the call. It keeps a cache sweep from
  // releasing the part while the rest is still loading.
  EXPECT_TRUE(shader->IsLock());
  StepFrames(3);
  ASSERT_EQ(log.order.size(), 2u);
  EXPECT_FALSE(shader->IsLock());
  // The lowest possible time is the mark of an expired entry, so the next sweep may release this
  // part unless it is used again.
  EXPECT_EQ(shader->LastUseTime(), std::numeric_limits<double>::lowest());
  EXPECT_EQ(AssetLoader::GetAsset("shader/common"), shader) << "not read again";
}

TEST_F(AssetMgrTest, CachedOnlyRequestIsAnsweredAFrameAfterItStarts) {
  PackagedSetUp();
  Log log;
  Load("audio/ding", log.Done());
  StepFrames(3);
  ASSERT_EQ(log.order.size(), 1u);
  // Everything this request needs is cached, yet its callback still has to wait for a later frame,
  // so callers can rely on never being answered inside the call.
  Load("audio/ding", log.Done("again"));
  StepFrames(1);
  EXPECT_EQ(log.order.size(), 1u) << "issued during this frame's step, delivered in the next";
  StepFrames(1);
  EXPECT_EQ(log.order.back(), "again:ok");
}

namespace {
// An empty component whose only use is to own a callback and to be destroyed along with its
// object.
class Owner : public engine::Behaviour {};
}  // namespace

TEST_F(AssetMgrTest, GoneOwnersAreSkippedAndThrowingCallbacksStopNothing) {
  PackagedSetUp();
  auto* go = engine::GameObject::Create("owner");
  auto* owner = go->AddComponent<Owner>();
  Log log;
  bool ownerCalled = false;
  // The first request starts at once and the next three join it, so one finished load has to get
  // past a gone owner, a throwing callback and an empty one before it reaches "kept".
  Load("audio/ding", AssetComplete(CallbackOwner::Of(owner), [&](const std::string&, auto) { ownerCalled = true; }));
  Load("audio/ding", AssetComplete(CallbackOwner::Static(),
                                   [](const std::string&, auto) { throw std::runtime_error("caller bug"); }));
  Load("audio/ding", AssetComplete());  // no owner at all
  Load("audio/ding", log.Done("kept"));
  Load("shader/common", log.Done("next"));
  // Destroyed while the request is still pending, so the answer arrives when its owner no longer
  // exists.
  engine::Object::DestroyImmediate(go);
  StepFrames(6);
  EXPECT_FALSE(ownerCalled);
  EXPECT_EQ(log.order, (std::vector<std::string>{"kept:ok", "next:ok"}));
}

TEST_F(AssetMgrTest, RequestWithoutAQueueIsAnsweredWithNothingInTheNextFrame) {
  Log log;
  // StartUp has not been called in this test, so there is no queue to take the request.
  AssetMgr::SLoad("Models/Tile", log.Done(), nullptr, nullptr, true, false, false);
  EXPECT_TRUE(log.order.empty()) << "never answered inside the call";
  StepFrames(1);
  EXPECT_EQ(log.order, (std::vector<std::string>{"models/tile:null"}));

  // A caller that asks again from its answer waits a frame each time instead of recursing.
  int answers = 0;
  std::function<void()> ask;
  // The callback calls ask again through a reference, so the function object has to live for as
  // long as frames are stepped.
  ask = [&] {
    AssetLoader::WWW("models/tile",
                     AssetComplete(CallbackOwner::Token(log.owner.token()),
                                   [&](const std::string&, std::shared_ptr<KivAsset> a) {
                                     ++answers;
                                     if (!a) ask();
                                   }),
                     nullptr, nullptr, true, false, false);
  };
  ask();
  EXPECT_EQ(answers, 0);
  // Each frame delivers one empty answer, which issues the next request: four frames, four
  // answers. The fifth request is still open when the test ends.
  StepFrames(4);
  EXPECT_EQ(answers, 4);
}

TEST_F(AssetMgrTest, TwoBuiltInRequestsWaitingBehindABundleAreBothServedAndTheQueueGoesOn) {
  PackagedSetUp();
  WriteFile(resourcesPath(), "cfg/table.json", "{}");
  Log log;
  // Keeps the queue busy, so that both built-in requests have to wait instead of the second
  // joining a running first.
  Load("models/tile", log.Done());
  Load("cfg/table", log.Done("first"), false, nullptr, true);
  Load("cfg/table", log.Done("second"), false, nullptr, true);
  Load("audio/ding", log.Done("after"));
  StepFrames(12);
  EXPECT_EQ(log.order, (std::vector<std::string>{"models/tile:ok", "first:ok", "second:ok", "after:ok"}));
  // No loader task may be left over once all four requests have been answered.
  EXPECT_EQ(LoaderMgr::Instance()->taskCount(), 0);
}

TEST_F(AssetMgrTest, ReleaseAssetChangesNothingAndQuitDropsPendingWork) {
  PackagedSetUp();
  Log log;
  Load("audio/ding", log.Done());
  StepFrames(3);
  // The cached entry stays after this call; only the cache's own sweep rules decide when it goes.
  AssetLoader::ReleaseAsset("audio/ding", true);
  EXPECT_TRUE(AssetLoader::GetAsset("audio/ding"));
  Load("models/tile", log.Done());
  // The tile request has been made but no frame has been stepped, so disposing drops it. Its
  // callback is never called, and the record stays at the single earlier answer.
  AssetLoader::Dispose();
  StepFrames(3);
  EXPECT_EQ(log.order.size(), 1u);
  EXPECT_EQ(AssetMgr::Current(), nullptr);
}
