#pragma once
// What the game's settings and the launcher's twin settings both read, kept in one place: the
// core configuration record and its built-in resource "Cfg/CoreCfg", the folder rules, the
// names of the built-in configuration resources, and the seeding of the user copies in the user
// configuration folder.
#include <optional>
#include <string>

#include "foundation/Reflect.h"

// The core configuration: relative folders and file names. The JSON member names are the field
// names.
struct CoreCfg {
  std::string absRootPath;      // root, relative to the base folder
  std::string absScriptPath;    // scripts, relative to the root
  std::string absLogPath;       // logs, relative to the root
  std::string absResourcePath;  // patched bundles and the manifest, relative to the root
  std::string absCfgPath;       // user configuration, relative to the root; also the built-in folder
  std::string absConfigPath;    // configuration tables, relative to the script folder
  std::string zipFile = "res.zip";
  std::string pkgFile = "scripts.pkg";
  std::string mainfest;
  std::string entryCfg;  // app configuration file name
  std::string entryFile;
  std::string altasConfFile;
  std::string mapCfgPah;         // navigation data, relative to the script folder
  std::string mapAreaCfgPath;    // area data, relative to the script folder
  std::string absServerLstPath;  // server list file name
  std::string platformCfg;       // platform configuration file name
  std::string installCfg;        // install marker file name
  std::string buildFrom;
  std::string appTag;
  std::string sdkTag;
  std::string sdkCfg;
  std::string absDllPath = "dll/";
  std::string absClientTrace = "log/clienttrace.txt";
};
MJ_RECORD(CoreCfg, absRootPath, absScriptPath, absLogPath, absResourcePath, absCfgPath, absConfigPath, zipFile, pkgFile,
          mainfest, entryCfg, entryFile, altasConfFile, mapCfgPah, mapAreaCfgPath, absServerLstPath, platformCfg,
          installCfg, buildFrom, appTag, sdkTag, sdkCfg, absDllPath, absClientTrace)

namespace SettingFiles {

inline constexpr const char* kCoreCfgResource = "Cfg/CoreCfg";

// The resolved folders (and the client-trace file) of a core configuration.
struct Folders {
  std::string root, script, log, userCfg, clientTrace, res, config, mapNav, mapArea;
};

// Joins two paths: one "/" between them (none added when the first ends with one); an empty
// part gives the other; a second part that is itself absolute replaces the first.
std::string JoinPath(const std::string& first, const std::string& second);

// On Android and iOS the persistent data folder followed by "/"; elsewhere the data folder cut
// after its last "/" (the whole text when it has none).
std::string BaseFolder();

// The built-in resource name of a configuration file: the configuration folder joined with the
// file name, backslashes turned into "/", cut before the first dot.
std::string BuiltinName(const std::string& cfgFolder, const std::string& fileName);

Folders ResolveFolders(const CoreCfg& cfg);

// The core configuration from the built-in resource; nothing (with the error "CoreCfg is not
// find") when the resource is missing. A resource that does not read as a configuration is
// logged and gives nothing too.
std::optional<CoreCfg> LoadCoreCfg();

// Copies the built-in text resource to the user copy when the user copy is missing. True when
// the user copy exists afterwards. A failed write is logged and leaves the copy missing.
bool SeedUserCopy(const std::string& userFile, const std::string& builtinName);

// Moves a user copy that cannot be read aside as "<file>.bad" (replacing an older one).
bool SetAside(const std::string& userFile);

// The node kind check and mapping used for user copies: nothing for a text that does not read,
// a top-level value that is not an object, or a value that does not map onto its field. A
// member whose value is a JSON null holds no value: its field keeps its default.
template <class T>
std::optional<T> MapRecord(const std::string& text, std::string* error = nullptr);

// The user copy's record, seeding it first when missing. A user copy that exists but gives no
// record is set aside as "<file>.bad" and seeded again from the built-in resource, so one bad
// file does not fail every later start. Nothing when no copy can be had.
template <class T>
std::optional<T> LoadUserRecord(const std::string& userFile, const std::string& builtinName);

// Internal.
std::string ReadUserCopy(const std::string& userFile, bool* exists);
void LogBadCopy(const std::string& userFile, const std::string& error);

}  // namespace SettingFiles

#include "foundation/KivJson.h"

namespace SettingFiles {

// The object without its members whose value is a JSON null (the object itself when it has
// none). Internal.
KivJson::JsonData WithoutNulls(const KivJson::JsonData& object);

template <class T>
std::optional<T> MapRecord(const std::string& text, std::string* error) {
  KivJson::JsonData root = KivJson::Json::ToObject(text);
  if (!root) {
    if (error) *error = "the text does not read as JSON";
    return std::nullopt;
  }
  if (root.GetKind() != KivJson::Kind::Object && root.GetKind() != KivJson::Kind::Empty) {
    if (error) *error = "the text is not a JSON object";
    return std::nullopt;
  }
  try {
    return KivJson::Json::GetT<T>(WithoutNulls(root));
  } catch (const KivJson::JsonMapError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

template <class T>
std::optional<T> LoadUserRecord(const std::string& userFile, const std::string& builtinName) {
  SeedUserCopy(userFile, builtinName);
  bool exists = false;
  std::string text = ReadUserCopy(userFile, &exists);
  std::string error;
  std::optional<T> record = MapRecord<T>(text, &error);
  if (record || !exists) return record;
  LogBadCopy(userFile, error + "; set aside as " + userFile + ".bad");
  if (!SetAside(userFile) || !SeedUserCopy(userFile, builtinName)) return std::nullopt;
  text = ReadUserCopy(userFile, &exists);
  record = MapRecord<T>(text, &error);
  if (!record) LogBadCopy(userFile, error);
  return record;
}

}  // namespace SettingFiles
