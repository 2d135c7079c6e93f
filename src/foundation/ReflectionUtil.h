#pragma once
// ReflectionUtil: the app's own types that derive from a base type, from a registry that each
// type joins once (in registration order):
//   MJ_REGISTER_TYPE(ModelConfig, ConfBase)
// A type may join with no base (MJ_REGISTER_ROOT_TYPE) so that others can name it as theirs.
#include <string>
#include <typeindex>
#include <vector>

namespace KivUtils {

struct TypeEntry {
  std::type_index type;
  std::type_index base;  // the type itself for a root type
  std::string fullName;
};

class ReflectionUtil {
 public:
  static void Register(std::type_index type, std::type_index base, std::string fullName);
  // Every registered type whose chain of bases contains baseType (baseType itself excluded).
  static std::vector<std::type_index> GetDecodeByType(std::type_index baseType);
  // Whether a base of type, at any depth, is baseType; false for type itself.
  static bool IsSubClassOf(std::type_index type, std::type_index baseType);
  // Every registered type that is baseType or derives from it; logs "接口实现类:" and each full name.
  static std::vector<std::type_index> GetInterfaceByType(std::type_index baseType);
  static const TypeEntry* Find(std::type_index type);
  static std::vector<TypeEntry> Entries();
};

template <class T, class Base>
struct TypeRegistration {
  explicit TypeRegistration(const char* name) { ReflectionUtil::Register(typeid(T), typeid(Base), name); }
};

}  // namespace KivUtils

#define MJ_REFLECT_CAT2(a, b) a##b
#define MJ_REFLECT_CAT(a, b) MJ_REFLECT_CAT2(a, b)
#define MJ_REGISTER_TYPE(T, Base) \
  static const ::KivUtils::TypeRegistration<T, Base> MJ_REFLECT_CAT(mjTypeRegistration_, __COUNTER__){#T};
#define MJ_REGISTER_ROOT_TYPE(T) MJ_REGISTER_TYPE(T, T)
