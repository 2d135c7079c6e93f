// The drawing and physics classes from scripts: shaders and materials, renderer instance
// materials, particle sizes, primitives and ray casts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/EngineLuaFixture.h"

namespace {

// Checks that Lua scripts reach the engine's drawing and physics objects and that both sides see
// the same state. Each test hands one Lua chunk to Run from the fixture, and the chunk checks
// itself with Lua asserts. The first test also makes its objects in C++ beforehand and reads them
// back afterwards, so values cross the binding in both directions. Locals of a chunk end with it,
// so C++ holds its own pointers to what it inspects later.
class RenderBindingsTest : public EngineLuaFixture {};

// Reading r.material gives the renderer its own copy, named "wood (Instance)", while
// sharedMaterial read beforehand still refers to the original. Painting the copy blue must leave
// the original white, which is why the script asks for both red and blue to be 1 on it. Assigning
// r.materials then replaces the copy with m.
TEST_F(RenderBindingsTest, MaterialsFromShadersAndRendererInstances) {
  auto shared = std::make_shared<engine::Material>("Standard", "wood");
  auto* r = engine::GameObject::Create("piece")->AddComponent<engine::MeshRenderer>();
  r->sharedMaterial(shared);
  Run(R"lua(
    assert(Shader.Find("No/Such") == nil)
    local sh = Shader.Find("Unlit/Texture")
    assert(sh ~= nil and sh.isSupported and sh.name == "Unlit/Texture")
    local m = Material.New(sh)
    m:SetColor("_Color1", Color.New(1, 0, 0, 1))
    assert(m:GetColor("_Color1").r == 1 and m.shader.name == "Unlit/Texture")

    local r = GameObject.Find("piece"):GetComponent("MeshRenderer")
    local shared = r.sharedMaterial
    local inst = r.material
    assert(inst.name == "wood (Instance)", inst.name)
    inst.color = Color.New(0, 0, 1, 1)
    assert(shared.color.b == 1 and shared.color.r == 1, "the shared material keeps its colour")
    r.materials = { m }
    assert(r.sharedMaterials[1].shader.name == "Unlit/Texture")
    r.enabled = false
    r.sortingOrder = 3
  )lua");
  // The script set these through the binding, and the C++ pointer taken before the chunk ran must
  // show them.
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(r->sortingOrder(), 3);
  // The C++ handle still holds the original material, so this proves that the blue went to the
  // instance alone.
  EXPECT_EQ(shared->color(), engine::Color::white());
  // The renderer no longer holds "wood" at all: the one-element materials list put the script's
  // Unlit/Texture material in its first slot.
  EXPECT_EQ(r->sharedMaterial()->shaderName(), "Unlit/Texture");
}

// The main module is a view on the particle system: values written through the local main are read
// back through a fresh ps.main. With a constant size of 0.5, doubling the multiplier doubles the
// constant, so 0.5 becomes 1.0. A new system is already playing before the script calls anything.
TEST_F(RenderBindingsTest, ParticleSizesAndPlayState) {
  Run(R"lua(
    local fx = GameObject.New("fx")
    local ps = fx:AddComponent("ParticleSystem")
    assert(ps.isPlaying)
    local main = ps.main
    main.startSize = ParticleSystem.MinMaxCurve.New(0.5)
    main.startSizeMultiplier = main.startSizeMultiplier * 2
    assert(math.abs(ps.main.startSize.constant - 1.0) < 1e-6)
    ps:Stop()
    assert(not ps.isPlaying)
  )lua");
}

// The capsule stands at z = 5 and the hit comes at 4.5, so its surface is 0.5 in front of its
// centre and the normal points back along the ray. On layer 8 it answers the mask 1 << 8 but not
// the mask 1, which holds layer 0 only. The collider is destroyed near the end because the last
// two checks need it gone: the kept hit then reads nil, and the line through the capsule's place
// meets nothing.
TEST_F(RenderBindingsTest, RaycastsAnswerTheHitOrFalse) {
  Run(R"lua(
    local cap = GameObject.CreatePrimitive(PrimitiveType.Capsule)
    cap.transform.position = Vector3.New(0, 0, 5)
    local ok, hit = Physics.Raycast(Ray.New(Vector3.zero, Vector3.forward))
    assert(ok and hit.collider.gameObject == cap and math.abs(hit.distance - 4.5) < 1e-4)
    assert(hit.transform == cap.transform)
    assert(hit.normal.z < -0.99)
    ok = Physics.Raycast(Vector3.zero, Vector3.forward, -1)
    assert(ok == false, "a negative distance hits nothing")
    ok = Physics.Raycast(Vector3.zero, Vector3.zero)
    assert(ok == false, "a zero direction hits nothing")
    cap.layer = 8
    assert(Physics.Raycast(Ray.New(Vector3.zero, Vector3.forward), 100, 1 << 8))
    assert(not Physics.Raycast(Ray.New(Vector3.zero, Vector3.forward), 100, 1))
    local all = Physics.RaycastAll(Ray.New(Vector3.zero, Vector3.forward), 100, -1)
    assert(#all == 1)
    local box = cap:GetComponent("CapsuleCollider")
    box.isTrigger = true
    assert(not Physics.Raycast(Ray.New(Vector3.zero, Vector3.forward), 100, -1, QueryTriggerInteraction.Ignore))
    UnityEngine.Object.DestroyImmediate(box)
    assert(hit.collider == nil, "a kept hit does not outlive its collider")
    assert(not Physics.Linecast(Vector3.zero, Vector3.New(0, 0, 10)))
  )lua");
}

}  // namespace

// A byte of 51 becomes 51 / 255 = 0.2 as a float colour. Set takes row, column and value, counted
// from 0, so Set(0, 3, 5) is a shift of 5 along x: the point's x goes from 1 to 6, and the inverse
// brings it back to 1. GetComponent looks at the object itself, GetComponentInChildren also below
// it, and an inactive child is found only when true is passed.
TEST_F(RenderBindingsTest, ByteColoursMatricesMeshStreamsAndComponentsInChildren) {
  Run(R"lua(
    local c = Color32.New(255, 51, 0, 128)
    assert(c.r == 255 and c.g == 51 and c.a == 128)
    local f = c:ToColor()
    assert(f.r == 1 and math.abs(f.g - 0.2) < 1e-6)
    assert(Color32.FromColor(Color.New(1, 0, 0, 1)):Equals(Color32.New(255, 0, 0, 255)))
    assert(not pcall(Color32.New, 256, 0, 0, 0), "a byte is 0..255")

    local m = Matrix4x4.identity
    assert(m.m00 == 1 and m.m33 == 1 and m.m01 == 0)
    m:Set(0, 3, 5)
    local p = m:MultiplyPoint(Vector3.New(1, 2, 3))
    assert(p.x == 6 and p.y == 2 and m:Get(0, 3) == 5)
    assert(m.inverse:MultiplyPoint3x4(p).x == 1)

    local mesh = Mesh.New()
    mesh.vertices = {Vector3.New(0, 0, 0), Vector3.New(1, 0, 0)}
    mesh.uv2 = {Vector2.New(0, 0), Vector2.New(1, 1)}
    mesh.colors = {Color.New(1, 0, 0, 1), Color.New(0, 1, 0, 1)}
    mesh.tangents = {Vector4.New(1, 0, 0, -1), Vector4.New(1, 0, 0, 1)}
    assert(#mesh.uv2 == 2 and mesh.colors[2].g == 1 and mesh.tangents[1].w == -1)

    local root = GameObject.New("root")
    local child = GameObject.CreatePrimitive(PrimitiveType.Cube)
    child.transform:SetParent(root.transform, false)
    assert(root:GetComponent("MeshRenderer") == nil)
    assert(root:GetComponentInChildren("MeshRenderer").gameObject == child)
    child:SetActive(false)
    assert(root:GetComponentInChildren("MeshRenderer") == nil)
    assert(root:GetComponentInChildren("MeshRenderer", true) ~= nil)
  )lua");
}
