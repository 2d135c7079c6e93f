/*
 * Turns the core configuration into concrete folders and keeps a writable user copy of each
 * built-in configuration it is asked for. The header's LoadUserRecord template drives the helpers
 * here: it seeds the copy, reads it and maps it, and on a bad copy logs, sets it aside and seeds
 * once more. Failures are logged or returned as false or nothing, so a caller can go on with
 * defaults.
 */
#include "core/SettingFiles.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "foundation/FileUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"

namespace fs = std::filesystem;

namespace SettingFiles {

std::string JoinPath(const std::string& first, const std::string& second) {
  if (second.empty()) return first;
  if (first.empty() || second.front() == '/') return second;
  if (first.back() == '/') return first + second;
  return first + "/" + second;
}

std::string BaseFolder() {
  if (engine::Application::isMobilePlatform()) return engine::Application::persistentDataPath() + "/";
  const std::string& data = engine::Application::dataPath();
  size_t slash = data.rfind('/');
  // The slash is kept: "/opt/game/data" gives "/opt/game/".
  return slash == std::string::npos ? data : data.substr(0, slash + 1);
}

// For example, "Cfg\sub" and "app.json" give "Cfg/sub/app", as resource names carry no extension.
std::string BuiltinName(const std::string& cfgFolder, const std::string& fileName) {
  std::string path = JoinPath(cfgFolder, fileName);
  std::replace(path.begin(), path.end(), '\\', '/');
  return KivUtils::FileUtils::RemoveExName(path);
}

// The root must come first and the script folder before config, mapNav and mapArea, which lie
// below it. An absolute path in the configuration replaces its parent folder, and an empty one
// resolves to the parent itself.
Folders ResolveFolders(const CoreCfg& cfg) {
  Folders f;
  f.root = JoinPath(BaseFolder(), cfg.absRootPath);
  f.script = JoinPath(f.root, cfg.absScriptPath);
  f.log = JoinPath(f.root, cfg.absLogPath);
  f.userCfg = JoinPath(f.root, cfg.absCfgPath);
  f.clientTrace = JoinPath(f.root, cfg.absClientTrace);
  f.res = JoinPath(f.root, cfg.absResourcePath);
  f.config = JoinPath(f.script, cfg.absConfigPath);
  f.mapNav = JoinPath(f.script, cfg.mapCfgPah);
  f.mapArea = JoinPath(f.script, cfg.mapAreaCfgPath);
  return f;
}

std::optional<CoreCfg> LoadCoreCfg() {
  std::optional<std::string> text = engine::Resources::LoadText(kCoreCfgResource);
  if (!text) {
    engine::Debug::LogError("CoreCfg is not find");
    return std::nullopt;
  }
  std::string error;
  std::optional<CoreCfg> cfg = MapRecord<CoreCfg>(*text, &error);
  if (!cfg) engine::Debug::LogError(std::string(kCoreCfgResource) + " does not read: " + error);
  return cfg;
}

bool SeedUserCopy(const std::string& userFile, const std::string& builtinName) {
  // An existing copy is never overwritten, so the user's changes survive. It counts as present
  // even when its content is bad; LoadUserRecord deals with that.
  if (KivUtils::FileUtils::IsFileExists(userFile)) return true;
  std::optional<std::string> text = engine::Resources::LoadText(builtinName);
  if (!text) return false;
  try {
    KivUtils::FileUtils::SaveFile(userFile, *text);
  } catch (const std::exception& e) {
    engine::Debug::LogError("cannot write " + userFile + ": " + e.what());
    return false;
  }
  return KivUtils::FileUtils::IsFileExists(userFile);
}

bool SetAside(const std::string& userFile) {
  std::error_code ec;
  // The error_code form reports a failed rename without throwing. The file must really be moved,
  // because SeedUserCopy would otherwise find it and keep it.
  fs::rename(userFile, userFile + ".bad", ec);
  if (ec) {
    engine::Debug::LogError("cannot set " + userFile + " aside: " + ec.message());
    return false;
  }
  return true;
}

KivJson::JsonData WithoutNulls(const KivJson::JsonData& object) {
  const auto keys = object.GetKeys();
  // A value that gives no keys is passed on unchanged.
  if (!keys) return object;
  const auto isNull = [&](const std::string& k) { return object.Get(k).IsJsonNull(); };
  if (std::none_of(keys->begin(), keys->end(), isNull)) return object;
  KivJson::JsonData kept;
  // {"a": 1, "b": null} becomes {"a": 1}, so the mapping never sees b and its field keeps the
  // default.
  for (const std::string& k : *keys) {
    if (!isNull(k)) kept.SetValue(k, object.Get(k));
  }
  return kept;
}

// The flag tells a missing file from an empty one, which both give empty text: LoadUserRecord sets
// aside only a copy that exists.
std::string ReadUserCopy(const std::string& userFile, bool* exists) {
  *exists = KivUtils::FileUtils::IsFileExists(userFile);
  return *exists ? KivUtils::FileUtils::LoadFile(userFile) : std::string();
}

void LogBadCopy(const std::string& userFile, const std::string& error) {
  engine::Debug::LogError(userFile + " does not read as a configuration (" + error + ")");
}

}  // namespace SettingFiles
