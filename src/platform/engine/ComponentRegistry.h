#pragma once
// Component types by name. ENGINE_COMPONENT(Type), written at namespace scope in the namespace
// that declares Type (best right after the class in its header), makes the type creatable by
// its name, "Type", for prefabs and scenes: GameObject::AddComponent("Type").
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace engine {

namespace detail {
// What a component type learned about the types it is looked up as (GetComponent<T>): for each
// looked-up type's key, whether its components are one and where that part of them sits. Reads
// take no lock; what one thread learns another may learn again, with the same answer.
class CastCache {
 public:
  static constexpr int32_t kUnknown = INT32_MIN;
  static constexpr int32_t kNone = INT32_MIN + 1;

  CastCache() {
    for (auto& slot : inline_) slot.store(kUnknown, std::memory_order_relaxed);
  }
  CastCache(const CastCache&) = delete;
  CastCache& operator=(const CastCache&) = delete;
  ~CastCache();

  // kUnknown, kNone, or the byte offset from the Component to its part of the looked-up type.
  int32_t Get(int32_t key) const {
    const auto k = static_cast<size_t>(key);
    if (k < kInline) return inline_[k].load(std::memory_order_relaxed);
    const size_t chunk = (k - kInline) / kChunkSize;
    if (chunk >= kChunks) return kUnknown;
    const std::atomic<int32_t>* slots = chunks_[chunk].load(std::memory_order_acquire);
    return slots != nullptr ? slots[(k - kInline) % kChunkSize].load(std::memory_order_relaxed) : kUnknown;
  }
  void Set(int32_t key, int32_t value) const;

 private:
  // The first keys (the types looked up first, the engine's own among them) sit in the cache
  // itself; later ones in chunks made when first needed.
  static constexpr size_t kInline = 128;
  static constexpr size_t kChunkSize = 64;
  static constexpr size_t kChunks = 64;
  mutable std::atomic<int32_t> inline_[kInline];
  mutable std::atomic<std::atomic<int32_t>*> chunks_[kChunks] = {};
};

// Each type components are looked up as (a class or an interface) gets a small key once.
int32_t NewLookupKey();
template <class T>
[[gnu::always_inline]] inline int32_t LookupKey() {
  static const int32_t key = NewLookupKey();
  return key;
}
}  // namespace detail

struct ComponentType {
  std::string name;  // registered name, else the class name without namespaces
  std::type_index type;
  uint32_t hooks = 0;                                              // HookBits
  std::unique_ptr<Component> (*create)() = nullptr;                // null: no default constructor
  std::unique_ptr<Component> (*copy)(const Component&) = nullptr;  // null: not copyable
  std::unique_ptr<detail::CastCache> casts = std::make_unique<detail::CastCache>();
};

namespace detail {
std::string ShortTypeName(const std::type_info& info);

// The first lookup of a component type as T: asks dynamic_cast and remembers the answer. Kept
// out of line so that the lookups that follow stay small enough to inline.
template <class T>
[[gnu::noinline]] T* LearnCast(Component* c, const CastCache* casts, int32_t key) {
  T* t = dynamic_cast<T*>(c);
  casts->Set(key, t == nullptr
                      ? CastCache::kNone
                      : static_cast<int32_t>(reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c)));
  return t;
}

// The component as a T (a class or an interface it implements), or null: what dynamic_cast
// answers, learned once per component type and looked up afterwards.
template <class T>
inline T* ComponentAs(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    const CastCache* casts = c->castCache();
    if (casts == nullptr) return dynamic_cast<T*>(c);
    const int32_t key = LookupKey<T>();
    const int32_t offset = casts->Get(key);
    if (offset == CastCache::kUnknown) return LearnCast<T>(c, casts, key);
    if (offset == CastCache::kNone) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(c);
    } else {
      return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    }
  }
}
template <class T>
ComponentType& TypeOf() {
  static ComponentType type = [] {
    ComponentType t{ShortTypeName(typeid(T)), std::type_index(typeid(T))};
    t.hooks = HookMaskOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) {
      t.copy = [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      };
    }
    return t;
  }();
  return type;
}
}  // namespace detail

class ComponentRegistry {
 public:
  template <class T>
  static bool Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "only components register");
    auto& type = detail::TypeOf<T>();
    type.name = name;
    return Add(std::move(name), &type);
  }
  // The name prefabs and scenes know T by: its registered name, else its class name without
  // namespaces.
  template <class T>
  static const std::string& NameOf() {
    return detail::TypeOf<T>().name;
  }
  static const ComponentType* Find(std::string_view name);
  static std::vector<std::string> Names();
  // A new component of the named type; null when unknown or not default-constructible.
  static std::unique_ptr<Component> Create(std::string_view name);

 private:
  static bool Add(std::string name, const ComponentType* type);
};

}  // namespace engine

#define ENGINE_COMPONENT_NAMED(Type, Name) \
  inline const bool engine_component_registered_##Type = ::engine::ComponentRegistry::Register<Type>(Name);
#define ENGINE_COMPONENT(Type) ENGINE_COMPONENT_NAMED(Type, #Type)
