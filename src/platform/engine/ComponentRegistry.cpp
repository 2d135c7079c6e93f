/*
 * Keeps the table of component types by name and the writing half of the cast cache. Registrations
 * fill the table through Add; Create then resolves a name with Find and calls that type's factory.
 * The cache is read without a lock, so Set stores through atomics and adds storage by publishing
 * whole chunks.
 */
#include "platform/engine/ComponentRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "platform/engine/Transform.h"

namespace engine {
namespace {
std::map<std::string, const ComponentType*, std::less<>>& Types() {
  // Built on first use because registrations run from initializers of namespace-scope variables,
  // whose order across source files is not fixed. It is never deleted, so it stays usable during
  // exit.
  static auto* types = new std::map<std::string, const ComponentType*, std::less<>>();
  return *types;
}
}  // namespace

namespace detail {
CastCache::~CastCache() {
  for (auto& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
}

// Keys 0 to 127 go inline, the next 4096 into 64 chunks of 64. Key 200 gives 200 - 128 = 72, so
// chunk 1, slot 8. Get must use the same arithmetic.
void CastCache::Set(int32_t key, int32_t value) const {
  if (key < 0) return;
  const auto k = static_cast<size_t>(key);
  if (k < kInline) {
    inline_[k].store(value, std::memory_order_relaxed);
    return;
  }
  const size_t index = (k - kInline) / kChunkSize;
  if (index >= kChunks) return;  // past the table: looked up by dynamic_cast each time
  std::atomic<int32_t>* slots = chunks_[index].load(std::memory_order_acquire);
  if (slots == nullptr) {
    auto* fresh = new std::atomic<int32_t>[kChunkSize];
    // Filled before the chunk is published, since a zero slot would read as a valid cast at offset
    // 0.
    for (size_t i = 0; i < kChunkSize; ++i) fresh[i].store(kUnknown, std::memory_order_relaxed);
    if (chunks_[index].compare_exchange_strong(slots, fresh, std::memory_order_acq_rel)) {
      slots = fresh;
    } else {
      delete[] fresh;  // another thread published its chunk first; `slots` holds it
    }
  }
  slots[(k - kInline) % kChunkSize].store(value, std::memory_order_relaxed);
}

int32_t NewLookupKey() {
  static std::atomic<int32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : info.name();
  std::free(demangled);
  // Drop namespaces (but not inside template arguments).
  size_t cut = std::string::npos;
  // Counts open template brackets, so "engine::Box<game::Item>" is cut after the first "::" only
  // and gives "Box<game::Item>".
  int depth = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<')
      ++depth;
    else if (name[i] == '>')
      --depth;
    else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
      cut = i + 2;
  }
  return cut == std::string::npos ? name : name.substr(cut);
}
}  // namespace detail

bool ComponentRegistry::Add(std::string name, const ComponentType* type) {
  // A later registration under the same name replaces the earlier one. The pointer is kept, not
  // owned, so the type must outlive the table.
  Types()[std::move(name)] = type;
  return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  auto& types = Types();
  auto it = types.find(name);
  if (it != types.end()) return it->second;
  // Transform is found even when nothing registered it. Names() lists only the table, so it can
  // omit this one.
  if (name == "Transform") return &detail::TypeOf<Transform>();
  return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [name, type] : Types()) out.push_back(name);
  return out;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  const ComponentType* type = Find(name);
  if (type == nullptr || type->create == nullptr) return nullptr;
  auto c = type->create();
  return c;
}

}  // namespace engine
