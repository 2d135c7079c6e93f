// The mesh and colour helpers: merging the meshes under an object (streams, offsets, spaces,
// what happens to the parts, a due merge), the sector and rectangle meshes and the up-axis
// rotation, the colour fades on the engine's clock, and the classes as scripts see them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Player.h"
#include "platform/engine/RenderSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"
#include "world/ChangeColor.h"
#include "world/InteractorBack.h"
#include "world/LuaBindings.h"
#include "world/MergeMeshsWidget.h"
#include "world/MeshHelper.h"

using engine::Color;
using engine::GameObject;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

namespace {

// A fan of `n` vertices (n >= 3) with normals and, when asked, UVs.
std::shared_ptr<Mesh> Fan(int n, bool uvs = true) {
  auto m = std::make_shared<Mesh>("fan" + std::to_string(n));
  std::vector<Vector3> v, normals;
  std::vector<Vector2> uv;
  std::vector<int32_t> tris;
  for (int i = 0; i < n; ++i) {
    // The vertices lie in a row on the x axis, so a vertex's x tells its index even after merging.
    // The triangles have no area, which does not matter as only the data is checked.
    v.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    normals.emplace_back(0.0f, 1.0f, 0.0f);
    uv.emplace_back(0.1f * static_cast<float>(i), 0.0f);
  }
  // Gives n - 2 triangles around vertex 0: for n = 4 these are (0, 1, 2) and (0, 2, 3).
  for (int i = 1; i + 1 < n; ++i) tris.insert(tris.end(), {0, i, i + 1});
  m->vertices(v);
  m->normals(normals);
  if (uvs) m->uv(uv);
  m->triangles(tris);
  return m;
}

GameObject* Part(GameObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh, Vector3 pos) {
  auto* go = GameObject::Create(name);
  // Passing false keeps the local values, so the position set next is relative to the parent and
  // not to the world.
  go->transform()->SetParent(parent->transform(), false);
  go->transform()->localPosition(pos);
  go->AddComponent<engine::MeshFilter>()->sharedMesh(std::move(mesh));
  // The material carries the part's name, so a test can tell whose material the merged renderer
  // took.
  go->AddComponent<engine::MeshRenderer>()->sharedMaterial(std::make_shared<engine::Material>("Standard", name));
  return go;
}

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

}  // namespace

// Gives each test an object with a merge widget and no parts yet. It stands at x = 10, so vertices
// merged in world space instead of the widget's own would be off by 10.
class MeshHelpersTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    table = GameObject::Create("table");
    table->transform()->position(Vector3(10, 0, 0));
    widget = table->AddComponent<MergeMeshsWidget>();
  }
  GameObject* table = nullptr;
  MergeMeshsWidget* widget = nullptr;
};

TEST_F(MeshHelpersTest, PartsOfFourFourAndThreeVerticesMergeIntoElevenInTheWidgetsSpace) {
  widget->AfterMerging = PostMerge::DisableRenderers;
  auto* a = Part(table, "a", Fan(4), Vector3(0, 0, 0));
  auto* b = Part(table, "b", Fan(4), Vector3(0, 1, 0));
  // A child of b, so its place in the widget's space is the sum of both offsets, (0, 1, 2).
  // Merging has to follow the whole chain of parents, not just the local position.
  auto* c = Part(b, "c", Fan(3), Vector3(0, 0, 2));
  c->transform()->localRotation(engine::Quaternion::Euler(0, 90, 0));
  widget->Merge(true);

  auto mesh = widget->mergedMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertexCount(), 11);
  // Two, two and one triangles make five, 15 indices. The third part's begin at 12, after the six
  // of each fan of four.
  ASSERT_EQ(mesh->triangles().size(), 15u);
  EXPECT_EQ(std::vector<int32_t>(mesh->triangles().begin() + 12, mesh->triangles().end()),
            (std::vector<int32_t>{8, 9, 10}))
      << "the third part's indices are offset by 8";
  // Vertex 5 is the second one of b: (1, 0, 0) raised by b's offset of 1.
  ExpectNear(mesh->vertices()[5], Vector3(1, 1, 0));
  ExpectNear(mesh->vertices()[10], Vector3(0, 1, 0));  // (2, 0, 0) turned 90° about y, at (0, 1, 2)
  EXPECT_EQ(mesh->uv().size(), 11u);
  EXPECT_EQ(mesh->normals().size(), 11u);
  EXPECT_TRUE(mesh->colors().empty());
  // The object's name gains the triangle count, while the mesh keeps the name from before.
  EXPECT_EQ(table->name(), "table (5 tri)");
  EXPECT_EQ(mesh->name(), "table");
  ASSERT_NE(widget->mergedRenderer(), nullptr);
  EXPECT_TRUE(widget->mergedRenderer()->enabled());
  EXPECT_EQ(widget->mergedRenderer()->sharedMaterial()->name(), "a") << "the first part's material";
  EXPECT_EQ(table->GetComponent<engine::MeshFilter>()->sharedMesh(), mesh);
  // After merging the widget switches itself off; it only needs frames while a merge is due.
  EXPECT_FALSE(widget->enabled());
  for (auto* go : {a, b, c}) EXPECT_FALSE(go->GetComponent<engine::Renderer>()->enabled()) << go->name();

  // Clear brings the parts back and hides the merged renderer, but the mesh stays until Release.
  widget->Clear();
  for (auto* go : {a, b, c}) EXPECT_TRUE(go->GetComponent<engine::Renderer>()->enabled()) << go->name();
  EXPECT_FALSE(widget->mergedRenderer()->enabled());
  widget->Release();
  EXPECT_EQ(widget->mergedMesh(), nullptr);
  // The local shared pointer keeps the mesh object alive, so its destroyed flag can still be read
  // after the widget let go of it.
  EXPECT_TRUE(mesh->destroyed());
}

// The second part has no UVs. Keeping the first part's four for seven vertices would leave the
// stream shorter than the vertex list, so it is dropped, while the normals, which both have, stay.
TEST_F(MeshHelpersTest, AStreamOnlyStaysWhenEveryPartHasIt) {
  Part(table, "a", Fan(4), Vector3());
  Part(table, "b", Fan(3, false), Vector3());
  widget->Merge(true);
  ASSERT_NE(widget->mergedMesh(), nullptr);
  EXPECT_EQ(widget->mergedMesh()->vertexCount(), 7);
  EXPECT_TRUE(widget->mergedMesh()->uv().empty());
  EXPECT_EQ(widget->mergedMesh()->normals().size(), 7u);
}

TEST_F(MeshHelpersTest, OnlyTheOwnFilterOrOnlyStaticPartsLeaveTheObjectAlone) {
  // The widget's own filter is where the merged result goes, so it must not count as a part;
  // otherwise a second merge would take in the first one's output.
  table->AddComponent<engine::MeshFilter>()->sharedMesh(Fan(4));
  widget->Merge(true);
  EXPECT_EQ(widget->mergedMesh(), nullptr);
  EXPECT_EQ(table->name(), "table");
  EXPECT_EQ(table->GetComponent<engine::MeshRenderer>(), nullptr);

  auto* s = Part(table, "s", Fan(4), Vector3());
  // A static part is reported as an error and passed over. With nothing else to merge, the warning
  // follows and the part's renderer is left on.
  s->isStatic(true);
  engine::Debug::ClearRecent();
  widget->Merge(true);
  EXPECT_TRUE(engine::Debug::RecentContains("the gameobject is static", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("not find non-static gameobject", engine::LogType::Warning));
  EXPECT_EQ(widget->mergedMesh(), nullptr);
  EXPECT_TRUE(s->GetComponent<engine::Renderer>()->enabled());
}

TEST_F(MeshHelpersTest, WhatHappensToThePartsFollowsAfterMerging) {
  // Disabling objects takes the nearest carrier of a rigid body below the widget instead.
  widget->AfterMerging = PostMerge::DisableGameObjects;
  auto* body = GameObject::Create("body");
  body->transform()->SetParent(table->transform(), false);
  body->AddComponent<engine::Rigidbody>();
  auto* inner = Part(body, "inner", Fan(3), Vector3());
  auto* plain = Part(table, "plain", Fan(3), Vector3());
  widget->Merge(true);
  EXPECT_FALSE(body->activeSelf());
  // Only the carrier is switched off. The part below it keeps its own flag and is hidden through
  // its parent, while a part without a rigid body is switched off itself.
  EXPECT_TRUE(inner->activeSelf());
  EXPECT_FALSE(plain->activeSelf());
  EXPECT_FALSE(plain->GetComponent<engine::Renderer>()->enabled());
  // Clear undoes both the object flags and the renderers, so the next merge starts with all parts
  // visible.
  widget->Clear();
  EXPECT_TRUE(body->activeSelf());
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_TRUE(plain->GetComponent<engine::Renderer>()->enabled());

  widget->AfterMerging = PostMerge::DestroyRenderers;
  widget->Merge(true);
  EXPECT_EQ(widget->mergedMesh()->vertexCount(), 6);
  // Destroyed components go away when the frame runs, not at the call. From here on the parts
  // cannot be restored by Clear, but their objects and mesh filters remain.
  StepFrames(1);
  EXPECT_EQ(plain->GetComponent<engine::Renderer>(), nullptr);
  EXPECT_FALSE(plain->destroyed());

  widget->AfterMerging = PostMerge::DestroyGameObjects;
  // Handles: the objects' memory is gone once they are destroyed.
  engine::Handle<engine::GameObject> plainAlive(plain), innerAlive(inner);
  widget->Merge(true);
  // Both fans of three still count, 3 + 3 = 6, because parts are found by their filters.
  EXPECT_EQ(widget->mergedMesh()->vertexCount(), 6) << "parts without renderers still merge";
  StepFrames(1);
  EXPECT_EQ(plainAlive.get(), nullptr);
  EXPECT_EQ(innerAlive.get(), nullptr);
}

TEST_F(MeshHelpersTest, ADueMergeRunsInTheNextFrame) {
  widget->Merge(true);  // nothing yet: no parts
  Part(table, "a", Fan(4), Vector3());
  // With false the merge is only marked as due, and the widget is enabled so that it receives the
  // next frame. The mesh is missing until then.
  widget->Merge(false);
  EXPECT_TRUE(widget->enabled());
  EXPECT_TRUE(widget->mergeDue());
  EXPECT_EQ(widget->mergedMesh(), nullptr);
  StepFrames(1);
  ASSERT_NE(widget->mergedMesh(), nullptr);
  EXPECT_EQ(widget->mergedMesh()->vertexCount(), 4);
  EXPECT_FALSE(widget->enabled());
  EXPECT_FALSE(widget->mergeDue());
}

TEST(MeshHelperTest, TheUpAxisRotationIsAffine) {
  const engine::Matrix4x4 m = MeshHelper::GetYAxisMatrix(90.0f);
  EXPECT_NEAR(m.m00(), 0.0f, 1e-6);
  // A quarter turn sends +z to +x, hence 1 in m02, and +x to -z, hence -1 in m20.
  EXPECT_NEAR(m.m02(), 1.0f, 1e-6);
  EXPECT_NEAR(m.m20(), -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(m.m11(), 1.0f);
  EXPECT_FLOAT_EQ(m.m33(), 1.0f) << "points keep w = 1";
  EXPECT_FLOAT_EQ(m.m03(), 0.0f);
  EXPECT_FLOAT_EQ(m.m30(), 0.0f);
  ExpectNear(m.MultiplyPoint(Vector3(0, 0, 1)), Vector3(1, 0, 0));
}

TEST(MeshHelperTest, ANinetyDegreeSectorHasNinetyTwoVerticesAndNinetyTriangles) {
  auto mesh = MeshHelper::DrawSectorMesh(90, 2.0f);
  // One centre vertex and 91 on the rim, one per degree with both ends included.
  ASSERT_EQ(mesh->vertexCount(), 92);
  ASSERT_EQ(mesh->triangles().size(), 270u);
  // The sector opens evenly about +z, from -45 to 45 degrees, so both ends lie at 2 * cos 45° =
  // 1.414 on each axis. Vertex 46 is 45 steps past the first rim vertex and points straight ahead.
  const float s = 2.0f * std::sqrt(0.5f);
  ExpectNear(mesh->vertices()[0], Vector3(0, 0, 0));
  ExpectNear(mesh->vertices()[1], Vector3(-s, 0, s));
  ExpectNear(mesh->vertices()[46], Vector3(0, 0, 2));
  ExpectNear(mesh->vertices()[91], Vector3(s, 0, s));
  EXPECT_EQ(std::vector<int32_t>(mesh->triangles().end() - 3, mesh->triangles().end()),
            (std::vector<int32_t>{0, 90, 91}));
  // UVs: n = 92, t = 89, h = 44.
  const auto& uv = mesh->uv();
  EXPECT_EQ(uv[0], Vector2(0, 1));
  EXPECT_EQ(uv[1], Vector2(1, 1));
  EXPECT_EQ(uv[2], Vector2(1, 1));
  // From index 2 on, v falls over h steps: 24 is 22 steps in, so 0.5, and 46 reaches 0. After that
  // u falls in the same way, so 68 is again halfway.
  EXPECT_NEAR(uv[24].y, 1.0f - 22.0f / 44.0f, 1e-6);
  EXPECT_EQ(uv[46], Vector2(1, 0));
  EXPECT_NEAR(uv[68].x, 1.0f - 22.0f / 44.0f, 1e-6);
  EXPECT_EQ(uv[91], Vector2(0, 0));
}

TEST(MeshHelperTest, NarrowAndOutOfRangeSectorsStayFinite) {
  struct Case {
    int32_t angle;
    int32_t vertices;
  };
  // The angle is held to 0 to 360 and the vertex count is that plus 2: -5 gives 2 and 100000 gives
  // 362. The narrow angles matter for the UVs, where the number of steps to divide by shrinks to
  // nothing.
  for (Case c : {Case{0, 2}, Case{1, 3}, Case{2, 4}, Case{3, 5}, Case{-5, 2}, Case{100000, 362}}) {
    SCOPED_TRACE(c.angle);
    auto mesh = MeshHelper::DrawSectorMesh(c.angle, 1.0f);
    EXPECT_EQ(mesh->vertexCount(), c.vertices);
    // Each triangle uses the centre and two neighbours on the rim, so an angle of 0 has two
    // vertices and no triangle.
    EXPECT_EQ(mesh->triangles().size(), static_cast<size_t>(c.vertices - 2) * 3);
    for (const Vector2& p : mesh->uv()) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
    }
    for (const Vector3& p : mesh->vertices()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  }
}

TEST_F(MeshHelpersTest, RectanglesAndTheirObjects) {
  auto mesh = MeshHelper::DrawRectMesh(2.0f, 3.0f);
  // The origin is the middle of the near edge: the width spreads to both sides and the length runs
  // along +z.
  EXPECT_EQ(mesh->vertices(), (std::vector<Vector3>{{-1, 0, 0}, {1, 0, 0}, {1, 0, 3}, {-1, 0, 3}}));
  EXPECT_EQ(mesh->uv(), (std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // Both triangles share the diagonal from 0 to 2 and wind the same way, so they face the same
  // side; swapping two indices in one would turn it over.
  EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 2, 1, 3, 2, 0}));

  GameObject* rect = MeshHelper::DrawRect(2.0f, 3.0f);
  // The rectangle's object has the same name as a sector's, so a search by name cannot tell them
  // apart.
  EXPECT_EQ(rect->name(), "sector");
  EXPECT_EQ(rect->GetComponent<engine::MeshFilter>()->sharedMesh()->vertexCount(), 4);
  EXPECT_EQ(rect->GetComponent<engine::MeshRenderer>()->sharedMaterial()->shaderName(), "Diffuse");
  GameObject* sector = MeshHelper::DrawSector(30, 1.0f, engine::Shader::Find("Standard"));
  EXPECT_EQ(sector->GetComponent<engine::MeshFilter>()->sharedMesh()->vertexCount(), 32);
  EXPECT_EQ(sector->GetComponent<engine::MeshRenderer>()->sharedMaterial()->shaderName(), "Standard");
}

TEST_F(MeshHelpersTest, AFadeAtASteadyRateEndsOnItsFinalColourAndRemovesItself) {
  auto* go = GameObject::Create("fog");
  // The fade starts from the current fog colour, so a known black makes the halfway value 0.5.
  engine::RenderSettings::fogColor(Color(0, 0, 0, 1));
  StepFrames(8);  // a steady smoothed frame time
  auto* fog = go->AddComponent<ChangeFog>();
  // Lets the test ask whether the component still exists, since the raw pointer must not be used
  // once it has removed itself.
  engine::Handle<ChangeFog> h(fog);
  int done = 0;
  fog->Execute(Color(1, 1, 1, 1), 0.5f, [&] { ++done; });
  // Half a second is 30 frames at 60 per second, so 15 frames are half the way. The tolerance
  // leaves room for about one frame's step of 1/30.
  StepFrames(15);
  EXPECT_NEAR(engine::RenderSettings::fogColor().r, 0.5f, 0.05f);
  EXPECT_TRUE(fog->changing());
  StepFrames(15);
  EXPECT_EQ(done, 1);
  // Compared exactly: the last step sets the target colour itself instead of relying on the summed
  // steps.
  EXPECT_EQ(engine::RenderSettings::fogColor(), Color(1, 1, 1, 1));
  StepFrames(1);
  EXPECT_EQ(h.get(), nullptr) << "the component is gone";
}

TEST_F(MeshHelpersTest, AFadeEndsOnItsFinalColourWhenTheFrameRateChangesAndAtOnceWithoutDuration) {
  auto* go = GameObject::CreatePrimitive(engine::PrimitiveType::Cube);
  go->GetComponent<engine::MeshRenderer>()->material()->SetColor("_TintColor", Color(0, 0, 0, 0));
  StepFrames(8);
  // A handle: the fade removes itself when it ends.
  engine::Handle<ChangeObjColor> tint(go->AddComponent<ChangeObjColor>());
  tint->Execute(Color(0, 1, 0, 1), 0.5f, nullptr);
  // Frames twice as long: the step per frame stays, so the parameter is near 0.5 at the end.
  for (int i = 0; i < 30 && tint.get() != nullptr && tint->changing(); ++i) engine::Player::Step(1.0 / 30.0);
  EXPECT_TRUE(tint.get() == nullptr || !tint->changing());
  EXPECT_EQ(go->GetComponent<engine::MeshRenderer>()->material()->GetColor("_TintColor"), Color(0, 1, 0, 1));

  auto* plain = go->AddComponent<ChangeColor>();
  int done = 0;
  // The callback runs inside Execute, before any frame, and the component is still there to be
  // read. A negative duration is treated the same way.
  plain->Execute(Color(1, 0, 0, 1), 0.0f, [&] { ++done; });
  EXPECT_EQ(done, 1) << "a duration of 0 applies the colour at once";
  EXPECT_EQ(plain->currentColor(), Color(1, 0, 0, 1));
  auto* negative = go->AddComponent<ChangeColor>();
  negative->Execute(Color(0, 0, 1, 1), -1.0f, [&] { ++done; });
  EXPECT_EQ(done, 2);
  // Both finished components on the object remove themselves, which again takes a frame.
  StepFrames(1);
  EXPECT_EQ(go->GetComponent<ChangeColor>(), nullptr);
}

TEST_F(MeshHelpersTest, ScriptsUseTheHelpers) {
  auto state = std::make_unique<lua::State>();
  lua::Binder b(*state);
  lua::RegisterEngineBindings(b);
  RegisterWorldBindings(b);
  Part(table, "a", Fan(4), Vector3());
  Part(table, "b", Fan(3), Vector3());
  // The global replaces Lua's standard table library in this state, so the script below cannot use
  // functions such as table.insert.
  state->Set<engine::GameObject*>("table", table);
  ASSERT_NO_THROW(state->DoString(R"(
    local m = MeshHelper.DrawSectorMesh(90, 1)
    assert(m.vertexCount == 92 and #m.triangles == 270)
    assert(MeshHelper.GetYAxisMatrix(30).m33 == 1)
    local go = MeshHelper.DrawSector(45, 2)
    assert(go.name == "sector")
    local w = table:GetComponent("MergeMeshsWidget")
    w.AfterMerging = PostMerge.DisableRenderers
    w:Merge(true)
    assert(w.mMesh.vertexCount == 7 and #w.mMesh.uv == 7, "merged")
    assert(Time.smoothDeltaTime >= 0)
    done = false
    local fade = table:AddComponent("ChangeColor")
    fade:Execute(Color.New(1, 0, 0, 1), 0, function() done = true end)
    ChangeMainShaderHelper.changeToMain(table)
    local back = GameObject.New("back"):AddComponent("InteractorBack")
    assert(back.raycastTarget)
  )"));
  // Set by the fade's callback, which a duration of 0 calls at once, so no frame has to run.
  EXPECT_TRUE(state->Get<bool>("done"));
  // Two triangles from the fan of four and one from the fan of three.
  EXPECT_EQ(table->name(), "table (3 tri)");
  // The state is closed while the objects it refers to still exist, before the fixture tears them
  // down.
  state.reset();
}
