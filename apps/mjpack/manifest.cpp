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

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "foundation/ByteArray.h"
#include "foundation/FileUtils.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Debug.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

bool LooksLikeZip(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char sig[4] = {};
  return in.read(sig, 4) && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4;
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
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromFile(path.string(), &error);
    if (!bundle) throw std::runtime_error(name + ": " + error);
    nlohmann::ordered_json entry;
    entry["name"] = name;
    entry["Dependencies"] = nlohmann::ordered_json::array();
    for (const std::string& d : bundle->dependencies()) entry["Dependencies"].push_back(engine::LowerAscii(d));
    out.WriteUTF(entry.dump());
    bundle->Unload(true);
  }
  const auto& bytes = out.View();
  KivCommon::Utils::FileUtils::WriteFileAtomic(args[1], bytes.data(), bytes.size());
  std::printf("mjpack manifest: %zu bundles -> %s\n", bundles.size(), args[1].c_str());
  return 0;
}

}  // namespace mjpack
