/*
 * Turns a "/"-separated asset name into a file under a configured root folder and reads it as
 * bytes, text or a TextAsset. FindFile does the lookup for all the loaders: it checks the name,
 * copies the root, walks down one folder per part and then picks a file by its stem and extension.
 * The root is the only shared state, guarded by a mutex, and nothing is found until SetRoot has
 * given it a value. Loaded content is not kept here, so each load reads the disk again. A failed
 * lookup or open gives nullopt or nullptr.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/engine/AsciiCase.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::mutex& RootMutex() {
  static std::mutex m;
  return m;
}

// Callers must hold RootMutex while they use the returned reference.
std::string& RootPath() {
  static std::string path;
  return path;
}

// Keeps empty parts, which IsValidName relies on to reject them: "a//b" gives "a", "", "b", and
// "/a" gives "", "a". The result has at least one part, so back() is valid. The parts are views
// into `name` and must not outlive it.
std::vector<std::string_view> SplitName(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(name.substr(start));
      break;
    }
    parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Entries of `dir` sorted by name, so every lookup sees them in the same order.
std::vector<fs::directory_entry> SortedEntries(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  // With an error code a missing or unreadable folder gives an empty list instead of an exception.
  fs::directory_iterator it(dir, ec);
  if (ec) return entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  return entries;
}

// The sub-folder of `dir` called `part`: exactly, or else ignoring case.
std::optional<fs::path> FindFolder(const fs::path& dir, std::string_view part) {
  std::error_code ec;
  fs::path exact = dir / std::string(part);
  if (fs::is_directory(exact, ec)) return exact;
  // Upper case sorts before lower case, so with "CFG" and "Cfg" on disk a request for "cfg" takes
  // "CFG".
  for (const auto& e : SortedEntries(dir)) {
    if (EqualsIgnoreCase(e.path().filename().string(), part) && e.is_directory(ec)) return e.path();
  }
  return std::nullopt;
}

// Rank of an extension among several matches; lower wins.
int ExtensionRank(std::string_view ext) {
  if (ext == "txt") return 0;
  if (ext == "json") return 1;
  if (ext == "bytes") return 2;
  return 3;
}

// The file in `dir` named `base` plus one extension.
std::optional<fs::path> FindAsset(const fs::path& dir, std::string_view base, bool ignoreCase) {
  std::optional<fs::path> best;
  int bestRank = 0;
  std::string bestExt;
  std::error_code ec;
  for (const auto& e : SortedEntries(dir)) {
    std::string file = e.path().filename().string();
    // Requires a dot and at least one character after `base`: for "Core", "Core." is too short and
    // "Core.b" passes. The length test also keeps the index in range.
    if (file.size() < base.size() + 2 || file[base.size()] != '.') continue;
    std::string_view stem(file.data(), base.size());
    if (ignoreCase ? !EqualsIgnoreCase(stem, base) : stem != base) continue;
    std::string ext = file.substr(base.size() + 1);
    // A second dot means the file belongs to a longer name: "Core.v2.json" is found as "Core.v2",
    // not as "Core".
    if (ext.find('.') != std::string::npos || ext == "meta") continue;
    if (!e.is_regular_file(ec)) continue;
    int rank = ExtensionRank(ext);
    // The strict comparisons keep the earlier file on a full tie, so with case ignored "A.txt"
    // wins over "a.txt".
    if (!best || rank < bestRank || (rank == bestRank && ext < bestExt)) {
      best = e.path();
      bestRank = rank;
      bestExt = ext;
    }
  }
  return best;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as stored, without newline translation. An empty file gives an
  // empty vector, not nullopt.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace

TextAsset::TextAsset(std::string name, std::vector<uint8_t> bytes)
    : TextAsset(std::move(name), std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}

// Null bytes become an empty vector, so text() and bytes() can dereference bytes_ without a check.
TextAsset::TextAsset(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes)
    : Object(std::move(name)), bytes_(bytes ? std::move(bytes) : std::make_shared<const std::vector<uint8_t>>()) {}

std::string_view TextAsset::text() const {
  const std::vector<uint8_t>& b = *bytes_;
  size_t skip = 0;
  // The bytes EF BB BF 68 69 read as "hi"; a file holding just the mark reads as empty text. The
  // size test comes first so that shorter files are not read past their end.
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) skip = 3;
  return std::string_view(reinterpret_cast<const char*>(b.data()) + skip, b.size() - skip);
}

void Resources::SetRoot(std::string path) {
  std::lock_guard<std::mutex> lock(RootMutex());
  RootPath() = std::move(path);
}

// Returns a copy made under the lock, so a lookup keeps one root throughout even if SetRoot runs
// meanwhile.
std::string Resources::root() {
  std::lock_guard<std::mutex> lock(RootMutex());
  return RootPath();
}

bool Resources::IsValidName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  for (std::string_view part : SplitName(name)) {
    // Covers a leading "/" (an empty first part) as well.
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

std::optional<std::string> Resources::FindFile(std::string_view name) {
  if (!IsValidName(name)) return std::nullopt;
  std::string rootPath = root();
  if (rootPath.empty()) return std::nullopt;
  std::vector<std::string_view> parts = SplitName(name);
  fs::path dir(rootPath);
  // Stops before the last part, which names the file: "Cfg/CoreCfg" enters "Cfg" and leaves
  // "CoreCfg". A folder once chosen is final; a sibling that differs only in case is not tried if
  // the file is absent.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::optional<fs::path> next = FindFolder(dir, parts[i]);
    if (!next) return std::nullopt;
    dir = *next;
  }
  std::optional<fs::path> file = FindAsset(dir, parts.back(), false);
  // Exact case beats extension rank: for "core", "core.bytes" is taken ahead of "Core.txt".
  if (!file) file = FindAsset(dir, parts.back(), true);
  if (!file) return std::nullopt;
  return file->string();
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view name) {
  std::optional<std::string> path = FindFile(name);
  if (!path) return std::nullopt;
  return ReadFile(*path);
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  std::optional<std::vector<uint8_t>> bytes = LoadBytes(name);
  if (!bytes) return std::nullopt;
  // The string is copied out before the temporary asset, which owns the viewed bytes, goes away.
  return std::string(TextAsset(std::string(), std::move(*bytes)).text());
}

template <>
std::shared_ptr<TextAsset> Resources::Load<TextAsset>(std::string_view name) {
  std::optional<std::string> path = FindFile(name);
  if (!path) return nullptr;
  std::optional<std::vector<uint8_t>> bytes = ReadFile(*path);
  if (!bytes) return nullptr;
  // The asset's name comes from the file found, so a request for "cfg/corecfg" can yield
  // "CoreCfg".
  return std::make_shared<TextAsset>(fs::path(*path).stem().string(), std::move(*bytes));
}

}  // namespace engine
