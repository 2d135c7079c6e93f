/*
 * Builds blocking walls from a parsed list and moves them up and down. The walls live in the scene
 * and are found by name on each call; the code itself keeps only the parsed data and the set of
 * walls now sinking. Parse has to come first, because showing needs both the root object and a
 * matching item. Showing and hiding both go through MoveWall, which replaces a running motion, so
 * the latest call wins.
 */
#include "world/SceneAirWallHelp.h"

#include <exception>
#include <set>
#include <string>

#include "assets/AssetUtils.h"
#include "assets/PoolMgr.h"
#include "core/LayerHelper.h"
#include "foundation/KivJson.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Object.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"
#include "world/SceneSideFile.h"

namespace {

// Owner of the model callbacks: the builder is static, so its callbacks live for the run.
engine::Lifetime& Owner() {
  static engine::Lifetime life;
  return life;
}
// Only the address is used, to identify the callback in Token; the value is not read.
const char kModelArrived = 0;

std::string ItemName(int32_t index) { return std::string(SceneAirWallHelp::kItemPrefix) + std::to_string(index); }

engine::GameObject* Root() { return engine::GameObject::Find(SceneAirWallHelp::kRootName); }

// Walls whose running tween sinks them, by transform instance id.
std::set<int32_t>& Sinking() {
  // Needed because a rising and a sinking wall are both active, and showItemByIndex must restart
  // only the sinking one.
  static std::set<int32_t> ids;
  return ids;
}

// Moves the wall to `to` over the wall move time, linear, after stopping what moved it before.
// A sinking wall is deactivated when it arrives.
void MoveWall(engine::Transform* t, const engine::Vector3& to, bool sink) {
  const int32_t id = t->GetInstanceID();
  // Stopping the old tween can run its OnKill, which erases this id. The new mark must therefore
  // be inserted after this call, or it would be lost.
  tween::Tweens::Kill(t);
  Sinking().erase(id);
  // The time is fixed whatever the distance: a wall turned back 3 units from its place still takes
  // 1.5 s, at half the usual speed.
  auto tw = tween::DOMove(t, to, SceneAirWallHelp::kMoveSeconds, false);
  if (!tw) return;
  tw->SetEase(1);
  if (!sink) return;
  Sinking().insert(id);
  // A handle, since the wall may be destroyed before the tween ends; the id is copied for the same
  // reason.
  engine::Handle<engine::GameObject> wall(t->gameObject());
  // Cleared on kill rather than on completion, so that a sinking cut short drops its mark too.
  tw->OnKill([id] { Sinking().erase(id); });
  tw->OnComplete([wall] {
    if (engine::GameObject* go = wall.get()) go->SetActive(false);
  });
}

}  // namespace

void SceneAirWallHelp::Parse(const std::string& name) {
  auto file = kiv::SceneSideFile::Locate(kFolder, name, "SceneAirWallHelp.Parse");
  // When the file is not found or gives no text, the previous data and walls stay as they are.
  if (!file) return;
  try {
    std::optional<std::string> text = file->Load();
    if (!text) return;
    std::string error;
    auto data = KivJson::Json::TryToObject<AirWallRootData>(*text, &error);
    if (!data) engine::Debug::LogError("SceneAirWallHelp.Parse: " + file->relative + " does not read: " + error);
    // Text that does not read leaves no wall to show.
    rootData = std::make_shared<AirWallRootData>(data ? std::move(*data) : AirWallRootData{});
    // Destroyed immediately because the root is looked up by name: an old one still present could
    // be found in place of the new one. Its walls go with it.
    if (engine::GameObject* old = Root()) engine::Object::DestroyImmediate(old);
    engine::GameObject::Create(kRootName);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SceneAirWallHelp.Parse: ") + e.what());
  }
}

const AirWallItemData* SceneAirWallHelp::findItemByIndex(int32_t index) {
  if (!rootData) return nullptr;
  for (const AirWallItemData& item : rootData->items) {
    // The pointer leads into rootData, so it must not be kept across a Parse or Release.
    if (item.index == index) return &item;
  }
  return nullptr;
}

void SceneAirWallHelp::showItemByIndex(int32_t index) {
  engine::GameObject* root = Root();
  const AirWallItemData* item = findItemByIndex(index);
  if (root == nullptr || item == nullptr) return;
  const engine::Vector3 place(item->x, item->y, item->z);
  // Searched through the root's transform, so a wall that was deactivated after sinking is found
  // and used again.
  if (engine::Transform* existing = root->transform()->Find(ItemName(index))) {
    engine::GameObject* wall = existing->gameObject();
    // Must be read before SetActive(true), after which a hidden wall could not be told from a
    // standing one.
    const bool hidden = !wall->activeSelf();
    wall->SetActive(true);
    // A hidden or sinking wall rises again from where it stands; a standing or rising one is
    // left as it is.
    if (hidden || Sinking().count(existing->GetInstanceID()) > 0) MoveWall(existing, place, false);
    return;
  }
  engine::GameObject* wall = engine::GameObject::Create(ItemName(index));
  engine::Transform* t = wall->transform();
  t->SetParent(root->transform(), false);
  t->position(place);
  t->rotation(engine::Quaternion::Euler(0, item->angle, 0));
  t->localScale({item->sizeX, item->sizeY, item->sizeZ});
  // The collider size is local and is multiplied by the scale above: a boxY of 20 with a sizeY of
  // 0.5 blocks a height of 10.
  wall->AddComponent<engine::BoxCollider>()->size({item->boxX, item->boxY, item->boxZ});
  LayerHelper::SetLayerRecursively(wall, LayerHelper::AirWallMask);
  generateNode(item->node, wall);
  wall->SetActive(true);
  // Lowered just before the rise: a wall whose place is at y = 2 starts at -4 and climbs 6 units
  // in 1.5 s, which is 4 units per second.
  t->position({item->x, item->y - hideY, item->z});
  MoveWall(t, place, false);
}

void SceneAirWallHelp::hideItemByIndex(int32_t index) {
  const AirWallItemData* item = findItemByIndex(index);
  // The full path from the top level keeps an object of the same name elsewhere in the scene from
  // being taken.
  engine::GameObject* wall = engine::GameObject::Find("/" + std::string(kRootName) + "/" + ItemName(index));
  if (item == nullptr || wall == nullptr) return;
  MoveWall(wall->transform(), {item->x, item->y - hideY, item->z}, true);
}

void SceneAirWallHelp::removeAll() {
  engine::GameObject* root = Root();
  if (root == nullptr) return;
  engine::Transform* t = root->transform();
  // Counts down so that the remaining indices stay valid even if a destroyed child leaves the list
  // at once. The root and the parsed data stay, so walls can be built again.
  for (int32_t i = t->childCount() - 1; i >= 0; --i) engine::Object::Destroy(t->GetChild(i)->gameObject());
}

void SceneAirWallHelp::generateNode(const AirWallNodeData& nodeData, engine::GameObject* item) {
  // Without a model id the wall still stands and blocks; it just gets no model.
  if (nodeData.prefab.empty()) {
    engine::Debug::LogError("空气墙预制体名为空，请检查导出配置...");
    return;
  }
  engine::Handle<engine::GameObject> wall(item);
  // Copied because the load may finish after a new Parse has replaced the data that nodeData
  // refers to.
  const std::string modelName = nodeData.name;
  KivBundle::AssetUtils::Load(
      nodeData.prefab,
      KivBundle::PoolObjectCallback::Token(Owner().token(), &kModelArrived,
                                           [wall, modelName](const std::string&, bool, engine::GameObject* model) {
                                             // No model arrived, so the wall keeps only its
                                             // collider.
                                             if (model == nullptr) return;
                                             engine::GameObject* w = wall.get();
                                             if (w == nullptr || w->transform()->parent() == nullptr) {
                                               // The wall went away while its model loaded.
                                               KivBundle::PoolMgr::Destroy(model);
                                               return;
                                             }
                                             model->name(modelName);
                                             // With false the model keeps its local pose and so
                                             // takes on the wall's position, angle and scale,
                                             // including a rise already under way.
                                             model->transform()->SetParent(w->transform(), false);
                                           }),
      false, KivBundle::PoolType::None, KivBundle::PoolUseType::None, 1, 1);
}

void SceneAirWallHelp::Release() {
  // Leaves the root and its walls in the scene. Showing and hiding do nothing from here until the
  // next Parse, since no item is found; removeAll still works.
  rootData.reset();
  Sinking().clear();
}
