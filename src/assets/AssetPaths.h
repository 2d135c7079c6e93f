#pragma once
// Joining a bundle root and a path below it, as the manifest, the loaders and the request
// queue name their files.
#include <string>

namespace KivBundle {

// `root` and `rel` with one '/' between them; `rel` alone when there is no root.
inline std::string JoinPath(const std::string& root, const std::string& rel) {
  if (root.empty()) return rel;
  return root.back() == '/' ? root + rel : root + "/" + rel;
}

}  // namespace KivBundle
