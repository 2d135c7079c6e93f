// The app's module start-up: the services it brings up and wires together.
#include <gtest/gtest.h>

#include "app/AppModulus.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Events.h"
#include "support/FrameworkFixture.h"
#include "ui/EventListener.h"
#include "world/AppAudioWidget.h"

namespace {

class AppModulusTest : public FrameworkFixture {};

TEST_F(AppModulusTest, AButtonsClickSoundPlaysThroughTheAppAudioPlayer) {
  AppModulus::initilize();
  ASSERT_NE(AppAudioWidget::Instance(), nullptr);
  engine::GameObject* go = engine::GameObject::Create("Button");
  KivUI::EventListener* l = KivUI::EventListener::Get(go, 0, 0.0f, "");
  ASSERT_NE(l, nullptr);
  l->setAudioName("ding", 0.5f);
  engine::ui::PointerEventData e;
  const size_t before = AppAudioWidget::Instance()->PlayCount();
  l->OnPointerDown(e);
  EXPECT_EQ(AppAudioWidget::Instance()->PlayCount(), before + 1) << "the press played its sound";

  // Without a name there is no sound; after the modules go, presses play nothing.
  l->setAudioName("", 1.0f);
  l->OnPointerDown(e);
  EXPECT_EQ(AppAudioWidget::Instance()->PlayCount(), before + 1);
  AppModulus::Release();
  l->setAudioName("ding", 1.0f);
  l->OnPointerDown(e);  // no player left to call
}

}  // namespace
