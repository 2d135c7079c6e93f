#pragma once
// Component types by name. ENGINE_COMPONENT(Type), written at namespace scope in the namespace
// that declares Type (best right after the class in its header), makes the type creatable by
// its name, "Type", for prefabs and scenes: GameObject::AddComponent("Type").
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace engine {

struct ComponentType {
  std::string name;  // registered name, else the class name without namespaces
  std::type_index type;
  uint32_t hooks = 0;                                              // HookBits
  std::unique_ptr<Component> (*create)() = nullptr;                // null: no default constructor
  std::unique_ptr<Component> (*copy)(const Component&) = nullptr;  // null: not copyable
};

namespace detail {
std::string ShortTypeName(const std::type_info& info);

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
