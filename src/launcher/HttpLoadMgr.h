#pragma once
// The download manager of a downloader copy: its storage folder, base URL and unzip worker,
// and the start of each download. KivCommon::HTTP::HttpLoadMgr serves the launcher and
// KivNet::HttpLoadMgr the game; they share this code and nothing at run time.
//
// One partial file serves one download at a time: a download whose target is already being
// downloaded (by either copy) waits until that one has reported, then starts.
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/HttpLoadTask.h"
#include "launcher/UncompressManager.h"

namespace KivDownload {

class HttpLoadMgrBase {
 public:
  static constexpr int32_t STREAM_FRAGMENT = 262144;  // bytes per streamed fragment of a large download
  // A download in one piece holds its whole body in memory until it is written.
  static constexpr int64_t DEFAULT_SMALL_DOWNLOAD_MAX_BYTES = 64LL * 1024 * 1024;

  std::unique_ptr<UncompressManager> UncompressMgr;
  std::string StoragePath;
  std::string BaseURL;
  // The largest body DownloadSmall accepts; a longer reply fails with eError (0: no bound).
  int64_t SmallDownloadMaxBytes = DEFAULT_SMALL_DOWNLOAD_MAX_BYTES;

  // Sets the folder and base URL and creates the folder when missing; starts the worker
  // again when an earlier loader object stopped it.
  void Initialize(const std::string& storagePath, const std::string& baseURL);

  // Starts a download: `midURL` is used as given when it is a complete http:// or https://
  // address, else appended to BaseURL. The target is StoragePath joined with resourceName.
  // Every outcome reaches `finish` once, on the main thread.
  void Download(const std::string& midURL, const std::string& resourceName, const std::string& customID,
                OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC, int32_t streamFragmentSize,
                bool needResume);
  void DownloadLarge(const std::string& midURL, const std::string& resourceName, const std::string& customID,
                     OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                     const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC) {
    Download(midURL, resourceName, customID, std::move(finish), std::move(progress), std::move(saveSize), unzipPath,
             fileLen, fileCRC, STREAM_FRAGMENT, true);
  }
  void DownloadSmall(const std::string& midURL, const std::string& resourceName, const std::string& customID,
                     OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                     const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC) {
    Download(midURL, resourceName, customID, std::move(finish), std::move(progress), std::move(saveSize), unzipPath,
             fileLen, fileCRC, 0, false);
  }
  // A streamed download of a complete URL; resumes only when needResume is true.
  void DownloadWithUrl(const std::string& url, const std::string& resourceName, const std::string& customID,
                       OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                       bool needResume, const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC);

  // A package fetched for a later unpack (the patch road downloads the next package while the
  // previous one is unpacked): a resumable streamed download into StoragePath joined with
  // resourceName, checked by its length (fileLen > 0) and its SHA-1 digest (fileCRC, taken as
  // the body streams in), and left there under its name, not unpacked. `finish` gets eOK once
  // the checked file is in place; eFileLengthError or eCRCError (the partial file deleted) or
  // the download's own error otherwise. Progress runs from 0 to 1 over the transfer.
  void DownloadPackage(const std::string& midURL, const std::string& resourceName, const std::string& customID,
                       OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                       int64_t fileLen, const std::string& fileCRC);
  // Unpacks the zip `zipFile` into `folder` (StoragePath when empty) on the worker, after the
  // tasks sent before it, whole or not at all (UnZipInto). `finish` gets eOK, eUncompressError,
  // or eAborted when the worker is stopped first (or runs no more: then in the next frame).
  // Progress (tip UnZip) runs from 0 to 1. The zip file is left where it is.
  void UnpackPackage(const std::string& zipFile, const std::string& folder, const std::string& customID,
                     OnFinishCallback finish, OnProgressCallback progress);

  // True when the text after the last "." of fileName (all of it without a ".") equals
  // extension exactly.
  static bool IsZipFile(const std::string& fileName, const std::string& extension);

  // Per frame: delivers the worker's results and unpack progress.
  void OnUpdate();
  // The loader object is gone: stops the worker.
  void OnQuit();

 protected:
  explicit HttpLoadMgrBase(bool logUnzipFailures);
  virtual ~HttpLoadMgrBase();

 private:
  void Launch(const std::string& key, const std::string& url, const std::string& target, const std::string& customID,
              OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
              const std::string& unpackTo, int64_t fileLen, const std::string& fileCRC, int32_t streamFragmentSize,
              bool needResume);
  // `unpackZip` false: a zip is checked like one but not unpacked (DownloadPackage).
  void Start(const std::string& url, const std::string& resourceName, const std::string& customID,
             OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
             const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC, int32_t streamFragmentSize,
             bool needResume, bool unpackZip = true);
};

}  // namespace KivDownload

namespace KivCommon::HTTP {
// The launcher's download manager.
class HttpLoadMgr final : public KivDownload::HttpLoadMgrBase {
 public:
  static HttpLoadMgr& Instance();

 private:
  HttpLoadMgr() : HttpLoadMgrBase(true) {}
};
}  // namespace KivCommon::HTTP

namespace KivNet {
// The game's download manager; its unpack logs nothing on failure.
class HttpLoadMgr final : public KivDownload::HttpLoadMgrBase {
 public:
  static HttpLoadMgr& Instance();

 private:
  HttpLoadMgr() : HttpLoadMgrBase(false) {}
};
}  // namespace KivNet
