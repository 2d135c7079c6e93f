#pragma once
// AltasMap: the component that an atlas bundle's main object template carries. It names the
// atlas (its texture bundle is "altas/" + AltasName) and lists the atlas's sprites in the order
// the template sets them. Sprites are found by position or by their lower-cased name.
//
// In a template the component is written as
//   {"type": "AltasMap", "fields": {"AltasName": "common"}}
// Object trees carry only plain fields, so Sprites is filled by the code that owns the map.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Texture.h"
#include "ui/IAltasMap.h"

namespace KivBundle {

class AltasMap : public engine::Component, public KivUI::IAltasMap {
 public:
  std::string AltasName;
  std::vector<std::shared_ptr<engine::Sprite>> Sprites;

  // Builds the name index once: lower-cased sprite name -> position. A name that repeats is
  // logged as an error and the first position is kept. Empty slots are passed over.
  void Initlize() override;
  // The sprite at `index`; null outside Sprites or for an empty slot.
  std::shared_ptr<engine::Sprite> GetSprite(int32_t index) override;
  // The sprite stored under `id` exactly as given (the stored names are lower case); null when
  // there is none.
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& id) override;
  std::string GetAltasName() override { return AltasName; }

  // The AltasMap of a live game object, of a component's object, or of an object template's
  // root; null when the object is absent, destroyed or carries none. A template's map belongs
  // to the template and goes away with it.
  static KivUI::IAltasMap* GetAltasMap(engine::Object* obj);

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  std::optional<std::unordered_map<std::string, int32_t>> _index;
};

ENGINE_COMPONENT(AltasMap)

}  // namespace KivBundle
