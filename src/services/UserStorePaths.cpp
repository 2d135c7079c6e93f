/*
 * Vets single path parts and joins paths as plain text, without touching the disk.
 */
#include "services/UserStorePaths.h"

namespace UserStorePaths {

std::string Problem(std::string_view part, bool allowEmpty) {
  if (part.empty()) return allowEmpty ? std::string() : "it is empty";
  if (part == "." || part == "..") return "it names a folder (\"" + std::string(part) + "\")";
  for (char c : part) {
    if (c == '/' || c == '\\') return "it holds a path separator";
    if (c == '\0') return "it holds a zero byte";
  }
  return {};
}

std::string Join(const std::string& folder, const std::string& rest) {
  if (folder.empty()) return rest;
  // Either separator at the end counts, so "cfg/" and "a" give "cfg/a", not "cfg//a".
  if (folder.back() == '/' || folder.back() == '\\') return folder + rest;
  return folder + "/" + rest;
}

}  // namespace UserStorePaths
