#pragma once
// The older resource updater (namespace KivUpdate): it reads an update list file, decides
// between a forced full update and a chain of patch packages, downloads the packages one after
// the other with the game's downloader and reports every step to an IUpdate listener. The
// version check of MurUpdateAgent does this work in the app; this one is kept complete for
// tools and for games that drive it themselves.
//
// The list file: {"version", "lst": [{"srcver", "dstver", "size", "package", "filecrc"}],
// "forcesize" (MiB), "forceupdate", "forceurl", "ignoreupdate"} and, for the forced package,
// "forcefilesize" (bytes) and "forcefilecrc" (Base64 of its SHA-1): a forced package is
// accepted only when both are given and match.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Reflect.h"
#include "launcher/HttpLoadTypes.h"
#include "launcher/VersionCfg.h"
#include "launcher/VersionHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace KivUpdate {

// An entry of the list: the version check's record, read the same way.
using PackageInfo = KivLauncher::Cfg::PackageInfo;

struct UpdateInfoLst {
  std::string version;
  std::vector<PackageInfo> lst;
  int64_t forcesize = 0;
  bool forceupdate = false;
  std::string forceurl;
  bool ignoreupdate = false;
  int64_t forcefilesize = 0;
  std::string forcefilecrc;
};
MJ_RECORD(UpdateInfoLst, version, lst, forcesize, forceupdate, forceurl, ignoreupdate, forcefilesize, forcefilecrc)

// One step of the chain, as the version check keeps it.
using UpdateInfo = KivLauncher::Cfg::UpdateInfo;

struct UpdateLst {
  std::string version;
  int64_t forcesize = 0;  // bytes
  bool forceupdate = false;
  std::string forceurl;
  bool ignoreUpdate = false;
  int64_t forcefilesize = 0;
  std::string forcefilecrc;
  std::map<std::string, UpdateInfo> packageLst;  // under the source version's key; the first entry wins
};

struct ResUpdateCode {
  static constexpr int32_t UpdateInitError = 10000;
  static constexpr int32_t VersionInitError = 10001;
  static constexpr int32_t DownLoadError = 10002;
  static constexpr int32_t eUnreachable = 10008;
  static constexpr int32_t eError = 10009;
  static constexpr int32_t eAborted = 10010;
  static constexpr int32_t eConnectionTimedOut = 10011;
  static constexpr int32_t eTimedOut = 10012;
  static constexpr int32_t eDontSupportResume = 10013;
  static constexpr int32_t eFileLengthError = 10014;
  static constexpr int32_t eCRCError = 10015;
  static constexpr int32_t eUncompressError = 10016;
  static int32_t getRealErrorCode(KivDownload::HttpLoadCode code) { return static_cast<int32_t>(code) + DownLoadError; }
};

class IUpdate {
 public:
  virtual ~IUpdate() = default;
  virtual void OnUpdateInit() = 0;
  virtual void OnVersionInit() = 0;
  virtual void OnStartUpdate(const std::string& current, const std::string& target) = 0;
  virtual void OnUpdateVersion(const std::string& from, const std::string& to) = 0;
  virtual void OnChageVersion(const std::string& version) = 0;
  virtual void OnUpdateError(int32_t code) = 0;
  virtual void OnForceUpdate(std::function<void(const std::string& folder)> load) = 0;
  virtual void OnUpdateComplete() = 0;
  virtual void OnUpdateProgress(const std::string& file, int32_t tip, float fraction) = 0;
  virtual void OnForceComplete(const std::string& path) = 0;
};

class UpdateLstMgr {
 public:
  using Handle = std::function<void(bool ok, int32_t code)>;
  static void initilize(const std::string& storagePath, const std::string& absCfgPath, const std::string& absFileName,
                        Handle handle);
  static UpdateLstMgr* Instance() { return _instance.get(); }
  static void Release() { _instance.reset(); }

  bool needUpdate(const KivLauncher::Version::Utils::VersionNumber& version) const;
  bool needForceUpdate() const { return _mUpdateLst.forceupdate; }
  const KivLauncher::Version::Utils::VersionNumber& getDstVersion() const { return _mDstVersion; }
  const std::string& getForceUrl() const { return _mUpdateLst.forceurl; }
  const UpdateLst& list() const { return _mUpdateLst; }
  // Reads a list text; false (with the reason) when it does not read or a version is not one.
  static bool Parse(const std::string& text, UpdateLst& out, std::string* why);

 private:
  void onLoaded(KivDownload::IAsyncTask& task, KivDownload::HttpLoadCode code);
  static inline std::unique_ptr<UpdateLstMgr> _instance;
  KivLauncher::Version::Utils::VersionNumber _mDstVersion;
  UpdateLst _mUpdateLst;
  std::string _mStoragePath, _mabsCfgPath, _mabsFileName;
  Handle _mUpdateLstHandle;
};

class ResUpdateMgr {
 public:
  static void initilize(const std::string& storagePath, const std::string& baseUrl, const std::string& subUrl,
                        const std::string& curVersion, const std::string& absCfgPath, const std::string& absFileName,
                        IUpdate* handle);
  static ResUpdateMgr* Instance() { return _instance.get(); }
  static void ResetForTests();

 private:
  void onList(bool ok, int32_t code);
  void decide();
  void force(const std::string& folder);
  void nextStep();
  void Dispose();

  static inline std::unique_ptr<ResUpdateMgr> _instance;
  static inline std::unique_ptr<ResUpdateMgr> _retired;
  static inline uint64_t serial_ = 0;
  uint64_t id_ = 0;
  KivLauncher::Version::Utils::VersionNumber _mCurVersion;
  std::string _mCurText;
  std::string _mSubUrl;
  std::map<std::string, UpdateInfo> _mUpdatePool;
  std::string _mStoragePath, _mabsCfgPath, _mabsFileName;
  IUpdate* _mHandle = nullptr;
  std::string _mForceFile;
};

// The older update screen: the template "platform/ui/update" with a fill image and two texts.
class UpdateUI {
 public:
  static UpdateUI* Create();
  static UpdateUI* Instance() { return _instance.get(); }
  void RefreshUI(const std::string& tips);
  void RefreshUI(const std::string& tips, float fraction);
  void RefreshUI(const std::string& tips, int32_t code, float fraction);
  void RefreshStartVersion(const std::string&) {}
  void RefreshUpdateVersion(const std::string&, const std::string&) {}
  void RefreshCurVersion(const std::string&) {}
  void RefreshError(int32_t) {}
  void Active(bool on);
  void Dispose();
  const std::string& tips() const { return tips_; }
  const std::string& percent() const { return percent_; }
  float fill() const { return fill_; }

 private:
  static inline std::unique_ptr<UpdateUI> _instance;
  engine::Handle<engine::GameObject> obj_;
  std::string tips_, percent_ = "0%";
  float fill_ = 0.0f;
};

}  // namespace KivUpdate
