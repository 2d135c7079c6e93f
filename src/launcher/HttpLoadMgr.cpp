/*
 * Starts downloads into a storage folder and unpack jobs for zip packages, on behalf of the two
 * singleton managers at the end. The download entry points settle the address and meet in Start,
 * which places the target inside the folder, drops the options that apply only to zips, and then
 * launches the task or queues it behind the one that holds the same target. The table of held
 * targets is common to both managers, and ReleaseTarget passes a target on when its download
 * reports. A request that cannot start is answered through its finish callback.
 */
#include "launcher/HttpLoadMgr.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>

#include "launcher/HttpPathUtils.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace KivDownload {

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A download that cannot start still reports, once, through its finish callback.
class RefusedTask final : public IAsyncTask {
 public:
  RefusedTask(std::string id, std::string why) : id_(std::move(id)), error_(std::move(why)) {}
  const std::string& CustomID() const override { return id_; }
  void CustomID(std::string v) override { id_ = std::move(v); }
  const std::string& LastError() const override { return error_; }
  void LastError(std::string v) override { error_ = std::move(v); }
  HttpLoadCode StateCode() const override { return code_; }
  void StateCode(HttpLoadCode v) override { code_ = v; }

 private:
  std::string id_, error_;
  HttpLoadCode code_ = HttpLoadCode::eError;
};

// The unpack of a package already downloaded and checked (UnpackPackage).
class UnpackTask final : public IAsyncTask, public IUnCompressTask {
 public:
  UnpackTask(std::string zip, std::string folder, std::string id, OnFinishCallback finish, OnProgressCallback progress)
      : zip_(std::move(zip)),
        folder_(std::move(folder)),
        id_(std::move(id)),
        finish_(std::move(finish)),
        progress_(std::move(progress)) {}

  const std::string& CustomID() const override { return id_; }
  void CustomID(std::string v) override { id_ = std::move(v); }
  const std::string& LastError() const override { return error_; }
  void LastError(std::string v) override { error_ = std::move(v); }
  HttpLoadCode StateCode() const override { return code_; }
  void StateCode(HttpLoadCode v) override { code_ = v; }

  std::string getZipFileName() const override { return zip_; }
  std::string getDestFoldName() const override { return folder_; }
  std::string getFileCRC() const override { return {}; }
  bool IsZip() const override { return true; }
  float Process() const override { return process_.load(std::memory_order_relaxed); }
  void Process(float value) override { process_.store(value, std::memory_order_relaxed); }
  // The code is the ordinary processing one; the UnZip tip is what tells the listener that this is
  // unpacking.
  void OnUnZipProcess(float process) override {
    if (progress_) {
      RunGuarded("Download progress callback",
                 [&] { progress_(static_cast<int32_t>(HttpLoadCode::eHttpProcessing), HttpTipsCode::UnZip, process); });
    }
  }
  // The error text is set before the callback runs, because the callback receives this task and
  // may read LastError. With a code other than the two tested here the text stays as it was. The
  // callback is moved into a local, so what it captured is let go when this function returns.
  void OnFinishUnCompress(HttpLoadCode code) override {
    if (code == HttpLoadCode::eUncompressError) error_ = "Cannot unpack " + zip_ + " into " + folder_;
    if (code == HttpLoadCode::eAborted) error_ = "Aborted: the downloader stopped before the package was unpacked";
    code_ = code;
    auto finish = std::move(finish_);
    if (finish) RunGuarded("Download finish callback", [&] { finish(*this, code); });
  }

 private:
  std::string zip_, folder_, id_, error_;
  HttpLoadCode code_ = HttpLoadCode::eNull;
  OnFinishCallback finish_;
  OnProgressCallback progress_;
  // Atomic so that the progress can be set and read on different threads; relaxed order is enough
  // because no other data is published through it.
  std::atomic<float> process_{0.0f};
};

// The finish callback runs inside the caller's own Download call, before that returns. The task
// lives on this stack frame, so a callback must not keep a reference to it.
void Refuse(const std::string& customID, const std::string& why, const OnFinishCallback& finish) {
  engine::Debug::LogError(why);
  RefusedTask task(customID, why);
  if (finish) RunGuarded("Download finish callback", [&] { finish(task, HttpLoadCode::eError); });
}

// Targets being downloaded, each with the downloads waiting for it, shared by both copies
// (main thread only).
using Waiters = std::deque<std::function<void()>>;
// A key is present while a download holds the target. An empty queue therefore means held with
// nobody waiting, not free.
std::map<std::string, Waiters>& InFlight() {
  static auto* names = new std::map<std::string, Waiters>();  // lives for the process
  return *names;
}

// Different spellings of one file must give one key: with /data as the working folder,
// "res/../a.zip" and "/data/a.zip" both become "/data/a.zip". The folding works on the text alone,
// and if the absolute path cannot be had, the name as given is folded instead.
std::string TargetKey(const std::string& target) {
  std::error_code ec;
  const auto abs = std::filesystem::absolute(target, ec);
  return (ec ? std::filesystem::path(target) : abs).lexically_normal().string();
}

// The download of `key` has reported: the next one waiting takes the target over. A download
// dropped without reporting takes its waiters with it (the HTTP client lets go of requests
// that way only at the process's end or a reset).
void ReleaseTarget(const std::string& key, bool reported) {
  auto& names = InFlight();
  auto it = names.find(key);
  if (it == names.end()) return;
  // The key is erased only when nobody takes over. If A holds the target and B and C wait, A's
  // report starts B and leaves C queued, B's report starts C and leaves an empty queue, and C's
  // report erases the key.
  if (!reported || it->second.empty()) {
    names.erase(it);
    return;
  }
  // Taken out of the queue before it runs, because the download it starts may release the target
  // in turn and change or erase this entry. Nothing here touches the iterator after the call.
  auto next = std::move(it->second.front());
  it->second.pop_front();
  next();
}

}  // namespace

// The flag is captured by value, so each manager keeps its own choice of whether failed unpacks
// are logged.
HttpLoadMgrBase::HttpLoadMgrBase(bool logUnzipFailures) {
  UncompressMgr = std::make_unique<UncompressManager>(
      [logUnzipFailures](const std::string& zip, const std::string& folder, const std::function<void(float)>& progress,
                         const std::atomic<bool>* cancel) {
        return UnZipInto(zip, folder, progress, cancel, logUnzipFailures);
      });
  UncompressMgr->Start();
}

HttpLoadMgrBase::~HttpLoadMgrBase() {
  if (UncompressMgr) UncompressMgr->End();
}

// A storage folder that cannot be made is only logged here; each later download tries again for
// its own target and is refused if that fails. BaseURL is later put before relative addresses as
// it stands, with no slash added, so one of the two parts must bring it.
void HttpLoadMgrBase::Initialize(const std::string& storagePath, const std::string& baseURL) {
  StoragePath = storagePath;
  BaseURL = baseURL;
  if (!EnsureFolder(StoragePath))
    engine::Debug::LogError("HttpLoadMgr: cannot create the storage folder " + StoragePath);
  UncompressMgr->Start();
}

// The comparison is exact: "pack.zip" matches "zip" but "pack.ZIP" does not. A name without a dot
// is compared whole, so a file called just "zip" matches too.
bool HttpLoadMgrBase::IsZipFile(const std::string& fileName, const std::string& extension) {
  const auto dot = fileName.rfind('.');
  const std::string ext = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
  return ext == extension;
}

void HttpLoadMgrBase::Download(const std::string& midURL, const std::string& resourceName, const std::string& customID,
                               OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                               const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC,
                               int32_t streamFragmentSize, bool needResume) {
  // A complete address is used as given, with either scheme.
  const std::string url = (StartsWith(midURL, "http://") || StartsWith(midURL, "https://")) ? midURL : BaseURL + midURL;
  Start(url, resourceName, customID, std::move(finish), std::move(progress), std::move(saveSize), unzipPath, fileLen,
        fileCRC, streamFragmentSize, needResume);
}

// The address is used untouched, without BaseURL. Note that needResume stands before unzipPath
// here, unlike in Download.
void HttpLoadMgrBase::DownloadWithUrl(const std::string& url, const std::string& resourceName,
                                      const std::string& customID, OnFinishCallback finish, OnProgressCallback progress,
                                      OnSaveFileCallback saveSize, bool needResume, const std::string& unzipPath,
                                      int64_t fileLen, const std::string& fileCRC) {
  Start(url, resourceName, customID, std::move(finish), std::move(progress), std::move(saveSize), unzipPath, fileLen,
        fileCRC, STREAM_FRAGMENT, needResume);
}

// Always asks for resuming and leaves the zip packed, so that UnpackPackage can be run on it as a
// separate step. The length and digest are passed on only if resourceName ends in ".zip", as Start
// decides.
void HttpLoadMgrBase::DownloadPackage(const std::string& midURL, const std::string& resourceName,
                                      const std::string& customID, OnFinishCallback finish, OnProgressCallback progress,
                                      OnSaveFileCallback saveSize, int64_t fileLen, const std::string& fileCRC) {
  const std::string url = (StartsWith(midURL, "http://") || StartsWith(midURL, "https://")) ? midURL : BaseURL + midURL;
  Start(url, resourceName, customID, std::move(finish), std::move(progress), std::move(saveSize), "", fileLen, fileCRC,
        STREAM_FRAGMENT, true, false);
}

// This does not consult the table of held targets, so call it only after the package's download
// has reported. The task is shared because either the unpack queue or the next-frame callback
// below may hold it after this call returns.
void HttpLoadMgrBase::UnpackPackage(const std::string& zipFile, const std::string& folder, const std::string& customID,
                                    OnFinishCallback finish, OnProgressCallback progress) {
  auto task = std::make_shared<UnpackTask>(zipFile, folder.empty() ? StoragePath : folder, customID, std::move(finish),
                                           std::move(progress));
  if (!UncompressMgr->SendTask(task)) {
    // No worker runs: answered in the next frame, never inside this call.
    engine::Player::CallNextFrame([task] { task->OnFinishUnCompress(HttpLoadCode::eAborted); });
  }
}

void HttpLoadMgrBase::Start(const std::string& url, const std::string& resourceName, const std::string& customID,
                            OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                            const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC,
                            int32_t streamFragmentSize, bool needResume, bool unpackZip) {
  // The name is settled before anything is created on disk, so a refused name leaves no folder
  // behind.
  auto target = JoinInside(StoragePath, resourceName);
  if (!target) {
    Refuse(customID, "Download name leaves the storage folder: " + resourceName, finish);
    return;
  }
  if (!EnsureFileFolder(*target, StoragePath)) {
    Refuse(customID, "Cannot create the folder of " + *target, finish);
    return;
  }
  std::string unpackTo;
  // Judged by the resource name, not by the address it is fetched from.
  const bool zip = IsZipFile(resourceName, "zip");
  if (zip && unpackZip) {
    // An empty unpackTo means no unpacking. A zip with no unzipPath goes to StoragePath, a zip
    // from DownloadPackage keeps it empty, and for other files a given unzipPath is ignored.
    unpackTo = unzipPath.empty() ? StoragePath : unzipPath;
  } else if (!zip) {
    fileLen = 0;  // only zip packages get length and digest checks
  }
  const std::string crc = zip ? fileCRC : std::string();
  const std::string key = TargetKey(*target);
  auto& names = InFlight();
  if (auto it = names.find(key); it != names.end()) {
    // Its partial file is in use: start once the download holding it has reported.
    it->second.push_back([this, key, url, path = *target, customID, finish = std::move(finish),
                          progress = std::move(progress), saveSize = std::move(saveSize), unpackTo, fileLen, crc,
                          streamFragmentSize, needResume]() mutable {
      // The captures can be moved from because a waiter runs only once. It goes straight to
      // Launch, with the path and options settled when it was queued, even if StoragePath has
      // changed since. It holds this manager by plain pointer, so the manager must outlive its
      // waiters.
      Launch(key, url, path, customID, std::move(finish), std::move(progress), std::move(saveSize), unpackTo, fileLen,
             crc, streamFragmentSize, needResume);
    });
    return;
  }
  // Entered before Launch so that a release arriving during Launch finds the key. In the other
  // order the key would be added after its release and later downloads of this target would wait
  // forever.
  names.emplace(key, Waiters{});
  Launch(key, url, *target, customID, std::move(finish), std::move(progress), std::move(saveSize), unpackTo, fileLen,
         crc, streamFragmentSize, needResume);
}

// The caller must already hold the key in the table: Start has just added it, or ReleaseTarget has
// kept it for the waiter.
void HttpLoadMgrBase::Launch(const std::string& key, const std::string& url, const std::string& target,
                             const std::string& customID, OnFinishCallback finish, OnProgressCallback progress,
                             OnSaveFileCallback saveSize, const std::string& unpackTo, int64_t fileLen,
                             const std::string& fileCRC, int32_t streamFragmentSize, bool needResume) {
  auto task = HttpLoadTask::Create(url, target, std::move(finish), fileLen, fileCRC, UncompressMgr.get());
  // Set before Download is called, so that a download ending at once still frees its target.
  task->SetOnReleased([key](bool reported) { ReleaseTarget(key, reported); });
  // Only a download with a fragment size of zero or less gets this limit on its body.
  if (streamFragmentSize <= 0) task->SetMaxBodyBytes(SmallDownloadMaxBytes);
  task->Download(customID, streamFragmentSize, needResume, unpackTo, std::move(progress), std::move(saveSize));
}

void HttpLoadMgrBase::OnUpdate() { UncompressMgr->OnUpdate(); }

// Ends the unpacking only; downloads under way are not stopped here.
void HttpLoadMgrBase::OnQuit() { UncompressMgr->End(); }

}  // namespace KivDownload

namespace KivCommon::HTTP {
// Each of the two managers has its own storage folder, base address and unpack queue. A file asked
// for through both is still written by one download at a time, since they share the table of held
// targets.
HttpLoadMgr& HttpLoadMgr::Instance() {
  static HttpLoadMgr* instance = new HttpLoadMgr();  // lives for the process
  return *instance;
}
}  // namespace KivCommon::HTTP

namespace KivNet {
HttpLoadMgr& HttpLoadMgr::Instance() {
  static HttpLoadMgr* instance = new HttpLoadMgr();
  return *instance;
}
}  // namespace KivNet
