// Pool requests through the bundle queue over mjpack-built bundles: one load per id, joins,
// type raising, create-pool forms, withdrawals, failures, gone owners, throwing callbacks,
// unpooled requests, asset pools and the atlas map, and requests the pools cannot serve.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Texture.h"
#include "support/FilesTestUtil.h"
#include "support/PoolTestUtil.h"

using namespace KivBundle;
using pooltest::Recorder;

namespace {
// Answers every prefab with a map that names the atlas "common".
class NamedMap : public KivUI::IAltasMap {
 public:
  void Initlize() override {}
  // Both lookups return null, so the sprite received in AtlasMapLocksTheAtlasItNames cannot have
  // come from this map.
  std::shared_ptr<engine::Sprite> GetSprite(int32_t) override { return nullptr; }
  std::shared_ptr<engine::Sprite> GetSprite(const std::string&) override { return nullptr; }
  // The atlas meant by this name is the bundle packed as "altas/common", which the atlas test
  // expects to find locked.
  std::string GetAltasName() override { return "common"; }
};
// Owns the one map it hands out as a raw pointer, so the factory has to live as long as the map is
// in use. Content that is not a prefab gets null, but the question is counted all the same.
class MapFactory : public KivUI::IUIPluginFactory {
 public:
  NamedMap map;
  int asked = 0;
  KivUI::IAltasMap* GetAltasMap(engine::Object* obj) override {
    ++asked;
    return dynamic_cast<engine::Prefab*>(obj) ? &map : nullptr;
  }
};
}  // namespace

class PoolMgrTest : public pooltest::PoolFixture {
 protected:
  // The fixture bundles, an atlas bundle whose template carries the map, the atlas it names and
  // their manifest, packed once for the whole program: every case reads the same bundles, and
  // packing runs the tool eight times.
  static void SetUpTestSuite() {
    packed_ = std::make_unique<filestest::TempDir>();
    const std::string streaming = packed_->path() + "/streaming";
    for (const auto& b : assettest::FixtureBundles()) assettest::PackFixture(b, streaming);
    const std::string src = packed_->path() + "/src";
    filestest::Write(src + "/icons/Map.prefab", R"({"name":"Map"})");
    // Makes the Map prefab the bundle's main content, which is what MapFactory needs to see before
    // it answers with a map; the icon lies beside it as a further asset.
    filestest::Write(src + "/icons/__bundle__.json", R"({"main":"Map"})");
    std::filesystem::copy_file(assettest::kSources + "/textures/face/face.png", src + "/icons/icon.png");
    assettest::Pack(src + "/icons", streaming + "/atlas/icons");
    std::filesystem::create_directories(src + "/common");
    std::filesystem::copy_file(assettest::kSources + "/textures/face/face.png", src + "/common/common.png");
    assettest::Pack(src + "/common", streaming + "/altas/common");
    // Comes after the last Pack, so that the manifest can cover all the bundles in the folder.
    assettest::WriteManifest(streaming, "res");
    // Remembered in a flag so that SetUp can stop a case at once with a clear message, instead of
    // letting it fail later on bundles that are not there.
    packedOk_ = !::testing::Test::HasFailure();
  }
  static void TearDownTestSuite() { packed_.reset(); }

  // Each case gets its own copy of the packed bundles.
  void SetUp() override {
    PoolFixture::SetUp();
    ASSERT_TRUE(packedOk_) << "packing the bundles failed";
    std::filesystem::copy(packed_->path() + "/streaming", streamingPath(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(res_);
    // Start passes res_ as the folder to initialise from, so the manifest is placed there as well
    // as beside the bundles.
    std::filesystem::copy_file(streamingPath() + "/res.mainfest", res_ + "/res.mainfest");
  }
  // Kept apart from SetUp because some cases send requests before the pools are running. Start-up
  // answers through a callback, so up to ten frames are stepped until it has come. A failed ASSERT
  // in here leaves this helper only, and the calling case runs on.
  void Start() {
    bool done = false, ok = false;
    PoolMgr::initilizeAsyc(res_, "res", [&](bool r) {
      done = true;
      ok = r;
    });
    for (int i = 0; i < 10 && !done; ++i) StepFrames(1);
    ASSERT_TRUE(done && ok);
  }
  // Steps enough frames for the loads queued by a case to finish and their callbacks to run;
  // checks on answers that arrive later than the call come after it.
  void Settle() { StepFrames(6); }
  // Defaults to a pooled model with a live time of 10 minutes and one instance parked when the
  // pool is made.
  static void Create(const std::string& id, PoolObjectCallback cb, PoolType type = PoolType::UseTime,
                     PoolUseType use = PoolUseType::Model, int32_t count = 1) {
    PoolMgr::Create(id, std::move(cb), false, type, use, 10, count);
  }
  static void CreatePool(const std::string& id, PoolObjectCallback cb, PoolType type = PoolType::UseTime,
                         PoolUseType use = PoolUseType::Model) {
    PoolMgr::CreatePool(id, std::move(cb), false, type, use, 10, 1);
  }

 private:
  static inline std::unique_ptr<filestest::TempDir> packed_;
  static inline bool packedOk_ = false;
};

TEST_F(PoolMgrTest, TwoRequestsBeforeTheLoadShareItAndGetInstancesOfTheirOwn) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("a"));
  Create("Models/Tile", r.Obj("b"));
  EXPECT_EQ(PoolTaskMgr::Instance()->taskCount(), 1);
  // The first request's load has already left the queue, so a count of 0 means that the second
  // request did not add a load of its own.
  EXPECT_EQ(AssetMgr::Instance()->WaitingCount(), 0) << "the second request joined the task, not the queue";
  Settle();
  ASSERT_EQ(r.Tags(), (std::vector<std::string>{"a", "b"}));
  for (const auto& a : r.answers) {
    EXPECT_EQ(a.id, "models/tile");
    EXPECT_TRUE(a.ok);
    ASSERT_TRUE(a.obj);
    EXPECT_EQ(a.obj->name(), "Tile");
  }
  // The pool parks one instance, so the first request takes that one and the second gets a fresh
  // clone.
  EXPECT_NE(r.answers[0].obj.get(), r.answers[1].obj.get());
  EXPECT_EQ(PoolTaskMgr::Instance()->taskCount(), 0);
  auto pool = PoolCacheMgr::Instance()->pool("models/tile");
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->PType(), PoolType::UseTime);
  // The bundle's last use is stamped once every request was served.
  EXPECT_NEAR(AssetLoader::GetAsset("models/tile")->LastUseTime(), KivTimer::TimerMgr::GetNowTime(), 200.0);
}

TEST_F(PoolMgrTest, AnExistingPoolServesBeforeTheRequestReturns) {
  Start();
  Recorder r;
  CreatePool("models/tile", r.Obj("made"));
  Settle();
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_TRUE(r.answers[0].ok);
  EXPECT_FALSE(r.answers[0].obj) << "a create-pool request gets no instance";

  // The pool exists by now, so the answer comes inside the call and no frame is stepped before the
  // check. The id is matched without regard to case and handed back in lower case.
  CreatePool("MODELS/TILE", r.Obj("again"));
  ASSERT_EQ(r.answers.size(), 2u) << "answered at once";
  EXPECT_EQ(r.answers[1].id, "models/tile");
  EXPECT_TRUE(r.answers[1].ok);
  EXPECT_FALSE(r.answers[1].obj);

  Create("Models/TILE", r.Obj("spawn"));
  ASSERT_EQ(r.answers.size(), 3u);
  EXPECT_EQ(r.answers[2].id, "models/tile");
  ASSERT_TRUE(r.answers[2].obj);
  EXPECT_EQ(r.answers[2].obj->GetComponent<PoolObj>()->ResId(), "models/tile");
  EXPECT_FALSE(PoolTaskMgr::Instance()->hasTask("models/tile"));
}

TEST_F(PoolMgrTest, JoiningRequestsRaiseTheTypeButKeepTheFirstUseType) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("none"), PoolType::None, PoolUseType::Model);
  // The highest type asked for wins, not the latest: None is raised to Global, and the Level
  // request that follows does not lower it. The use type stays Model, although both later requests
  // ask for Effect.
  Create("models/tile", r.Obj("global"), PoolType::Global, PoolUseType::Effect);
  Create("models/tile", r.Obj("level"), PoolType::Level, PoolUseType::Effect);
  Settle();
  auto pool = PoolCacheMgr::Instance()->pool("models/tile");
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->PType(), PoolType::Global);
  EXPECT_EQ(pool->PUType(), PoolUseType::Model);
  ASSERT_EQ(r.answers.size(), 3u);
  // The request that asked for None is served from the pool as well, because the type belongs to
  // the shared task and no longer to the single request.
  for (const auto& a : r.answers) {
    ASSERT_TRUE(a.obj) << a.tag;
    EXPECT_EQ(a.obj->GetComponent<PoolObj>()->PType(), PoolType::Global) << a.tag;
  }
}

TEST_F(PoolMgrTest, CreateThenCreatePoolBeforeTheLoad) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("create"));
  CreatePool("models/tile", r.Obj("pool"));
  Settle();
  ASSERT_EQ(r.Tags(), (std::vector<std::string>{"create", "pool"}));
  EXPECT_TRUE(r.answers[0].obj);
  EXPECT_TRUE(r.answers[1].ok);
  EXPECT_FALSE(r.answers[1].obj);
}

TEST_F(PoolMgrTest, WithdrawalRemovesOneHandleAndThePoolIsStillMade) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("twice"));
  Create("models/tile", r.Obj("twice"));
  Create("models/tile", r.Obj("gone"));
  Create("models/tile", r.Obj("kept"));
  // The Recorder makes a new callback here, and it still matches the one queued under the same
  // tag. The list goes from twice, twice, gone, kept to twice, twice, kept.
  PoolMgr::UnCreate("MODELS/TILE", r.Obj("gone"));
  // One call removes one entry even when two are equal, so one "twice" is left to be answered.
  PoolMgr::UnCreate("models/tile", r.Obj("twice"));
  PoolMgr::UnCreate("models/other", r.Obj("kept"));  // no task: nothing
  // An empty callback matches no waiting request, so nothing is withdrawn.
  PoolMgr::UnCreate("models/tile", PoolObjectCallback());
  Settle();
  EXPECT_EQ(r.Tags(), (std::vector<std::string>{"twice", "kept"}));
  EXPECT_TRUE(PoolCacheMgr::HasPool("models/tile"));
}

TEST_F(PoolMgrTest, FailedLoadAnswersEveryoneAndALaterRequestLoadsAgain) {
  Start();
  Recorder r;
  Create("models/missing", r.Obj("a"));
  Create("models/missing", r.Obj("b"));
  Settle();
  ASSERT_EQ(r.answers.size(), 2u);
  for (const auto& a : r.answers) {
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(a.obj);
    EXPECT_EQ(a.id, "models/missing");
  }
  EXPECT_FALSE(PoolTaskMgr::Instance()->hasTask("models/missing"));
  EXPECT_FALSE(PoolCacheMgr::HasPool("models/missing"));
  // The failure left neither a task nor a pool behind and is not remembered, so the same id can be
  // asked for again and starts a new load.
  Create("models/missing", r.Obj("c"));
  EXPECT_TRUE(PoolTaskMgr::Instance()->hasTask("models/missing")) << "a new load started";
  Settle();
  EXPECT_EQ(r.answers.size(), 3u);
}

TEST_F(PoolMgrTest, BundleWithoutAnObjectTemplateFailsAnObjectRequest) {
  Start();
  Recorder r;
  Create("textures/face", r.Obj("pooled"), PoolType::UseTime);
  Create("textures/face", r.Obj("joined"), PoolType::UseTime);
  Settle();
  ASSERT_EQ(r.answers.size(), 2u);
  EXPECT_FALSE(r.answers[0].ok);
  EXPECT_FALSE(r.answers[1].ok);
  EXPECT_FALSE(PoolCacheMgr::HasPool("textures/face"));
  // The failed pool must not leave its root object under the registry root.
  EXPECT_EQ(PoolCacheMgr::PoolRoot()->childCount(), 0);
  // With type None the request takes the unpooled path, which copies the template instead of
  // making a pool. It has to fail on its own account, since the bundle has no template to copy.
  Create("textures/face", r.Obj("unpooled"), PoolType::None);
  Settle();
  ASSERT_EQ(r.answers.size(), 3u);
  EXPECT_FALSE(r.answers[2].ok);
}

TEST_F(PoolMgrTest, ThrowingCallbackIsLoggedAndTheOthersAreStillServed) {
  Start();
  Recorder r;
  engine::Lifetime owner;
  // Its address serves as the callback's identity; a static has one that stays valid for as long
  // as the callback may be compared.
  static const char op = 0;
  Create("models/tile",
         PoolObjectCallback::Token(owner.token(), &op, [](const std::string&, bool, engine::GameObject*) {
           throw std::runtime_error("handler broke");
         }));
  Create("models/tile", r.Obj("after"));
  Settle();
  // The exception is caught around the single callback and its text is logged with a line break
  // added, so the next request in the task still gets its answer.
  EXPECT_TRUE(engine::Debug::RecentContains("handler broke\n", engine::LogType::Error));
  EXPECT_EQ(r.Tags(), std::vector<std::string>{"after"});
}

TEST_F(PoolMgrTest, CallbacksWhoseOwnerIsGoneAreSkipped) {
  Start();
  struct Listener : engine::Behaviour {
    int calls = 0;
    void OnLoaded(const std::string&, bool, engine::GameObject*) { ++calls; }
  };
  engine::GameObject* go = engine::GameObject::Create("listener");
  auto* listener = go->AddComponent<Listener>();
  Recorder r;
  Create("models/tile", PoolObjectCallback::Bind<&Listener::OnLoaded>(listener), PoolType::UseTime, PoolUseType::Model,
         2);
  Create("models/tile", r.Obj("alive"));
  // The listener goes before the load is finished, so its request is still in the task but its
  // owner is gone by the time of the answer. Two instances are parked and the living request takes
  // one, which leaves 1; serving the gone callback too would leave 0.
  engine::Object::Destroy(go);
  Settle();
  EXPECT_EQ(r.Tags(), std::vector<std::string>{"alive"});
  auto pool = PoolCacheMgr::Instance()->pool("models/tile");
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->CachedCount(), 1) << "no instance was spawned for the gone callback";

  // A bound callback hands its extra values first, and called after its object has gone it
  // does nothing.
  struct Tagged : engine::Behaviour {
    std::vector<std::pair<uint32_t, std::string>> calls;
    void OnLoaded(uint32_t tag, const std::string& id, bool, engine::GameObject*) { calls.emplace_back(tag, id); }
  };
  engine::GameObject* tgo = engine::GameObject::Create("tagged");
  auto* tagged = tgo->AddComponent<Tagged>();
  // The 7 is stored with the callback and passed ahead of the usual arguments, so OnLoaded
  // receives it as its tag.
  PoolObjectCallback cb = PoolObjectCallback::Bind<&Tagged::OnLoaded>(tagged, 7u);
  cb("x", true, nullptr);
  EXPECT_EQ(tagged->calls, (std::vector<std::pair<uint32_t, std::string>>{{7u, "x"}}));
  // Sameness is decided by object and method and not by the stored value, 7 against 8 here. A
  // request can therefore be withdrawn without repeating the value it was made with.
  EXPECT_TRUE(cb.SameAs(PoolObjectCallback::Bind<&Tagged::OnLoaded>(tagged, 8u)));
  engine::Object::DestroyImmediate(tgo);
  EXPECT_TRUE(cb.gone());
  cb("y", true, nullptr);
  EXPECT_EQ(tagged->calls.size(), 1u);

  // A component's callback is the same as another made from the same component and method.
  engine::GameObject* go2 = engine::GameObject::Create("listener2");
  auto* l2 = go2->AddComponent<Listener>();
  Create("models/other", PoolObjectCallback::Bind<&Listener::OnLoaded>(l2));
  // Whether this bundle loads or fails, a waiting callback would be answered, so a count of 0
  // shows that the withdrawal reached it.
  PoolMgr::UnCreate("models/other", PoolObjectCallback::Bind<&Listener::OnLoaded>(l2));
  Settle();
  EXPECT_EQ(l2->calls, 0);
}

TEST_F(PoolMgrTest, UnpooledRequestsGetCopiesThatAreDestroyedWhenGivenBack) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("a"), PoolType::None);
  // With type None even the create-pool form hands out a copy, while its pooled form answers
  // without an instance.
  CreatePool("models/tile", r.Obj("b"), PoolType::None);
  Settle();
  ASSERT_EQ(r.answers.size(), 2u);
  for (const auto& a : r.answers) {
    ASSERT_TRUE(a.obj) << a.tag << ": every unpooled request gets its own copy";
    // The name tells the two paths apart: an unpooled copy keeps the "(Clone)" suffix, whereas
    // instances from a pool carry the template's plain name.
    EXPECT_EQ(a.obj->name(), "Tile(Clone)");
    auto* po = a.obj->GetComponent<PoolObj>();
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(po->PType(), PoolType::None);
    EXPECT_EQ(po->PUType(), PoolUseType::Model);
    EXPECT_EQ(po->ResId(), "models/tile");
  }
  EXPECT_FALSE(PoolCacheMgr::HasPool("models/tile"));
  engine::Handle<engine::GameObject> h = r.answers[0].obj;
  PoolMgr::Destroy(h.get());
  // The copy belongs to no pool, so giving it back starts the 0.3 s delay, and 0.35 s is just past
  // it.
  AdvanceSeconds(0.35);
  EXPECT_FALSE(h);
}

TEST_F(PoolMgrTest, AssetPoolsServeSpritesAndClipsByName) {
  Start();
  Recorder r;
  // Asks for the pool and names no asset inside it, so the answer is a success with an empty
  // asset. The two requests after it name the asset they want from the bundle.
  PoolMgr::CreatePool("textures/face", "textures/face", r.Asset("pool"), false, PoolType::None, PoolUseType::Atlas, 10,
                      0);
  PoolMgr::Create("textures/face", "face", r.Asset("sprite"), false, PoolType::None, PoolUseType::Atlas, 10, 0);
  PoolMgr::Create("audio/ding", "ding", r.Asset("clip"), false, PoolType::Level, PoolUseType::Audio, 10, 0);
  Settle();
  ASSERT_EQ(r.Tags(), (std::vector<std::string>{"pool", "sprite", "clip"}));
  EXPECT_TRUE(r.answers[0].ok);
  EXPECT_FALSE(r.answers[0].asset);
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Sprite>(r.answers[1].asset));
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::AudioClip>(r.answers[2].asset));
  auto atlas = PoolCacheMgr::Instance()->pool("textures/face");
  ASSERT_TRUE(atlas);
  // The first request asked for None, which would mean no pool for an object request. Asset
  // requests are raised to UseTime instead.
  EXPECT_EQ(atlas->PType(), PoolType::UseTime) << "asset pools are always pooled";
  // A missing atlas map is logged as an error but does not stop the pool from serving the bundle's
  // sprites by name.
  EXPECT_TRUE(engine::Debug::RecentContains("RES - textures/face 图集映射找不到!!!!!!!!!!!!!", engine::LogType::Error));

  PoolMgr::Create("TEXTURES/FACE", "nothing", r.Asset("lacking"), false, PoolType::None, PoolUseType::Atlas, 10, 0);
  ASSERT_EQ(r.answers.size(), 4u) << "served at once from the pool";
  EXPECT_EQ(r.answers[3].id, "textures/face");
  // The flag says that the pool could serve the request, not that the asset was found. For an
  // unknown name it is true while the asset is null, so a caller has to check both.
  EXPECT_TRUE(r.answers[3].ok);
  EXPECT_FALSE(r.answers[3].asset);
}

TEST_F(PoolMgrTest, AtlasMapLocksTheAtlasItNames) {
  auto factory = std::make_shared<MapFactory>();
  // The factory has to be registered before the atlas bundle is loaded, because it is asked for
  // the map when the pool is made.
  KivUI::UIPluginFactory::Register(factory);
  Start();
  std::shared_ptr<KivAsset> common;
  engine::Lifetime owner;
  // Loads the named atlas first and keeps hold of its asset, so its lock and last use can be read
  // after the icons pool has been made.
  AssetLoader::WWW("altas/common", AssetComplete(CallbackOwner::Token(owner.token()),
                                                 [&](const std::string&, std::shared_ptr<KivAsset> a) { common = a; }));
  Settle();
  ASSERT_TRUE(common);
  Recorder r;
  PoolMgr::Create("atlas/icons", "icon", r.Asset("icon"), false, PoolType::Global, PoolUseType::Atlas, 10, 0);
  Settle();
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Sprite>(r.answers[0].asset));
  EXPECT_EQ(factory->asked, 1);
  EXPECT_TRUE(common->IsLock());
  // Locking puts no current time on the asset: its last use reads as the lowest double.
  EXPECT_EQ(common->LastUseTime(), std::numeric_limits<double>::lowest());
  EXPECT_FALSE(engine::Debug::RecentContains("图集映射找不到", engine::LogType::Error));
}

TEST_F(PoolMgrTest, RequestsBeforeStartUpAndAfterQuitFailInTheNextFrame) {
  Recorder r;
  Create("models/tile", r.Obj("early"));
  PoolMgr::Create("Audio/Ding", "ding", r.Asset("early asset"), false, PoolType::None, PoolUseType::Audio, 1, 0);
  EXPECT_TRUE(r.answers.empty()) << "never answered inside the call";
  StepFrames(1);
  ASSERT_EQ(r.answers.size(), 2u);
  EXPECT_FALSE(r.answers[0].ok);
  // The id is put in lower case even when there are no pools to look in, just as it is for
  // requests that are served.
  EXPECT_EQ(r.answers[1].id, "audio/ding");
  EXPECT_FALSE(r.answers[1].ok);
  PoolMgr::UnCreate("models/tile", r.Obj("early"));  // nothing to withdraw, nothing happens
  PoolMgr::Destroy(nullptr);

  Start();
  // After the release the requests fail as they did before start-up: nothing inside the call, then
  // a failure in the next frame.
  PoolMgr::Release();
  Create("models/tile", r.Obj("late"));
  EXPECT_EQ(r.answers.size(), 2u);
  StepFrames(1);
  ASSERT_EQ(r.answers.size(), 3u);
  EXPECT_FALSE(r.answers[2].ok);
}

// The callback asks again from inside its own failure. Since each failure waits for the next
// frame, five frames give five calls. Were it answered inside Create, ask would call itself
// without end.
TEST_F(PoolMgrTest, ACallerRetryingFromItsFailureWithoutPoolsAsksOncePerFrame) {
  int calls = 0;
  engine::Lifetime owner;
  std::function<void()> ask;
  ask = [&] {
    PoolMgr::Create("models/tile",
                    PoolObjectCallback::Token(owner.token(), &calls,
                                              [&](const std::string&, bool ok, engine::GameObject*) {
                                                ++calls;
                                                if (!ok) ask();
                                              }),
                    false, PoolType::UseTime, PoolUseType::Model, 10, 1);
  };
  ask();
  EXPECT_EQ(calls, 0);
  StepFrames(5);
  EXPECT_EQ(calls, 5);
}

TEST_F(PoolMgrTest, RequestsOfAFormTheUseTypeDoesNotServeFail) {
  Start();
  Recorder r;
  // At once, without a load.
  Create("audio/ding", r.Obj("object as audio"), PoolType::UseTime, PoolUseType::Audio);
  // The name form asks for an asset, which the Model use type does not serve, just as the Audio
  // use type above serves no instances. Both are refused before a task is made.
  PoolMgr::Create("models/tile", "x", r.Asset("asset as model"), false, PoolType::UseTime, PoolUseType::Model, 1, 0);
  EXPECT_EQ(r.Tags(), (std::vector<std::string>{"object as audio", "asset as model"}));
  EXPECT_EQ(PoolTaskMgr::Instance()->taskCount(), 0);
  for (const auto& a : r.answers) EXPECT_FALSE(a.ok);

  // Joining a task of the other form: answered as a failure when it completes.
  PoolMgr::Create("audio/ding", "ding", r.Asset("clip"), false, PoolType::UseTime, PoolUseType::Audio, 1, 0);
  Create("audio/ding", r.Obj("joined"), PoolType::UseTime, PoolUseType::Model);
  // The task was started for an audio asset, and the object request joined it by id alone. The
  // mismatch shows when the task completes: the clip is delivered and the joined request fails.
  Settle();
  ASSERT_EQ(r.answers.size(), 4u);
  EXPECT_EQ(r.answers[2].tag, "clip");
  EXPECT_TRUE(r.answers[2].ok);
  EXPECT_EQ(r.answers[3].tag, "joined");
  EXPECT_FALSE(r.answers[3].ok);

  // An object request of a matching use type for an id whose pool serves assets only.
  Create("audio/ding", r.Obj("spawn from audio pool"));
  // The answer is there without a frame being stepped, because the pool already exists and is
  // asked directly.
  ASSERT_EQ(r.answers.size(), 5u);
  EXPECT_FALSE(r.answers[4].ok);
}

TEST_F(PoolMgrTest, UnknownUseTypeThrowsAndQueuesNothing) {
  Start();
  Recorder r;
  // The values 6 and -1 lie outside the known use types, one on either side. Both request forms
  // throw before a task is made or the callback is run, so the caller gets the exception and no
  // answer.
  EXPECT_THROW(Create("models/tile", r.Obj(), PoolType::UseTime, static_cast<PoolUseType>(6)), std::invalid_argument);
  EXPECT_THROW(
      PoolMgr::Create("models/tile", "a", r.Asset(), false, PoolType::UseTime, static_cast<PoolUseType>(-1), 1, 0),
      std::invalid_argument);
  EXPECT_EQ(PoolTaskMgr::Instance()->taskCount(), 0);
  EXPECT_TRUE(r.answers.empty());
}

TEST_F(PoolMgrTest, RequestWithoutCallbackStillLoadsButCallsAndSpawnsNothing) {
  Start();
  Create("models/tile", nullptr);
  EXPECT_TRUE(PoolTaskMgr::Instance()->hasTask("models/tile"));
  Settle();
  auto pool = PoolCacheMgr::Instance()->pool("models/tile");
  ASSERT_TRUE(pool);
  // The pool was made with one parked instance and it is still there, since a request without a
  // callback has nobody to hand an instance to.
  EXPECT_EQ(pool->CachedCount(), 1);
  Create("models/tile", nullptr);
  EXPECT_EQ(pool->CachedCount(), 1) << "nothing spawned for nobody";
}

TEST_F(PoolMgrTest, UIRequestsLoadWithPriority) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("first"));
  Create("audio/ding", r.Obj("model"), PoolType::UseTime, PoolUseType::Model);
  Create("shader/common", r.Obj("ui"), PoolType::UseTime, PoolUseType::UI);
  // The first request is already loading and so is not in the list. Of the two still waiting, the
  // UI request stands in front although it was made last.
  EXPECT_EQ(AssetMgr::Instance()->WaitingPaths(), (std::vector<std::string>{"shader/common", "audio/ding"}));
}

TEST_F(PoolMgrTest, ReleaseForgetsPendingTasks) {
  Start();
  Recorder r;
  Create("models/tile", r.Obj("pending"));
  PoolMgr::Release();
  Settle();
  // Requests pending at the release are dropped without an answer, not even a failure, so a caller
  // cannot count on its callback after that.
  EXPECT_TRUE(r.answers.empty());
  EXPECT_EQ(PoolTaskMgr::Current(), nullptr);
  EXPECT_EQ(PoolCacheMgr::Current(), nullptr);
  EXPECT_EQ(AssetMgr::Current(), nullptr);
}
