/*
 * Keeps one process-wide table of registered types and answers ancestry questions by following
 * base links through it. Public methods take the single mutex, then call the helpers ending in
 * Locked, which expect it to be held already. The mutex and the table are function-local statics,
 * so a registration run by a static initialiser elsewhere finds them constructed.
 */
#include "foundation/ReflectionUtil.h"

#include <mutex>

#include "platform/engine/Debug.h"

namespace KivUtils {
namespace {
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::vector<TypeEntry>& Registry() {
  static std::vector<TypeEntry> r;
  return r;
}
const TypeEntry* FindLocked(std::type_index t) {
  for (const TypeEntry& e : Registry())
    if (e.type == t) return &e;
  return nullptr;
}
// Climbs one base link per turn. The base is compared before it is looked up, so an unregistered
// base still matches; a root, being its own base, ends the climb. The guard stops a circular chain
// after 256 steps.
bool DerivesLocked(std::type_index type, std::type_index base) {
  const TypeEntry* e = FindLocked(type);
  for (int guard = 0; e && e->base != e->type && guard < 256; ++guard) {
    if (e->base == base) return true;
    e = FindLocked(e->base);
  }
  return false;
}
}  // namespace

void ReflectionUtil::Register(std::type_index type, std::type_index base, std::string fullName) {
  std::lock_guard<std::mutex> g(Lock());
  // The first registration of a type wins, and repeats are ignored.
  if (FindLocked(type)) return;
  Registry().push_back(TypeEntry{type, base, std::move(fullName)});
}

std::vector<std::type_index> ReflectionUtil::GetDecodeByType(std::type_index baseType) {
  std::lock_guard<std::mutex> g(Lock());
  std::vector<std::type_index> out;
  for (const TypeEntry& e : Registry())
    if (e.type != baseType && DerivesLocked(e.type, baseType)) out.push_back(e.type);
  return out;
}

bool ReflectionUtil::IsSubClassOf(std::type_index type, std::type_index baseType) {
  std::lock_guard<std::mutex> g(Lock());
  return type != baseType && DerivesLocked(type, baseType);
}

std::vector<std::type_index> ReflectionUtil::GetInterfaceByType(std::type_index baseType) {
  std::vector<std::type_index> out;
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> g(Lock());
    for (const TypeEntry& e : Registry())
      if (e.type == baseType || DerivesLocked(e.type, baseType)) {
        out.push_back(e.type);
        names.push_back(e.fullName);
      }
  }
  // Logging works from copied names after the lock is released, so the logger never runs under the
  // mutex.
  for (const std::string& n : names) engine::Debug::Log("接口实现类:" + n);
  return out;
}

const TypeEntry* ReflectionUtil::Find(std::type_index type) {
  std::lock_guard<std::mutex> g(Lock());
  return FindLocked(type);
}

std::vector<TypeEntry> ReflectionUtil::Entries() {
  std::lock_guard<std::mutex> g(Lock());
  return Registry();
}

}  // namespace KivUtils
