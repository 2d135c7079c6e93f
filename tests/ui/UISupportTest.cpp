// The UI service locator: forwarding, the fixed answers without services, the two clocks, the
// parent search and the plug-in factory before registration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIServicesFake.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "support/PlayerFixture.h"
#include "ui/UIAltasMgr.h"
#include "ui/UIPluginFactory.h"
#include "ui/UISupport.h"

using KivUI::UISupport;

namespace {

class Marker : public engine::Behaviour {};

// One object serves as both the localization and the link handler, so its single list shows the
// order of calls across the two interfaces.
class Localization : public KivUI::ILocalization, public KivUI::ILink {
 public:
  std::vector<std::string> calls;
  std::string Get(const std::string& key) override { return "<" + key + ">"; }
  void TextLocalize(const std::string& key, engine::Transform*) override { calls.push_back("localize " + key); }
  void onLink(const std::string& args) override { calls.push_back("link " + args); }
};

class UISupportTest : public PlayerFixture {
 protected:
  // Services, atlas table and plug-in factory are static and outlive a test. They are cleared here
  // so that the tests expecting no services hold in whatever order the tests run, and before the
  // base tear-down so that nothing refers to the fixture's objects afterwards.
  void TearDown() override {
    UISupport::Reset();
    KivUI::UIAltasMgr::Reset();
    KivUI::UIPluginFactory::Register(nullptr);
    PlayerFixture::TearDown();
  }
  void SetUp() override {
    PlayerFixture::SetUp();
    owner = engine::GameObject::Create("owner");
  }
  // An owner for callbacks.
  engine::GameObject* owner = nullptr;
};

TEST_F(UISupportTest, WithoutServicesRequestsAreAnsweredAtOnce) {
  // Without a localization service the key itself is the text, so a label shows its key and not a
  // blank.
  EXPECT_EQ(UISupport::Get("hello"), "hello");
  EXPECT_EQ(UISupport::Get(""), "");
  EXPECT_EQ(UISupport::LoadFile("any.json"), "");
  std::vector<std::string> got;
  // The callbacks capture a local vector by reference, which works because each one runs before
  // its request returns. The owner is alive, so none of them is suppressed.
  UISupport::LoadSprite("card_1", "atlas/cards",
                        KivUI::SpriteCallback::Of(owner, nullptr, [&](const std::string& n, auto sp) {
                          got.push_back(n + (sp ? " sprite" : " none"));
                        }));
  UISupport::LoadSpriteByWWW("http://x/a.png",
                             KivUI::SpriteCallback::Of(owner, nullptr, [&](const std::string& n, auto sp) {
                               got.push_back(n + (sp ? " sprite" : " none"));
                             }));
  UISupport::LoadModel("model/a",
                       KivUI::ModelCallback::Of(owner, nullptr,
                                                [&](const std::string& p, bool ok, auto* go) {
                                                  got.push_back(p + (ok ? " ok" : " failed") + (go ? " obj" : " null"));
                                                }),
                       1);
  ASSERT_EQ(got.size(), 3u) << "answered before returning";
  EXPECT_EQ(got[0], "card_1 none");
  EXPECT_EQ(got[1], "http://x/a.png none");
  // A failed model load reports three things: the path asked for, false, and a null object.
  EXPECT_EQ(got[2], "model/a failed null");
  // Fire-and-forget requests are dropped.
  UISupport::onLink("x");
  UISupport::TextLocalize("k", nullptr);
  UISupport::ReleaseSprite("s");
  UISupport::RemoveCacheSprite("s", "a");
  UISupport::UnLoadModel("model/a", nullptr);
}

TEST_F(UISupportTest, ReleaseModelDestroysTheObjectWithoutAService) {
  UISupport::ReleaseModel(nullptr);  // nothing
  // The handle reads as null once its object is destroyed, so the check after the frame needs no
  // raw pointer to a dead object.
  engine::Handle<engine::GameObject> model = engine::GameObject::Create("model");
  UISupport::ReleaseModel(model.get());
  StepFrames(1);
  EXPECT_EQ(model.get(), nullptr);
}

TEST_F(UISupportTest, ServicesGetEveryRequest) {
  auto loc = std::make_shared<Localization>();
  auto res = std::make_shared<FakeResLoader>();
  res->files["a.txt"] = "text";
  // The same object is passed for both of the first two services, so the list compared below holds
  // localize and link calls together.
  UISupport::initilize(loc, loc, "", res);
  EXPECT_EQ(UISupport::Get("k"), "<k>");
  UISupport::TextLocalize("title", owner->transform());
  UISupport::onLink("user:7");
  EXPECT_EQ(loc->calls, (std::vector<std::string>{"localize title", "link user:7"}));
  EXPECT_EQ(UISupport::LoadFile("a.txt"), "text");
  auto* model = engine::GameObject::Create("model");
  UISupport::ReleaseModel(model);
  StepFrames(1);
  // The fake merely logs the release, so the model must survive. Had UISupport also destroyed it,
  // as it does without a service, the object would be gone after this frame.
  EXPECT_TRUE(engine::IsAlive(model)) << "the service decides what happens to it";
  UISupport::LoadModel("m", nullptr, 2);
  UISupport::ReleaseSprite(std::string("s"));
  UISupport::RemoveCacheSprite("s", "atlas");
  // The log follows the order of the calls: the model was released before the load of m with type
  // 2. The sprite calls are missing here because the fake keeps them in separate lists.
  EXPECT_EQ(res->log, (std::vector<std::string>{"release model model", "model m 2"}));
  EXPECT_EQ(res->released, (std::vector<std::string>{"name:s"}));
  EXPECT_EQ(res->removed, (std::vector<std::string>{"atlas/s"}));
}

TEST_F(UISupportTest, CallbacksOfDestroyedOwnersAreNotCalled) {
  int calls = 0;
  auto cb = KivUI::SpriteCallback::Of(owner, nullptr, [&](const std::string&, auto) { ++calls; });
  // Destroyed at once and not at the end of a frame, so the owner is already gone when the request
  // answers synchronously on the next line.
  engine::Object::DestroyImmediate(owner);
  UISupport::LoadSprite("s", "a", cb);
  // A callback that was never bound to anything must be accepted as well, and does nothing.
  KivUI::SpriteCallback none;
  UISupport::LoadSprite("s", "a", none);
  EXPECT_EQ(calls, 0);
}

TEST_F(UISupportTest, WallClockFollowsTheDeviceButClickTimeNeverGoesBack) {
  auto& clock = engine::Clock::Instance();
  // The first argument is in milliseconds, so one second after the epoch reads back as 1000.0 from
  // GetNowTime.
  clock.SetWallClock(1000, 0);  // 1970-01-01 00:00:01 local
  EXPECT_DOUBLE_EQ(UISupport::GetNowTime(), 1000.0);
  EXPECT_DOUBLE_EQ(UISupport::now, 1000.0);
  EXPECT_DOUBLE_EQ(UISupport::GetTime(1234.5678), 1234.5678);

  // Both clocks are read before any time passes, so the differences below measure just the frames
  // and the backward jump.
  const double click0 = UISupport::GetClickTime();
  const double wall0 = UISupport::GetNowTime();
  StepFrames(6);                         // 100 ms of frames
  clock.AdvanceWallClock(-3600 * 1000);  // the user sets the clock back an hour
  const double gap = UISupport::GetClickTime() - click0;
  // Click time follows the frames: six of them at a sixtieth of a second make 100 ms, and the hour
  // taken off the wall clock does not show. The tolerance absorbs rounding from adding up frame
  // steps.
  EXPECT_NEAR(gap, 100.0, 1e-3) << "a 100 ms press stays a 100 ms press";
  EXPECT_LT(UISupport::GetNowTime() - wall0, 0.0) << "the wall clock moved back";
}

class Child : public engine::Behaviour {};

TEST_F(UISupportTest, FindInParentsPrefersTheObjectItself) {
  auto* root = engine::GameObject::Create("root");
  auto* mid = engine::GameObject::Create("mid");
  auto* leaf = engine::GameObject::Create("leaf");
  mid->transform()->SetParent(root->transform());
  leaf->transform()->SetParent(mid->transform());
  auto* rootMarker = root->AddComponent<Marker>();
  auto* midMarker = mid->AddComponent<Marker>();
  // The search begins at the object itself: mid answers with its own marker. The leaf has none, so
  // the search climbs one level to mid and stops there, never reaching the marker on root.
  EXPECT_EQ(UISupport::FindInParents<Marker>(mid), midMarker);
  EXPECT_EQ(UISupport::FindInParents<Marker>(leaf), midMarker);
  EXPECT_EQ(UISupport::FindInParents<Marker>(root->transform()), rootMarker);
  EXPECT_EQ(UISupport::FindInParents<Child>(leaf), nullptr);
  // The cast picks the GameObject overload; a bare nullptr would fit the Transform overload as
  // well.
  EXPECT_EQ(UISupport::FindInParents<Marker>(static_cast<engine::GameObject*>(nullptr)), nullptr);
}

// TearDown registers a null factory after every test, so this holds even when other tests have run
// first. Lookups then answer null, and callers have to check for it.
TEST_F(UISupportTest, PluginLookupsAnswerNothingBeforeRegistration) {
  EXPECT_EQ(KivUI::UIPluginFactory::GetRichText(owner), nullptr);
  EXPECT_EQ(KivUI::UIPluginFactory::GetAltasMap(owner), nullptr);
  EXPECT_EQ(KivUI::UIPluginFactory::GetVSLoopScrollRect(owner), nullptr);
  EXPECT_EQ(KivUI::UIPluginFactory::GetSpineAnimationPlugin(owner), nullptr);
  EXPECT_EQ(KivUI::UIPluginFactory::Current(), nullptr);
}

}  // namespace
