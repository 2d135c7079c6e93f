// The sprite-sheet and motion components as scripts reach them: found on an object by name,
// seen as their own class, driven through their members.
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/ui/Image.h"
#include "support/EngineLuaFixture.h"
#include "ui/LuaBindings.h"
#include "ui/SpriteSheetAnimation.h"

namespace {

class AnimationLuaTest : public EngineLuaFixture {
 protected:
  // The base SetUp must run first, because the binder works on its `state`. The UI classes are
  // registered here for scripts to look up by name.
  void SetUp() override {
    EngineLuaFixture::SetUp();
    lua::Binder b(*state);
    RegisterUIBindings(b);
  }
};

TEST_F(AnimationLuaTest, ScriptsDriveASheetThroughItsOwnClass) {
  engine::Application::SetTargetFrameRate(10);
  auto* go = engine::GameObject::Create("spinner");
  // The object is inactive while its components are added, so `max` is already 2 when activation
  // starts the sheet.
  go->SetActive(false);
  go->AddComponent<engine::ui::Image>();
  auto* sheet = go->AddComponent<KivUI::SpriteAnimation3>();
  sheet->max = 2;
  go->SetActive(true);
  state->Set("spinner", go);
  Run(R"(
    sheet = spinner:GetComponent("SpriteAnimation3")
    assert(tostring(sheet):find("KivUI.SpriteAnimation3"), tostring(sheet))
    sheet:PlayOnce()
    assert(sheet.isPlayOnce and sheet.Step == 0 and sheet.material ~= nil)
  )");
  // Four frames of 0.1 s go past the sheet's maximum of 2. The next script expects Step to be held
  // at 2 with Speed 0 and the play-once flag cleared, so running on or looping would fail.
  for (int i = 0; i < 4; ++i) engine::Player::Step(0.1);
  Run("assert(sheet.Step == 2 and sheet.Speed == 0 and not sheet.isPlayOnce)");
  Run(R"(
    local asset = KivUI.UISpriteAsset.New()
    asset:Add(KivUI.SpriteAssetInfor.New())
    assert(asset:Count() == 1)
    local scale = spinner:AddComponent("UIScale")
    assert(scale.ratio == 1)
  )");
}

}  // namespace
