#pragma once
// Prefabs and scenes as JSON object trees. A node is one game object:
//
//   {"name": "tile", "tag": "Untagged", "layer": 0, "active": true,
//    "position": [x, y, z], "rotation": [x, y, z, w] or "euler": [x, y, z], "scale": [x, y, z],
//    "components": [{"type": "MahEntity", "enabled": true, "fields": {"value": 3}}],
//    "children": [ ...nodes... ]}
//
// Every key is optional except that a node must be an object. Components are created by their
// registered type name (ENGINE_COMPONENT) and read their "fields" through OnDeserialize before
// their Awake runs. A scene is {"name": "...", "roots": [ ...nodes... ]}.
//
// A Prefab is an asset (it lives in no scene); Instantiate builds a live copy of its tree.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Object.h"

namespace engine {

class GameObject;
class Transform;

namespace detail {
struct TreeNode;
}

class Prefab : public Object {
 public:
  // Finds assets that the tree's fields name in the tree's own bundle (any kind; the field's
  // type converts it). Unset: built-in resources only.
  // The asset of that name usable as `type` (a bundle may hold a prefab and a material of one
  // name), or null.
  using AssetScope = std::function<std::shared_ptr<Object>(std::string_view name, std::type_index type)>;
  void assetScope(AssetScope scope) { scope_ = std::move(scope); }

  // Null, with the reason in *error, when the text is no valid node tree.
  static std::shared_ptr<Prefab> FromJson(std::string name, std::string_view json, std::string* error = nullptr);
  // The tree of a live object (its components' OnSerialize fields); null for a dead object.
  static std::shared_ptr<Prefab> FromGameObject(const GameObject* root);

  // A new live copy of the tree named "<root name>(Clone)", under `parent` (local pose kept) or
  // as a root of the active scene. Components whose type is unknown are skipped with an error.
  // Null once the prefab is destroyed.
  GameObject* Instantiate(Transform* parent = nullptr) const;
  // The same, keeping the root's own name.
  GameObject* Build(Transform* parent = nullptr) const;

  // The first component on the root whose type name is `type`: false when the root carries
  // none (or the prefab is destroyed); otherwise `read` gets that component's fields.
  bool ReadRootComponent(std::string_view type, const std::function<void(const FieldReader&)>& read) const;
  // The same for a component type: the first root component of T's registered name, read into
  // `into` through its OnDeserialize. `into` is left as it is when the root carries none.
  template <class T>
  bool ReadRootComponent(T& into) const {
    return ReadRootComponent(ComponentRegistry::NameOf<T>(),
                             [&into](const FieldReader& in) { into.OnDeserialize(in); });
  }

  // The tree as compact JSON text.
  std::string ToJson() const;
  const std::string& rootName() const;

  Prefab(std::string name, std::shared_ptr<const detail::TreeNode> root);

 private:
  std::shared_ptr<const detail::TreeNode> root_;
  AssetScope scope_;
};

class SceneAsset : public Object {
 public:
  static std::shared_ptr<SceneAsset> FromJson(std::string name, std::string_view json, std::string* error = nullptr);
  // The scene's name: its "name", else the asset's name.
  const std::string& sceneName() const { return sceneName_; }
  // Builds every root into the active scene (a scene source calls it while its scene is active).
  void BuildRoots() const;
  int32_t rootCount() const { return static_cast<int32_t>(roots_.size()); }
  void assetScope(Prefab::AssetScope scope) { scope_ = std::move(scope); }

  SceneAsset(std::string name, std::string sceneName, std::vector<std::shared_ptr<const detail::TreeNode>> roots);

 private:
  std::string sceneName_;
  std::vector<std::shared_ptr<const detail::TreeNode>> roots_;
  Prefab::AssetScope scope_;
};

// The same trees as plain functions, for tools and tests.
namespace ObjectTree {
// Compact JSON of a live object and its descendants; "" for a dead object.
std::string Serialize(const GameObject* root);
// Builds a tree from its JSON; null (with the reason in *error) when the text is no valid tree.
GameObject* Deserialize(std::string_view json, Transform* parent = nullptr, std::string* error = nullptr);
}  // namespace ObjectTree

}  // namespace engine
