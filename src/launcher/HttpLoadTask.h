#pragma once
// One download of the resumable downloader: the request, the partial file (the target name
// plus ".tmp"), its length and digest checks, and the hand-over to the unzip worker.
//
// The body is written to the partial file only when the reply is the one asked for (206 whose
// Content-Range starts at the partial file's end, 200 to a plain request), so neither an error
// page nor a misplaced range lands in it. The target file is replaced only once every check
// has passed. A download with an expected length is stopped as soon as its reply announces or
// brings more than that length (eFileLengthError, the partial file deleted), so an overlong
// body never reaches the disk. A download in one piece holds its body in memory, so it is
// refused beyond a bound (SetMaxBodyBytes). The finish callback runs exactly once.
//
// A download with an expected digest that starts from the first byte takes the digest of the
// body as it is written, so the finished file is checked without being read again; a resumed
// download leaves the check to the unzip worker, which reads the whole file. A streamed body is
// written and hashed on a thread of its own (BodyWriter), which the partial file's closing
// waits for; a failed write ends the transfer at the next fragment.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/BodyWriter.h"
#include "launcher/HttpLoadTypes.h"
#include "platform/engine/WebRequest.h"

namespace KivDownload {

class UncompressManager;
class Sha1Stream;

class HttpRequestBase : public IAsyncTask, public std::enable_shared_from_this<HttpRequestBase> {
 public:
  ~HttpRequestBase() override = default;

  std::shared_ptr<engine::WebRequest> CurrentRequest;
  // The request carries a Range header taken from a partial file.
  bool SupportResume = false;

  const std::string& CustomID() const override { return _mCustomID; }
  void CustomID(std::string value) override { _mCustomID = std::move(value); }
  const std::string& LastError() const override { return _mLastError; }
  void LastError(std::string value) override { _mLastError = std::move(value); }
  HttpLoadCode StateCode() const override { return _mStateCode; }
  void StateCode(HttpLoadCode value) override { _mStateCode = value; }

  virtual void OnResponseFinish(HttpLoadCode state, engine::WebRequest& request) = 0;
  virtual void OnResponseStream(engine::WebRequest& request, std::string_view fragment) = 0;
  virtual void OnResponseWrite(engine::WebRequest& request) = 0;
  virtual void OnDownloadProgress(engine::WebRequest& request, int64_t downloaded, int64_t length);
  // The request's completion handler: maps the final state to a code (OnReceiveFinish for a
  // finished reply) and hands it to OnResponseFinish.
  virtual void OnReceived(engine::WebRequest& request);

 protected:
  // The code of a finished reply, by its status.
  virtual HttpLoadCode OnReceiveFinish(engine::WebRequest& request) = 0;

  OnProgressCallback _mOnProgress;
  std::string _mCustomID;
  std::string _mLastError;
  HttpLoadCode _mStateCode = HttpLoadCode::eNull;
};

class HttpFileDownloader : public HttpRequestBase {
 public:
  static constexpr const char* TMP_FILE_EX = ".tmp";

  HttpFileDownloader() = default;
  ~HttpFileDownloader() override;

  std::string Filename;    // full path of the target file
  int64_t FileLength = 0;  // expected length; 0 or less: none
  int64_t FileOffset = 0;  // resume offset of the current request
  std::string FileCRC;     // expected digest; "" for none
  int32_t StreamFragmentSize = 0;
  int32_t RetryCount = 0;
  bool IsRequestInProgress = false;

  // Creates the GET request for `url` into `downloadAs`. False (and an error line) when this
  // object already holds a request.
  bool Init(const std::string& url, const std::string& downloadAs, OnFinishCallback finish);
  // Opens the partial file and sends the request; with `needResume` an existing partial file
  // is resumed, or taken as complete when it has the expected length.
  bool RequestDownload(int32_t streamFragmentSize, bool needResume);
  bool Send();
  // Replaces the target file with the partial file. False when the move failed.
  bool RenameFile();
  void SetSaveFileProcess(OnSaveFileCallback onSaveFile) { _mOnSaveFile = std::move(onSaveFile); }
  void SetFileCRC(int64_t fileLength, std::string fileCRC);
  void CloseFile();
  // Aborts and drops the request and closes the partial file.
  void Close();
  bool Retry(int32_t maxRetry);

  const std::string& TempDownloadingFilename() const { return _mTempDownloadingFilename; }
  // The largest body a download in one piece may have (0: no bound); a longer reply fails
  // with eError and leaves no partial file.
  void SetMaxBodyBytes(int64_t bytes) { maxBodyBytes_ = bytes; }
  // Runs once the download has reported (after its finish callback). Should the download be
  // dropped without ever reporting (the HTTP client let go of its request), it runs with
  // false from the destructor.
  void SetOnReleased(std::function<void(bool reported)> onReleased) { onReleased_ = std::move(onReleased); }

  void OnResponseFinish(HttpLoadCode state, engine::WebRequest& request) override;
  void OnResponseStream(engine::WebRequest& request, std::string_view fragment) override;
  void OnResponseWrite(engine::WebRequest& request) override;

  virtual void onSaveFile();
  virtual void OnDownloadFinish(HttpLoadCode state);
  // The digest of the whole partial file as it was written, once the transfer is over;
  // nullopt when it was not taken (a resumed download, a partial file found complete).
  std::optional<std::string> StreamedDigest();

 protected:
  HttpLoadCode OnReceiveFinish(engine::WebRequest& request) override;
  // Points the request's callbacks at this download (weakly; Send keeps it alive).
  void Bind(engine::WebRequest& request);
  void OnHeaders(const engine::WebResponse& response);
  void OnBodyProgress(engine::WebRequest& request, int64_t downloaded, int64_t length);
  // Writes body bytes to the partial file (through the writer while one runs); `owned`, when
  // given, holds the bytes and lets the writer take them without a copy.
  void WriteBody(std::string_view bytes, std::string* owned = nullptr);
  // A streamed body's bytes, handed over whole by the request.
  void OnBody(engine::WebRequest& request, std::string& bytes);
  // Ends the transfer on this side: the request is aborted and the download ends with `code`
  // and `error` whatever state the request ends in. The first failure counts.
  void Fail(HttpLoadCode code, std::string error, bool deletePartial);
  // Finishes with `code`: StateCode, then the finish callback.
  void Report(HttpLoadCode code);
  void DeleteTempFile();

  std::string _mTempDownloadingFilename;
  OnFinishCallback _mOnFinishCallback;
  OnSaveFileCallback _mOnSaveFile;
  FILE* _mFileStream = nullptr;
  bool _isInitSize = false;
  int64_t _mAllSize = 0;   // the reply's content length
  int64_t _mSaveSize = 0;  // bytes this request has written
  bool acceptBody_ = false;
  int64_t maxBodyBytes_ = 0;
  struct LocalFailure {
    HttpLoadCode code;
    std::string error;
    bool deletePartial;
  };
  std::optional<LocalFailure> failure_;
  // The digest of the partial file, taken as the body is written; set only while the whole
  // file passes through it (a request from the first byte).
  std::unique_ptr<Sha1Stream> digest_;
  // Writes (and hashes) a streamed body while the file is open; null for a body in one piece.
  std::unique_ptr<BodyWriter> writer_;
  bool reported_ = false;
  std::function<void(bool)> onReleased_;
};

class HttpLoadTask : public HttpFileDownloader, public IUnCompressTask {
 public:
  static constexpr int32_t STREAM_FRAGMENT = 262144;

  // A task for `url` into `path`; `worker` checks and unpacks it (its manager outlives it).
  static std::shared_ptr<HttpLoadTask> Create(const std::string& url, const std::string& path, OnFinishCallback finish,
                                              int64_t fileLength, std::string fileCRC, UncompressManager* worker);
  HttpLoadTask(UncompressManager* worker) : worker_(worker) {}

  void Download(std::string customID, int32_t streamFragment, bool needResume, const std::string& unzipPath,
                OnProgressCallback progress, OnSaveFileCallback saveSize);
  void SetUnZipPath(const std::string& path);

  void OnDownloadProgress(engine::WebRequest& request, int64_t downloaded, int64_t length) override;
  void OnDownloadFinish(HttpLoadCode state) override;

  std::string getZipFileName() const override { return _mTempDownloadingFilename; }
  std::string getDestFoldName() const override { return _mUnZipPath; }
  std::string getFileCRC() const override { return FileCRC; }
  bool DigestChecked() const override { return digestChecked_; }
  bool IsZip() const override { return _mIsDecompression; }
  void OnFinishUnCompress(HttpLoadCode code) override;
  float Process() const override { return _mUnzipProcess.load(std::memory_order_relaxed); }
  void Process(float value) override { _mUnzipProcess.store(value, std::memory_order_relaxed); }
  void OnUnZipProcess(float process) override;

 private:
  void OnUpdateFinish(HttpLoadCode code);

  UncompressManager* worker_;
  bool digestChecked_ = false;
  bool _mIsDecompression = false;
  std::string _mUnZipPath;
  std::atomic<float> _mUnzipProcess{0.0f};
};

}  // namespace KivDownload

namespace KivCommon::HTTP {
using KivDownload::HttpFileDownloader;
using KivDownload::HttpLoadTask;
using KivDownload::HttpRequestBase;
}  // namespace KivCommon::HTTP

namespace KivNet {
using KivDownload::HttpFileDownloader;
using KivDownload::HttpLoadTask;
using KivDownload::HttpRequestBase;
}  // namespace KivNet
