#include "assets/AltasMap.h"

#include <utility>

#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Prefab.h"

namespace KivBundle {

namespace {

// The maps of object templates, read from each template's root once. A template is an asset
// and has no live components, so its map is a detached copy that lives as long as the
// template: an entry whose template has gone is dropped at the next lookup.
struct TemplateMap {
  engine::LifeToken life;
  std::unique_ptr<AltasMap> map;  // null: the template carries none
};

std::unordered_map<const engine::Object*, TemplateMap>& TemplateMaps() {
  static std::unordered_map<const engine::Object*, TemplateMap> maps;
  return maps;
}

std::unique_ptr<AltasMap> ReadTemplateMap(const engine::Prefab& prefab) {
  auto map = std::make_unique<AltasMap>();
  if (!prefab.ReadRootComponent(*map)) return nullptr;
  return map;
}

KivUI::IAltasMap* TemplateMapOf(const engine::Prefab* prefab) {
  auto& maps = TemplateMaps();
  for (auto it = maps.begin(); it != maps.end();) {
    if (it->second.life.gone()) {
      it = maps.erase(it);
    } else {
      ++it;
    }
  }
  auto it = maps.find(prefab);
  if (it == maps.end()) {
    it = maps.emplace(prefab, TemplateMap{prefab->lifeToken(), ReadTemplateMap(*prefab)}).first;
  }
  return it->second.map.get();
}

}  // namespace

void AltasMap::Initlize() {
  if (_index) return;
  _index.emplace();
  for (size_t i = 0; i < Sprites.size(); ++i) {
    const auto& sprite = Sprites[i];
    if (!sprite) continue;
    const std::string key = engine::LowerAscii(sprite->name());
    if (!_index->emplace(key, static_cast<int32_t>(i)).second) {
      engine::Debug::LogError(sprite->name() + "  An item with the same key has already been added. Key: " + key);
    }
  }
}

std::shared_ptr<engine::Sprite> AltasMap::GetSprite(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Sprites.size()) return nullptr;
  return Sprites[static_cast<size_t>(index)];
}

std::shared_ptr<engine::Sprite> AltasMap::GetSprite(const std::string& id) {
  Initlize();
  auto it = _index->find(id);
  if (it == _index->end()) return nullptr;
  return GetSprite(it->second);
}

KivUI::IAltasMap* AltasMap::GetAltasMap(engine::Object* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  if (auto* go = dynamic_cast<engine::GameObject*>(obj)) return go->GetComponent<AltasMap>();
  if (auto* comp = dynamic_cast<engine::Component*>(obj)) return comp->GetComponent<AltasMap>();
  if (auto* prefab = dynamic_cast<engine::Prefab*>(obj)) return TemplateMapOf(prefab);
  return nullptr;
}

void AltasMap::OnSerialize(engine::FieldWriter& out) const { out.Write("AltasName", std::string_view(AltasName)); }

void AltasMap::OnDeserialize(const engine::FieldReader& in) { in.Read("AltasName", AltasName); }

}  // namespace KivBundle
