/*
 * Keeps two process-wide tables for fields that name an asset: one gives a type's by-name lookup
 * and its conversion of an asset found elsewhere, the other gives the name a field used for an
 * asset. Reading a field goes through Find or FromScope and then Remember; writing it asks NameOf,
 * so the name survives the round trip. Both tables are plain maps without locking, so calls must
 * not overlap between threads. The rest is the reader's default behaviour and two helpers for
 * writing references.
 */
#include "platform/engine/Fields.h"

#include <map>
#include <mutex>

#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Texture.h"

namespace engine {

namespace {
struct AssetKind {
  FieldAssets::Lookup lookup;
  FieldAssets::Convert convert;
};

// The built-in kinds are filled in on first use, so a Register call made during static
// initialisation already finds them and can replace one.
std::map<std::type_index, AssetKind>& Kinds() {
  static std::map<std::type_index, AssetKind> kinds = [] {
    std::map<std::type_index, AssetKind> k;
    k[std::type_index(typeid(Sprite))] = {
        [](std::string_view n) -> std::shared_ptr<Object> { return Resources::Load<Sprite>(n); },
        [](const std::shared_ptr<Object>& o) -> std::shared_ptr<Object> {
          if (auto s = std::dynamic_pointer_cast<Sprite>(o)) return s;
          // A texture found under a sprite field's name is wrapped in a sprite; another kind of
          // asset gives null.
          if (auto t = std::dynamic_pointer_cast<Texture2D>(o)) return Sprite::FromTexture(t);
          return nullptr;
        }};
    k[std::type_index(typeid(Texture2D))] = {
        [](std::string_view n) -> std::shared_ptr<Object> { return Resources::Load<Texture2D>(n); },
        [](const std::shared_ptr<Object>& o) -> std::shared_ptr<Object> {
          return std::dynamic_pointer_cast<Texture2D>(o);
        }};
    k[std::type_index(typeid(Material))] = {
        [](std::string_view n) -> std::shared_ptr<Object> { return Resources::Load<Material>(n); },
        [](const std::shared_ptr<Object>& o) -> std::shared_ptr<Object> {
          return std::dynamic_pointer_cast<Material>(o);
        }};
    return k;
  }();
  return kinds;
}
}  // namespace

void FieldAssets::Register(std::type_index type, Lookup lookup, Convert convert) {
  Kinds()[type] = {std::move(lookup), std::move(convert)};
}

std::shared_ptr<Object> FieldAssets::Find(std::string_view name, std::type_index type) {
  auto it = Kinds().find(type);
  // Calling an empty std::function throws, so an entry without a lookup is answered like an
  // unknown type.
  if (it == Kinds().end() || !it->second.lookup) return nullptr;
  return it->second.lookup(name);
}

std::shared_ptr<Object> FieldAssets::FromScope(const std::shared_ptr<Object>& found, std::type_index type) {
  if (!found) return nullptr;
  auto it = Kinds().find(type);
  if (it != Kinds().end() && it->second.convert) return it->second.convert(found);
  // Without a converter the object passes through whatever its kind; the typed field reader then
  // casts it and ends up with null on a mismatch.
  return found;
}

namespace {
// Keyed by address and holding weak pointers, so the table does not keep an asset alive.
std::map<const Object*, std::pair<std::weak_ptr<Object>, std::string>>& Names() {
  static std::map<const Object*, std::pair<std::weak_ptr<Object>, std::string>> names;
  return names;
}
}  // namespace

void FieldAssets::Remember(const std::shared_ptr<Object>& asset, const std::string& fieldName) {
  if (!asset || fieldName == asset->name()) return;
  auto& names = Names();
  // Forget assets that are gone, so the table stays as small as the assets in use.
  if (names.size() > 256) {
    std::erase_if(names, [](const auto& e) { return e.second.first.expired(); });
  }
  names[asset.get()] = {asset, fieldName};
}

std::string FieldAssets::NameOf(const Object* asset) {
  if (asset == nullptr) return std::string();
  auto& names = Names();
  auto it = names.find(asset);
  // A new asset may sit at the address of a freed one; the expiry check stops it from inheriting
  // the old name.
  if (it != names.end() && !it->second.first.expired()) return it->second.second;
  return asset->name();
}

std::shared_ptr<Object> FieldReader::Asset(std::string_view name, std::type_index type) const {
  return FieldAssets::Find(name, type);
}

namespace {
class NoTree final : public FieldRefResolver {
 public:
  Object* Resolve(const FieldRef&) const override { return nullptr; }
};
}  // namespace

// Runs `fn` before returning, with a resolver that finds nothing, so a handle field read this way
// becomes null. The resolver lives on the stack and must not be kept by `fn`.
void FieldReader::Defer(std::function<void(const FieldRefResolver&)> fn) const {
  NoTree none;
  fn(none);
}

namespace fields {
// Empty for a game object, which makes the written reference point at the object itself.
std::string ComponentTypeName(const Object* o) {
  if (auto* c = dynamic_cast<const Component*>(o)) return c->typeName();
  return std::string();
}
GameObject* OwnerOf(const Object* o) {
  if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObject();
  if (auto* g = dynamic_cast<const GameObject*>(o)) return const_cast<GameObject*>(g);
  return nullptr;
}
}  // namespace fields

}  // namespace engine
