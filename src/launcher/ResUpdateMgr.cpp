/*
 * Brings the resources up to date from a downloaded update list and offers a simple progress
 * screen. ResUpdateMgr::initilize sets up the downloader, then UpdateLstMgr loads and parses the
 * list and reports back to onList. From there decide offers the listener a forced full package,
 * starts a chain of patches that nextStep fetches one by one, or reports completion. The work
 * continues in download callbacks, which find the manager again by its id, so results for a
 * disposed manager are dropped. UpdateUI stands apart: the manager talks only to its IUpdate
 * listener.
 */
#include "launcher/ResUpdateMgr.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <set>

#include "foundation/KivJson.h"
#include "launcher/HttpLoader.h"
#include "launcher/HttpPathUtils.h"
#include "launcher/UncompressManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace KivUpdate {

using KivDownload::HttpLoadCode;
using KivLauncher::Version::Utils::VersionNumber;

namespace {

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/' || a.back() == '\\') return a + b;
  return a + "/" + b;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The text after the last slash or backslash.
std::string FileName(const std::string& path) {
  const auto at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

// ---- UpdateLstMgr ----------------------------------------------------------------------------

bool UpdateLstMgr::Parse(const std::string& text, UpdateLst& out, std::string* why) {
  std::string error;
  auto list = KivJson::Json::TryToObject<UpdateInfoLst>(text, &error);
  if (!list) {
    if (why) *why = error.empty() ? "unreadable update list" : error;
    return false;
  }
  // Text that cannot be read as a list leaves out untouched, but a bad version found further down
  // leaves it partly filled, so callers must check the result.
  out = UpdateLst();
  out.version = list->version;
  // MiB to bytes: 5 becomes 5242880, comparable with the package sizes summed in decide.
  out.forcesize = list->forcesize << 20;
  out.forceupdate = list->forceupdate;
  out.forceurl = list->forceurl;
  out.ignoreUpdate = list->ignoreupdate;
  out.forcefilesize = list->forcefilesize;
  out.forcefilecrc = list->forcefilecrc;
  if (!VersionNumber::Parse(list->version)) {
    if (why) *why = "not a version: " + list->version;
    return false;
  }
  for (const PackageInfo& p : list->lst) {
    auto src = VersionNumber::Parse(p.srcver);
    auto dst = VersionNumber::Parse(p.dstver);
    if (!src || !dst) {
      if (why) *why = "not a version: " + p.srcver + " / " + p.dstver;
      return false;
    }
    UpdateInfo info{*src, *dst, p.srcver, p.dstver, p.size, p.package, p.filecrc};
    out.packageLst.emplace(src->Key(), std::move(info));
  }
  return true;
}

void UpdateLstMgr::initilize(const std::string& storagePath, const std::string& absCfgPath,
                             const std::string& absFileName, Handle handle) {
  _instance = std::make_unique<UpdateLstMgr>();
  UpdateLstMgr* self = _instance.get();
  self->_mStoragePath = storagePath;
  self->_mabsCfgPath = absCfgPath;
  self->_mabsFileName = absFileName;
  self->_mUpdateLstHandle = std::move(handle);
  const std::string name = JoinPath(absCfgPath, absFileName);
  KivNet::HttpLoader::DownloadSmall(
      absFileName, name, name,
      [self](KivDownload::IAsyncTask& task, HttpLoadCode code) {
        // After Release the instance is null, so a late result is dropped without touching self.
        if (_instance.get() == self) self->onLoaded(task, code);
      },
      nullptr, nullptr, "", 0, "");
}

void UpdateLstMgr::onLoaded(KivDownload::IAsyncTask&, HttpLoadCode code) {
  // A copy, because the handler may release this manager, which would destroy the stored function
  // while it runs.
  Handle handle = _mUpdateLstHandle;
  if (code != HttpLoadCode::eOK) {
    if (handle) handle(false, ResUpdateCode::getRealErrorCode(code));
    return;
  }
  const auto file = KivDownload::JoinInside(_mStoragePath, JoinPath(_mabsCfgPath, _mabsFileName));
  std::string why;
  if (!file || !Parse(KivLauncher::Version::Utils::VersionHelper::LoadFile(*file), _mUpdateLst, &why)) {
    engine::Debug::LogError("UpdateLstMgr: " + (file ? why : std::string("the list's name leaves the storage folder")));
    if (handle) handle(false, ResUpdateCode::VersionInitError);
    return;
  }
  // Does not throw here: Parse has already accepted the same version text.
  _mDstVersion = VersionNumber::ParseOrThrow(_mUpdateLst.version);
  if (handle) handle(true, 0);
}

bool UpdateLstMgr::needUpdate(const VersionNumber& version) const {
  return !_mUpdateLst.ignoreUpdate && version < _mDstVersion;
}

// ---- ResUpdateMgr ----------------------------------------------------------------------------

void ResUpdateMgr::initilize(const std::string& storagePath, const std::string& baseUrl, const std::string& subUrl,
                             const std::string& curVersion, const std::string& absCfgPath,
                             const std::string& absFileName, IUpdate* handle) {
  // While a manager is live a second call is ignored, its listener included.
  if (_instance) return;
  _retired.reset();
  _instance.reset(new ResUpdateMgr());
  ResUpdateMgr* self = _instance.get();
  // A fresh number for each manager tells old callbacks apart even when a new manager gets the
  // same address.
  self->id_ = ++serial_;
  self->_mCurText = curVersion;
  self->_mCurVersion = VersionNumber::Parse(curVersion).value_or(VersionNumber());
  self->_mSubUrl = subUrl;
  self->_mStoragePath = storagePath;
  self->_mabsCfgPath = absCfgPath;
  self->_mabsFileName = absFileName;
  self->_mHandle = handle;
  // Must come before UpdateLstMgr::initilize, which starts its download at once through the same
  // loader.
  KivNet::HttpLoader::Initialize(storagePath, baseUrl);
  if (handle) handle->OnUpdateInit();
  const uint64_t id = self->id_;
  UpdateLstMgr::initilize(storagePath, absCfgPath, absFileName, [id](bool ok, int32_t code) {
    if (_instance && _instance->id_ == id) _instance->onList(ok, code);
  });
}

void ResUpdateMgr::ResetForTests() {
  _instance.reset();
  _retired.reset();
  UpdateLstMgr::Release();
}

void ResUpdateMgr::onList(bool ok, int32_t code) {
  if (!ok) {
    if (_mHandle) _mHandle->OnUpdateError(code);
    Dispose();
    return;
  }
  if (_mHandle) _mHandle->OnVersionInit();
  decide();
}

// Follows the packages from the current version and compares their total size with the limit. With
// rising versions A to B (3 MiB) and B to C (4 MiB), starting at A, the total is 7 MiB: a
// forcesize of 7 forces the full package, one of 8 leads to two patches. An empty chain sums to 0,
// so a forcesize of 0 forces as well.
void ResUpdateMgr::decide() {
  UpdateLstMgr* lst = UpdateLstMgr::Instance();
  const UpdateLst& list = lst->list();
  if (lst->needUpdate(_mCurVersion)) {
    // The chain from the current version, its size summed; a version met twice ends it.
    _mUpdatePool.clear();
    int64_t total = 0;
    std::set<std::string> seen;
    VersionNumber reached = _mCurVersion;
    while (seen.insert(reached.Key()).second) {
      const auto it = list.packageLst.find(reached.Key());
      // Ends the chain where no entry starts from the version reached, or where an entry would not
      // raise it.
      if (it == list.packageLst.end() || !(it->second.srcVer < it->second.dstVer)) break;
      _mUpdatePool.emplace(it->first, it->second);
      total += it->second.size;
      reached = it->second.dstVer;
    }
    if (list.forceupdate || total >= list.forcesize) {
      if (_mHandle) {
        const uint64_t id = id_;
        // Nothing is downloaded until the listener calls this function with a folder. It may keep
        // the function for later, since the id is checked on the call.
        _mHandle->OnForceUpdate([id](const std::string& folder) {
          if (_instance && _instance->id_ == id) _instance->force(folder);
        });
      }
      return;
    }
    if (!_mUpdatePool.empty()) {
      if (_mHandle) _mHandle->OnStartUpdate(_mCurText, list.version);
      nextStep();
      return;
    }
  }
  if (_mHandle) _mHandle->OnUpdateComplete();
  Dispose();
}

void ResUpdateMgr::force(const std::string& folder) {
  const UpdateLst& list = UpdateLstMgr::Instance()->list();
  const std::string file = FileName(list.forceurl);
  // A forceurl ending in "/pkg/client.apk" and the folder "down\new" give "down/new/client.apk".
  _mForceFile = Slashes(JoinPath(folder, file));
  const int64_t wantSize = list.forcefilesize;
  const std::string wantCrc = list.forcefilecrc;
  const uint64_t id = id_;
  KivNet::HttpLoader::DownloadWithUrl(
      list.forceurl, _mForceFile, file,
      [id, wantSize, wantCrc](KivDownload::IAsyncTask&, HttpLoadCode code) {
        if (!_instance || _instance->id_ != id) return;
        ResUpdateMgr* self = _instance.get();
        if (code == HttpLoadCode::eOK) {
          // A client package is installed as it is: it must be exactly the one the list names.
          const auto path = KivDownload::JoinInside(self->_mStoragePath, self->_mForceFile);
          std::error_code ec;
          const int64_t size = path ? static_cast<int64_t>(std::filesystem::file_size(*path, ec)) : -1;
          // A missing expected size (zero or less) rejects the file too. Checking the size first
          // saves hashing a truncated file.
          if (!path || ec || wantSize <= 0 || size != wantSize) {
            code = HttpLoadCode::eFileLengthError;
          } else {
            std::string crc;
            try {
              crc = KivDownload::CrcVerify::Instance().GenHash(*path);
            } catch (const std::exception&) {
            }
            // A failed hash leaves crc empty; rejecting an empty wantCrc keeps two empty strings
            // from passing as a match.
            if (wantCrc.empty() || crc != wantCrc) code = HttpLoadCode::eCRCError;
          }
          // A rejected package is deleted so that it is not left behind for installing; a failed
          // removal is ignored.
          if (code != HttpLoadCode::eOK && path) std::filesystem::remove(*path, ec);
        }
        if (code != HttpLoadCode::eOK) {
          if (self->_mHandle) self->_mHandle->OnUpdateError(ResUpdateCode::getRealErrorCode(code));
        } else if (self->_mHandle) {
          self->_mHandle->OnForceComplete(self->_mForceFile);
        }
        self->Dispose();
      },
      [id, file](int32_t, int32_t tip, float fraction) {
        if (_instance && _instance->id_ == id && _instance->_mHandle)
          _instance->_mHandle->OnUpdateProgress(file, tip, fraction);
      },
      nullptr, true, "", 0, "");
}

// Fetches the package that starts at the current version; its completion callback advances the
// version and calls this method again until the pool has no entry for it. The first failed
// download ends the run, and versions already reported through OnChageVersion are not rolled back.
void ResUpdateMgr::nextStep() {
  const auto it = _mUpdatePool.find(_mCurVersion.Key());
  if (it == _mUpdatePool.end()) {
    if (_mHandle) _mHandle->OnUpdateComplete();
    Dispose();
    return;
  }
  const UpdateInfo step = it->second;
  if (_mHandle) _mHandle->OnUpdateVersion(step.srcText, step.dstText);
  const uint64_t id = id_;
  KivNet::HttpLoader::DownloadLarge(
      JoinPath(_mSubUrl, step.package), step.package, step.package,
      [id, step](KivDownload::IAsyncTask&, HttpLoadCode code) {
        if (!_instance || _instance->id_ != id) return;
        ResUpdateMgr* self = _instance.get();
        if (code != HttpLoadCode::eOK) {
          if (self->_mHandle) self->_mHandle->OnUpdateError(ResUpdateCode::getRealErrorCode(code));
          self->Dispose();
          return;
        }
        // Must change before nextStep, which finds the next package by this version; otherwise the
        // same package would be fetched again.
        self->_mCurVersion = step.dstVer;
        self->_mCurText = step.dstText;
        if (self->_mHandle) self->_mHandle->OnChageVersion(step.dstText);
        self->nextStep();
      },
      [id, pkg = step.package](int32_t, int32_t tip, float fraction) {
        if (_instance && _instance->id_ == id && _instance->_mHandle)
          _instance->_mHandle->OnUpdateProgress(pkg, tip, fraction);
      },
      nullptr, "", step.size, step.fileCRC);
}

void ResUpdateMgr::Dispose() {
  if (_instance.get() != this) return;
  // Dispose is called from inside the manager's own methods, so the object is parked instead of
  // destroyed; the next initilize or ResetForTests frees it. Emptying _instance before the loader
  // is disposed makes callbacks that still arrive find no manager.
  _retired = std::move(_instance);
  KivNet::HttpLoader::Dispose();
}

// ---- UpdateUI --------------------------------------------------------------------------------

UpdateUI* UpdateUI::Create() {
  if (_instance) return _instance.get();
  _instance = std::make_unique<UpdateUI>();
  // If the template cannot be loaded, the instance still exists but has no screen object, and
  // refreshing it does nothing.
  if (auto prefab = engine::Resources::Load<engine::Prefab>("platform/ui/update")) {
    engine::GameObject* go = prefab->Instantiate();
    if (go != nullptr) {
      go->transform()->localPosition(engine::Vector3(0, 0, 0));
      _instance->obj_ = go;
    }
  }
  _instance->RefreshUI("", 0.0f);
  return _instance.get();
}

void UpdateUI::RefreshUI(const std::string& tips) {
  engine::GameObject* go = obj_.get();
  if (go == nullptr) return;
  tips_ = tips;
  if (auto* t = go->transform()->Find("Loading/Slider/Tips")) {
    if (auto* text = t->gameObject()->GetComponent<engine::ui::Text>()) text->text(tips);
  }
}

void UpdateUI::RefreshUI(const std::string& tips, float fraction) {
  engine::GameObject* go = obj_.get();
  if (go == nullptr) return;
  RefreshUI(tips);
  fill_ = fraction;
  // Cuts off the decimals, so 0.999 shows as 99% and 100% appears only at 1. The clamp keeps huge
  // fractions within what the cast to int64_t can hold.
  const double pct = std::clamp(std::trunc(static_cast<double>(fraction) * 100.0), -1e9, 1e9);
  percent_ = std::to_string(static_cast<int64_t>(pct)) + "%";
  if (auto* t = go->transform()->Find("Loading/Slider/Fill Area/Fill1")) {
    if (auto* img = t->gameObject()->GetComponent<engine::ui::Image>()) img->fillAmount(fraction);
  }
  if (auto* t = go->transform()->Find("Loading/Slider/percentageLbl")) {
    if (auto* text = t->gameObject()->GetComponent<engine::ui::Text>()) text->text(percent_);
  }
}

void UpdateUI::RefreshUI(const std::string& tips, int32_t, float fraction) { RefreshUI(tips, fraction); }

void UpdateUI::Active(bool on) {
  if (engine::GameObject* go = obj_.get()) go->SetActive(on);
}

void UpdateUI::Dispose() {
  if (engine::GameObject* go = obj_.get()) {
    go->SetActive(false);
    engine::Object::Destroy(go);
  }
  obj_.reset();
  // This destroys the object itself when it is the shared instance, so it must stay the last
  // statement and callers must drop their pointer.
  if (_instance.get() == this) _instance.reset();
}

}  // namespace KivUpdate
