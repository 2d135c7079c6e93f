/*
 * Runs the start-up update as one chain of calls on a single live agent: install check, version
 * request, version comparison, then either the client page or the update list and its patches.
 * Waiting is done through callbacks, and each one captures the agent's id instead of a pointer, so
 * a late result cannot touch a later agent. checkPackage turns the server's list into
 * _mUpdatePool, patchGame turns that into stages_, and from there advance decides what to start,
 * being called again after each download, unpack or failure. The version members move forward only
 * when a package is in place. Listener calls can end the run, which is why several methods test
 * _instance again before going on.
 */
#include "launcher/MurUpdateAgent.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/KivCommonJson.h"
#include "foundation/ZipExtractor.h"
#include "launcher/HttpLoader.h"
#include "launcher/HttpPathUtils.h"
#include "launcher/MurLoom.h"
#include "launcher/MurUpdateCode.h"
#include "launcher/UncompressManager.h"
#include "launcher/WebTools.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Device.h"

namespace KivLauncher::Version {

using Utils::MurUpdateCode;
using Utils::VersionHelper;
using Utils::VersionNumber;
namespace Http = KivCommon::HTTP;

namespace {

// Searching backwards from position 0 can match only at the start, so a long string is not scanned
// through.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The search goes on after the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty, since an empty text is found at each position and the
// loop would not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string Slashes(std::string s) {
  for (char& c : s) c = c == '\\' ? '/' : c;
  return s;
}

// `base` and `name` joined as a path.
std::string JoinPath(const std::string& base, const std::string& name) {
  // Exactly one separator ends up between the parts: "res/" and "/a.zip" give "res/a.zip", "res"
  // and "a.zip" give the same. An empty part adds no separator.
  if (base.empty()) return name;
  if (name.empty()) return base;
  const bool a = base.back() == '/' || base.back() == '\\';
  const bool b = name.front() == '/' || name.front() == '\\';
  if (a && b) return base + name.substr(1);
  if (a || b) return base + name;
  return base + "/" + name;
}

std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// `pattern` must hold exactly one conversion, and for a double, as kSizeWarning does with %.2f.
// Output beyond 255 bytes is cut.
std::string Fmt(const char* pattern, double v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

// Gives -1 instead of throwing when the size cannot be read.
int64_t FileLength(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

}  // namespace

// ---- entry -----------------------------------------------------------------------------------

void MurUpdateAgent::CheckVersion(IUpdateSetting* setting, IUpdateListener* listener) {
  // An agent that is still running is kept, and the arguments of this call are then ignored; only
  // its check starts again. The previous, disposed agent is destroyed here, where none of its
  // methods should still be on the call stack.
  if (!_instance) {
    _retired.reset();
    _instance.reset(new MurUpdateAgent());
    _instance->id_ = ++serial_;
    _instance->init(setting, listener);
  }
  _instance->startCheck();
}

// serial_ keeps counting, so callbacks left over from an earlier agent do not match the id of the
// next one.
void MurUpdateAgent::ResetForTests() {
  _instance.reset();
  _retired.reset();
  baseInstall_ = nullptr;
}

// Keeps bare pointers to both interfaces, so the caller must keep them alive until the agent is
// disposed.
void MurUpdateAgent::init(IUpdateSetting* setting, IUpdateListener* listener) {
  _mSetting = setting;
  _mListener = listener;
  _mClientText = setting->getCurClientVersion();
  _mResText = setting->getCurResVersion();
  // An unreadable saved version counts as none: the check then takes the server's.
  _mClientVer = VersionNumber::Parse(_mClientText).value_or(VersionNumber());
  _mResVer = VersionNumber::Parse(_mResText).value_or(VersionNumber());
  _mVersionUrl = setting->getCurVersionUrl();
}

// The live agent is looked up when the wrapper runs, not when it is made. Holding the id rather
// than `this` makes a click on an old warning a no-op after disposal.
std::function<void()> MurUpdateAgent::Guard(void (MurUpdateAgent::*fn)()) {
  const uint64_t id = id_;
  return [id, fn] {
    if (_instance && _instance->id_ == id) (_instance.get()->*fn)();
  };
}

void MurUpdateAgent::startCheck() {
  // With updates switched off the run still ends through onFinish, with the versions the setting
  // reports.
  if (!_mSetting->IsNeedUpdate()) {
    engine::Debug::LogError("漏包日志 needUpdate is null or  false");
    onComplete(false);
    return;
  }
  // Patches carry scripts: say so once when they come over a channel without protection.
  if (StartsWith(_mVersionUrl, "http://")) {
    engine::Debug::LogWarning("The update server's address is plain http (" + _mVersionUrl +
                              "): version replies and update lists are not protected in transit");
  }
  checkApkInstallState();
  // The install check calls the listener, which may dispose this agent. _mSetting is then null and
  // checkAppRes would dereference it.
  if (!_instance || _instance.get() != this) return;
  checkAppRes();
}

// ---- install check ---------------------------------------------------------------------------

void MurUpdateAgent::checkApkInstallState() {
  // Three versions meet here: the one built into the running app (`installed`), the one saved with
  // the data (_mClientVer) and the one of a downloaded package named in the flag file.
  const VersionNumber installed = VersionNumber::Parse(_mSetting->getInsideClientVersion()).value_or(VersionNumber());
  const std::string flag = _mSetting->getInstallFile();
  if (!flag.empty() && VersionHelper::IsFileExists(flag)) {
    std::string text = VersionHelper::LoadFile(flag);
    text = Replace(Replace(text, "\r", ""), "\n", "");
    std::vector<std::string> pieces;
    std::stringstream ss(text);
    for (std::string piece; std::getline(ss, piece, ',');) {
      // The record reads path, version, length, digest, as saveInstallAppFlag writes it. Empty
      // pieces are skipped, so "a.apk,1.3.0" gives two pieces and later fails the test for more
      // than three.
      if (!piece.empty()) pieces.push_back(piece);
    }
    const std::string storage = _mSetting->getStoragePath();
    std::string package = pieces.empty() ? std::string() : pieces[0];
    // Only a package inside the download folder is ever installed or deleted.
    const bool inside = !package.empty() && !storage.empty() && KivZip::LiesInside(storage, package);
    // A record without a version counts as the installed version, so it is not newer and the
    // package is cleared away instead of installed.
    VersionNumber packageVer = installed;
    if (pieces.size() > 1) packageVer = VersionNumber::Parse(pieces[1]).value_or(VersionNumber());
    bool verified = false;
    if (inside && VersionHelper::IsFileExists(package) && pieces.size() > 3) {
      // The length and digest recorded when the package was downloaded must still hold.
      try {
        // An unreadable file has length -1 here, and GenHash may throw; either way the package is
        // not installed.
        verified = std::to_string(FileLength(package)) == pieces[2] &&
                   Http::CrcVerify::Instance().GenHash(package) == pieces[3];
      } catch (const std::exception&) {
        verified = false;
      }
      if (!verified) engine::Debug::LogError("The downloaded client package does not match its record: " + package);
    }
    // With 1.2.0 running and a verified 1.3.0 package, the installer is opened and the flag stays,
    // so the next start offers the package again if the player cancelled. Once 1.3.0 runs, this
    // test fails and the lines below remove the package and the flag.
    if (installed < packageVer && verified) {
      _mListener->installApk(package);
      return;
    }
    if (inside) VersionHelper::DelFile(package);
    VersionHelper::DelFile(flag);
    clearAppCache();
  }
  // Covers an app upgraded without a flag file: saved data of 1.2.0 under an installed 1.3.0 is
  // stale. If the cache was just cleared above, _mClientVer already equals the built-in version
  // and this does not fire again.
  if (_mClientVer < installed) clearAppCache();
}

// The agent's own versions and address go back to the built-in ones before the listener is told,
// so the version request that follows already compares against the fresh state.
void MurUpdateAgent::clearAppCache() {
  _mClientText = _mSetting->getInsideClientVersion();
  _mResText = _mSetting->getInsideResVersion();
  _mClientVer = VersionNumber::Parse(_mClientText).value_or(VersionNumber());
  _mResVer = VersionNumber::Parse(_mResText).value_or(VersionNumber());
  _mVersionUrl = _mSetting->getInsideVersionUr();
  _mListener->onClearAppCache();
}

// ---- version request -------------------------------------------------------------------------

void MurUpdateAgent::checkAppRes() {
  const bool ios = engine::Application::platform() == engine::Platform::IPhone;
  KivCommon::Json::JsonData body;
  KivCommon::Json::JsonData os, channel, tag;
  os.SetValue(std::string(ios ? "ios" : "android"));
  channel.SetValue(_mSetting->getChannelId());
  tag.SetValue(_mSetting->getDeviceID());
  body.SetValue("os", os);
  body.SetValue("channelId", channel);
  body.SetValue("developTag", tag);
  _args = KivCommon::Json::Json::ToJson(body, false);
  // The saved address is taken to be the Android one; on iPhone its device_type query value is
  // switched. An address without that text is used unchanged.
  _url = ios ? Replace(_mVersionUrl, "device_type=1", "device_type=2") : _mVersionUrl;
  // Set once per round, not per resend, so the time logged in onGetAppVersion counts from the
  // first request of the round.
  _sec = engine::Clock::Instance().Now();
  _SendVersionReq();
}

void MurUpdateAgent::_SendVersionReq() {
  engine::Debug::Log("_SendVersionReq _CurReqServer=" + std::to_string(_CurReqServer) + " url=" + _url +
                     " args=" + _args);
  // The counter is tested before it is raised, so with _MaxReqServer at 3 requests go out at 0, 1,
  // 2 and 3: four in all. The fifth call shows the warning, whose OK sets the counter back to 0.
  if (_CurReqServer > _MaxReqServer) {
    warnCheckVersion(kCheckVersionFailed);
    return;
  }
  ++_CurReqServer;
  const uint64_t id = id_;
  Http::WebTools::HttpPosReq(
      _url, _args,
      [id](bool ok, int32_t code, const std::string& text) {
        if (_instance && _instance->id_ == id) _instance->onGetAppVersion(ok, code, text);
      },
      kRequestTimeOut);
}

void MurUpdateAgent::onGetAppVersion(bool isSuccess, int32_t code, const std::string& json) {
  const double now = engine::Clock::Instance().Now();
  engine::Debug::Log("onGetAppVersion sent at " + Fixed2(_sec) + "s, after " + Fixed2(now - _sec) + "s: success=" +
                     (isSuccess ? "true" : "false") + " code=" + std::to_string(code) + " text=" + json);
  if (!isSuccess) {
    // The resend waits one second of game time and goes through the queue. If the agent is
    // disposed meanwhile, Guard makes the call do nothing.
    MurLoom::QueueOnMainThread(Guard(&MurUpdateAgent::_SendVersionReq), 1.0f);
    return;
  }
  const std::string cleaned = CleanReply(json);
  // Replies too short to be useful are turned away before parsing, with their own code in the
  // warning.
  if (cleaned.size() < 13) {
    warnCheckVersion(std::string(kCheckVersionFailed) + " -10003");
    return;
  }
  try {
    // The record is the reply's member "info"; a reply without it is unreadable.
    KivCommon::Json::JsonData reply = KivCommon::Json::Json::ToObject(cleaned);
    KivCommon::Json::JsonData info = reply && reply.GetKind() == KivJson::Kind::Object ? reply.Get("info") : nullptr;
    // An empty record ({}) reads as a node of empty kind: a record whose every field keeps its default.
    if (!info || (info.GetKind() != KivJson::Kind::Object && info.GetKind() != KivJson::Kind::Empty)) {
      engine::Debug::LogError("The version reply has no \"info\" record");
      warnCheckVersion(std::string(kCheckVersionFailed) + " -10000");
      return;
    }
    // The inner try gives an unreadable record the -10000 code. Other exceptions, from broken JSON
    // as well as from checkVersion, reach the outer catch and show the plain message.
    try {
      initVersionInfo(info.GetKind() == KivJson::Kind::Empty ? std::string("{}")
                                                             : KivCommon::Json::Json::ToJson(info, false));
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("The version record is unreadable: ") + e.what());
      warnCheckVersion(std::string(kCheckVersionFailed) + " -10000");
      return;
    }
    checkVersion();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("The version reply could not be used: ") + e.what());
    warnCheckVersion(kCheckVersionFailed);
  }
}

std::string MurUpdateAgent::CleanReply(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    // Matches the four characters backslash, r, backslash, n, not real line breaks. Skipping 3
    // plus the loop's own step passes over all four.
    if (text.compare(i, 4, "\\r\\n") == 0) {
      i += 3;
      continue;
    }
    if (text[i + 1] == '/') {
      out += '/';
      ++i;
      continue;
    }
    // Other escapes are copied as a pair, so their second character is not read as the start of a
    // new escape. In \\/ the two backslashes go out together and the slash follows unchanged;
    // copying one at a time would drop the second backslash.
    out += text[i];
    out += text[i + 1];
    ++i;
  }
  return out;
}

void MurUpdateAgent::initVersionInfo(const std::string& record) {
  engine::Debug::Log("version record: " + record);
  _mUpdatePool.clear();
  std::string error;
  auto cfg = KivCommon::Json::Json::TryToObject<Cfg::MurVersionCfg>(record, &error);
  if (!cfg) throw std::runtime_error(error.empty() ? "unreadable record" : error);
  _cfg = *cfg;
  // Unlike the saved versions, the server's must parse: a default value here would lead to a wrong
  // comparison, so the exception ends in a warning instead.
  _mDstClientVer = VersionNumber::ParseOrThrow(_cfg.clientVersion);
  _mDstResVer = VersionNumber::ParseOrThrow(_cfg.resourceVersion);
  // The loader must know the storage folder before downloadStage or unpackStage uses it; Dispose
  // shuts it down again.
  Http::HttpLoader::Initialize(_mSetting->getStoragePath(), _cfg.download_url);
}

void MurUpdateAgent::checkVersion() {
  // A server client of 2.0.0 over 1.9.0 forces the update. A lower one, 1.8.0, does so only with
  // is_enforce_update "1"; without it the game starts as it is. Equal clients go on to compare
  // resources.
  const bool force = _mDstClientVer > _mClientVer || (_mDstClientVer < _mClientVer && _cfg.is_enforce_update == "1");
  if (force) {
    forceUpdate();
  } else if (needUpdate()) {
    getPackageLst();
  } else {
    onComplete(false);
  }
}

bool MurUpdateAgent::needUpdate() const { return _mDstClientVer == _mClientVer && _mResVer < _mDstResVer; }

// ---- forced client update --------------------------------------------------------------------

void MurUpdateAgent::forceUpdate() { warn(kForceUpdate, Guard(&MurUpdateAgent::loadApk)); }

void MurUpdateAgent::loadApk() {
  const std::string& url = _cfg.clientUrl;
  // The address comes from the server's reply and is handed to the system, so other schemes are
  // logged and not opened. The warning comes back in both cases.
  if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) {
    engine::Debug::LogError("The client download address is not http or https and is not opened: " + url);
  } else {
    engine::Application::OpenURL(url);
  }
  // The run stays at the warning until the new client is installed.
  forceUpdate();
}

void MurUpdateAgent::onSaveApk(int64_t curFileSize, int64_t totalFileSize) {
  const double mb = 1048576.0;
  // Sizes are shown in units of 1048576 bytes: 5242880 bytes read as 5.00mb.
  _mListener->onPatchedTips("Updating...(" + Fixed2(static_cast<double>(curFileSize) / mb) + "mb/" +
                            Fixed2(static_cast<double>(totalFileSize) / mb) + "mb)");
}

void MurUpdateAgent::onForceProcess(int32_t, int32_t, float process) { _mListener->onPatchedProgresss(process, ""); }

void MurUpdateAgent::onForceLoadPackage(Http::IAsyncTask& task, Http::HttpLoadCode state) {
  if (state == Http::HttpLoadCode::eOK) {
    onForceComplete(task.CustomID());
    return;
  }
  // The retry goes to loadApk, which opens the client page; it does not start this download again.
  warn(std::string(kDownloadWarning) + MurUpdateCode::GetDownloadError(static_cast<int32_t>(state)) + " ",
       Guard(&MurUpdateAgent::loadApk));
}

void MurUpdateAgent::onForceComplete(const std::string& absFileName) {
  const auto path = KivDownload::JoinInside(_mSetting->getStoragePath(), absFileName);
  if (!path) {
    engine::Debug::LogError("The client package name leaves the download folder: " + absFileName);
    return;
  }
  const std::string file = Slashes(*path);
  std::string crc;
  try {
    crc = Http::CrcVerify::Instance().GenHash(file);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("The client package cannot be read: ") + e.what());
    return;
  }
  // The record is written before the installer opens, because the app may be closed during
  // installation; the next start then finds the package through it. Dispose comes last, as it
  // clears the setting and listener used here.
  saveInstallAppFlag(file, FileLength(file), crc);
  _mListener->installApk(file);
  Dispose();
}

void MurUpdateAgent::saveInstallAppFlag(const std::string& path, int64_t size, const std::string& crc) {
  // "{path},{version}" and, so that only this very file is ever installed, its length and digest.
  VersionHelper::SaveFile(_mSetting->getInstallFile(),
                          path + "," + _cfg.clientVersion + "," + std::to_string(size) + "," + crc);
}

// ---- update list and chain -------------------------------------------------------------------

std::string MurUpdateAgent::ListUrl(const std::string& updateListUrl, double nowMs) {
  std::ostringstream t;
  // The default six digits would print 1700000000123 as 1.7e+12; with 17 the milliseconds appear
  // in full, so the query differs from one request to the next.
  t.precision(17);
  t << nowMs;
  const bool hasQuery = updateListUrl.find('?') != std::string::npos;
  return updateListUrl + (hasQuery ? "&time=" : "?time=") + t.str();
}

// Unlike the version request there is no automatic resend: one failure shows the warning, and its
// OK calls this again.
void MurUpdateAgent::getPackageLst() {
  const uint64_t id = id_;
  Http::WebTools::HttpPosReq(
      ListUrl(_cfg.updateListUrl, VersionHelper::GetNowTime()),
      [id](bool ok, int32_t code, const std::string& text) {
        if (_instance && _instance->id_ == id) _instance->onHttpCallBack(ok, code, text);
      },
      kRequestTimeOut);
}

void MurUpdateAgent::onHttpCallBack(bool isSuccess, int32_t code, const std::string& json) {
  if (!isSuccess) {
    engine::Debug::LogError("The update list request failed: " + std::to_string(code));
    warnList();
    return;
  }
  try {
    checkPackage(CleanReply(json));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("The update list could not be used: ") + e.what());
    warnList();
  }
}

// Two kinds of failure leave here. A list that cannot be parsed throws, and the caller offers to
// request it again; a readable list whose steps cannot be applied goes to chainError, which ends
// the run after the player's OK.
void MurUpdateAgent::checkPackage(const std::string& json) {
  std::string error;
  auto list = KivCommon::Json::Json::TryToObject<Cfg::UpdateInfoLst>(json, &error);
  if (!list) throw std::runtime_error(error.empty() ? "unreadable update list" : error);
  std::map<std::string, Cfg::UpdateInfo> bySource;
  for (const Cfg::PackageInfo& p : list->lst) {
    Cfg::UpdateInfo step;
    // One unreadable version rejects the whole list, even if that entry is not on the path from
    // the installed version.
    step.srcVer = VersionNumber::ParseOrThrow(p.srcver);
    step.dstVer = VersionNumber::ParseOrThrow(p.dstver);
    step.srcText = p.srcver;
    step.dstText = p.dstver;
    step.size = p.size;
    step.package = p.package;
    step.fileCRC = p.filecrc;
    bySource.emplace(step.srcVer.Key(), std::move(step));  // the first entry for a source wins
  }
  _mUpdatePool.clear();
  _mUpdateSize = 0.0f;
  double bytes = 0.0;
  std::set<std::string> seen;
  VersionNumber reached = _mResVer;
  const std::string storage = _mSetting->getStoragePath();
  // Follows the entries from source to target. With 1.0.1 installed and 1.0.3 wanted, the entries
  // 1.0.1 to 1.0.2 and 1.0.2 to 1.0.3 are taken; an entry starting at 1.0.0 stays out of the pool
  // and out of the size.
  while (reached != _mDstResVer) {
    if (!seen.insert(reached.Key()).second) {
      chainError("The update list leads back to version " + reached.Key());
      return;
    }
    const auto it = bySource.find(reached.Key());
    if (it == bySource.end()) break;
    const Cfg::UpdateInfo& step = it->second;
    if (step.fileCRC.empty() || !KivDownload::HttpLoadMgrBase::IsZipFile(step.package, "zip")) {
      chainError("The update list entry for " + step.srcText +
                 " has no digest or is not a zip package: " + step.package);
      return;
    }
    // The same name is joined again when the archive is unpacked and when it is deleted, so a name
    // leading out of the folder must stop the chain before anything is downloaded.
    if (!KivDownload::JoinInside(storage, step.package)) {
      chainError("The update list entry for " + step.srcText +
                 " names a file outside the storage folder: " + step.package);
      return;
    }
    // Each step has to climb; patchGame relies on this, as its loop over the pool ends only by
    // reaching the target or a missing entry.
    if (step.dstVer <= step.srcVer) {
      chainError("The update list entry for " + step.srcText + " does not lead to a newer version");
      return;
    }
    _mUpdatePool.emplace(it->first, step);
    bytes += static_cast<double>(step.size);
    reached = step.dstVer;
  }
  if (_mUpdatePool.empty()) {
    // No patch leads from the installed resources: the game starts with them.
    engine::Debug::LogError("漏包日志 _mUpdatePool.Count == 0");
    onComplete(false);
    return;
  }
  // Also catches a step that jumps past the target: 1.0.1 to 1.0.5 with 1.0.3 wanted never equals
  // the target, so nothing is applied.
  if (reached != _mDstResVer) {
    chainError("The patches stop at resource version " + reached.Key() + " short of " + _cfg.resourceVersion);
    return;
  }
  // Each package gets an equal share of the bar whatever its size: four packages give 0.25 each.
  _preProcess = 1.0f / static_cast<float>(_mUpdatePool.size());
  _totalPatchCount = static_cast<int64_t>(_mUpdatePool.size());
  _mUpdateSize = static_cast<float>(bytes / 1048576.0);
  // On a local network patching starts at once; otherwise the player sees the total size and has
  // to confirm first.
  if (engine::Device::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
    patchGame();
  } else {
    warn(Fmt(kSizeWarning, _mUpdateSize), Guard(&MurUpdateAgent::patchGame));
  }
}

void MurUpdateAgent::chainError(const std::string& why) {
  engine::Debug::LogError(why);
  // Shown until the player confirms; the game then starts with the versions installed.
  warn(why, [id = id_] {
    if (_instance && _instance->id_ == id) _instance->onComplete(false);
  });
}

// ---- patching --------------------------------------------------------------------------------

void MurUpdateAgent::patchGame() {
  if (!_instance || _instance.get() != this) return;
  if (baseInstall_ && !baseInstalled_) {
    // The app's own resources go in first, so every patch lands on top of them.
    baseInstalled_ = true;
    const uint64_t id = id_;
    // baseInstalled_ is already set, so the patchGame call made on success passes this block even
    // if `done` runs before baseInstall_ returns. A failure clears it, and the warning's OK
    // installs the base again.
    baseInstall_([id](bool ok) {
      if (!_instance || _instance->id_ != id) return;
      if (ok) {
        _instance->patchGame();
        return;
      }
      _instance->baseInstalled_ = false;
      _instance->warn("<color=#e20003ff>初始化文件系统失败,请重启哦~~</color>",
                      _instance->Guard(&MurUpdateAgent::patchGame));
    });
    return;
  }
  // Built on the first pass only. After a download warning the stages are kept, so finished
  // downloads and applied packages are not repeated.
  if (stages_.empty()) {
    if (_mResVer >= _mDstResVer) {
      onComplete(true);
      return;
    }
    for (VersionNumber at = _mResVer; at < _mDstResVer;) {
      const auto it = _mUpdatePool.find(at.Key());
      if (it == _mUpdatePool.end()) break;
      stages_.push_back(Stage{it->second});
      at = it->second.dstVer;
    }
    if (stages_.empty()) {
      chainError("No patch leads from resource version " + _mResText);
      return;
    }
  }
  halted_ = false;
  showCount();
  advance();
}

// The count of packages in place shows as soon as it changes (and when the road starts): a
// small package can download and unpack without reporting progress in between.
void MurUpdateAgent::showCount() {
  if (applied_ >= stages_.size()) return;
  const Stage& st = stages_[applied_];
  onUpdateProcess(static_cast<int32_t>(Http::HttpLoadCode::eHttpProcessing), 0, 0.5f * st.download + 0.5f * st.unpack);
}

void MurUpdateAgent::advance() {
  // May be entered again from callbacks started further down, and after the listener has ended the
  // run; in those cases nothing new may start.
  if (halted_ || finished_ || !_instance || _instance.get() != this) return;
  if (applied_ >= stages_.size()) {
    if (_mResVer >= _mDstResVer) {
      onComplete(true);
    } else {
      chainError("No patch leads from resource version " + _mResText);
    }
    return;
  }
  Stage& next = stages_[applied_];
  // Tested before the state, because a package whose unpack failed is still marked Downloaded and
  // would otherwise be unpacked again without the warning. A failure further ahead waits until
  // applied_ reaches it.
  if (next.failure) {
    // The road has reached a failed package (the ones before it are in place): the warning,
    // whose OK starts the failed packages again.
    const int32_t code = static_cast<int32_t>(*next.failure);
    // The code was copied out first, since this also clears the failure it came from. Clearing
    // them all lets one OK restart the other failed packages too.
    for (Stage& st : stages_) st.failure.reset();
    halted_ = true;
    warn(std::string(kDownloadWarning) + MurUpdateCode::GetDownloadError(code) + " ",
         Guard(&MurUpdateAgent::patchGame));
    return;
  }
  if (next.state == Stage::Downloaded) unpackStage(applied_);
  // The unpack may fail at once and re-enter advance through stageFailed, leaving the run halted.
  if (halted_ || finished_ || !_instance || _instance.get() != this) return;
  for (const Stage& st : stages_) {
    // One download at a time, and none after a failure until the warning's OK.
    if (st.state == Stage::Downloading || st.failure) return;
  }
  // With five stages and applied_ at 0 this gives 3, so indexes 0 to 2 may download: the package
  // to be applied and two ahead. Only the first waiting one is started; its completion calls
  // advance for the next.
  const size_t last = std::min(stages_.size(), applied_ + 1 + kPackagesAhead);
  for (size_t i = applied_; i < last; ++i) {
    if (stages_[i].state == Stage::Waiting) {
      downloadStage(i);
      return;
    }
  }
}

void MurUpdateAgent::downloadStage(size_t index) {
  Stage& st = stages_[index];
  // Set before the request, because onStageDownloaded ignores results for a stage that is not
  // Downloading.
  st.state = Stage::Downloading;
  const Cfg::UpdateInfo step = st.step;
  const std::string url = Slashes(JoinPath(_cfg.resourceUrl, step.package));
  const uint64_t id = id_;
  Http::HttpLoader::DownloadPackage(
      url, step.package, step.package,
      [id, index](Http::IAsyncTask&, Http::HttpLoadCode code) {
        if (_instance && _instance->id_ == id) _instance->onStageDownloaded(index, code);
      },
      [id, index](int32_t, int32_t tip, float process) {
        if (_instance && _instance->id_ == id) _instance->onStageProgress(index, tip, process);
      },
      nullptr, step.size, step.fileCRC);
}

void MurUpdateAgent::onStageDownloaded(size_t index, Http::HttpLoadCode state) {
  // A second or late result for the same package is dropped, so it cannot reset a stage that has
  // moved on.
  if (index >= stages_.size() || stages_[index].state != Stage::Downloading) return;
  if (state != Http::HttpLoadCode::eOK) {
    stageFailed(index, state);
    return;
  }
  stages_[index].state = Stage::Downloaded;
  stages_[index].download = 1.0f;
  advance();
}

void MurUpdateAgent::unpackStage(size_t index) {
  Stage& st = stages_[index];
  const auto zip = KivDownload::JoinInside(_mSetting->getStoragePath(), st.step.package);
  if (!zip) {
    stageFailed(index, Http::HttpLoadCode::eError);
    return;
  }
  st.state = Stage::Unpacking;
  // Moves the bar to the package's half-way point right away, even if the unpack reports nothing
  // for a while.
  onStageProgress(index, Http::HttpTipsCode::UnZip, 0.0f);
  const uint64_t id = id_;
  // The finish callback carries no index, as only the stage at applied_ is unpacked and
  // onLoadPackage reads that one.
  Http::HttpLoader::UnpackPackage(
      *zip, "", st.step.package,
      [id](Http::IAsyncTask& task, Http::HttpLoadCode code) {
        if (_instance && _instance->id_ == id) _instance->onLoadPackage(task, code);
      },
      [id, index](int32_t, int32_t tip, float process) {
        if (_instance && _instance->id_ == id) _instance->onStageProgress(index, tip, process);
      });
}

void MurUpdateAgent::onStageProgress(size_t index, int32_t tip, float process) {
  if (index >= stages_.size()) return;
  Stage& st = stages_[index];
  float& part = tip == Http::HttpTipsCode::UnZip ? st.unpack : st.download;
  // Values only rise, so a retry that begins again at 0 does not pull the bar back.
  part = std::max(part, process);
  // The bar follows the package being applied: the download makes its first half, the unpack
  // its second. Packages downloaded ahead show once their turn comes.
  if (index == applied_) {
    onUpdateProcess(static_cast<int32_t>(Http::HttpLoadCode::eHttpProcessing), tip,
                    0.5f * st.download + 0.5f * st.unpack);
  }
}

void MurUpdateAgent::stageFailed(size_t index, Http::HttpLoadCode state) {
  Stage& st = stages_[index];
  // A package whose unpack failed was already checked: the retry unpacks it again. A failed
  // download starts over (or resumes its partial file).
  bool kept = false;
  // The state still tells which step failed, so it must be read before it is overwritten. If the
  // archive is gone, the package is downloaded again.
  if (st.state == Stage::Unpacking) {
    const auto zip = KivDownload::JoinInside(_mSetting->getStoragePath(), st.step.package);
    kept = zip && VersionHelper::IsFileExists(*zip);
  }
  st.state = kept ? Stage::Downloaded : Stage::Waiting;
  st.failure = state;
  advance();
}

void MurUpdateAgent::onUpdateProcess(int32_t, int32_t, float process) {
  // With four packages, two in place and the current one half done, the bar stands at 0.5 + 0.25 *
  // 0.5 = 0.625 and the text reads 2/4.
  _mListener->onPatchedProgresss(
      _curProcess + _preProcess * process,
      "Updating...(" + std::to_string(_loadPatchCount) + "/" + std::to_string(_mUpdatePool.size()) + ")");
}

// The finish action of a package's unpack, the last step of applying it.
void MurUpdateAgent::onLoadPackage(Http::IAsyncTask&, Http::HttpLoadCode state) {
  if (applied_ >= stages_.size() || stages_[applied_].state != Stage::Unpacking) return;
  if (state != Http::HttpLoadCode::eOK) {
    stageFailed(applied_, state);
    return;
  }
  Stage& st = stages_[applied_];
  const Cfg::UpdateInfo step = st.step;
  // The package is applied; its archive is not needed again. It is deleted once the next
  // package's unpack is under way (freeing a large file's cached pages takes a while).
  const auto zip = KivDownload::JoinInside(_mSetting->getStoragePath(), step.package);
  st.state = Stage::Applied;
  ++applied_;
  // The version reached is taken over and reported after each package, not at the end, so a run
  // that stops midway has already told the listener how far it came.
  _mResVer = step.dstVer;
  _mResText = step.dstText;
  _mListener->onPatched(_mClientText, _mResText);
  ++_loadPatchCount;
  // Computed from the count rather than added up, so rounding errors do not pile up over a long
  // chain.
  _curProcess = _preProcess * static_cast<float>(_loadPatchCount);
  showCount();
  advance();
  // The path was resolved before advance, which may finish the run and clear _mSetting; the
  // deletion itself needs only the local copy.
  if (zip) VersionHelper::DelFile(*zip);
}

void MurUpdateAgent::onComplete(bool isSuccess) {
  // Several paths can end the run, among them old chain warnings confirmed twice; the flag keeps
  // onFinish to one call.
  if (finished_) return;
  finished_ = true;
  if (_mListener != nullptr) {
    std::string client = _mSetting->getCurClientVersion();
    std::string res = _mSetting->getCurResVersion();
    // After success the server's version texts are reported, unless its version is below the one
    // held. In the other cases the setting's own values go back unchanged, including any progress
    // it has saved.
    if (_mSetting->IsNeedUpdate() && isSuccess) {
      if (_mDstClientVer >= _mClientVer) client = _cfg.clientVersion;
      if (_mDstResVer >= _mResVer) res = _cfg.resourceVersion;
    }
    _mListener->onFinish(client, res);
  }
  Dispose();
}

void MurUpdateAgent::Dispose() {
  if (_instance.get() != this) return;
  // The object is moved aside rather than destroyed, because Dispose is called from its own
  // methods, which still return through it. With _instance empty, pending callbacks find no agent.
  _retired = std::move(_instance);
  _mSetting = nullptr;
  _mListener = nullptr;
  // Drops actions still queued, such as a resend waiting for its second.
  MurLoom::Release();
  Http::HttpLoader::Dispose();
}

// ---- warnings --------------------------------------------------------------------------------

void MurUpdateAgent::warn(const std::string& tips, std::function<void()> ok) {
  // The listener is null after disposal, so a warning raised by code still unwinding is dropped.
  if (_mListener != nullptr) _mListener->onPatchedWarning(tips, std::move(ok));
}

void MurUpdateAgent::warnCheckVersion(const std::string& tips) {
  warn(tips, [id = id_] {
    if (!_instance || _instance->id_ != id) return;
    // Without the reset the next _SendVersionReq would show the warning again at once. The request
    // is also rebuilt from the setting.
    _instance->_CurReqServer = 0;
    _instance->checkAppRes();
  });
}

void MurUpdateAgent::warnList() { warn(kCheckVersionFailed, Guard(&MurUpdateAgent::getPackageLst)); }

}  // namespace KivLauncher::Version
