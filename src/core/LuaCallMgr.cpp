#include "core/LuaCallMgr.h"

#include <cctype>
#include <stdexcept>

#include "core/LuaSvr.h"
#include "foundation/FileProxy.h"
#include "foundation/ZipExtractor.h"
#include "platform/engine/Application.h"

lua::Ref LuaCallMgr::luaHandle;

namespace {
std::string PbName(const std::string& name) {
  if (!engine::Application::isMobilePlatform()) return name;
  std::string out = name;
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
// Whether a protocol file name stays inside the script folder, where the protocol files live:
// an absolute name, one that climbs out through "..", or one that a link inside the folder
// leads out of is refused.
bool StaysInside(const std::string& name) {
  std::string root = LuaSvr::scriptPath ? LuaSvr::scriptPath() : std::string();
  return KivZip::ConfinedPath(root.empty() ? std::string(".") : root, name).has_value();
}
}  // namespace

void LuaCallMgr::RegisterHandle(lua::Ref handle) { luaHandle = std::move(handle); }

void LuaCallMgr::Release() { luaHandle = lua::Ref(); }

KivCommon::Utils::ByteArray LuaCallMgr::LoadPBBytes(const std::string& fileName) {
  const std::string name = PbName(fileName);
  if (!StaysInside(name)) throw std::runtime_error("LoadPBBytes: " + name + " lies outside the protocol folder");
  auto bytes = KivFile::FileProxy::LoadFileBytes(LuaSvr::JoinScriptPath(name), name);
  if (!bytes) throw std::runtime_error("LoadPBBytes: no file " + name);
  KivCommon::Utils::ByteArray buffer(std::move(*bytes));
  buffer.Position(0);
  return buffer;
}

bool LuaCallMgr::IsExitPBFile(const std::string& fileName) {
  const std::string name = PbName(fileName);
  return StaysInside(name) && KivFile::FileProxy::IsFileExists(LuaSvr::JoinScriptPath(name), name);
}
