/*
 * Exercises the drawing side of the engine: shader lookup, materials, meshes, sprites, particles,
 * text and primitives. Assets are held by shared pointers, and a component can refer to the same
 * one as its neighbours. Reading through material(), materials() or mesh() swaps that reference
 * for a private copy, while the shared accessors hand back what is held without copying. Much of
 * what follows checks when such a copy is made, who holds it and that the original stays as it
 * was.
 */
#include <gtest/gtest.h>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Shader.h"
#include "platform/engine/TextMesh.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class Renderers : public PlayerFixture {};

TEST_F(Renderers, ShaderFindKnowsBuiltinsAndLiveAssetsOnly) {
  auto standard = Shader::Find("Standard");
  ASSERT_TRUE(standard);
  EXPECT_TRUE(standard->isSupported());
  // A second lookup answers the same object, so shaders can be compared by pointer.
  EXPECT_EQ(Shader::Find("Standard"), standard);
  EXPECT_FALSE(Shader::Find("No/Such Shader"));
  EXPECT_FALSE(Shader::Find("standard"));  // names match exactly

  {
    // This block holds every owner of the custom shader, the material included, so leaving it is
    // what makes the last lookup below come back empty.
    std::string why;
    auto custom = Shader::FromText("tile", R"({"name": "Custom/Tile", "renderQueue": 2450,
        "colors": {"_Color1": [1, 0, 0, 1]}, "floats": {"_Cutoff": 0.25}})",
                                   &why);
    ASSERT_TRUE(custom) << why;
    EXPECT_EQ(Shader::Find("Custom/Tile"), custom);
    // A material from the shader starts with its queue and defaults.
    Material m(custom);
    EXPECT_EQ(m.shader(), custom.get());
    EXPECT_EQ(m.renderQueue(), 2450);
    EXPECT_EQ(m.GetColor("_Color1"), Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0.25f);
    // Shader source is accepted as well as JSON: the name comes from the quoted string after the
    // Shader keyword, past the leading comment, and not from the "fx" argument.
    auto src = Shader::FromText("fx", "// effect\nShader \"qirn/camera/simplefade\" { Properties { } }");
    ASSERT_TRUE(src);
    EXPECT_EQ(src->name(), "qirn/camera/simplefade");
    EXPECT_FALSE(Shader::FromText("bad", "nothing here", &why));
    // A refused text also fills in the reason.
    EXPECT_FALSE(why.empty());
  }
  // Unloaded once nobody holds it.
  EXPECT_FALSE(Shader::Find("Custom/Tile"));
}

TEST_F(Renderers, MaterialNamingAnUnknownShaderPicksItUpOnceLoaded) {
  // The material remembers the name it was given. Until a shader of that name exists, shader()
  // still answers a non-null object, one that reports itself unsupported, so it can be
  // dereferenced at any time.
  Material m("Later/Shader");
  EXPECT_EQ(m.shaderName(), "Later/Shader");
  EXPECT_FALSE(m.shader()->isSupported());
  // The placeholder is not registered under the missing name, so a lookup still fails.
  EXPECT_FALSE(Shader::Find("Later/Shader"));
  // Nothing tells the material about the new shader; the next shader() call finds it by name. The
  // local pointer s must stay in scope, because lookups do not keep a shader loaded.
  auto s = Shader::Create("Later/Shader");
  EXPECT_EQ(m.shader(), s.get());
  EXPECT_TRUE(m.shader()->isSupported());
}

TEST_F(Renderers, InstanceMaterialsAreCopiedOnceAndLeaveSharedOnesAlone) {
  auto shared = std::make_shared<Material>("Standard", "wood");
  // Green marks the original, so the red written to the copy further down would show here if the
  // two shared state.
  shared->color(Color(0, 1, 0, 1));
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->sharedMaterial(shared);
  rb->sharedMaterial(shared);

  auto inst = ra->material();
  ASSERT_TRUE(inst);
  EXPECT_NE(inst, shared);
  EXPECT_EQ(inst->name(), "wood (Instance)");
  EXPECT_EQ(ra->material(), inst);           // made once
  EXPECT_EQ(ra->sharedMaterialRef(), inst);  // the copy is what the renderer now holds
  inst->color(Color(1, 0, 0, 1));
  EXPECT_EQ(shared->color(), Color(0, 1, 0, 1));
  // The other renderer was never read through material(), so it still points at the original.
  EXPECT_EQ(rb->sharedMaterial(), shared.get());

  // Giving a renderer back a shared material and reading material copies it again.
  ra->sharedMaterial(shared);
  // Assigning a shared material clears the slot's instance mark. Without that, the next read would
  // take the shared material for a private copy and edits would leak into it.
  EXPECT_FALSE(ra->IsInstance(0));
  auto again = ra->material();
  EXPECT_NE(again, shared);
  EXPECT_NE(again, inst);
  // Materials the caller assigns as a list are kept as given until read through materials.
  auto second = std::make_shared<Material>("Unlit/Texture", "face");
  // Assigning the list replaces the single slot, dropping the copy made just above.
  ra->sharedMaterials({shared, second});
  EXPECT_EQ(ra->sharedMaterials()[1], second);
  auto all = ra->materials();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[0], shared);
  EXPECT_NE(all[1], second);
  // The whole list is copied once as well: a second read answers the same pointers, slot by slot.
  EXPECT_EQ(ra->materials(), all);
  // A renderer with no material answers null.
  EXPECT_FALSE(GameObject::Create("c")->AddComponent<MeshRenderer>()->material());
}

TEST_F(Renderers, CopiedRenderersMakeTheirOwnInstances) {
  auto shared = std::make_shared<Material>("Standard", "m");
  GameObject* a = GameObject::Create("a");
  auto* r = a->AddComponent<MeshRenderer>();
  r->sharedMaterial(shared);
  auto inst = r->material();
  GameObject* copy = Object::Instantiate(a);
  auto* rc = copy->GetComponent<MeshRenderer>();
  // The clone starts out referring to the source's private copy, but does not count it as its own.
  // Its first material() read therefore makes another, and the two objects can be coloured
  // separately.
  EXPECT_EQ(rc->sharedMaterialRef(), inst);
  EXPECT_NE(rc->material(), inst);
}

TEST_F(Renderers, MeshBoundsFollowTheVerticesAndTheRendererMovesThem) {
  auto mesh = std::make_shared<Mesh>("m");
  mesh->vertices({{-1, 0, 0}, {3, 2, 0}, {0, -1, 4}});
  // Assigning vertices already updates the bounds. They are taken per axis, so the corner (-1, -1,
  // 0) mixes the x of the first vertex with the y of the third.
  EXPECT_EQ(mesh->bounds().min(), Vector3(-1, -1, 0));
  EXPECT_EQ(mesh->bounds().max(), Vector3(3, 2, 4));
  mesh->triangles({0, 1, 2});
  EXPECT_EQ(mesh->triangles().size(), 3u);
  mesh->triangles({0, 1, 5});  // refused: index out of range
  mesh->triangles({0, 1});     // refused: not whole triangles
  // Both refused calls leave the earlier triangles in place.
  EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 1, 2}));
  // Overwrites the bounds so that the recalculation has something to restore.
  mesh->bounds(Bounds());
  mesh->RecalculateBounds();
  EXPECT_EQ(mesh->bounds().max(), Vector3(3, 2, 4));
  mesh->RecalculateNormals();
  ASSERT_EQ(mesh->normals().size(), 3u);
  EXPECT_NEAR(mesh->normals()[0].magnitude(), 1.0f, 1e-5f);

  GameObject* go = GameObject::Create("m");
  go->transform()->position({10, 0, 0});
  go->transform()->localScale({2, 2, 2});
  go->AddComponent<MeshFilter>()->sharedMesh(mesh);
  auto* r = go->AddComponent<MeshRenderer>();
  // Each corner is scaled by 2 and then moved by 10 along x: -1 becomes 8 and 3 becomes 16.
  ExpectNear(r->bounds().min(), {8, -2, 0});
  ExpectNear(r->bounds().max(), {16, 4, 8});

  // The filter's own copy, made on first access.
  auto* f = go->GetComponent<MeshFilter>();
  auto own = f->mesh();
  EXPECT_NE(own, mesh);
  EXPECT_EQ(f->mesh(), own);
  // Shrinking the private copy to one vertex must leave the shared mesh with its three.
  own->vertices({{0, 0, 0}});
  EXPECT_EQ(mesh->vertexCount(), 3);
}

TEST_F(Renderers, SkinnedMeshBakesItsSharedMesh) {
  auto mesh = std::make_shared<Mesh>("body");
  mesh->vertices({{0, 0, 0}, {1, 1, 1}, {0, 1, 0}});
  mesh->uv({{0, 0}, {1, 1}, {0, 1}});
  mesh->triangles({0, 1, 2});
  auto* smr = GameObject::Create("s")->AddComponent<SkinnedMeshRenderer>();
  Mesh baked;
  // Baking with no mesh assigned is allowed and gives an empty result.
  smr->BakeMesh(&baked);
  EXPECT_EQ(baked.vertexCount(), 0);
  smr->sharedMesh(mesh);
  smr->BakeMesh(&baked);
  // No bones are set here, so the baked vertices equal the source ones.
  EXPECT_EQ(baked.vertices(), mesh->vertices());
  EXPECT_EQ(baked.triangles(), mesh->triangles());
  EXPECT_EQ(baked.bounds(), mesh->bounds());
  EXPECT_EQ(smr->localBounds(), mesh->bounds());
}

TEST_F(Renderers, SortingLayersAndSpriteBounds) {
  auto* sr = GameObject::Create("s")->AddComponent<SpriteRenderer>();
  EXPECT_EQ(sr->sortingLayerName(), "Default");
  EXPECT_EQ(sr->sortingLayerID(), 0);
  sr->sortingLayerName("Effects");
  // The id is read back and not hard-coded; the test relies only on it being non-zero, since 0
  // belongs to the default layer.
  const int32_t id = sr->sortingLayerID();
  EXPECT_NE(id, 0);
  sr->sortingLayerID(0);
  EXPECT_EQ(sr->sortingLayerName(), "Default");
  // Name and id are two views of one setting, so writing either changes what the other answers.
  sr->sortingLayerID(id);
  EXPECT_EQ(sr->sortingLayerName(), "Effects");
  sr->sortingOrder(7);
  EXPECT_EQ(sr->sortingOrder(), 7);
  ASSERT_NE(sr->sharedMaterial(), nullptr);
  EXPECT_EQ(sr->sharedMaterial()->shaderName(), "Sprites/Default");

  auto tex = std::make_shared<Texture2D>(200, 100);
  sr->sprite(std::make_shared<Sprite>(tex, Rect(0, 0, 200, 100), Vector2(0.5f, 0.5f)));
  // No scale is passed to the sprite, and 200 by 100 pixels come out as 2 by 1 units: 100 pixels
  // to a unit.
  EXPECT_EQ(sr->bounds().size(), Vector3(2, 1, 0));
}

TEST_F(Renderers, ParticleStartSizeAndPlayState) {
  GameObject* fx = GameObject::Create("fx");
  auto* ps = fx->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // plays on awake by default
  // What main() returns is a handle onto the system, not a detached copy: writes through it show
  // up in a fresh ps->main() below.
  auto main = ps->main();
  main.startSize(MinMaxCurve(0.5f));
  main.startSize(main.startSize().Scaled(2.0f));
  EXPECT_FLOAT_EQ(ps->main().startSize().constant, 1.0f);
  main.startSize(MinMaxCurve(0.2f, 0.6f));
  // Halving the multiplier of a two-constant range scales both ends: 0.2 to 0.1 and 0.6 to 0.3.
  main.startSizeMultiplier(main.startSizeMultiplier() / 2.0f);
  EXPECT_FLOAT_EQ(ps->main().startSize().constantMin, 0.1f);
  EXPECT_FLOAT_EQ(ps->main().startSize().constantMax, 0.3f);
  main.startColor(Color(1, 0, 0, 1));
  EXPECT_EQ(ps->main().startColor().color, Color(1, 0, 0, 1));

  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(fx->transform(), false);
  auto* inner = child->AddComponent<ParticleSystem>();
  // Stop without an argument reaches the systems on child objects too, while Play(false) restarts
  // this one alone.
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(inner->isPlaying());
  ps->Play(false);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(inner->isPlaying());
  // Deactivating the object also ends playback.
  fx->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());

  auto* pr = fx->AddComponent<ParticleSystemRenderer>();
  EXPECT_NE(dynamic_cast<Renderer*>(pr), nullptr);
}

TEST_F(Renderers, TextMeshKeepsItsText) {
  auto* tm = GameObject::Create("t")->AddComponent<TextMesh>();
  tm->text("East");
  tm->anchor(TextMesh::TextAnchor::MiddleCenter);
  EXPECT_EQ(tm->text(), "East");
  GameObject* copy = Object::Instantiate(tm->gameObject());
  EXPECT_EQ(copy->GetComponent<TextMesh>()->text(), "East");
  EXPECT_EQ(copy->GetComponent<TextMesh>()->anchor(), TextMesh::TextAnchor::MiddleCenter);
}

TEST_F(Renderers, CapsulePrimitiveWhoseColliderCanBeRemoved) {
  GameObject* cap = GameObject::CreatePrimitive(PrimitiveType::Capsule);
  EXPECT_EQ(cap->name(), "Capsule");
  auto* filter = cap->GetComponent<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  // The capsule mesh is one unit across and two tall, centred on its object.
  ExpectNear(filter->sharedMesh()->bounds().size(), {1, 2, 1});
  auto* renderer = cap->GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->sharedMaterial(), nullptr);
  auto* col = cap->GetComponent<CapsuleCollider>();
  ASSERT_NE(col, nullptr);
  // Five units ahead of the origin puts the capsule in the path of a ray along +z.
  cap->transform()->position({0, 0, 5});
  EXPECT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  // Immediate destruction is needed because no frame is stepped before the checks: both the
  // component lookup and the raycast must see the collider gone at once.
  Object::DestroyImmediate(col);
  EXPECT_EQ(cap->GetComponent<Collider>(), nullptr);
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  // Removing the collider leaves the drawn mesh where it was.
  ExpectNear(renderer->bounds().center, {0, 0, 5});

  EXPECT_NE(GameObject::CreatePrimitive(PrimitiveType::Cube)->GetComponent<BoxCollider>(), nullptr);
  // Unlike the cube, a quad comes without any collider.
  EXPECT_EQ(GameObject::CreatePrimitive(PrimitiveType::Quad)->GetComponent<Collider>(), nullptr);
  EXPECT_FALSE(cap->isStatic());
  cap->isStatic(true);
  EXPECT_TRUE(Object::Instantiate(cap)->isStatic());
}

}  // namespace
