/*
 * Looks up game objects in the loaded scenes, adds components by registered name, delivers named
 * messages, and supplies the shared parts of components and behaviours. Creation, activation,
 * attaching and enabling are handed to World, so this code does not change those states itself.
 * Searches run through VisitLoaded, which walks active objects only. Messages pass from the object
 * through MessageTo to ReceiveMessage on its components, which runs the handler stored by
 * RegisterMessage.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Scene.h"
#include "platform/engine/World.h"

namespace engine {

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Key, std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
  World& w = World::Get();
  return w.NewGameObject(std::move(name), w.activeScene());
}

void GameObject::tag(std::string value) {
  if (!destroyed()) tag_ = std::move(value);
}

// Layers 0 to 31 are accepted; -1 or 32 logs an error and leaves the old layer in place. On a
// destroyed object the call is dropped without a log entry.
void GameObject::layer(int32_t value) {
  if (destroyed()) return;
  if (value < 0 || value >= 32) {
    Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31], not " +
                    std::to_string(value));
    return;
  }
  layer_ = value;
}

void GameObject::SetActive(bool value) { World::Get().SetActive(this, value); }

// Climbs to the root, because scene_ is only meaningful there; the cost is one step per ancestor.
Scene* GameObject::scene() const {
  if (destroyed()) return nullptr;
  const GameObject* go = this;
  while (go->transform_->parent_ != nullptr) go = go->transform_->parent_->gameObject_;
  return go->scene_;
}

GameObject* GameObject::parentObject() const {
  if (destroyed() || transform_->parent_ == nullptr) return nullptr;
  return transform_->parent_->gameObject_;
}

namespace {
// Calls f on every active object, scene by scene and root by root, until f returns false. An
// inactive object hides its whole subtree, but the walk still goes on with the next root.
template <class F>
void VisitLoaded(F&& f) {
  World& w = World::Get();
  // The scene pointers are copied so that the walk does not iterate the world's own list while f
  // runs.
  std::vector<Scene*> scenes;
  for (auto& s : w.scenes()) scenes.push_back(s.get());
  for (Scene* s : scenes) {
    for (GameObject* root : s->GetRootGameObjects()) {
      if (!root->VisitTree(false, f)) return;
    }
  }
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
  GameObject* found = nullptr;
  // An empty name also takes this branch, so the call to front() below always has a character to
  // read.
  if (name.find('/') == std::string_view::npos) {
    VisitLoaded([&](const GameObject* go) {
      if (go->name() == name) found = const_cast<GameObject*>(go);
      return found == nullptr;
    });
    return found;
  }
  // Splits the path at its first inner slash. "/a/b/c" gives fromRoot true, first "a" and rest
  // "b/c"; "a/" leaves rest empty and so means "a" itself.
  bool fromRoot = name.front() == '/';
  std::string_view path = fromRoot ? name.substr(1) : name;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  VisitLoaded([&](const GameObject* go) {
    if (fromRoot && go->transform_->parent_ != nullptr) return true;
    // Returning true continues the search, so when one "a" has no matching descendant, a later "a"
    // is still tried.
    if (go->name() != first) return true;
    Transform* t = rest.empty() ? go->transform_ : go->transform_->Find(rest);
    // The walk guarantees only that the starting object is active. The descendant reached through
    // the path has to be checked separately, and an inactive one does not end the search.
    if (t != nullptr && t->gameObject()->activeInHierarchy()) found = t->gameObject();
    return found == nullptr;
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  VisitLoaded([&](const GameObject* go) {
    if (go->tag_ == tag) found = const_cast<GameObject*>(go);
    return found == nullptr;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  VisitLoaded([&](const GameObject* go) {
    if (go->tag_ == tag) out.push_back(const_cast<GameObject*>(go));
    return true;
  });
  return out;
}

Component* GameObject::Attach(std::unique_ptr<Component> component, const ComponentType* type) {
  return World::Get().Attach(this, std::move(component), type);
}

Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> transform, const ComponentType* type) {
  return World::Get().ReplaceTransform(this, std::move(transform), type);
}

// Resolves the name through the registry and ends in either ReplaceTransform or Attach. A request
// for the plain Transform, or for the exact transform type already in place, returns the existing
// one and creates nothing.
Component* GameObject::AddComponent(std::string_view typeName) {
  if (destroyed()) return nullptr;
  const ComponentType* type = ComponentRegistry::Find(typeName);
  if (type == nullptr || type->create == nullptr) {
    Debug::LogError("AddComponent: unknown component type '" + std::string(typeName) + "' on '" + name() + "'");
    return nullptr;
  }
  if (type->type == std::type_index(typeid(Transform))) return transform_;
  if (type->type == std::type_index(typeid(*transform_))) return transform_;
  std::unique_ptr<Component> c = type->create();
  // The registry entry is not asked whether it makes a transform, so the new instance is tested
  // instead. A transform must replace the current one rather than be attached beside it; release()
  // hands its ownership over.
  if (dynamic_cast<Transform*>(c.get()) != nullptr) {
    return ReplaceTransform(std::unique_ptr<Transform>(static_cast<Transform*>(c.release())), type);
  }
  return Attach(std::move(c), type);
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  if (destroyed()) return nullptr;
  for (auto& c : components_) {
    if (!c->destroyed() && c->typeName() == typeName) return c.get();
  }
  return nullptr;
}

std::vector<Component*> GameObject::GetAllComponents() const {
  std::vector<Component*> out;
  if (destroyed()) return out;
  out.reserve(components_.size());
  for (auto& c : components_) {
    if (!c->destroyed()) out.push_back(c.get());
  }
  return out;
}

// Destroyed components can still occupy slots, so this may be lower than the size of components_.
int32_t GameObject::componentCount() const {
  if (destroyed()) return 0;
  return static_cast<int32_t>(
      std::count_if(components_.begin(), components_.end(), [](auto& c) { return !c->destroyed(); }));
}

bool GameObject::MessageTo(std::string_view name, const std::any& arg) const {
  if (destroyed() || !activeInHierarchy_) return false;
  // Receivers may add or remove components, so the list is copied first; a usual object's
  // components fit on the stack, which keeps messages (animation events) free of allocations.
  constexpr size_t kInline = 16;
  Component* inlineList[kInline];
  std::vector<Component*> heapList;
  Component** list = inlineList;
  size_t n = components_.size();
  // Up to 16 components use the stack array; a 17th switches to the heap list. The stack copy may
  // include destroyed components while the heap copy leaves them out, and the check in the loop
  // below covers both.
  if (n > kInline) {
    heapList = GetAllComponents();
    list = heapList.data();
    n = heapList.size();
  } else {
    for (size_t i = 0; i < n; ++i) inlineList[i] = components_[i].get();
  }
  bool received = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // Also skips a component that an earlier handler in this same loop destroyed.
    if (c->destroyed()) continue;
    // ReceiveMessage stands left of the ||, so it runs even after another component has answered.
    // Swapping the operands would stop delivery at the first receiver.
    CallHook([&] { received = c->ReceiveMessage(name, arg) || received; });
  }
  return received;
}

namespace {
void ReportNoReceiver(std::string_view name, SendMessageOptions options) {
  if (options == SendMessageOptions::RequireReceiver) {
    Debug::LogError("SendMessage " + std::string(name) + " has no receiver!");
  }
}
}  // namespace

void GameObject::SendMessage(std::string_view methodName, const std::any& arg, SendMessageOptions options) const {
  if (destroyed()) return;
  // An inactive object delivers nothing, so with RequireReceiver it logs the same error as one
  // without a handler.
  if (!MessageTo(methodName, arg)) ReportNoReceiver(methodName, options);
}

void GameObject::BroadcastMessage(std::string_view methodName, const std::any& arg, SendMessageOptions options) const {
  if (destroyed()) return;
  std::vector<const GameObject*> tree;
  VisitTree(false, [&](const GameObject* go) {
    tree.push_back(go);
    return true;
  });
  // One receiver anywhere in the tree is enough, so the error is logged at most once per
  // broadcast. MessageTo checks the active flag again, which leaves out objects that an earlier
  // handler switched off.
  bool received = false;
  for (const GameObject* go : tree) received = go->MessageTo(methodName, arg) || received;
  if (!received) ReportNoReceiver(methodName, options);
}

void GameObject::SendMessageUpwards(std::string_view methodName, const std::any& arg,
                                    SendMessageOptions options) const {
  if (destroyed()) return;
  // The ancestors are gathered before any handler runs, so reparenting by a handler does not
  // change who is called. Handles are used so that an ancestor that is gone by its turn yields
  // null and is skipped.
  std::vector<Handle<GameObject>> chain;
  for (const GameObject* go = this; go != nullptr; go = go->parentObject()) {
    chain.emplace_back(const_cast<GameObject*>(go));
  }
  bool received = false;
  for (auto& h : chain) {
    if (GameObject* go = h.get()) received = go->MessageTo(methodName, arg) || received;
  }
  if (!received) ReportNoReceiver(methodName, options);
}

// ---------------------------------------------------------------- Component

Component::Component() = default;
// Only the Object base is copied. Message handlers are not carried over, so a copy has to register
// its own.
Component::Component(const Component& other) : Object(other) {}
Component::~Component() = default;

Transform* Component::transform() const {
  GameObject* go = gameObject();
  return go ? go->transform() : nullptr;
}

const std::string& Component::tag() const {
  // Gives the function something to return by reference when the component has no game object.
  static const std::string empty;
  GameObject* go = gameObject();
  return go ? go->tag() : empty;
}

bool Component::CompareTag(std::string_view value) const {
  GameObject* go = gameObject();
  return go != nullptr && go->CompareTag(value);
}

void Component::SendMessage(std::string_view methodName, const std::any& arg, SendMessageOptions options) const {
  if (GameObject* go = gameObject()) go->SendMessage(methodName, arg, options);
}

// Keeps one entry per name: registering again replaces the handler. An empty handler stays in the
// list, but ReceiveMessage passes over it.
void Component::RegisterMessage(std::string name, MessageHandler handler) {
  if (destroyed()) return;
  for (auto& m : messages_) {
    if (m.first == name) {
      m.second = std::move(handler);
      return;
    }
  }
  messages_.emplace_back(std::move(name), std::move(handler));
}

bool Component::ReceiveMessage(std::string_view name, const std::any& arg) {
  if (destroyed()) return false;
  for (auto& m : messages_) {
    if (m.first == name && m.second) {
      MessageHandler handler = m.second;  // the handler may replace itself
      handler(arg);
      return true;
    }
  }
  return false;
}

// Must run on the fully built object, since typeid(*this) inside a base constructor would name the
// base. The cast table is kept only if the registered type is exactly the object's own; another
// type's answers could be wrong for it.
void Component::BindType(const ComponentType* type) {
  type_ = type;
  casts_ = type != nullptr && type->type == std::type_index(typeid(*this)) ? type->casts.get() : nullptr;
}

const std::string& Component::typeName() const {
  static const std::string unknown = "Component";
  return type_ != nullptr ? type_->name : unknown;
}

// Prefers the type's copy function. With only a create function the result is a fresh instance
// without this one's values, and with no bound type or neither function it is null.
std::unique_ptr<Component> Component::Clone() const {
  if (type_ == nullptr) return nullptr;
  if (type_->copy != nullptr) return type_->copy(*this);
  if (type_->create != nullptr) return type_->create();
  return nullptr;
}

// ---------------------------------------------------------------- Behaviour

Behaviour::Behaviour() = default;
// The enabled flag is carried over; the coroutines in tasks_ are not.
Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}
Behaviour::~Behaviour() {
  if (tasks_ != nullptr) StopAllCoroutines();
}

void Behaviour::enabled(bool value) { World::Get().SetEnabled(this, value); }

// A behaviour without a game object counts as inactive, whatever its own flag says.
bool Behaviour::isActiveAndEnabled() const {
  GameObject* go = gameObject();
  return go != nullptr && enabled_ && go->activeInHierarchy();
}

}  // namespace engine
