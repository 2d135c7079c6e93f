/*
 * Turns a scene's area list into live trigger objects: the side file is located and loaded, its
 * text is parsed, and only then is the previous root replaced. A file that is not found or gives
 * no text leaves the earlier areas standing, while text that does not parse clears them and leaves
 * an empty root. Once built, each area works on its own through the listener attached to it.
 */
#include "world/SceneAreaHelper.h"

#include <exception>

#include "core/LayerHelper.h"
#include "foundation/KivJson.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "world/SceneAreaListener.h"
#include "world/SceneSideFile.h"

void SceneAreaHelper::Parse(const std::string& name) {
  auto file = kiv::SceneSideFile::Locate(kFolder, name, "SceneAreaHelper.Parse");
  if (!file) return;
  try {
    std::optional<std::string> text = file->Load();
    if (!text) return;
    std::string error;
    auto config = KivJson::Json::TryToObject<SceneAreaConfig>(*text, &error);
    // Destroying at once keeps two roots of the same name from existing together, which would make
    // a later Find by name ambiguous.
    if (engine::GameObject* old = engine::GameObject::Find(kRootName)) engine::Object::DestroyImmediate(old);
    if (!config) {
      engine::GameObject::Create(kRootName);
      engine::Debug::LogError("SceneAreaHelper.Parse: " + file->relative + " does not read: " + error);
      return;
    }
    engine::GameObject* root = engine::GameObject::Create(kRootName);
    root->transform()->position({config->posX, config->posY, config->posZ});
    for (const SceneAreaTrigerConfig& entry : config->lst) {
      engine::GameObject* area = engine::GameObject::Create("area");
      area->layer(LayerHelper::TransparentFX);
      area->AddComponent<SceneAreaListener>()->areaTag = entry.areaTag;
      auto* box = area->AddComponent<engine::BoxCollider>();
      box->isTrigger(true);
      box->size({entry.length, entry.hight, entry.width});
      area->transform()->SetParent(root->transform(), false);
      // Set after parenting, so entry coordinates count from the root: a root at x 10 and an entry
      // with posX 5 put the area at x 15.
      area->transform()->localPosition({entry.posX, entry.posY, entry.posZ});
      area->transform()->localRotation(engine::Quaternion::Euler(0, entry.angle, 0));
      engine::Rigidbody* body = area->GetComponent<engine::Rigidbody>();
      if (body == nullptr) body = area->AddComponent<engine::Rigidbody>();
      body->useGravity(false);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SceneAreaHelper.Parse: ") + e.what());
  }
}
