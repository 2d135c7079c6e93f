#pragma once
// A game object: a name, a tag, a layer, an active flag, its Transform (always its first
// component) and its other components. Game objects belong to a scene (Scene.h); create them
// with GameObject::Create and end them with Object::Destroy.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace engine {

class Scene;

namespace detail {
// GameObject::structureEpoch.
inline uint64_t structureEpoch = 0;
inline void StructureChanged() { ++structureEpoch; }
}  // namespace detail

enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

class GameObject final : public Object {
 public:
  // A new active root object in the active scene.
  static GameObject* Create(std::string name = "New Game Object");
  // A new root object named after the primitive ("Cube", "Capsule", ...) with a MeshFilter holding
  // the built-in mesh, a MeshRenderer with the default material, and the matching collider
  // (box, sphere or capsule; a cylinder gets a capsule; a plane or quad none).
  static GameObject* CreatePrimitive(PrimitiveType type);

  ~GameObject() override;

  Transform* transform() const { return destroyed() ? nullptr : transform_; }
  const std::string& tag() const { return tag_; }
  void tag(std::string value);
  bool CompareTag(std::string_view value) const { return !destroyed() && tag_ == value; }
  int32_t layer() const { return layer_; }
  void layer(int32_t value);

  // Marked as not moving (a flag for tools and batching; nothing enforces it).
  bool isStatic() const { return isStatic_; }
  void isStatic(bool value) { isStatic_ = value; }

  // True from the moment its destruction hooks start (OnDestroy of its components on) and
  // once it is destroyed: a dying object is no longer worth keeping or parking anywhere.
  bool isDestroying() const { return dying_ || destroyed(); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  // A count that grows whenever any object gains or loses a component, becomes active or
  // inactive in the hierarchy, has a behaviour enabled or disabled, or moves in the hierarchy
  // (parent or sibling order): caches built from the tree know when to rebuild.
  static uint64_t structureEpoch() { return detail::structureEpoch; }

  // The scene of its root object; null once destroyed.
  Scene* scene() const;

  // The first active object with that name in any loaded scene; a name with "/" is a path
  // ("a/b" under any active "a"; "/a/b" from a root). Null when none.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  // Adds a component (constructor arguments optional). On an active object its Awake and
  // OnEnable run before this returns. Null on a destroyed object.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
    static_assert(!std::is_same_v<T, Transform>, "every game object already has its Transform");
    if (destroyed()) return nullptr;
    if constexpr (std::is_base_of_v<Transform, T>) {
      // A derived transform (RectTransform) takes the object's transform over in place.
      if (auto* existing = dynamic_cast<T*>(transform_)) return existing;
      return static_cast<T*>(ReplaceTransform(std::make_unique<T>(std::forward<Args>(args)...), &detail::TypeOf<T>()));
    } else {
      return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...), &detail::TypeOf<T>()));
    }
  }
  // By registered type name (ENGINE_COMPONENT); null with an error when the name is unknown.
  Component* AddComponent(std::string_view typeName);

  // Components by type, base classes and interfaces included.
  // A type's answer is learned once per component type (ComponentRegistry.h), so these look
  // components up without dynamic_cast.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (c->destroyed()) continue;
      if (T* t = detail::ComponentAs<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&out](T* t) {
      out.push_back(t);
      return true;
    });
    return out;
  }
  // Calls f(T*) (or f(T*, Component*)) on each live component that is a T, in order, without
  // copying the list; f answers false to stop (then this answers false). A component added or
  // destroyed while it runs may or may not be visited. For engine code on hot paths.
  template <class T, class F>
  bool ForEachComponent(F&& f) const {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroyed()) continue;
      if (T* t = detail::ComponentAs<T>(c)) {
        bool more;
        if constexpr (std::is_invocable_v<F&, T*, Component*>) {
          more = f(t, c);
        } else {
          more = f(t);
        }
        if (!more) return false;
      }
    }
    return true;
  }
  // Whether the object has a live T that counts: any component but a behaviour, which counts
  // while active and enabled.
  template <class T>
  bool HasActiveComponent() const {
    return !ForEachComponent<T>([](T*, Component* c) { return !IsActiveComponent(c); });
  }
  // A component that is not a behaviour, or a behaviour that is active and enabled.
  static bool IsActiveComponent(const Component* c) {
    if (!c->isBehaviour()) return true;
    // Behaviour::isActiveAndEnabled, inline for the lookups that ask it of every component.
    const GameObject* go = c->gameObject();
    return go != nullptr && static_cast<const Behaviour*>(c)->enabled() && go->activeInHierarchy_;
  }
  // This object first, then its descendants depth-first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree(includeInactive, [&](const GameObject* go) {
      found = go->GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitTree(includeInactive, [&](const GameObject* go) {
      for (T* t : go->GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* go = this; go != nullptr; go = go->parentObject()) {
      if (!includeInactive && !go->activeInHierarchy()) continue;
      if (T* t = go->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const GameObject* go = this; go != nullptr; go = go->parentObject()) {
      if (!includeInactive && !go->activeInHierarchy()) continue;
      for (T* t : go->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  // By type name (registered or class name), exact type only.
  Component* GetComponent(std::string_view typeName) const;
  // Every live component, Transform first.
  std::vector<Component*> GetAllComponents() const;
  int32_t componentCount() const;
  // The component in slot `index` of the object's list (Transform at 0), destroyed ones
  // included, null past the end: a walk that copies nothing, for engine code on hot paths.
  Component* componentSlot(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < components_.size() ? components_[static_cast<size_t>(index)].get()
                                                                         : nullptr;
  }

  // Calls the handler named `methodName` on every component of this object (even disabled
  // ones; none when the object is inactive). RequireReceiver logs an error when nobody has it.
  void SendMessage(std::string_view methodName, const std::any& arg = {},
                   SendMessageOptions options = SendMessageOptions::RequireReceiver) const;
  // The same on this object and every descendant.
  void BroadcastMessage(std::string_view methodName, const std::any& arg = {},
                        SendMessageOptions options = SendMessageOptions::RequireReceiver) const;
  // The same on this object and every ancestor.
  void SendMessageUpwards(std::string_view methodName, const std::any& arg = {},
                          SendMessageOptions options = SendMessageOptions::RequireReceiver) const;

  // Internal.
  struct Key {
   private:
    friend class World;
    Key() = default;
  };
  GameObject(Key, std::string name);
  GameObject* parentObject() const;
  template <class F>
  bool VisitTree(bool includeInactive, F&& f) const;  // f returns false to stop; false if stopped

 private:
  friend class World;
  friend class Transform;
  Component* Attach(std::unique_ptr<Component> component, const ComponentType* type);
  Transform* ReplaceTransform(std::unique_ptr<Transform> transform, const ComponentType* type);
  bool MessageTo(std::string_view name, const std::any& arg) const;

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  // Transforms replaced in place, kept so that raw pointers taken this frame stay valid.
  std::vector<std::unique_ptr<Component>> retired_;
  std::string tag_ = "Untagged";
  int32_t layer_ = 0;
  bool activeSelf_ = true;
  bool isStatic_ = false;
  bool activeInHierarchy_ = false;
  bool persistent_ = false;     // lives in the DontDestroyOnLoad scene
  bool destroyQueued_ = false;  // Destroy was called; takes effect at the end of the frame
  bool dying_ = false;          // its destruction hooks are running
  Scene* scene_ = nullptr;      // for root objects; children read their root's
  int32_t worldIndex_ = -1;
};

template <class F>
bool GameObject::VisitTree(bool includeInactive, F&& f) const {
  if (destroyed()) return true;
  if (!includeInactive && !activeInHierarchy_) return true;
  if (!f(this)) return false;
  for (int32_t i = 0, n = transform_->childCount(); i < n; ++i) {
    Transform* child = transform_->GetChild(i);
    if (child != nullptr && !child->gameObject()->VisitTree(includeInactive, f)) return false;
  }
  return true;
}

template <class T>
T* Component::GetComponent() const {
  auto* go = gameObject();
  return go ? go->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  auto* go = gameObject();
  return go ? go->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  auto* go = gameObject();
  return go ? go->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  auto* go = gameObject();
  return go ? go->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  auto* go = gameObject();
  return go ? go->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

template <class T>
T* Object::Instantiate(const T* component, Transform* parent, bool worldPositionStays) {
  if (!IsAlive(component) || component->gameObject() == nullptr) return nullptr;
  const GameObject* original = component->gameObject();
  int32_t index = 0;
  for (Component* c : original->GetAllComponents()) {
    if (c == component) break;
    ++index;
  }
  GameObject* copy = Instantiate(original, parent, worldPositionStays);
  if (copy == nullptr) return nullptr;
  auto all = copy->GetAllComponents();
  return index < static_cast<int32_t>(all.size()) ? dynamic_cast<T*>(all[index]) : nullptr;
}

}  // namespace engine
