#pragma once
// The records of the version check: the version record of the version reply, the entries of
// the update list and one step of the patch chain.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Reflect.h"
#include "launcher/VersionHelper.h"

namespace KivLauncher::Cfg {

struct MurVersionCfg {
  std::string clientVersion;
  std::string clientUrl;
  std::string resourceVersion;
  std::string resourceUrl;
  std::string is_enforce_update;
  std::string download_url;
  std::string updateListUrl;
};
MJ_RECORD(MurVersionCfg, clientVersion, clientUrl, resourceVersion, resourceUrl, is_enforce_update, download_url,
          updateListUrl)

struct PackageInfo {
  std::string srcver;
  std::string dstver;
  int64_t size = 0;
  std::string package;
  std::string filecrc;
};
MJ_RECORD(PackageInfo, srcver, dstver, size, package, filecrc)

struct UpdateInfoLst {
  std::vector<PackageInfo> lst;
};
MJ_RECORD(UpdateInfoLst, lst)

// One step of the chain. The version texts are kept as the list gives them: they are what
// the launcher saves once the step is installed.
struct UpdateInfo {
  Version::Utils::VersionNumber srcVer;
  Version::Utils::VersionNumber dstVer;
  std::string srcText;
  std::string dstText;
  int64_t size = 0;
  std::string package;
  std::string fileCRC;
};

}  // namespace KivLauncher::Cfg
