/*
 * Resolves the game's layer names to numbers once, during static initialisation, and builds the
 * collision rules and layer changes on them. InitPhysicsManager walks a fixed table of pairs and
 * turns collisions off for those whose two layers both exist. SetLayerRecursively checks its
 * target and layer number first, then hands over to SetLayerTree, which walks the object's
 * transform hierarchy. The numbers are constants, so a name that read as -1 stays -1 for the whole
 * run.
 */
#include "core/LayerHelper.h"

#include <utility>

#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"

using engine::LayerMask;

// The engine's table is constant, so these read it safely during static initialisation.
const int32_t LayerHelper::Default = LayerMask::NameToLayer("Default");
const int32_t LayerHelper::TransparentFX = LayerMask::NameToLayer("TransparentFX");
const int32_t LayerHelper::Role = LayerMask::NameToLayer("Role");
const int32_t LayerHelper::MainRole = LayerMask::NameToLayer("MainRole");
const int32_t LayerHelper::UI = LayerMask::NameToLayer("UI");
const int32_t LayerHelper::Ground = LayerMask::NameToLayer("Ground");
const int32_t LayerHelper::GroundMask = LayerMask::NameToLayer("GroundMask");
const int32_t LayerHelper::BlockCameraMask = LayerMask::NameToLayer("BlockCameraMask");
const int32_t LayerHelper::BlockWallMask = LayerMask::NameToLayer("BlockWallMask");
const int32_t LayerHelper::Teleporter = LayerMask::NameToLayer("Teleporter");
const int32_t LayerHelper::Drop = LayerMask::NameToLayer("Drop");
const int32_t LayerHelper::Title = LayerMask::NameToLayer("Title");
const int32_t LayerHelper::Npc = LayerMask::NameToLayer("Npc");
const int32_t LayerHelper::Trap = LayerMask::NameToLayer("Trap");
const int32_t LayerHelper::CGRole = LayerMask::NameToLayer("CGRole");
const int32_t LayerHelper::OcclusionMask = LayerMask::NameToLayer("OcclusionMask");
const int32_t LayerHelper::SceneEffectMask = LayerMask::NameToLayer("SceneEffectMask");
const int32_t LayerHelper::AirWallMask = LayerMask::NameToLayer("AirWallMask");
const int32_t LayerHelper::TransparentFXNpc = LayerMask::NameToLayer("TransparentFXNpc");
const int32_t LayerHelper::NoMainCamera = LayerMask::NameToLayer("NoMainCamera");

void LayerHelper::InitPhysicsManager() {
  // A pair that names one layer twice, such as {Drop, Drop}, stops objects on that layer from
  // colliding with each other.
  const std::pair<int32_t, int32_t> pairs[] = {
      {Default, Default},
      {Default, Role},
      {Default, Ground},
      {Default, GroundMask},
      {Default, BlockCameraMask},
      {Default, BlockWallMask},
      {Default, UI},
      {Default, MainRole},
      {Default, TransparentFX},
      {Default, AirWallMask},
      {Drop, Drop},
      {Role, TransparentFXNpc},
      {Role, Role},
      {Role, Drop},
      {Role, GroundMask},
      {Role, BlockCameraMask},
      {Role, OcclusionMask},
      {Role, UI},
      {MainRole, TransparentFXNpc},
      {MainRole, Role},
      {MainRole, Drop},
      {MainRole, BlockCameraMask},
      {MainRole, GroundMask},
      {MainRole, OcclusionMask},
      {MainRole, UI},
      {CGRole, GroundMask},
      {TransparentFX, TransparentFX},
      {BlockCameraMask, BlockWallMask},
      {BlockCameraMask, GroundMask},
      {BlockWallMask, BlockWallMask},
      {BlockWallMask, GroundMask},
      {Ground, Ground},
      {Ground, BlockWallMask},
      {Ground, BlockCameraMask},
      {Trap, Trap},
      {AirWallMask, GroundMask},
  };
  // Ties the table to the count given in the header: adding or removing a pair fails to compile
  // until 36 is changed too.
  static_assert(sizeof(pairs) / sizeof(pairs[0]) == 36);
  for (const auto& [a, b] : pairs) {
    // Every listed name is in the project's table; a pair with an unknown layer is skipped.
    if (LayerMask::IsValidLayer(a) && LayerMask::IsValidLayer(b)) engine::Physics::IgnoreLayerCollision(a, b, true);
  }
}

namespace {
void SetLayerTree(engine::GameObject* go, int32_t layer, int32_t keepA, int32_t keepB) {
  if (!engine::IsAlive(go)) return;
  const int32_t current = go->layer();
  // If "Title" were 9, a root on 9 with a child on 0 and a requested layer of 5 would end as root
  // 9, child 5. A kept name that the project lacks arrives as -1, which matches no object's layer,
  // so nothing is kept on its account.
  if (current != keepA && current != keepB) go->layer(layer);
  engine::Transform* t = go->transform();
  if (t == nullptr) return;
  for (int32_t i = 0; i < t->childCount(); ++i) {
    engine::Transform* child = t->GetChild(i);
    // A child that is destroyed ends only its own branch, through the check at the top; its
    // siblings are still visited.
    if (child != nullptr) SetLayerTree(child->gameObject(), layer, keepA, keepB);
  }
}
}  // namespace

void LayerHelper::SetLayerRecursively(engine::GameObject* go, int32_t layer) {
  if (!engine::IsAlive(go)) return;
  if (!LayerMask::IsValidLayer(layer)) {
    go->layer(layer);  // the engine logs the bad number and changes nothing
    return;
  }
  // The two kept layers are looked up once here and passed down, so the recursion does not repeat
  // the name lookup for each object.
  SetLayerTree(go, layer, LayerMask::NameToLayer("TransparentFX"), LayerMask::NameToLayer("Title"));
}

// Layer 5 gives 1 << 5, which is 32.
int32_t LayerHelper::Mask(int32_t layer) { return LayerMask::LayerBit(layer); }
