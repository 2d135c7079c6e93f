#pragma once
// The built-in resources folder: assets shipped with the program, loaded by a "/"-separated
// name relative to the folder and without the file's extension ("Cfg/CoreCfg" finds
// "Cfg/CoreCfg.json"). Names never reach outside the folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"

namespace engine {

// A text or binary file loaded from the resources folder. The name is the file's name without
// folder and extension.
class TextAsset : public Object {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes);
  // Shares the bytes (a bundle's stored entry) instead of copying them.
  TextAsset(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes);

  // The content as UTF-8 text (a leading byte-order mark removed), a view of bytes().
  std::string_view text() const;
  // The content exactly as stored.
  const std::vector<uint8_t>& bytes() const { return *bytes_; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

class Resources {
 public:
  // The folder that names are resolved against; empty (the default) finds nothing.
  static void SetRoot(std::string path);
  static std::string root();

  // Whether `name` is acceptable: not empty, relative, "/"-separated, no "." or ".." parts, no
  // empty parts, no backslash or NUL.
  static bool IsValidName(std::string_view name);

  // The full path of the file that `name` stands for, or nullopt. A match is a regular file in
  // the named folder whose name is the last part of `name` plus one extension (".meta" files
  // are not assets). When several match, ".txt" wins, then ".json", then ".bytes", then the
  // alphabetically first extension. Folders and files are matched case-sensitively first and,
  // when that finds nothing, ignoring ASCII case, as the engines' resource lookup does.
  static std::optional<std::string> FindFile(std::string_view name);
  static bool Exists(std::string_view name) { return FindFile(name).has_value(); }

  // The file's content; a leading UTF-8 byte-order mark is removed from text.
  static std::optional<std::string> LoadText(std::string_view name);
  static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view name);

  // An asset of type T, or nullptr when there is none.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view name);

  // Forgets a loaded built-in asset, so that its memory goes once nobody else holds it and the
  // next Load decodes it afresh; holders keep a valid object. False when the asset was not
  // loaded from the built-in resources (or is null).
  static bool UnloadAsset(const Object* asset);
};

template <>
std::shared_ptr<TextAsset> Resources::Load<TextAsset>(std::string_view name);

}  // namespace engine
