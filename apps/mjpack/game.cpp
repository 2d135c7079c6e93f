// mjpack game <game folder> <out-folder>: the packed resource zip that a first start installs.
//
// The game folder holds resources/Cfg/CoreCfg.json (its folder and file names decide the
// layout), scripts/ (the script tree), and optionally tables/ (<Type>.json, as `mjpack tables`
// reads them) and bundles/ (one folder per bundle, as `mjpack bundle` reads them, named by
// its path below bundles/). Written: <out-folder>/<zipFile> holding
//   <absScriptPath><pkgFile>                     the script tree with the tables under
//                                                <absConfigPath>, packed as a script archive;
//   <absResourcePath><bundle path>               each bundle;
//   <absResourcePath><mainfest>.mainfest         the bundles' dependency table.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "Commands.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

std::string Field(const nlohmann::json& cfg, const char* name, const char* fallback) {
  auto it = cfg.find(name);
  return it != cfg.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

class Stage {
 public:
  Stage() {
    std::string tmpl = (fs::temp_directory_path() / "mjpack-game-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
  }
  ~Stage() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void Check(int rc, const char* step) {
  if (rc != 0) throw std::runtime_error(std::string("mjpack game: ") + step + " failed");
}

}  // namespace

int Game(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mjpack game <game folder> <out-folder>\n");
    return 2;
  }
  const fs::path game = args[0], out = args[1];
  const fs::path coreCfg = game / "resources" / "Cfg" / "CoreCfg.json";
  std::ifstream in(coreCfg, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + coreCfg.string());
  const nlohmann::json cfg = nlohmann::json::parse(in, nullptr, false);
  if (cfg.is_discarded() || !cfg.is_object()) throw std::runtime_error(coreCfg.string() + " is not a JSON object");
  if (!fs::is_directory(game / "scripts")) throw std::runtime_error("no scripts folder in " + game.string());

  Stage stage;
  const fs::path scripts = stage.path() / "scripts";
  const fs::path root = stage.path() / "root";
  fs::copy(game / "scripts", scripts, fs::copy_options::recursive);
  if (fs::is_directory(game / "tables"))
    Check(Tables({(game / "tables").string(), (scripts / Field(cfg, "absConfigPath", "config/")).string()}), "tables");
  const fs::path scriptOut = root / Field(cfg, "absScriptPath", "scripts/");
  fs::create_directories(scriptOut);
  Check(Archive({scripts.string(), (scriptOut / Field(cfg, "pkgFile", "scripts.pkg")).string()}), "archive");

  const fs::path res = root / Field(cfg, "absResourcePath", "res/");
  fs::create_directories(res);
  if (fs::is_directory(game / "bundles")) {
    for (auto it = fs::recursive_directory_iterator(game / "bundles"); it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_directory() || !fs::exists(it->path() / "__bundle__.json")) continue;
      const fs::path rel = fs::relative(it->path(), game / "bundles");
      Check(Bundle({it->path().string(), (res / rel).string()}), "bundle");
    }
  }
  Check(Manifest({res.string(), (res / (Field(cfg, "mainfest", "res") + ".mainfest")).string()}), "manifest");

  fs::create_directories(out);
  Check(Bundle({root.string(), (out / Field(cfg, "zipFile", "res.zip")).string()}), "zip");
  return 0;
}

}  // namespace mjpack
