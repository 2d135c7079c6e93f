// The game's UI plug-in factory behind the static lookups.
#include <gtest/gtest.h>

#include "app/MurUIPluginFactory.h"
#include "assets/AltasMap.h"
#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"
#include "ui/UIPluginFactory.h"

using KivUI::UIPluginFactory;

// Checks that the static lookups answer through whichever factory is registered, and give null
// while there is none. The one test walks a single order: ask before registering, register the
// shared instance, query an object with an atlas map and a bare one, then destroy the first and
// ask again. The registration is static state that outlives a test, so teardown clears it before
// the base fixture's own teardown.
class MurUIPluginFactoryTest : public PlayerFixture {
 protected:
  void TearDown() override {
    UIPluginFactory::Register(nullptr);
    PlayerFixture::TearDown();
  }
};

TEST_F(MurUIPluginFactoryTest, AnswersAtlasMapsAndTheVideoPlugin) {
  auto* atlas = engine::GameObject::Create("atlas");
  auto* map = atlas->AddComponent<KivBundle::AltasMap>();
  auto* bare = engine::GameObject::Create("bare");
  EXPECT_EQ(UIPluginFactory::GetAltasMap(atlas), nullptr) << "nothing before registration";

  UIPluginFactory::Register(Ext::UI::MurUIPluginFactory::Instance());
  EXPECT_EQ(Ext::UI::MurUIPluginFactory::Instance(), Ext::UI::MurUIPluginFactory::Instance());
  // The lookup returns the interface, so the component is cast to that base before the addresses
  // are compared.
  EXPECT_EQ(UIPluginFactory::GetAltasMap(atlas), static_cast<KivUI::IAltasMap*>(map));
  EXPECT_EQ(UIPluginFactory::GetAltasMap(bare), nullptr);
  EXPECT_EQ(UIPluginFactory::GetAltasMap(nullptr), nullptr);

  auto video = UIPluginFactory::GetVoicePlugin(bare);
  ASSERT_NE(video, nullptr);
  bool called = false;
  // The callback captures a local by reference; neither Play nor CloseVideo may fire it on this
  // object.
  video->AddVideoEvent([&](int32_t, int32_t) { called = true; });
  video->Play();
  video->CloseVideo();
  EXPECT_EQ(video->GetDurationMs(), 0.0f);
  EXPECT_FALSE(called);
  // The first plug-in is still held, so a new one cannot share its address.
  EXPECT_NE(UIPluginFactory::GetVoicePlugin(bare), video) << "a new plug-in each call";
  EXPECT_EQ(UIPluginFactory::GetVoicePlugin(nullptr), nullptr);

  // The rich-text and animation plug-ins are new objects each call; without their component
  // on the object they are not initialised.
  auto rich = UIPluginFactory::GetRichText(bare);
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->Text(), "");
  EXPECT_NE(UIPluginFactory::GetSpriteAnimationPlugin(bare), nullptr);
  EXPECT_NE(UIPluginFactory::GetSpineAnimationPlugin(bare), nullptr);
  // Raycast filters are the object's own, added when missing; lists only when it has one.
  KivUI::IIgnoreRaycast* ignore = UIPluginFactory::GetIgnoreRaycast(bare);
  ASSERT_NE(ignore, nullptr);
  // The first call added the filter to bare; this one must find it, not add a second.
  EXPECT_EQ(UIPluginFactory::GetIgnoreRaycast(bare), ignore);
  EXPECT_NE(UIPluginFactory::GetCanDragAndClick(bare), nullptr);
  EXPECT_NE(UIPluginFactory::GetCustomRaycast(bare), nullptr);
  EXPECT_EQ(UIPluginFactory::GetVSLoopScrollRect(bare), nullptr);
  EXPECT_EQ(UIPluginFactory::GetHSLoopScrollRect(bare), nullptr);
  EXPECT_EQ(Ext::UI::MurUIPluginFactory::Instance()->GetLogPlugin(), nullptr);

  engine::Object::DestroyImmediate(atlas);
  // The pointer is still non-null here, unlike the nullptr case above, so the lookup has to notice
  // the destroyed state.
  EXPECT_EQ(UIPluginFactory::GetAltasMap(atlas), nullptr) << "a destroyed object has no map";
}
