#pragma once
// Where a scene's side files lie (air walls, trigger areas): folder + scene name + ".txt" under
// the script folder, the relative path lower-cased on Android and iPhone. A scene name holding a
// path separator or ".." would reach outside the folder and is refused.
#include <optional>
#include <string>

namespace kiv {

struct SceneSideFile {
  std::string relative;
  std::string full;

  // Nothing (and an error logged, naming `who`) for a refused name.
  static std::optional<SceneSideFile> Locate(const std::string& folder, const std::string& name, const char* who);
  // The file's text; nothing when the file proxy finds it nowhere.
  std::optional<std::string> Load() const;
};

}  // namespace kiv
