// Role material effects on the engine's clock: the widget's queue and its two slots, the
// parameter list's number conversion, the hit flash, the dissolve swap, the fades and what
// disposal leaves, renderers the effects must not touch, and the classes as scripts reach them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/LayerHelper.h"
#include "effects/LuaBindings.h"
#include "effects/RoleEffect.h"
#include "effects/RoleEffectArgs.h"
#include "effects/RoleEffectWidget.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "platform/tween/Tween.h"
#include "support/PlayerFixture.h"

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Material;
using Type = RoleEffectType;

namespace {

// The alpha starts at 1 so that the property exists and a fade that was undone can be told from
// one that still holds.
std::shared_ptr<Material> Mat(const std::string& name, int32_t queue = 2000) {
  auto m = std::make_shared<Material>("Standard", name);
  m->renderQueue(queue);
  m->SetFloat("_Alpha", 1.0f);
  return m;
}

// Each slot gets its own render queue, such as 2000 and 2001. A fade that put one saved queue back
// on all materials would be caught by that.
engine::MeshRenderer* AddRenderer(GameObject* go, int slots, int32_t queue = 2000) {
  go->AddComponent<engine::MeshFilter>()->sharedMesh(engine::Mesh::Builtin("Cube"));
  auto* r = go->AddComponent<engine::MeshRenderer>();
  std::vector<std::shared_ptr<Material>> list;
  for (int i = 0; i < slots; ++i) list.push_back(Mat(go->name() + std::to_string(i), queue + i));
  r->sharedMaterials(list);
  return r;
}

RoleEffectArgs Seconds(double s) { return RoleEffectArgs(RoleEffectArgs::Array{s}); }
// The order is fixed by how the hit reads its list: duration, colour, then the power. The power is
// an int64_t, the form in which a script's integer arrives.
RoleEffectArgs Hit(double s, Color32 c) { return RoleEffectArgs(RoleEffectArgs::Array{s, c, int64_t{3}}); }

}  // namespace

// Two renderers with three materials in all are open to the effects; the particle renderer and the
// Title mesh must be left alone. The widget is added last, when the model below it is complete.
class RoleEffectTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The file's amount of 0.5 differs from the 0 a dissolve has to start at, so a test sees
    // whether the effect sets it.
    WriteFile(resourcesPath(), "mats/Dissolve.mat", R"({"shader": "Standard", "floats": {"_Amount": 0.5}})");
    engine::ResourcesAssets::ClearCache();
    root = GameObject::Create("Model");
    body = AddRenderer(root, 2);
    auto* child = GameObject::Create("arm");
    child->transform()->SetParent(root->transform(), false);
    arm = AddRenderer(child, 1, 2450);
    auto* fx = GameObject::Create("fx");
    fx->transform()->SetParent(root->transform(), false);
    fx->AddComponent<engine::ParticleSystem>();
    particles = fx->AddComponent<engine::ParticleSystemRenderer>();
    particles->sharedMaterial(Mat("fx"));
    auto* title = GameObject::Create("Title");
    title->transform()->SetParent(root->transform(), false);
    title->layer(LayerHelper::Title);
    titled = AddRenderer(title, 1);
    widget = root->AddComponent<RoleEffectWidget>();
  }
  void TearDown() override {
    engine::ResourcesAssets::ClearCache();
    // Tweens are kept in static state, so any still running are dropped before the objects they
    // write to are torn down.
    tween::Tweens::Clear();
    PlayerFixture::TearDown();
  }
  // The materials the effects drive: the eligible renderers' own ones.
  std::vector<std::shared_ptr<Material>> Driven() {
    // The order is fixed: indices 0 and 1 are the body's slots and 2 is the arm's, with queues
    // 2000, 2001 and 2450.
    auto list = body->materials();
    for (auto& m : arm->materials()) list.push_back(m);
    return list;
  }
  // Whether the renderers the effects must leave alone are as they were.
  void ExpectUntouched() {
    for (engine::Renderer* r : {static_cast<engine::Renderer*>(particles), static_cast<engine::Renderer*>(titled)}) {
      // Read through sharedMaterials() because materials() would itself make the per-renderer
      // copies that the next check rules out.
      const auto& m = r->sharedMaterials()[0];
      EXPECT_FALSE(r->IsInstance(0)) << "no copies made of " << m->name();
      EXPECT_FALSE(m->HasProperty("_HitColor")) << m->name();
      EXPECT_EQ(m->renderQueue(), 2000) << m->name();
      EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 1.0f) << m->name();
    }
  }
  GameObject* root = nullptr;
  engine::MeshRenderer* body = nullptr;
  engine::MeshRenderer* arm = nullptr;
  engine::MeshRenderer* titled = nullptr;
  engine::ParticleSystemRenderer* particles = nullptr;
  RoleEffectWidget* widget = nullptr;
};

TEST(RoleEffectArgsTest, NumbersReadAsTheAskedTypeAndOtherTypesOnlyExactly) {
  // One element of each kind a script can pass, plus the awkward numbers. The float colour at the
  // end tells a Color32 lookup from one that accepts any colour.
  const RoleEffectArgs args(RoleEffectArgs::Array{0.5, int64_t{7}, Color32(1, 2, 3, 4), std::string("x"),
                                                  std::numeric_limits<double>::quiet_NaN(), 1e30, Color(1, 0, 0, 1)});
  EXPECT_EQ(args.Length(), 7);
  EXPECT_FLOAT_EQ(args.GetParam<float>(0), 0.5f) << "a script's double reads as a float";
  EXPECT_FLOAT_EQ(args.GetParam<float>(1), 7.0f) << "a script's integer too";
  EXPECT_EQ(args.GetParam<int32_t>(1), 7);
  EXPECT_EQ(args.GetParam<int32_t>(0), 0) << "truncated toward zero";
  EXPECT_EQ(args.GetParam<int32_t>(4), 0) << "NaN reads 0";
  EXPECT_EQ(args.GetParam<int32_t>(5), std::numeric_limits<int32_t>::max()) << "saturated";
  EXPECT_EQ(args.GetParam<Color32>(2), Color32(1, 2, 3, 4));
  EXPECT_EQ(args.GetParam<Color32>(6), Color32()) << "a float colour is not converted";
  EXPECT_EQ(args.GetParam<Color32>(0), Color32()) << "nor is a number";
  EXPECT_EQ(args.GetParam<float>(3), 0.0f) << "nor a text";
  EXPECT_EQ(args.GetParam<std::string>(3), "x");
  // An index outside the list, negative ones included, gives the type's zero value, so an effect
  // can read a short list without checking its length.
  EXPECT_EQ(args.GetParam<float>(7), 0.0f) << "past the end";
  EXPECT_EQ(args.GetParam<float>(-1), 0.0f);
  EXPECT_FALSE(args.GetParam(7).has_value());
  EXPECT_TRUE(args.GetParam(2).has_value());
  // Without an index the list is searched by type. The result is optional, so finding nothing
  // differs from finding a zero.
  EXPECT_EQ(args.GetParam<Color32>(), Color32(1, 2, 3, 4)) << "the last element that is one";
  EXPECT_FALSE(args.GetParam<bool>().has_value());

  const RoleEffectArgs none;
  EXPECT_EQ(none.Length(), 0);
  EXPECT_EQ(none.GetParam<float>(0), 0.0f);
  EXPECT_FALSE(none.GetParam(0).has_value());
  EXPECT_FALSE(none.GetParam<float>().has_value());
}

// Adding a queued type again moves it to the back with its new parameters. Hit, FadeIn, Hit
// therefore leaves FadeIn then Hit, and the hit runs 0.1 s in blue, not 0.3 s in red. The second
// dissolve is dropped because that type is playing.
TEST_F(RoleEffectTest, TheQueueKeepsEachTypeOnceWithItsLastParametersAndPlaysInOrder) {
  widget->AddEffect(Type::Dissolve, Seconds(0.4));
  ASSERT_NE(widget->CurrentEffect, nullptr) << "without a current effect it plays at once";
  EXPECT_EQ(widget->CurrentEffect->Rtype(), Type::Dissolve);
  widget->AddEffect(Type::Hit, Hit(0.3, Color32(255, 0, 0, 255)));
  widget->AddEffect(Type::FadeIn, Seconds(0.2));
  widget->AddEffect(Type::Hit, Hit(0.1, Color32(0, 0, 255, 255)));
  widget->AddEffect(Type::Dissolve, Seconds(9.0));
  ASSERT_EQ(widget->_stackEffect, (std::vector<Type>{Type::FadeIn, Type::Hit}));
  EXPECT_EQ(widget->_effectArgsMap.count(Type::Dissolve), 0u) << "the running type is ignored, parameters too";
  EXPECT_EQ(widget->CurrentEffect->Rtype(), Type::Dissolve) << "never interrupted by AddEffect";

  // The dissolve needs 0.4 / 0.8 = 0.5 s, so at 0.55 s the front of the queue, the fade-in, has
  // taken the slot.
  AdvanceSeconds(0.55);  // 0.4 s of dissolve at 0.8 a second
  ASSERT_NE(widget->CurrentEffect, nullptr);
  EXPECT_EQ(widget->CurrentEffect->Rtype(), Type::FadeIn);
  AdvanceSeconds(0.25);
  ASSERT_NE(widget->CurrentEffect, nullptr);
  ASSERT_EQ(widget->CurrentEffect->Rtype(), Type::Hit);
  // The cast is valid only because the type was asserted just above.
  auto* hit = static_cast<HitEffect*>(widget->CurrentEffect.get());
  EXPECT_FLOAT_EQ(hit->_excuTime, 0.1f) << "the second hit's parameters";
  EXPECT_EQ(hit->_hitColor, Color32(0, 0, 255, 255));
  EXPECT_EQ(hit->_pow, 3);
  EXPECT_EQ(Driven()[0]->GetColor("_HitColor"), Color(0, 0, 1, 1));
  AdvanceSeconds(0.2);
  EXPECT_EQ(widget->CurrentEffect, nullptr);
  EXPECT_TRUE(widget->_stackEffect.empty());
  // Black is the resting hit colour; ending the hit has to write it back, or the model would stay
  // blue.
  EXPECT_EQ(Driven()[0]->GetColor("_HitColor"), Color::black());
  ExpectUntouched();
}

TEST_F(RoleEffectTest, AHitFlashesItsColourForItsDurationAndAZeroHitEndsAtTheFirstCheck) {
  // Initilize() alone already gives the driven materials their black hit colour. PlayEffect() then
  // paints (255, 51, 0) as (1, 0.2, 0), since 51 / 255 = 0.2.
  widget->Initilize();
  for (const auto& m : Driven()) EXPECT_EQ(m->GetColor("_HitColor"), Color::black());
  widget->PlayEffect(Type::Hit, Hit(0.1, Color32(255, 51, 0, 255)));
  for (const auto& m : Driven()) EXPECT_EQ(m->GetColor("_HitColor"), Color(1.0f, 0.2f, 0.0f, 1.0f));
  StepFrames(3);
  EXPECT_NE(widget->CurrentEffect, nullptr);
  AdvanceSeconds(0.1);
  EXPECT_EQ(widget->CurrentEffect, nullptr);
  for (const auto& m : Driven()) EXPECT_EQ(m->GetColor("_HitColor"), Color::black());

  // The colour is written as the effect starts and its time is only checked on a later frame, so
  // even a hit of no length shows until the next step.
  widget->PlayEffect(Type::Hit, Hit(0.0, Color32(255, 255, 255, 255)));
  EXPECT_EQ(Driven()[2]->GetColor("_HitColor"), Color::white());
  StepFrames(1);
  EXPECT_EQ(widget->CurrentEffect, nullptr);
  EXPECT_EQ(Driven()[2]->GetColor("_HitColor"), Color::black());

  widget->PlayEffect(Type::Hit, RoleEffectArgs());
  EXPECT_EQ(Driven()[0]->GetColor("_HitColor"), Color(0, 0, 0, 0)) << "a missing colour reads as (0, 0, 0, 0)";
  ExpectUntouched();
}

TEST_F(RoleEffectTest, ADissolveSwapsInEffectMaterialsAndGivesTheOwnOnesBack) {
  const auto ownBody = body->sharedMaterials();
  const auto ownArm = arm->sharedMaterials();
  auto tex = std::make_shared<engine::Texture2D>(2, 2);
  // Only the second slot has a texture, so the check below also shows that textures are carried
  // over slot by slot.
  ownBody[1]->mainTexture(tex);
  widget->PlayEffect(Type::Dissolve, Seconds(1.0));
  // This copy of the pointer keeps the effect readable after the widget has let go of it; the last
  // checks need that.
  auto effect = widget->CurrentEffect;
  ASSERT_EQ(effect->materials().size(), 3u);
  EXPECT_EQ(body->sharedMaterials()[0], effect->materials()[0]);
  EXPECT_EQ(arm->sharedMaterials()[0], effect->materials()[2]);
  EXPECT_EQ(body->sharedMaterials()[1]->GetTexture("_MainTex"), tex.get()) << "with the replaced material's texture";
  EXPECT_FLOAT_EQ(effect->materials()[0]->GetFloat("_Amount"), 0.0f);
  // The amount grows by 0.8 a second, so 0.5 s gives 0.4. It reaches 1 after 1 / 0.8 = 1.25 s:
  // still running at 1.2 s, over at 1.3 s.
  AdvanceSeconds(0.5);
  EXPECT_NEAR(effect->materials()[1]->GetFloat("_Amount"), 0.4f, 1e-4);
  AdvanceSeconds(0.7);
  EXPECT_NE(widget->CurrentEffect, nullptr) << "1 s of parameter takes 1.25 s";
  std::shared_ptr<Material> made = effect->materials()[0];
  AdvanceSeconds(0.1);
  StepFrames(1);
  EXPECT_EQ(widget->CurrentEffect, nullptr);
  EXPECT_EQ(body->sharedMaterials(), ownBody);
  EXPECT_EQ(arm->sharedMaterials(), ownArm);
  EXPECT_TRUE(made->destroyed()) << "the effect's own materials go with it";
  // A disposed effect drops its link to the widget, so one that is still held elsewhere cannot
  // reach back into it.
  EXPECT_EQ(effect->widget(), nullptr);
  ExpectUntouched();
}

TEST_F(RoleEffectTest, AFadeInDisposedHalfWayLeavesAlphaOneAndTheOldQueues) {
  widget->PlayEffect(Type::FadeIn, Seconds(1.0));
  auto fade = std::static_pointer_cast<FadeEffect>(widget->CurrentEffect);
  const auto driven = Driven();
  for (const auto& m : driven) {
    // The three different queues are replaced by one for the time of the fade, so the effect has
    // to remember each of them to put it back.
    EXPECT_EQ(m->renderQueue(), FadeEffect::kFadeQueue);
    EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 0.0f);
  }
  AdvanceSeconds(0.5);
  EXPECT_NEAR(driven[0]->GetFloat("_Alpha"), 0.5f, 0.05f);
  tween::TweenPtr t = fade->fadeTween();
  // PlayEffect() replaces the running effect at once, where AddEffect() would queue. The hit lasts
  // 5 s, so it still holds the slot while the fade's leftovers are checked.
  widget->PlayEffect(Type::Hit, Hit(5.0, Color32(0, 0, 0, 255)));
  EXPECT_FALSE(t->IsActive()) << "the tween is stopped";
  EXPECT_EQ(driven[0]->renderQueue(), 2000);
  EXPECT_EQ(driven[1]->renderQueue(), 2001);
  EXPECT_EQ(driven[2]->renderQueue(), 2450);
  for (const auto& m : driven) EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 1.0f);
  // A tween that was only forgotten, not stopped, would go on writing alpha during this second.
  AdvanceSeconds(1.0);
  for (const auto& m : driven) EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 1.0f) << "nothing writes afterwards";
  ExpectUntouched();
}

TEST_F(RoleEffectTest, AFadeOutThatRanOutIsOpaqueAgainOnceDisposed) {
  widget->PlayEffect(Type::FadeOut, Seconds(0.3));
  const auto driven = Driven();
  EXPECT_FLOAT_EQ(driven[0]->GetFloat("_Alpha"), 1.0f);
  // After 0.2 of 0.3 s the alpha is about a third, so the bounds of 0 and 0.5 leave room for frame
  // steps.
  AdvanceSeconds(0.2);
  EXPECT_LT(driven[0]->GetFloat("_Alpha"), 0.5f);
  EXPECT_GT(driven[0]->GetFloat("_Alpha"), 0.0f);
  AdvanceSeconds(0.15);
  StepFrames(1);
  EXPECT_EQ(widget->CurrentEffect, nullptr) << "finished when its tween completed";
  // The fade itself ends at alpha 0. The 1 comes from disposing the effect, so a faded model is
  // visible again when it is used next.
  for (const auto& m : driven) EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 1.0f);
  EXPECT_EQ(driven[2]->renderQueue(), 2450);
}

// The widget's disposal and destruction clear both slots, so a model back in its pool keeps
// no dissolve materials, hit colour or fade.
TEST_F(RoleEffectTest, DisposeAndDestructionRestoreBothSlots) {
  // Disposal is tried first because destruction takes the widget away, and the second round needs
  // it. That round also shows that a disposed widget can play again.
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "disposed");
    const auto own = body->sharedMaterials();
    widget->PlayEffect(Type::Dissolve, Seconds(2.0));
    // PlayEffectImm() fills the second slot, so the fade runs beside the dissolve instead of
    // replacing it. The hit waits in the queue, and the disposal has to drop that too.
    widget->PlayEffectImm(Type::FadeOut, Seconds(1.0));
    widget->AddEffect(Type::Hit, Hit(1.0, Color32(255, 0, 0, 255)));
    AdvanceSeconds(0.5);
    ASSERT_NE(widget->ConcurrentEffect, nullptr);
    if (destroy) {
      engine::Object::DestroyImmediate(widget);
    } else {
      widget->Dispose();
      EXPECT_EQ(widget->CurrentEffect, nullptr);
      EXPECT_EQ(widget->ConcurrentEffect, nullptr);
      EXPECT_TRUE(widget->_stackEffect.empty());
      EXPECT_TRUE(widget->_effectArgsMap.empty());
    }
    EXPECT_EQ(body->sharedMaterials(), own);
    for (const auto& m : Driven()) {
      EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 1.0f);
      EXPECT_NE(m->renderQueue(), FadeEffect::kFadeQueue);
    }
    // Another second passes so that a tween left running by either slot would show in the alpha.
    AdvanceSeconds(1.0);
    for (const auto& m : Driven()) EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 1.0f);
  }
  ExpectUntouched();
}

TEST_F(RoleEffectTest, TypesWithoutAnEffectLeaveTheSlotEmpty) {
  // The factory answers null for types it has no effect for, including a number outside the enum,
  // so callers must expect an empty result.
  for (Type t : {Type::None, Type::Freeze, Type::Gray, static_cast<Type>(42)}) {
    EXPECT_EQ(RoleEffectFactroy::getRoleEffect(widget, t, Seconds(1.0)), nullptr);
  }
  widget->PlayEffect(Type::Hit, Hit(0.05, Color32()));
  widget->AddEffect(Type::Gray, Seconds(1.0));
  widget->AddEffect(Type::FadeIn, Seconds(1.0));
  // When the 0.05 s hit ends, Gray is taken from the queue and yields no effect. The widget does
  // not go on to the next entry by itself, so FadeIn stays queued.
  AdvanceSeconds(0.1);
  EXPECT_EQ(widget->CurrentEffect, nullptr) << "the queued type without an effect leaves the slot empty";
  EXPECT_EQ(widget->_stackEffect, std::vector<Type>{Type::FadeIn});
  widget->PlayEffectImm(Type::Freeze, Seconds(1.0));
  EXPECT_EQ(widget->ConcurrentEffect, nullptr);
  // Two more frames run with both slots empty, which the widget's update has to cope with.
  StepFrames(2);
}

TEST_F(RoleEffectTest, ScriptsReachTheEffectsByNameAndTheirNumbersReadAsDurations) {
  auto state = std::make_unique<lua::State>();
  // The engine's types are registered before the effects', and the model is set before the script
  // runs, since the script starts from it.
  lua::Binder b(*state);
  lua::RegisterEngineBindings(b);
  RegisterEffectsBindings(b);
  state->Set<engine::GameObject*>("model", root);
  ASSERT_NO_THROW(state->DoString(R"(
    assert(RoleEffectWidget == nil, "no global")
    local find = require("reflection").find
    local Args, T = find("RoleEffectArgs"), find("RoleEffectType")
    w = model:GetComponent("RoleEffectWidget")
    local args = Args.create({0.25, Color32.New(0, 255, 0, 255), 2})
    assert(args.Length == 3 and args:GetParam(0) == 0.25 and args:GetParam(3) == nil)
    assert(args:GetParam(1).g == 255)
    w:AddEffect(T.Hit, args)
    w:AddEffect(T.FadeOut, Args.create({0.5}))
    assert(w.CurrentEffect.Rtype == T.Hit and not w.CurrentEffect.CanOverride)
    assert(#w._stackEffect == 1 and w._stackEffect[1] == T.FadeOut)
    w:PlayEffectImm(T.Dissolve, nil)
  )"));
  // The 0.25 comes from a Lua number. It has to arrive as a float duration; read strictly by type
  // it would be 0 and the hit would end at once.
  EXPECT_FLOAT_EQ(static_cast<HitEffect*>(widget->CurrentEffect.get())->_excuTime, 0.25f);
  StepFrames(1);
  EXPECT_EQ(widget->ConcurrentEffect, nullptr) << "a dissolve without a duration ends at its first check";
  // The dissolve had swapped the materials for a moment. With the own ones back, the hit's green
  // shows that the two slots did not disturb each other.
  EXPECT_EQ(Driven()[0]->GetColor("_HitColor"), Color(0, 1, 0, 1));
  AdvanceSeconds(0.2);
  ASSERT_NE(widget->CurrentEffect, nullptr) << "the hit lasts its 0.25 s, not 0";
  EXPECT_EQ(widget->CurrentEffect->Rtype(), Type::Hit);
  // About 0.3 s have passed, more than the hit's 0.25 s, so the queued fade-out has moved into the
  // slot.
  AdvanceSeconds(0.1);
  ASSERT_NE(widget->CurrentEffect, nullptr);
  EXPECT_EQ(widget->CurrentEffect->Rtype(), Type::FadeOut);
  ASSERT_NO_THROW(state->DoString("w:Dispose()"));
  EXPECT_EQ(widget->CurrentEffect, nullptr);
  // The script's global still refers to the widget, so the state is closed here, before teardown
  // destroys the objects.
  state.reset();
}
