#pragma once
// The road from the app's start to the game, once per start: the install check (an app
// upgrade clears the downloaded data; a client package downloaded earlier is installed), the
// version request with its delayed resends, the forced client update, and the chain of
// resource patches, each downloaded with resume, verified by length and SHA-1 digest,
// unpacked and recorded in order. The packages flow through two stages: while one is unpacked
// the next ones are downloaded (one download at a time, at most kPackagesAhead packages
// waiting beyond the one being applied); a package is unpacked only once the one before it is
// in place and its own digest holds. It ends by reporting the versions to its listener
// (onFinish, exactly once) and disposing itself; every failure on the way is a warning whose
// OK retries the failed step.
//
// Everything runs on the main thread. Callbacks of requests and downloads that arrive after
// the agent was disposed find no agent and do nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/HttpLoadTypes.h"
#include "launcher/UpdateInterface.h"
#include "launcher/VersionCfg.h"
#include "launcher/VersionHelper.h"

namespace KivLauncher::Version {

using KivCommon::Update::Interface::IUpdateListener;
using KivCommon::Update::Interface::IUpdateSetting;

class MurUpdateAgent {
 public:
  static constexpr int32_t _MaxReqServer = 3;
  // Downloaded packages that may wait for their unpack besides the one being unpacked.
  static constexpr size_t kPackagesAhead = 2;
  static constexpr double kRequestTimeOut = 20.0;

  static constexpr const char* kCheckVersionFailed = "Connection failed. Please check out the network";
  static constexpr const char* kForceUpdate = "Please download the latest version";
  static constexpr const char* kSizeWarning = "Please download the latest version：%.2fmb";
  static constexpr const char* kDownloadWarning = "Please download the latest version：";

  // Installs the app's internal resources into the root folder when its script archive is
  // missing, and calls `done(ok)` once. Patches are applied only on top of that base.
  using BaseInstall = std::function<void(std::function<void(bool ok)> done)>;

  // Starts the check: creates the agent when none exists, then startCheck.
  static void CheckVersion(IUpdateSetting* setting, IUpdateListener* listener);
  // The running agent or null.
  static MurUpdateAgent* Instance() { return _instance.get(); }
  // Set by the launcher before the check starts; without one, patches go on what is there.
  static void SetBaseInstall(BaseInstall install) { baseInstall_ = std::move(install); }
  // Forgets the agent and the installer (tests).
  static void ResetForTests();

  // Whether the clients are equal and the target resource version is higher.
  bool needUpdate() const;
  void Dispose();

  // The handlers of a client package download (the check itself opens the client page).
  void onSaveApk(int64_t curFileSize, int64_t totalFileSize);
  void onForceProcess(int32_t state, int32_t code, float process);
  void onForceLoadPackage(KivCommon::HTTP::IAsyncTask& task, KivCommon::HTTP::HttpLoadCode state);
  void onForceComplete(const std::string& absFileName);

  // State for tests and tools.
  const Cfg::MurVersionCfg& cfg() const { return _cfg; }
  const std::map<std::string, Cfg::UpdateInfo>& updatePool() const { return _mUpdatePool; }
  int32_t curReqServer() const { return _CurReqServer; }
  float updateSizeMiB() const { return _mUpdateSize; }
  const std::string& requestUrl() const { return _url; }
  const std::string& requestBody() const { return _args; }

  // The reply cleaning of the version and list replies: the escaped line break \r\n is
  // removed and an escaped "/" becomes "/"; every other escape (\" and \\ among them) stays
  // as written, so the text still reads as the JSON the server sent.
  static std::string CleanReply(const std::string& text);
  // The update-list address with the time query: "?time=" or, when the address already has
  // a query, "&time=".
  static std::string ListUrl(const std::string& updateListUrl, double nowMs);

 private:
  MurUpdateAgent() = default;
  void init(IUpdateSetting* setting, IUpdateListener* listener);
  void startCheck();
  void checkApkInstallState();
  void clearAppCache();
  void checkAppRes();
  void _SendVersionReq();
  void onGetAppVersion(bool isSuccess, int32_t code, const std::string& json);
  void initVersionInfo(const std::string& record);
  void checkVersion();
  void forceUpdate();
  void loadApk();
  void getPackageLst();
  void onHttpCallBack(bool isSuccess, int32_t code, const std::string& json);
  void checkPackage(const std::string& json);
  // One step of the chain on its way: downloaded, then unpacked and recorded.
  struct Stage {
    enum State { Waiting, Downloading, Downloaded, Unpacking, Applied };
    Cfg::UpdateInfo step;
    State state = Waiting;
    float download = 0.0f;  // fraction of the transfer, the highest seen
    float unpack = 0.0f;
    std::optional<KivCommon::HTTP::HttpLoadCode> failure;  // shown once the road reaches it
  };
  void patchGame();
  // Starts what can start: the unpack of the next package once it is downloaded, the next
  // download within kPackagesAhead; finishes once every package is in place.
  void advance();
  void showCount();
  void downloadStage(size_t index);
  void unpackStage(size_t index);
  void onStageDownloaded(size_t index, KivCommon::HTTP::HttpLoadCode state);
  void onStageProgress(size_t index, int32_t tip, float process);
  // A failed download or unpack: the stage waits to start again. Once the packages before it
  // are in place the road stops at the download warning until its OK; no download starts
  // meanwhile.
  void stageFailed(size_t index, KivCommon::HTTP::HttpLoadCode state);
  void onUpdateProcess(int32_t state, int32_t code, float process);
  void onLoadPackage(KivCommon::HTTP::IAsyncTask& task, KivCommon::HTTP::HttpLoadCode state);
  void onComplete(bool isSuccess);
  // A chain that cannot be applied: logged, shown, and the game starts with what it has.
  void chainError(const std::string& why);
  void saveInstallAppFlag(const std::string& path, int64_t size, const std::string& crc);

  void warnCheckVersion(const std::string& tips);
  void warnList();
  void warn(const std::string& tips, std::function<void()> ok);
  // Wraps a member call so that it runs only while this agent is the live one.
  std::function<void()> Guard(void (MurUpdateAgent::*fn)());

  static inline std::unique_ptr<MurUpdateAgent> _instance;
  static inline std::unique_ptr<MurUpdateAgent> _retired;  // the disposed agent, kept until the next start
  static inline BaseInstall baseInstall_;
  static inline uint64_t serial_ = 0;

  std::map<std::string, Cfg::UpdateInfo> _mUpdatePool;  // each step under its source version's key
  Cfg::MurVersionCfg _cfg;
  IUpdateSetting* _mSetting = nullptr;
  IUpdateListener* _mListener = nullptr;
  Utils::VersionNumber _mClientVer, _mResVer;
  std::string _mClientText, _mResText;  // the texts of the versions reached, as they were given
  std::string _mVersionUrl;
  Utils::VersionNumber _mDstClientVer, _mDstResVer;
  std::string _mForceFile;
  float _mUpdateSize = 0.0f;
  float _curProcess = 0.0f;
  int64_t _totalPatchCount = 0;
  int32_t _loadPatchCount = 0;
  float _preProcess = 0.0f;
  int32_t _CurReqServer = 0;
  std::string _args;
  std::string _url;
  double _sec = 0.0;
  bool baseInstalled_ = false;
  bool finished_ = false;
  std::vector<Stage> stages_;  // the chain from the resources installed when patching began
  size_t applied_ = 0;         // stages in place; the next one is unpacked next
  bool halted_ = false;        // at a download warning, until its OK

  uint64_t id_ = 0;
};

class MurVersionAgent {
 public:
  static void CheckVersion(IUpdateSetting* setting, IUpdateListener* listener) {
    MurUpdateAgent::CheckVersion(setting, listener);
  }
};

}  // namespace KivLauncher::Version
