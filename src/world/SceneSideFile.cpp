/*
 * Turns a scene name into the path of a text file and reads that file through the file proxy.
 * Locate fills in both paths, and Load depends on both.
 */
#include "world/SceneSideFile.h"

#include "core/AppPath.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"

namespace kiv {

std::optional<SceneSideFile> SceneSideFile::Locate(const std::string& folder, const std::string& name,
                                                   const char* who) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos) {
    engine::Debug::LogError(std::string(who) + ": the scene name \"" + name + "\" is not a plain name");
    return std::nullopt;
  }
  SceneSideFile f;
  f.relative = folder + name + ".txt";
  const engine::Platform p = engine::Application::platform();
  // Lower-casing comes before full is built so that both paths agree: "Wall/" and "City" give
  // "wall/city.txt" in each, while ScriptPath keeps its case.
  if (p == engine::Platform::Android || p == engine::Platform::IPhone) f.relative = engine::LowerAscii(f.relative);
  f.full = AppPath::ScriptPath + f.relative;
  return f;
}

std::optional<std::string> SceneSideFile::Load() const {
  if (!KivFile::FileProxy::IsFileExists(full, relative)) return std::nullopt;
  return KivFile::FileProxy::LoadFile(full, relative);
}

}  // namespace kiv
