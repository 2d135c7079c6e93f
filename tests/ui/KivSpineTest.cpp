/*
 * Tests the animation widgets: the skeleton wrapper, the sprite sheet wrapper, the frame player
 * that cycles through sprites, and the component that builds skeleton data from text assets. The
 * two wrappers get their plug-ins from a registered factory and act on components of the object
 * they are given, while the frame player and the asset builder are added as components directly.
 * Time advances only through StepFrames at 60 frames a second, so the expected track times and
 * event orders follow from frame counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SkeletonGraphic.h"
#include "support/PlayerFixture.h"
#include "ui/CreateSpineAsset.h"
#include "ui/KivFrame.h"
#include "ui/KivSpine.h"
#include "ui/UIPluginFactory.h"

using namespace KivUI;
using Ext::UI::Animation::SpinePlugin;
using Ext::UI::Animation::SpriteAnimationPlugin;

namespace {

// The timings below rest on these durations: "enter" lasts 0.5 s and "loop" 1 s.
const char* kJson = R"({"animations":{"enter":{"duration":0.5},"loop":{"duration":1}}})";

class AnimFactory : public IUIPluginFactory {
 public:
  std::unique_ptr<ISpriteAnimationPlugin> GetSpriteAnimationPlugin(engine::Object* obj) override {
    return SpriteAnimationPlugin::Get(obj);
  }
  std::unique_ptr<ISpineAnimationPlugin> GetSpineAnimationPlugin(engine::Object* obj) override {
    return SpinePlugin::Get(obj);
  }
};

class KivSpineTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    UIPluginFactory::Register(std::make_shared<AnimFactory>());
  }
  void TearDown() override {
    UIPluginFactory::Register(nullptr);
    PlayerFixture::TearDown();
  }
  // Gives an object whose graphic already has its skeleton data, so a widget can be created on it
  // at once. The text asset gets the JSON bytes without the closing zero.
  engine::GameObject* Skeleton() {
    auto asset = std::make_shared<engine::spine::SkeletonDataAsset>();
    asset->skeletonJSON =
        std::make_shared<engine::TextAsset>("hero", std::vector<uint8_t>(kJson, kJson + std::strlen(kJson)));
    auto* go = engine::GameObject::Create("sk");
    go->AddComponent<engine::ui::SkeletonGraphic>()->skeletonDataAsset(asset);
    return go;
  }
};

}  // namespace

TEST_F(KivSpineTest, HandsHearEachEventOnceEvenAfterASecondInit) {
  auto* go = Skeleton();
  KivSpineAmination::Create(go);
  auto* w = KivSpineAmination::Create(go);  // a second plug-in on the same KivSpineUI
  std::vector<std::string> log;
  // The hands go in before SetAnimation, since the start event of "enter" belongs to the expected
  // log.
  w->AddStartHand([&](const std::string& n) { log.push_back("start:" + n); });
  w->AddEndHand([&](const std::string& n) { log.push_back("end:" + n); });
  w->AddCompleteHand([&](const std::string& n) { log.push_back("complete:" + n); });
  w->AddDisposeHand([&](const std::string& n) { log.push_back("dispose:" + n); });
  w->SetAnimation(0, "enter", false);
  // Queued behind "enter", so it starts at 0.5 s. At 0.6 s it has run only about 0.1 s of its 1 s,
  // which is why the log holds no completion for it.
  w->AddAnimation(0, "loop", true, 0);
  StepFrames(36);  // 0.6 s
  EXPECT_EQ(log,
            (std::vector<std::string>{"start:enter", "complete:enter", "end:enter", "dispose:enter", "start:loop"}));
}

TEST_F(KivSpineTest, PauseStopsInPlaceAndProceedRunsAtNormalSpeed) {
  auto* go = Skeleton();
  auto* w = KivSpineAmination::Create(go);
  w->SetAnimation(0, "loop", true);
  auto* state = go->GetComponent<engine::ui::SkeletonGraphic>()->AnimationState();
  // An unusual speed before the pause shows what proceed restores. Six frames are 0.1 s, so the
  // track reads 0.1 at normal speed; had the old speed come back, it would read 0.3.
  state->timeScale(3);
  w->pause();
  StepFrames(30);
  EXPECT_FLOAT_EQ(state->GetCurrent(0)->trackTime(), 0.0f);
  w->proceed();
  StepFrames(6);
  EXPECT_NEAR(state->GetCurrent(0)->trackTime(), 0.1f, 1e-4);
}

TEST_F(KivSpineTest, DisposeTakesEveryListenerOffAndReleaseDestroysTheComponent) {
  auto* go = Skeleton();
  auto* w = KivSpineAmination::Create(go);
  auto* state = go->GetComponent<engine::ui::SkeletonGraphic>()->AnimationState();
  // Create alone attaches all five listeners, before any hand is added. Dispose and init take them
  // off and put them back as a set, so a count of 10 would mean a double subscription.
  EXPECT_EQ(state->listenerCount(), 5);
  w->Dispose();
  EXPECT_EQ(state->listenerCount(), 0);
  w->init();
  EXPECT_EQ(state->listenerCount(), 5);
  w->release();
  // The component is gone only once a frame has passed. The state is still readable afterwards
  // because the graphic that holds it stays on the object.
  StepFrames(1);
  EXPECT_EQ(go->GetComponent<KivSpineUI>(), nullptr);
  EXPECT_EQ(state->listenerCount(), 0);
  w->SetAnimation(0, "loop", true);  // released: nothing
  EXPECT_EQ(state->GetCurrent(0), nullptr);
}

TEST_F(KivSpineTest, WithoutFactoryOrGraphicEverythingIsInert) {
  UIPluginFactory::Register(nullptr);
  auto* w = KivSpineAmination::Create(engine::GameObject::Create("plain"));
  EXPECT_FALSE(w->hasPlugin());
  w->SetAnimation(0, "x", true);
  UIPluginFactory::Register(std::make_shared<AnimFactory>());
  auto p = SpinePlugin::Get(engine::GameObject::Create("plain2"));
  EXPECT_TRUE(p->IsInit());  // the component is added; without a graphic it does nothing
  p->SetAnimation(0, "x", true);
  EXPECT_FALSE(SpinePlugin::Get(nullptr)->IsInit());
  // Unlike the skeleton plug-in, the sprite one adds no component of its own: without an existing
  // sheet it stays uninitialised.
  EXPECT_FALSE(SpriteAnimationPlugin::Get(engine::GameObject::Create("none"))->IsInit());
}

TEST_F(KivSpineTest, SpriteWidgetDrivesTheSheetBelowAndReleaseDestroysIt) {
  auto* go = engine::GameObject::Create("sheet");
  auto* child = engine::GameObject::Create("c");
  child->transform()->SetParent(go->transform(), false);
  // The sheet sits on the child while the widget is created on the parent, so the plug-in has to
  // search below its object. Release destroys the sheet component and leaves the child itself in
  // place.
  auto* sheet = child->AddComponent<SpriteAnimation3>();
  auto* w = KivSpriteAmination::create(go);
  ASSERT_TRUE(w->hasPlugin());
  w->SetSpeed(3);
  EXPECT_EQ(sheet->Speed, 3);
  w->release();
  StepFrames(1);
  EXPECT_EQ(child->GetComponent<SpriteAnimation3>(), nullptr);
}

namespace {
// The name is what the frame test reads back to tell which sprite is showing.
std::shared_ptr<engine::Sprite> MakeSprite(const char* name) {
  auto tex = std::make_shared<engine::Texture2D>(4, 4, name);
  auto s = engine::Sprite::Create(tex, engine::Rect(0, 0, 4, 4), engine::Vector2(0.5f, 0.5f));
  s->name(name);
  return s;
}
}  // namespace

TEST_F(KivSpineTest, FrameCyclesFourFramesAndKeepsFrameZerosSprite) {
  auto* go = engine::GameObject::Create("frame");
  go->AddComponent<engine::RectTransform>();
  go->AddComponent<engine::ui::Image>()->sprite(MakeSprite("f0"));
  for (const char* n : {"f1", "f2", "f3"}) {
    auto* c = engine::GameObject::Create(n);
    c->AddComponent<engine::RectTransform>();
    c->transform()->SetParent(go->transform(), false);
    c->AddComponent<engine::ui::Image>()->sprite(MakeSprite(n));
  }
  // Added last, when the image and children are in place: the object's own sprite is frame 0 and
  // the three children supply frames 1 to 3, four in all.
  auto* f = go->AddComponent<KivFrame>();
  EXPECT_EQ(f->FrameCount(), 4);
  auto* img = go->GetComponent<engine::ui::Image>();
  std::vector<std::string> shown;
  // Records a name only when it changes, so the result does not depend on how long a frame is
  // shown. The limit of 60 steps makes a stuck animation fail instead of looping forever. Six
  // names cover the wrap from f3 to f0, which works only if the first sprite was kept when the
  // image was overwritten.
  for (int i = 0; i < 60 && shown.size() < 6; ++i) {
    std::string now = img->sprite()->name();
    if (shown.empty() || shown.back() != now) shown.push_back(now);
    StepFrames(1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f0", "f1"}));
  EXPECT_FALSE(go->transform()->GetChild(0)->gameObject()->activeSelf());
  // An index outside 0 to 3 goes to frame 0. It is neither wrapped, which would turn 7 into 3, nor
  // clamped to the last frame.
  f->Play(7);
  EXPECT_EQ(f->curFrame, 0);
  EXPECT_EQ(img->sprite()->name(), "f0");
  f->Play(-2);
  EXPECT_EQ(f->curFrame, 0);
}

TEST_F(KivSpineTest, FrameWithoutImageIsInert) {
  auto* f = engine::GameObject::Create("bare")->AddComponent<KivFrame>();
  StepFrames(10);
  f->Play(2);
  // With no image there are no frames either, so both stepping and Play have nothing to show.
  EXPECT_EQ(f->FrameCount(), 0);
  EXPECT_EQ(f->showerWidth(), 0.0f);
}

TEST_F(KivSpineTest, CreateSpineAssetInstallsDataWithTheSkeletonShaderAndTimeScale) {
  auto* go = engine::GameObject::Create("built");
  auto* g = go->AddComponent<engine::ui::SkeletonGraphic>();
  auto* c = go->AddComponent<CreateSpineAsset>();  // nothing to build yet
  EXPECT_FALSE(g->IsValid());
  c->json = std::make_shared<engine::TextAsset>("hero", std::vector<uint8_t>(kJson, kJson + std::strlen(kJson)));
  c->atls = std::make_shared<engine::TextAsset>("hero.atlas", std::vector<uint8_t>{'p', '.', 'p', 'n', 'g', '\n'});
  c->mat = std::make_shared<engine::Material>("Standard");
  c->timeScale = 2;
  // Build reads the fields set above, so it comes after them; when the component was added they
  // were still empty and the graphic stayed invalid.
  c->Build();
  ASSERT_TRUE(g->IsValid());
  EXPECT_FLOAT_EQ(g->AnimationState()->timeScale(), 2.0f);
  // The test never sets this scale; it comes from the build, as does the shader that replaces
  // "Standard" on the material.
  EXPECT_FLOAT_EQ(g->skeletonDataAsset()->scale, 0.01f);
  EXPECT_EQ(c->mat->shaderName(), "Shader/Qirn/Spine-Skeleton");
  ASSERT_EQ(g->skeletonDataAsset()->atlasAssets.size(), 1u);
  EXPECT_EQ(g->skeletonDataAsset()->atlasAssets[0]->PageNames(), std::vector<std::string>{"p.png"});
}
