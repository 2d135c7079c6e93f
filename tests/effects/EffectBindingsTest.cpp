// The camera widgets as scripts reach them: by name through the reflection module only.
#include <gtest/gtest.h>

#include <memory>

#include "effects/CameraFadeWidget.h"
#include "effects/LuaBindings.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "platform/tween/Tween.h"
#include "support/PlayerFixture.h"
#include "world/ImageEffects.h"

namespace {

// Runs Lua chunks against a real engine camera and checks the outcome from the C++ side. SetUp
// registers the engine bindings and the effects bindings in one state and hands the camera over as
// the global cam. The chunks share that state, so globals set in one are there for the next and
// for C++ to read.
class EffectBindingsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    auto* go = engine::GameObject::Create("Main Camera");
    go->tag("MainCamera");
    cam = go->AddComponent<engine::Camera>();
    cam->targetTexture(std::make_shared<engine::RenderTexture>(4, 4));
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    lua::RegisterEngineBindings(b);
    RegisterEffectsBindings(b);
    state->Set<engine::Component*>("cam", cam);
  }
  void TearDown() override {
    // The state goes first, while the camera its cam global refers to still exists.
    state.reset();
    tween::Tweens::Clear();
    PlayerFixture::TearDown();
  }
  // A failed assert in Lua arrives as an exception; the chunk is printed with the failure.
  // ASSERT_NO_THROW returns from this helper alone, so the calling test carries on.
  void Lua(const std::string& code) { ASSERT_NO_THROW(state->DoString(code)) << code; }
  engine::Camera* cam = nullptr;
  std::unique_ptr<lua::State> state;
};

TEST_F(EffectBindingsTest, TheCameraWidgetsAreReachedByNameOnly) {
  Lua(R"(
    assert(CameraFadeWidget == nil and CameraGrayWidget == nil, "no globals")
    local reflection = require "reflection"
    Fade = reflection.find("CameraFadeWidget")
    Gray = reflection.find("CameraGrayWidget")
    assert(Fade ~= nil and Gray ~= nil)
    done = 0
    Fade.FadeIn(cam, 0.5, function() done = done + 1 end)
  )");
  auto* fade = cam->gameObject()->GetComponent<CameraFadeWidget>();
  ASSERT_NE(fade, nullptr);
  AdvanceSeconds(0.6);
  EXPECT_EQ(state->Get<int>("done"), 1);
  EXPECT_EQ(cam->gameObject()->GetComponent<CameraFadeWidget>(), nullptr) << "it removed itself";

  // A widget's own members: a fade that stays, and the grey switch.
  Lua(R"(
    local w = cam.gameObject:AddComponent("CameraFadeWidget")
    w.AutoDes = false
    w:FadeOut(0.2, nil)
    Gray.Transition(true)
  )");
  // Longer than the 0.2 s fade, so the range has reached its end value while AutoDes = false keeps
  // the widget.
  AdvanceSeconds(0.3);
  fade = cam->gameObject()->GetComponent<CameraFadeWidget>();
  ASSERT_NE(fade, nullptr);
  EXPECT_FLOAT_EQ(fade->_fadeRange, 0.0f);
  auto* gray = cam->gameObject()->GetComponent<IE_Gray>();
  ASSERT_NE(gray, nullptr);
  EXPECT_TRUE(gray->enabled());
  // The static Transition added the grey widget; its own execute switches the same effect off.
  Lua("cam.gameObject:GetComponent('CameraGrayWidget'):execute(false)");
  EXPECT_FALSE(gray->enabled());
}

}  // namespace
