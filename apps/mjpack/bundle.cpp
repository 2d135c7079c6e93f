// mjpack bundle <folder> <out>: packs a folder into an asset bundle (a zip of named assets).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <zip.h>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "foundation/FileUtils.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

// Loads the whole file into memory. A file that cannot be opened throws, while an empty one gives
// an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Bad arguments return 2 and later failures throw. Game calls this for each bundle folder and
// again to zip its staged root, so the entry rules here shape both.
int Bundle(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mjpack bundle <folder> <out>\n");
    return 2;
  }
  const fs::path root = args[0];
  if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + args[0]);
  std::error_code ec;
  // The weak form also resolves a path whose last parts do not exist yet, as on a first run.
  const fs::path out = fs::weakly_canonical(args[1], ec);

  std::vector<std::pair<std::string, fs::path>> files;  // entry name, file
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    std::error_code e;
    if (fs::weakly_canonical(it->path(), e) == out) continue;  // never pack the output into itself
    // Entry names are relative to the root with forward slashes: root/ui/a.png becomes "ui/a.png".
    std::string rel = fs::relative(it->path(), root).generic_string();
    if (rel.size() >= 5 && rel.compare(rel.size() - 5, 5, ".meta") == 0) continue;
    files.emplace_back(std::move(rel), it->path());
  }
  // Directory order is unspecified; sorting by entry name keeps the zip's order stable between
  // runs.
  std::sort(files.begin(), files.end());

  // The bundle's own description must be valid JSON, so a broken one fails here, not in the game.
  for (const auto& [name, path] : files) {
    // Names are full relative paths, so only the file at the root matches, not
    // "sub/__bundle__.json".
    if (name != "__bundle__.json") continue;
    auto bytes = ReadAll(path);
    auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error("__bundle__.json is not a JSON object");
    if (j.contains("dependencies") && !j["dependencies"].is_array())
      throw std::runtime_error("__bundle__.json: dependencies must be an array");
  }

  // Making the path absolute first gives a bare name such as "out.zip" a parent folder.
  fs::create_directories(fs::absolute(args[1]).parent_path(), ec);
  const std::string tmp = KivCommon::Utils::FileUtilsCommon::CreateTempBeside(args[1]);
  zipFile zf = zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) {
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot write " + args[1]);
  }
  size_t total = 0;
  try {
    for (const auto& [name, path] : files) {
      auto bytes = ReadAll(path);
      // Zeroed info leaves out the source file's time, so touching a file does not alter its
      // entry.
      zip_fileinfo info{};
      // An empty file skips the write and becomes a zero-length entry.
      if (zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, bytes.size() >= 0xffffffffu ? 1 : 0) != ZIP_OK ||
          (!bytes.empty() && zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) ||
          zipCloseFileInZip(zf) != ZIP_OK) {
        throw std::runtime_error("cannot add " + name);
      }
      total += bytes.size();
    }
  } catch (...) {
    zipClose(zf, nullptr);
    fs::remove(tmp, ec);
    throw;
  }
  // Closing writes the zip's central directory, without which the entries cannot be found, so a
  // failure here discards the file.
  if (zipClose(zf, nullptr) != ZIP_OK) {
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot finish " + args[1]);
  }
  // The target name is touched only once the zip is complete; earlier failures leave a previous
  // output as it was.
  fs::rename(tmp, args[1], ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot replace " + args[1]);
  }
  std::printf("mjpack bundle: %zu files, %zu bytes -> %s\n", files.size(), total, args[1].c_str());
  return 0;
}

}  // namespace mjpack
