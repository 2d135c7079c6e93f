#pragma once
// A component lives on one game object. The engine calls a Behaviour's hooks (Behaviour.h);
// plain components only carry state. Components that prefabs and scenes may carry register by
// name with ENGINE_COMPONENT (ComponentRegistry.h).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Object.h"

namespace engine {

class GameObject;
class Transform;
class Behaviour;
struct ComponentType;
namespace detail {
class CastCache;
}

// Maps objects of an original tree to their copies while Instantiate runs, so that a copied
// component can point at the copy of an object it referenced in the original tree.
class CloneMap {
 public:
  // The copy of `original` when it was part of the copied tree, else `original` itself.
  template <class T>
  T* Find(T* original) const {
    if (original == nullptr) return nullptr;
    auto it = map_.find(static_cast<const Object*>(original));
    return it == map_.end() ? original : dynamic_cast<T*>(it->second);
  }
  void Add(const Object* original, Object* copy) { map_[original] = copy; }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

class Component : public Object {
 public:
  using MessageHandler = std::function<void(const std::any& arg)>;

  Component();
  // A copy belongs to no game object yet and has no message handlers (handlers capture their
  // component, so a copy registers its own in Awake).
  Component(const Component& other);
  ~Component() override;

  // Null once destroyed.
  GameObject* gameObject() const { return destroyed() ? nullptr : gameObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // Forwarded to the game object (defined in GameObject.h).
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  void SendMessage(std::string_view methodName, const std::any& arg = {},
                   SendMessageOptions options = SendMessageOptions::RequireReceiver) const;

  // Registers the handler that SendMessage(name) calls on this component (a later registration
  // of the same name replaces it).
  void RegisterMessage(std::string name, MessageHandler handler);
  // Calls this component's handler for `name`; false when it has none.
  bool ReceiveMessage(std::string_view name, const std::any& arg);

  // The registered type name (ENGINE_COMPONENT), else the class name without namespaces.
  const std::string& typeName() const;
  const ComponentType* componentType() const { return type_; }
  // What its type has learned about lookups (ComponentRegistry.h) when the component is exactly
  // of that type (not of a class derived from it), else null.
  const detail::CastCache* castCache() const { return casts_; }

  // Field state for prefabs and scenes; empty by default.
  virtual void OnSerialize(FieldWriter& /*out*/) const {}
  virtual void OnDeserialize(const FieldReader& /*in*/) {}

  // The copy Instantiate puts on the copied object. The default copies the component through
  // its copy constructor (when it has one) or else makes a fresh one of the same type.
  virtual std::unique_ptr<Component> Clone() const;
  // Called on each copy once the whole tree is copied, before Awake.
  virtual void RemapReferences(const CloneMap& /*map*/) {}

  // Internal: true for Behaviour and everything derived from it.
  virtual bool isBehaviour() const { return false; }

 private:
  friend class GameObject;
  friend class World;
  friend class Transform;
  void BindType(const ComponentType* type);
  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  const detail::CastCache* casts_ = nullptr;
  std::vector<std::pair<std::string, MessageHandler>> messages_;
};

}  // namespace engine
