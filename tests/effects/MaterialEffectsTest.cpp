// The material effect scripts on the engine's clock: the dissolve swap and its amount tweens,
// the materials a script made destroyed with it (own materials back), tweens that stop when the
// script is disabled, the timed dissolve with its bounded fade-out, the tint fade, the thunder
// flash, the afterimage fade and the afterimage baker; and the material snapshot's copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/LayerHelper.h"
#include "effects/MaterialEffects.h"
#include "effects/RenderCacheHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ResourcesAssets.h"
#include "support/PlayerFixture.h"
#include "world/GameUtil.h"

using engine::Color;
using engine::GameObject;
using engine::Material;

namespace {

// The starting colours differ in every channel that a test checks, so a restored or untouched
// channel can be told from one an effect wrote.
std::shared_ptr<Material> Mat(const std::string& name) {
  auto m = std::make_shared<Material>("Standard", name);
  m->SetColor("_TintColor", Color(0.2f, 0.4f, 0.6f, 0.5f));
  m->SetColor("_Color1", Color(1, 0, 0, 1));
  return m;
}

// Materials are named after the object and the slot, such as Model0 and Model1, so a test can
// recognise a model's own material by its name.
engine::MeshRenderer* AddRenderer(GameObject* go, int slots = 1) {
  go->AddComponent<engine::MeshFilter>()->sharedMesh(engine::Mesh::Builtin("Cube"));
  auto* r = go->AddComponent<engine::MeshRenderer>();
  std::vector<std::shared_ptr<Material>> list;
  for (int i = 0; i < slots; ++i) list.push_back(Mat(go->name() + std::to_string(i)));
  r->sharedMaterials(list);
  return r;
}

}  // namespace

// The model has one renderer that the dissolve scripts may change, with two slots, and two they
// must skip: a particle renderer and a mesh on the Title layer.
class MaterialEffectsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    WriteFile(resourcesPath(), "mats/Dissolve.mat", R"({"shader": "Standard", "floats": {"_Amount": 0}})");
    WriteFile(resourcesPath(), "mats/Dissolve2.mat", R"({"shader": "Standard", "floats": {"_Amount": 0}})");
    // The resource cache is static, so it is emptied after the files are written; otherwise a
    // material loaded by an earlier test could be handed out.
    engine::ResourcesAssets::ClearCache();
    root = GameObject::Create("Model");
    own = AddRenderer(root, 2);
    auto* fx = GameObject::Create("fx");
    fx->transform()->SetParent(root->transform(), false);
    fx->AddComponent<engine::ParticleSystem>();
    particles = fx->AddComponent<engine::ParticleSystemRenderer>();
    particles->sharedMaterial(Mat("fx"));
    auto* title = GameObject::Create("Title");
    title->transform()->SetParent(root->transform(), false);
    title->layer(LayerHelper::Title);
    titled = AddRenderer(title);
  }
  void TearDown() override {
    engine::ResourcesAssets::ClearCache();
    PlayerFixture::TearDown();
  }
  GameObject* root = nullptr;
  engine::MeshRenderer* own = nullptr;
  engine::MeshRenderer* titled = nullptr;
  engine::ParticleSystemRenderer* particles = nullptr;
};

TEST_F(MaterialEffectsTest, TheSnapshotHoldsCopiesAndARestoreHandsOutFreshOnes) {
  auto cache = RenderCacheHelper::getCache(root->transform());
  ASSERT_EQ(cache.size(), 1u) << "particle and Title renderers are left out";
  ASSERT_EQ(cache[0].materials.size(), 2u);
  // The write goes to the renderer's current material. The snapshot must stay red, which shows
  // that it holds copies and not the renderer's own materials.
  own->material()->SetColor("_Color1", Color(0, 1, 0, 1));
  EXPECT_EQ(cache[0].materials[0]->GetColor("_Color1"), Color(1, 0, 0, 1));
  RenderCacheHelper::revertRender(cache);
  EXPECT_EQ(own->sharedMaterials()[0]->GetColor("_Color1"), Color(1, 0, 0, 1));
  // This changes the material the first restore handed out. If the snapshot had given away its own
  // copy, the second restore would bring back blue.
  own->material()->SetColor("_Color1", Color(0, 0, 1, 1));
  RenderCacheHelper::revertRender(cache);
  EXPECT_EQ(own->sharedMaterials()[0]->GetColor("_Color1"), Color(1, 0, 0, 1)) << "a second restore too";

  engine::Object::DestroyImmediate(own);
  RenderCacheHelper::revertRender(cache);  // a destroyed renderer is skipped
  EXPECT_TRUE(RenderCacheHelper::getCache(nullptr).empty());
}

TEST_F(MaterialEffectsTest, DissolveRunsItsAmountToOneAndGivesTheOwnMaterialsBackWhenDestroyed) {
  // Taken before the swap, so the last check compares the same material pointers and not just
  // equal looking materials.
  const auto ownList = own->sharedMaterials();
  auto* d = root->AddComponent<Dissolve>();
  d->Execute(1.0f, 2, Color(0, 1, 0, 1));
  ASSERT_EQ(d->materials().size(), 2u) << "one dissolve material per own material of eligible renderers";
  EXPECT_EQ(own->sharedMaterials()[0], d->materials()[0]);
  EXPECT_EQ(own->sharedMaterials()[0]->GetColor("_TintColor"), Color(0, 1, 0, 1));
  EXPECT_EQ(particles->sharedMaterial()->name(), "fx");
  // The amount runs from 0 to 1 in the given second, so half a second shows about 0.5. The
  // tolerance covers the frame that the clock stops on.
  AdvanceSeconds(0.5);
  EXPECT_NEAR(d->materials()[0]->GetFloat("_Amount"), 0.5f, 0.05f);
  AdvanceSeconds(0.6);
  EXPECT_FLOAT_EQ(d->materials()[1]->GetFloat("_Amount"), 1.0f);
  EXPECT_TRUE(d->endDestory());

  // The shared pointer keeps the C++ object alive after the script is gone, so destroyed() can
  // still be asked.
  std::shared_ptr<Material> made = d->materials()[0];
  engine::Object::DestroyImmediate(d);
  EXPECT_TRUE(made->destroyed()) << "the materials it made go with it";
  EXPECT_EQ(own->sharedMaterials(), ownList);
}

TEST_F(MaterialEffectsTest, AppearDissolvesInAndRemovesItself) {
  auto* a = root->AddComponent<Appear>();
  // The script removes itself, so a raw pointer would dangle; the handle reads as null once the
  // object is destroyed.
  engine::Handle<Appear> h(a);
  a->Execute(0.5f);
  // The amount starts at one, fully dissolved, in the same call, so the model is not seen whole
  // for a frame before it appears.
  EXPECT_FLOAT_EQ(a->materials()[0]->GetFloat("_Amount"), 1.0f);
  AdvanceSeconds(0.6);
  // One more frame lets the script's own removal take effect after the 0.5 s tween has ended.
  StepFrames(1);
  EXPECT_FALSE(h.get());
  EXPECT_EQ(own->sharedMaterials()[0]->name(), "Model0") << "the model is intact with its own materials";
}

TEST_F(MaterialEffectsTest, ADisabledScriptsTweenStops) {
  auto* d = root->AddComponent<Dissolve>();
  d->Execute(1.0f, 1, Color::white());
  AdvanceSeconds(0.3);
  // Disabling has to stop the tween where it stands, about 0.3, and not finish it: the value stays
  // for a whole second, longer than the tween had left, and endDestory() stays false.
  const float at = d->amount();
  d->enabled(false);
  AdvanceSeconds(1.0);
  EXPECT_FLOAT_EQ(d->amount(), at);
  EXPECT_FALSE(d->endDestory());
  // Unknown dissolve types make no material.
  auto* other = GameObject::Create("other");
  AddRenderer(other);
  auto* none = other->AddComponent<Dissolve>();
  none->Execute(1.0f, 3, Color::white());
  EXPECT_TRUE(none->materials().empty());
}

TEST_F(MaterialEffectsTest, TheTimedDissolveFadesInHoldsAndFadesOutNoFurtherThanOne) {
  auto* s = root->AddComponent<DissolveAddScript>();
  s->StartValue = 1.0f;
  s->Delay = 0.5f;
  s->FadeInDuration = 0.6f;
  s->Duration = 0.5f;
  s->FodeOutDuration = 3.0f;
  // The fields are set after AddComponent, and the script picks them up by the first frame.
  StepFrames(1);
  EXPECT_FLOAT_EQ(own->sharedMaterials()[0]->GetFloat("_Amount"), 1.0f);
  AdvanceSeconds(0.5);
  EXPECT_NEAR(s->value(), 1.0f, 0.04f) << "nothing moves during the delay";
  AdvanceSeconds(0.6);
  EXPECT_NEAR(s->value(), 0.4f, 0.06f) << "1 a second during the fade-in";
  AdvanceSeconds(0.5);
  const float held = s->value();
  EXPECT_NEAR(held, 0.4f, 0.06f);
  AdvanceSeconds(3.0);
  EXPECT_FLOAT_EQ(s->value(), 1.0f) << "the fade-out stops at fully dissolved";
  EXPECT_FLOAT_EQ(own->sharedMaterials()[0]->GetFloat("_Amount"), 1.0f);
}

TEST_F(MaterialEffectsTest, TheTintFadeWaitsFadesAndStopsWhenDisabled) {
  auto* s = root->AddComponent<DissolveNoVertexScript>();
  s->WaitSec = 0.5f;
  s->fadeSec = 1.0f;
  // Switching off and on again makes the script start over with the times just set. Enabling also
  // raises the tint's alpha from the material's 0.5 to 1.
  s->enabled(false);
  s->enabled(true);
  EXPECT_FLOAT_EQ(own->sharedMaterials()[0]->GetColor("_TintColor").a, 1.0f);
  AdvanceSeconds(0.4);
  EXPECT_FLOAT_EQ(own->sharedMaterials()[0]->GetColor("_TintColor").a, 1.0f);
  // One second has now passed: 0.5 s of waiting and about half of the fade. The test only asks for
  // a value strictly between 0 and 1.
  AdvanceSeconds(0.6);
  const float mid = own->sharedMaterials()[0]->GetColor("_TintColor").a;
  EXPECT_LT(mid, 1.0f);
  EXPECT_GT(mid, 0.0f);
  s->enabled(false);
  AdvanceSeconds(1.0);
  EXPECT_FLOAT_EQ(own->sharedMaterials()[0]->GetColor("_TintColor").a, mid) << "the running fade stopped";
  // The fade writes alpha alone; red keeps the value the material was made with.
  EXPECT_FLOAT_EQ(own->sharedMaterials()[0]->GetColor("_TintColor").r, 0.2f);
}

TEST_F(MaterialEffectsTest, ThunderFlashesTwiceASecondAndFadesWithinATenth) {
  auto* t = root->AddComponent<Thunder>();
  EXPECT_FLOAT_EQ(t->alpha(), 0.0f);
  AdvanceSeconds(0.55);
  StepFrames(1);
  // The flash came within the last frames; a tenth of a second later it is gone.
  AdvanceSeconds(0.12);
  EXPECT_FLOAT_EQ(t->alpha(), 0.0f);
  // The frames are counted one by one because a flash is at full strength only briefly. The range
  // of 1 to 3 leaves room for where in the cycle the loop begins.
  int flashes = 0;
  for (int i = 0; i < 60; ++i) {
    StepFrames(1);
    if (t->alpha() >= 0.999f) ++flashes;
  }
  EXPECT_GE(flashes, 1);
  EXPECT_LE(flashes, 3);
  EXPECT_EQ(titled->sharedMaterial()->GetColor("_TintColor").a, t->alpha()) << "every mesh material, Title ones too";
}

TEST_F(MaterialEffectsTest, TheBakedAfterimageFadesOverEightTenthsAndIsDestroyed) {
  auto* skinned = root->AddComponent<engine::SkinnedMeshRenderer>();
  skinned->sharedMesh(engine::Mesh::Builtin("Cube"));
  // A texture of its own lets the test check by pointer that the afterimage shows the same picture
  // as the baked model.
  auto tex = std::make_shared<engine::Texture2D>(2, 2);
  auto body = Mat("body");
  body->SetTexture("_MainTex", tex);
  skinned->sharedMaterial(body);
  root->transform()->position(engine::Vector3(1, 2, 3));

  // The baked object is a separate one with a plain mesh renderer, placed where the model stands,
  // so it stays behind when the model moves on.
  GameObject* baker = GameUtil::meshBaker(skinned);
  ASSERT_NE(baker, nullptr);
  engine::Handle<GameObject> h(baker);
  EXPECT_EQ(baker->name(), "Baker");
  auto* r = baker->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(baker->GetComponent<engine::MeshFilter>()->sharedMesh()->vertexCount(),
            engine::Mesh::Builtin("Cube")->vertexCount());
  EXPECT_EQ(r->sharedMaterial()->GetSharedTexture("_MainTex"), tex);
  EXPECT_EQ(r->sharedMaterial()->GetColor("_Color2"), Color(1.0f, 0.92156863f, 0.015686275f, 1.0f));
  EXPECT_NE(baker->GetComponent<RoleFade>(), nullptr);
  EXPECT_EQ(baker->transform()->position(), engine::Vector3(1, 2, 3));

  // The fade lasts 0.8 s, so after 0.4 s the alpha is near 0.5.
  StepFrames(1);
  AdvanceSeconds(0.4);
  const float a = r->sharedMaterial()->GetColor("_Color1").a;
  EXPECT_NEAR(a, 0.5f, 0.1f);
  // Paused while disabled, then the rest of the fade.
  baker->GetComponent<RoleFade>()->enabled(false);
  // A second is longer than the whole fade, so an unchanged alpha and a live object show that
  // disabling pauses the fade. The next 0.6 s cover the 0.4 s that are left.
  AdvanceSeconds(1.0);
  EXPECT_FLOAT_EQ(r->sharedMaterial()->GetColor("_Color1").a, a);
  EXPECT_TRUE(h.get());
  baker->GetComponent<RoleFade>()->enabled(true);
  AdvanceSeconds(0.6);
  StepFrames(1);
  EXPECT_FALSE(h.get()) << "destroyed once faded out";

  EXPECT_EQ(GameUtil::meshBaker(nullptr), nullptr);
}

TEST_F(MaterialEffectsTest, TheAnimationEventReceiverIsAddedOnce) {
  // The second call has to find the receiver that is already there; with two of them each
  // animation event would be handled twice. The null call at the end must simply return.
  GameUtil::AddActionFrameEvent(root);
  GameUtil::AddActionFrameEvent(root);
  EXPECT_EQ(root->GetComponents<ActionFrameEvent>().size(), 1u);
  GameUtil::AddActionFrameEvent(nullptr);

  // A piece's receiver keeps the piece it serves and ignores the events.
  auto* other = GameObject::Create("piece");
  auto* own = other->AddComponent<RoleActionFrameEvent>();
  // The receiver serves as its own target here, since the test only compares the pointer before
  // and after an event.
  own->SetFSM(own);
  own->enterAttackEvent(engine::AnimationEvent{});
  EXPECT_EQ(own->fsm(), own);
}
