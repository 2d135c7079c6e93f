// mjpack manifest <bundle-root> <out.mainfest>: the dependency table of every bundle under a
// folder, in the byte-buffer layout the game reads: an int32 count, then one UTF text per
// bundle holding {"name": "<path relative to the root, lower case>", "Dependencies": [...]}.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unzip.h>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "foundation/ByteArray.h"
#include "foundation/FileUtils.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

bool LooksLikeZip(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char sig[4] = {};
  return in.read(sig, 4) && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4;
}

// The description entry is a few names; anything larger is no description.
constexpr uint64_t kMaxInfoBytes = 16ull * 1024 * 1024;

// The dependencies a bundle declares in its "__bundle__.json", read from that entry alone:
// the other entries are neither inflated nor read.
std::vector<std::string> DeclaredDependencies(const fs::path& path, const std::string& name) {
  unzFile zf = unzOpen64(path.string().c_str());
  if (zf == nullptr) throw std::runtime_error(name + ": data is not an asset bundle");
  std::vector<std::string> deps;
  std::string error;
  const int found = unzLocateFile(zf, "__bundle__.json", 1);
  if (found == UNZ_OK) {
    unz_file_info64 info{};
    std::string text;
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      error = "unreadable __bundle__.json";
    } else if (info.uncompressed_size > kMaxInfoBytes) {
      error = "__bundle__.json is larger than " + std::to_string(kMaxInfoBytes) + " bytes";
    } else if (unzOpenCurrentFile(zf) != UNZ_OK) {
      error = "cannot open __bundle__.json";
    } else {
      text.resize(static_cast<size_t>(info.uncompressed_size));
      const int got = text.empty() ? 0 : unzReadCurrentFile(zf, text.data(), static_cast<unsigned>(text.size()));
      if (unzCloseCurrentFile(zf) != UNZ_OK || got < 0 || static_cast<size_t>(got) != text.size()) {
        error = "corrupt __bundle__.json";
      }
    }
    if (error.empty()) {
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        error = "__bundle__.json is not a JSON object";
      } else if (auto d = j.find("dependencies"); d != j.end() && d->is_array()) {
        for (auto& v : *d)
          if (v.is_string()) deps.push_back(engine::LowerAscii(v.get<std::string>()));
      }
    }
  } else if (found != UNZ_END_OF_LIST_OF_FILE) {
    error = "corrupt bundle directory";
  }
  unzClose(zf);
  if (!error.empty()) throw std::runtime_error(name + ": " + error);
  return deps;
}

}  // namespace

int Manifest(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mjpack manifest <bundle-root> <out.mainfest>\n");
    return 2;
  }
  const fs::path root = args[0];
  if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + args[0]);
  std::vector<std::pair<std::string, fs::path>> bundles;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || !LooksLikeZip(it->path())) continue;
    bundles.emplace_back(engine::LowerAscii(fs::relative(it->path(), root).generic_string()), it->path());
  }
  std::sort(bundles.begin(), bundles.end());

  KivUtils::ByteArray out;
  out.WriteInt(static_cast<int32_t>(bundles.size()));
  for (const auto& [name, path] : bundles) {
    nlohmann::ordered_json entry;
    entry["name"] = name;
    entry["Dependencies"] = nlohmann::ordered_json::array();
    for (const std::string& d : DeclaredDependencies(path, name)) entry["Dependencies"].push_back(d);
    out.WriteUTF(entry.dump());
  }
  const auto& bytes = out.View();
  KivCommon::Utils::FileUtils::WriteFileAtomic(args[1], bytes.data(), bytes.size());
  std::printf("mjpack manifest: %zu bundles -> %s\n", bundles.size(), args[1].c_str());
  return 0;
}

}  // namespace mjpack
