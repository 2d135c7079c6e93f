/*
 * Runs one HTTP download into a partial file and turns that file into the finished one, or into an
 * error code. RequestDownload opens the partial file and Send starts the request, whose callbacks,
 * set in Bind, lead to OnHeaders, WriteBody and the progress methods. At the end OnReceived maps
 * the request's state to a code, and OnResponseFinish closes the file and lets a recorded failure_
 * override that code. OnDownloadFinish then settles the file; HttpLoadTask has its own version,
 * which checks the digest or hands the task to the UncompressManager worker. Both versions end in
 * Report, which lets one result through. Init has to come first, since it creates the request and
 * names the partial file.
 */
#include "launcher/HttpLoadTask.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/BodyWriter.h"
#include "launcher/UncompressManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace fs = std::filesystem;

namespace KivDownload {

namespace {

// A missing path, a directory or a failed status call gives 0 with *exists false. If only the size
// query fails, the result is 0 while *exists stays true.
int64_t FileSize(const std::string& path, bool* exists) {
  std::error_code ec;
  const auto st = fs::status(path, ec);
  *exists = !ec && fs::is_regular_file(st);
  if (!*exists) return 0;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

// Only s is lowered, so prefix must already be in lower case. The cast to unsigned char is needed
// because tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// The first byte of a Content-Range value ("bytes 1000-4999/5000"), or nullopt when the value
// names no byte range.
std::optional<int64_t> RangeStart(std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  if (!StartsWithNoCase(v, "bytes")) return std::nullopt;
  v.remove_prefix(5);
  while (!v.empty() && (v.front() == ' ' || v.front() == '=')) v.remove_prefix(1);
  int64_t start = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), start);
  if (ec != std::errc() || p == v.data() || p == v.data() + v.size() || *p != '-') return std::nullopt;
  return start;
}

// The whole text has to be one number: "5000" is accepted, "5000 " is not. Callers treat nullopt
// as an unknown length and skip their early length checks.
std::optional<int64_t> ParseLength(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

// The error of a reply that brings more than the expected length.
std::string LongerThanExpected(int64_t bytes, int64_t expected) {
  return "The reply runs to " + std::to_string(bytes) + " bytes, past the expected length of " +
         std::to_string(expected) + "; the partial file was deleted.";
}

constexpr const char* kWorkerStopped = "Aborted: the downloader stopped before the file was checked and unpacked";

}  // namespace

// ---- HttpRequestBase ----

void HttpRequestBase::OnDownloadProgress(engine::WebRequest&, int64_t downloaded, int64_t length) {
  _mStateCode = HttpLoadCode::eHttpProcessing;
  // With an unknown length the fraction stays 0, which also avoids a division by zero.
  const float fraction =
      length > 0 ? static_cast<float>(static_cast<double>(downloaded) / static_cast<double>(length)) : 0.0f;
  if (_mOnProgress) {
    RunGuarded("Download progress callback", [&] {
      _mOnProgress(static_cast<int32_t>(HttpLoadCode::eHttpProcessing), HttpTipsCode::Download, fraction);
    });
  }
}

// Turns the request's final state into a load code and sets _mLastError for the failures. A
// transfer stopped by Fail also arrives as Aborted; OnResponseFinish tells the two apart by
// failure_.
void HttpRequestBase::OnReceived(engine::WebRequest& request) {
  auto keep = shared_from_this();
  request.SetUserData(nullptr);  // the request no longer keeps this task alive; `keep` does
  const std::string why = request.exception().empty() ? "No Exception" : request.exception();
  HttpLoadCode state;
  switch (request.state()) {
    case engine::WebRequestState::Finished: state = OnReceiveFinish(request); break;
    case engine::WebRequestState::Error:
      _mLastError = "Request Finished with Error! " + why;
      state = HttpLoadCode::eError;
      break;
    case engine::WebRequestState::Aborted:
      _mLastError = "Request Aborted!";
      state = HttpLoadCode::eAborted;
      break;
    case engine::WebRequestState::ConnectionTimedOut:
      _mLastError = "Connection Timed Out!";
      state = HttpLoadCode::eConnectionTimedOut;
      break;
    case engine::WebRequestState::TimedOut:
      _mLastError = "Connection Timed Out!";
      state = HttpLoadCode::eTimedOut;
      break;
    default:
      // Not a final state: the client only calls back at the end, so there was no reply.
      if (request.response()) return;
      _mLastError = "Host Unreachable with Error! " + why;
      state = HttpLoadCode::eUnreachable;
      break;
  }
  OnResponseFinish(state, request);
}

// ---- HttpFileDownloader ----

HttpFileDownloader::~HttpFileDownloader() {
  CloseFile();
  // A download destroyed before it could report still frees what waits on it; false tells the hook
  // that no result was delivered.
  if (auto release = std::move(onReleased_)) release(false);
}

// Prepares the request without sending it, and works once per object. The object must already be
// owned by a shared_ptr, because Bind calls shared_from_this.
bool HttpFileDownloader::Init(const std::string& url, const std::string& downloadAs, OnFinishCallback finish) {
  if (CurrentRequest) {
    engine::Debug::LogError("HttpFileDownloader.Init: this download already has a request (" + url + ")");
    return false;
  }
  RetryCount = 0;
  Filename = downloadAs;
  _mOnFinishCallback = std::move(finish);
  _mTempDownloadingFilename = Filename + TMP_FILE_EX;
  CurrentRequest = engine::WebRequest::Create(url, engine::WebMethod::Get);
  Bind(*CurrentRequest);
  return true;
}

void HttpFileDownloader::Bind(engine::WebRequest& request) {
  // The callbacks hold only a weak reference, since this object owns the request and a strong one
  // would form a lasting cycle. While the request runs, the user data set in Send keeps the object
  // alive.
  std::weak_ptr<HttpRequestBase> weak = shared_from_this();
  request.SetOnFinished([weak](engine::WebRequest& r) {
    if (auto self = weak.lock()) self->OnReceived(r);
  });
  request.SetOnHeaders([weak](engine::WebRequest&, const engine::WebResponse& resp) {
    // The cast holds because Bind is a method of HttpFileDownloader and the weak pointer refers to
    // the object it runs on.
    if (auto self = weak.lock()) static_cast<HttpFileDownloader*>(self.get())->OnHeaders(resp);
  });
  request.SetOnFragment([weak](engine::WebRequest& r, std::string_view f) {
    if (auto self = weak.lock()) self->OnResponseStream(r, f);
  });
  request.SetOnBody([weak](engine::WebRequest& r, std::string& bytes) {
    if (auto self = weak.lock()) static_cast<HttpFileDownloader*>(self.get())->OnBody(r, bytes);
  });
  request.SetOnProgress([weak](engine::WebRequest& r, int64_t d, int64_t l) {
    if (auto self = weak.lock()) static_cast<HttpFileDownloader*>(self.get())->OnBodyProgress(r, d, l);
  });
}

void HttpFileDownloader::OnBodyProgress(engine::WebRequest& request, int64_t downloaded, int64_t length) {
  if (_mOnProgress) OnDownloadProgress(request, downloaded, length);
}

// Ends the transfer from this side. The first failure is kept, and it is stored before Abort so
// that OnResponseFinish finds it when the request ends. Clearing acceptBody_ keeps late bytes out
// of the file. Nothing is reported here.
void HttpFileDownloader::Fail(HttpLoadCode code, std::string error, bool deletePartial) {
  acceptBody_ = false;
  if (!failure_) failure_ = LocalFailure{code, std::move(error), deletePartial};
  if (CurrentRequest) CurrentRequest->Abort();
}

// Must run before RequestDownload, which uses both values to recognise a complete partial file and
// to decide on a digest. A length of 0 or less turns the length checks off, and an empty fileCRC
// turns the digest off.
void HttpFileDownloader::SetFileCRC(int64_t fileLength, std::string fileCRC) {
  FileLength = fileLength;
  FileCRC = std::move(fileCRC);
}

// The result does not say whether a request was sent: true also covers a complete partial file
// that finished the download on the spot. After a failed open the result is false, but the error
// has already gone through OnDownloadFinish, so a caller must not report it again.
bool HttpFileDownloader::RequestDownload(int32_t streamFragmentSize, bool needResume) {
  if (_mFileStream) {
    engine::Debug::LogError("HttpFileDownloader.RequestDownload: the partial file is already open: " +
                            _mTempDownloadingFilename);
    return false;
  }
  if (!CurrentRequest) return false;
  digest_.reset();
  SupportResume = false;
  FileOffset = 0;
  StreamFragmentSize = streamFragmentSize;
  CurrentRequest->SetDisableCache(true);
  // Send copies this header to the fresh request of a retry, so a range left from an earlier
  // attempt would ask for the wrong bytes.
  CurrentRequest->RemoveHeader("Range");
  const char* mode = "wb";
  if (streamFragmentSize > 0) {
    CurrentRequest->SetUseStreaming(true);
    CurrentRequest->SetStreamFragmentSize(streamFragmentSize);
    if (needResume) {
      bool exists = false;
      const int64_t len = FileSize(_mTempDownloadingFilename, &exists);
      if (exists) {
        // With FileLength 5000 and 5000 bytes on disk there is nothing left to ask for. Only the
        // length has been compared here; HttpLoadTask has the worker check the content when
        // FileCRC is set.
        if (FileLength > 0 && len == FileLength) {
          OnDownloadFinish(HttpLoadCode::eFileExists);
          return true;
        }
        if (len > 0) {
          // A partial file of 1000 bytes sends "bytes=1000-", and the reply then has to be a 206
          // that starts at byte 1000.
          FileOffset = len;
          CurrentRequest->SetHeader("Range", "bytes=" + std::to_string(len) + "-");
          SupportResume = true;
        }
      }
      // Append mode keeps the bytes already there, where "wb" would empty the file. A missing or
      // empty partial file is opened this way too, with FileOffset 0.
      mode = "ab";
    }
  } else {
    CurrentRequest->SetUseStreaming(false);
  }
  // A body in one piece is held in memory until it is written: the client refuses one beyond
  // the bound as it arrives.
  CurrentRequest->SetMaxBodySize(streamFragmentSize > 0 ? 0 : maxBodyBytes_);
  // A body written from the first byte passes whole through the digest as it arrives.
  if (!FileCRC.empty() && FileOffset == 0) digest_ = std::make_unique<Sha1Stream>();
  _mFileStream = std::fopen(_mTempDownloadingFilename.c_str(), mode);
  if (!_mFileStream) {
    _mLastError = "Cannot open " + _mTempDownloadingFilename + ": " + std::strerror(errno);
    engine::Debug::LogError(_mLastError);
    IsRequestInProgress = false;
    OnDownloadFinish(HttpLoadCode::eError);
    return false;
  }
  // The writer holds plain pointers to the file and the digest. CloseFile therefore finishes it
  // before closing the file, and the digest may be read only after that.
  if (streamFragmentSize > 0) {
    try {
      writer_ = std::make_unique<BodyWriter>(_mFileStream, digest_.get());
    } catch (const std::system_error&) {
      writer_.reset();  // no thread to be had: the fragments are written as they come
    }
  }
  return Send();
}

bool HttpFileDownloader::Send() {
  if (IsRequestInProgress || !CurrentRequest) return false;
  IsRequestInProgress = true;
  // Body bytes are refused until OnHeaders has seen an acceptable status, so the text of an error
  // page never lands in the partial file.
  acceptBody_ = false;
  failure_.reset();
  // Counts the bytes of this attempt only; those kept from earlier ones are in FileOffset.
  _mSaveSize = 0;
  if (CurrentRequest->state() != engine::WebRequestState::Initial) {
    // A request runs once: a retry sends a fresh copy with the same settings.
    auto old = CurrentRequest;
    auto fresh = engine::WebRequest::Create(old->url(), old->method());
    // Range is the one header this class sets. A header added elsewhere must join this list, or a
    // retry goes out without it.
    for (const char* h : {"Range"}) {
      if (old->HasHeader(h)) fresh->SetHeader(h, old->GetHeader(h));
    }
    fresh->SetDisableCache(old->disableCache());
    fresh->SetUseStreaming(old->useStreaming());
    fresh->SetStreamFragmentSize(old->streamFragmentSize());
    fresh->SetMaxBodySize(old->maxBodySize());
    Bind(*fresh);
    CurrentRequest = fresh;
  }
  // This makes a deliberate cycle of task and request, which OnReceived breaks by clearing the
  // user data.
  CurrentRequest->SetUserData(shared_from_this());  // kept alive while the request runs
  CurrentRequest->Send();
  return true;
}

void HttpFileDownloader::OnHeaders(const engine::WebResponse& response) {
  const int32_t status = response.statusCode();
  // A 200 reply to a ranged request carries the file from byte 0, and appending it to the bytes on
  // disk would corrupt them. It is accepted only when no range was sent.
  acceptBody_ = status == 206 || (status == 200 && !SupportResume);
  const std::optional<int64_t> length = ParseLength(response.GetFirstHeaderValue("content-length"));
  // For a resumed download Content-Length covers just the rest: with 1000 of 5000 bytes on disk it
  // is 4000. That matches _mSaveSize, which also leaves out the earlier bytes.
  if (!_isInitSize && length) {
    _mAllSize = *length;
    _isInitSize = true;
  }
  // Refuses an oversized body by its announced length, before it is loaded. A reply without a
  // length is left to SetMaxBodySize and the bodyTooLarge test at the end.
  if (StreamFragmentSize <= 0 && maxBodyBytes_ > 0 && length && *length > maxBodyBytes_) {
    Fail(HttpLoadCode::eError,
         "Reply body of " + std::to_string(*length) + " bytes exceeds the limit of " + std::to_string(maxBodyBytes_) +
             " bytes of a download in one piece",
         true);
    return;
  }
  // Offset 1000 plus an announced 4500 makes 5500, past an expected 5000, so the transfer stops
  // before a byte is written. A reply that is too short shows up only when the finished file is
  // measured.
  if (acceptBody_ && FileLength > 0 && length && FileOffset + *length > FileLength) {
    Fail(HttpLoadCode::eFileLengthError, LongerThanExpected(FileOffset + *length, FileLength), true);
    return;
  }
  if (status == 206) {
    // Appending is right only when the reply continues exactly where the partial file ends.
    const std::string range = response.GetFirstHeaderValue("content-range");
    const std::optional<int64_t> start = RangeStart(range);
    // A 206 without a readable Content-Range fails as well, since nothing then proves where its
    // bytes belong. The code used makes OnResponseFinish drop the Range header, so a retry begins
    // at byte 0.
    if (!start || *start != FileOffset) {
      Fail(HttpLoadCode::eDontSupportResume,
           "Partial content doesn't start at byte " + std::to_string(FileOffset) + " (Content-Range: \"" + range +
               "\"); the partial file was deleted.",
           true);
    }
  }
}

void HttpFileDownloader::OnBody(engine::WebRequest& request, std::string& bytes) {
  if (writer_) {
    WriteBody(bytes, &bytes);
    return;
  }
  // No writer (no thread to be had): the body is written in fragments as it comes.
  const size_t frag = static_cast<size_t>(std::max(request.streamFragmentSize(), 1));
  // The minimum of 1 for the fragment size keeps this loop moving. A body of 600000 bytes with
  // fragments of 262144 is written as 262144, 262144 and 75712.
  for (size_t at = 0; at < bytes.size(); at += frag) {
    OnResponseStream(request, std::string_view(bytes).substr(at, frag));
    if (!acceptBody_ || failure_) break;
  }
}

// The one way into the partial file, for fragments and whole bodies alike. When owned is given it
// must be the string that bytes views; the writer then gets it through Take instead of Write.
void HttpFileDownloader::WriteBody(std::string_view bytes, std::string* owned) {
  if (!_mFileStream || !acceptBody_ || failure_ || bytes.empty()) return;
  // With offset 1000, 3000 bytes saved and a fragment of 1500, the total is 5500, and the fragment
  // is refused if 5000 were expected.
  const int64_t total = FileOffset + _mSaveSize + static_cast<int64_t>(bytes.size());
  if (FileLength > 0 && total > FileLength) {
    // The file can only be wrong from here on: stop the transfer instead of writing the rest.
    Fail(HttpLoadCode::eFileLengthError, LongerThanExpected(total, FileLength), true);
    return;
  }
  // The size is read first because bytes views the string handed to Take and must not be used
  // after it.
  const auto size = static_cast<int64_t>(bytes.size());
  if (writer_) {
    if (!(owned ? writer_->Take(*owned) : writer_->Write(bytes))) {
      // A write error keeps the partial file, so a later resumable download can continue from its
      // length. Errors the writer meets after its last call come out of Finish in CloseFile.
      Fail(HttpLoadCode::eError, "Cannot write " + _mTempDownloadingFilename + ": " + std::strerror(writer_->error()),
           false);
      return;
    }
  } else {
    if (std::fwrite(bytes.data(), 1, bytes.size(), _mFileStream) != bytes.size()) {
      Fail(HttpLoadCode::eError, "Cannot write " + _mTempDownloadingFilename + ": " + std::strerror(errno), false);
      return;
    }
    if (digest_) digest_->Update(bytes.data(), bytes.size());
  }
  _mSaveSize += size;
  onSaveFile();
}

// Call it after CloseFile, when the writer has finished with the digest. It gives the text once.
// It returns nullopt for a resumed file, an empty FileCRC or a digest that could not be made, and
// the worker then has to do the check.
std::optional<std::string> HttpFileDownloader::StreamedDigest() {
  if (!digest_) return std::nullopt;
  std::string text = digest_->Final();
  digest_.reset();
  if (text.empty()) return std::nullopt;
  return text;
}

void HttpFileDownloader::OnResponseStream(engine::WebRequest&, std::string_view fragment) { WriteBody(fragment); }

void HttpFileDownloader::OnResponseWrite(engine::WebRequest& request) {
  if (request.response()) WriteBody(request.response()->data());
}

void HttpFileDownloader::onSaveFile() {
  // Without a known total there is nothing to compare with, so the callback is skipped. Exceptions
  // from it are logged here and do not disturb the transfer.
  if (!_mOnSaveFile || _mAllSize <= 0) return;
  try {
    _mOnSaveFile(_mSaveSize, _mAllSize);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("NoticeSize error:") + e.what());
  } catch (...) {
    engine::Debug::LogError("NoticeSize error:unknown exception");
  }
}

HttpLoadCode HttpFileDownloader::OnReceiveFinish(engine::WebRequest& request) {
  const engine::WebResponse* resp = request.response();
  const int32_t status = resp ? resp->statusCode() : 0;
  const bool streaming = request.useStreaming();
  if (status == 200) {
    if (!streaming) {
      // A write that fails in here sets failure_, which OnResponseFinish puts in place of the
      // eDownloadOK returned below.
      OnResponseWrite(request);
      return HttpLoadCode::eDownloadOK;
    }
    // OnHeaders has refused this body, so none of it was written. The partial file is deleted in
    // OnResponseFinish, and a retry fetches the whole file.
    if (SupportResume) {
      _mLastError = "Partial content doesn't supported by the server, content can be downloaded as a whole.";
      return HttpLoadCode::eDontSupportResume;
    }
    return HttpLoadCode::eDownloadOK;  // the fragments are already written
  }
  // Typical when the partial file already reaches or passes the end of the file on the server, so
  // its bytes cannot be continued.
  if (status == 416) {
    _mLastError = "Requested range not satisfiable";
    return HttpLoadCode::eDontSupportResume;
  }
  if (resp && resp->HasHeaderWithValue("accept-ranges", "none")) {
    _mLastError = "Server doesn't supports the 'Range' header! The file can't be downloaded in parts.";
    return HttpLoadCode::eDontSupportResume;
  }
  if (status == 206) {
    if (!streaming) OnResponseWrite(request);
    return HttpLoadCode::eDownloadOK;
  }
  _mLastError = "response.StatusCode Code:" + std::to_string(status);
  return HttpLoadCode::eError;
}

void HttpFileDownloader::OnResponseFinish(HttpLoadCode state, engine::WebRequest& request) {
  // Must come first: it flushes the last bytes, may itself record a failure_, and lets the file be
  // measured, renamed or deleted afterwards.
  CloseFile();
  if (request.bodyTooLarge() && !failure_) {
    failure_ = LocalFailure{
        HttpLoadCode::eError,
        "Reply body exceeds the limit of " + std::to_string(maxBodyBytes_) + " bytes of a download in one piece", true};
  }
  if (failure_) {
    // This side ended the transfer (the request then reads as aborted): say why.
    state = failure_->code;
    _mLastError = failure_->error;
    if (failure_->deletePartial) DeleteTempFile();
  }
  // Also reached through failure_, for a 206 that starts at the wrong byte. Dropping both the
  // header and the file keeps the next attempt from resuming the same way.
  if (state == HttpLoadCode::eDontSupportResume) {
    SupportResume = false;
    if (CurrentRequest) CurrentRequest->RemoveHeader("Range");
    DeleteTempFile();
  }
  IsRequestInProgress = false;
  OnDownloadFinish(state);
}

void HttpFileDownloader::DeleteTempFile() {
  std::error_code ec;
  if (fs::exists(_mTempDownloadingFilename, ec)) {
    fs::remove(_mTempDownloadingFilename, ec);
    engine::Debug::Log("Deleted partial file " + _mTempDownloadingFilename);
  }
}

bool HttpFileDownloader::RenameFile() {
  std::error_code ec;
  // rename() replaces an existing target in one step, so the old file stays until the new one is in place.
  fs::rename(_mTempDownloadingFilename, Filename, ec);
  if (ec) {
    _mLastError = "Cannot move " + _mTempDownloadingFilename + " to " + Filename + ": " + ec.message();
    engine::Debug::LogError(_mLastError);
    return false;
  }
  return true;
}

void HttpFileDownloader::Report(HttpLoadCode code) {
  if (reported_) {
    engine::Debug::LogError("HttpFileDownloader: a second result for " + Filename + " was dropped");
    return;
  }
  // Set before the callback runs, so a second result raised from inside it is dropped too.
  reported_ = true;
  _mStateCode = code;
  if (CurrentRequest) {
    // The download is over: let go of the callbacks that point back here.
    CurrentRequest->SetOnHeaders({});
    CurrentRequest->SetOnFragment({});
    CurrentRequest->SetOnBody({});
    CurrentRequest->SetOnProgress({});
  }
  auto keep = shared_from_this();  // the callback may drop the last other reference
  if (auto cb = _mOnFinishCallback) RunGuarded("Download finish callback", [&] { cb(*this, code); });
  // Runs after the finish callback, so whoever waits for this download finds the files as that
  // callback left them.
  if (auto release = std::move(onReleased_)) release(true);
}

void HttpFileDownloader::OnDownloadFinish(HttpLoadCode state) {
  if (state == HttpLoadCode::eDownloadOK) {
    bool exists = false;
    const int64_t len = FileSize(_mTempDownloadingFilename, &exists);
    // A partial file that does not exist passes this test, and RenameFile then fails and gives
    // eError.
    if (FileLength > 0 && exists && len != FileLength) {
      DeleteTempFile();
      state = HttpLoadCode::eFileLengthError;
    } else if (!RenameFile()) {
      state = HttpLoadCode::eError;
    }
  } else if (state == HttpLoadCode::eFileExists) {
    // Success keeps the code eFileExists here, so a caller has to accept it as well as
    // eDownloadOK.
    if (!RenameFile()) state = HttpLoadCode::eError;
  }
  Report(state);
}

// May be called repeatedly, as both pointers are cleared. An earlier failure_ is kept, because it
// is the cause and a close error at most a consequence.
void HttpFileDownloader::CloseFile() {
  if (writer_) {
    // Everything handed over reaches the file before it closes.
    const int error = writer_->Finish();
    writer_.reset();
    if (error != 0 && !failure_) {
      failure_ = LocalFailure{HttpLoadCode::eError,
                              "Cannot write " + _mTempDownloadingFilename + ": " + std::strerror(error), false};
    }
  }
  if (_mFileStream) {
    // fclose writes out buffered bytes, so a full disk may show only here.
    if (std::fclose(_mFileStream) != 0 && !failure_) {
      failure_ = LocalFailure{HttpLoadCode::eError,
                              "Cannot write " + _mTempDownloadingFilename + ": " + std::strerror(errno), false};
    }
    _mFileStream = nullptr;
  }
}

void HttpFileDownloader::Close() {
  if (CurrentRequest) CurrentRequest->Abort();
  CurrentRequest.reset();
  CloseFile();
}

// With maxRetry 3 the first three calls start an attempt, and the fourth closes the download and
// returns false. An attempt that had sent a range resumes from the current length; otherwise the
// file is begun again.
bool HttpFileDownloader::Retry(int32_t maxRetry) {
  if (RetryCount < maxRetry) {
    ++RetryCount;
    return RequestDownload(StreamFragmentSize, SupportResume);
  }
  Close();
  return false;
}

// ---- HttpLoadTask ----

std::shared_ptr<HttpLoadTask> HttpLoadTask::Create(const std::string& url, const std::string& path,
                                                   OnFinishCallback finish, int64_t fileLength, std::string fileCRC,
                                                   UncompressManager* worker) {
  auto task = std::make_shared<HttpLoadTask>(worker);
  task->Init(url, path, std::move(finish));
  task->SetFileCRC(fileLength, std::move(fileCRC));
  return task;
}

// Has to be set before the transfer starts, since it decides the progress scale and whether the
// file is renamed or unpacked.
void HttpLoadTask::SetUnZipPath(const std::string& path) {
  if (path.empty()) return;
  _mUnZipPath = path;
  _mIsDecompression = true;
}

void HttpLoadTask::Download(std::string customID, int32_t streamFragment, bool needResume, const std::string& unzipPath,
                            OnProgressCallback progress, OnSaveFileCallback saveSize) {
  SetUnZipPath(unzipPath);
  _mCustomID = std::move(customID);
  _mOnProgress = std::move(progress);
  SetSaveFileProcess(std::move(saveSize));
  // Everything above is set first because this call may finish the download at once. Its result
  // can be ignored, as a failed open is reported through the finish callback.
  RequestDownload(streamFragment, needResume);
}

// When an unpack follows, the transfer fills only the first half of the bar: 2500 of 5000 bytes
// gives 0.25 instead of 0.5. OnUnZipProcess fills the rest, so half an unpack shows as 0.75.
void HttpLoadTask::OnDownloadProgress(engine::WebRequest& request, int64_t downloaded, int64_t length) {
  if (!_mIsDecompression) {
    HttpRequestBase::OnDownloadProgress(request, downloaded, length);
    return;
  }
  _mStateCode = HttpLoadCode::eHttpProcessing;
  const float fraction =
      length > 0 ? static_cast<float>(0.5 * static_cast<double>(downloaded) / static_cast<double>(length)) : 0.0f;
  if (_mOnProgress) {
    RunGuarded("Download progress callback", [&] {
      _mOnProgress(static_cast<int32_t>(HttpLoadCode::eHttpProcessing), HttpTipsCode::Download, fraction);
    });
  }
}

void HttpLoadTask::OnUnZipProcess(float process) {
  if (_mOnProgress) {
    RunGuarded("Download progress callback", [&] {
      _mOnProgress(static_cast<int32_t>(HttpLoadCode::eHttpProcessing), HttpTipsCode::UnZip, 0.5f + 0.5f * process);
    });
  }
}

void HttpLoadTask::OnFinishUnCompress(HttpLoadCode code) {
  if (code == HttpLoadCode::eAborted) _mLastError = kWorkerStopped;
  OnUpdateFinish(code);
}

// Checks the length, then the digest, and only then lets the file go on. A complete partial file
// (eFileExists) skips the first two steps, as its length is known to match and none of its bytes
// passed through a digest.
void HttpLoadTask::OnDownloadFinish(HttpLoadCode state) {
  if (state == HttpLoadCode::eDownloadOK) {
    bool exists = false;
    const int64_t len = FileSize(_mTempDownloadingFilename, &exists);
    if (FileLength > 0 && exists && len != FileLength) {
      DeleteTempFile();
      OnUpdateFinish(HttpLoadCode::eFileLengthError);
      return;
    }
  } else if (state != HttpLoadCode::eFileExists) {
    OnUpdateFinish(state);
    return;
  }
  if (state == HttpLoadCode::eDownloadOK) {
    if (const auto digest = StreamedDigest()) {
      // The texts are compared exactly, so FileCRC must use the same letter case as the computed
      // digest.
      if (*digest != FileCRC) {
        _mLastError = "The SHA-1 digest of " + Filename + " is " + *digest + ", not " + FileCRC;
        OnUpdateFinish(HttpLoadCode::eCRCError);
        return;
      }
      digestChecked_ = true;
    }
  }
  if (digestChecked_ && !_mIsDecompression) {
    OnUpdateFinish(HttpLoadCode::eOK);  // checked, nothing to unpack: the file takes its name
    return;
  }
  // Reached by files still to be unpacked and by those whose digest could not be taken on the way.
  // If 1000 bytes were on disk and 4000 were added, the stream saw only part of the file, so the
  // worker has to read all of it.
  if (!FileCRC.empty() || _mIsDecompression) {
    _mUnzipProcess.store(0.0f);
    auto self = std::dynamic_pointer_cast<HttpLoadTask>(shared_from_this());
    if (!worker_ || !worker_->SendTask(self)) {
      // No loader object runs the worker (none made yet, disposed, or its scene unloaded). The
      // answer comes in the next frame, never inside the call that started the download (a
      // complete partial file gets here at once), so a caller that retries from its callback
      // cannot recurse.
      engine::Player::CallNextFrame([self] {
        self->_mLastError = kWorkerStopped;
        self->OnUpdateFinish(HttpLoadCode::eAborted);
      });
    }
    // No result yet: it follows through OnFinishUnCompress or the next-frame call.
    return;
  }
  OnUpdateFinish(HttpLoadCode::eOK);
}

// After an unpack the partial file is the used archive and is removed, so no file named Filename
// is made. After a digest error it must go too, or its full length would make the next resumable
// attempt take it as complete. Other codes leave it untouched here.
void HttpLoadTask::OnUpdateFinish(HttpLoadCode code) {
  if (code == HttpLoadCode::eOK) {
    if (_mIsDecompression) {
      std::error_code ec;
      fs::remove(_mTempDownloadingFilename, ec);
    } else if (!RenameFile()) {
      code = HttpLoadCode::eError;
    }
  } else if (code == HttpLoadCode::eCRCError) {
    DeleteTempFile();
  }
  Report(code);
}

}  // namespace KivDownload
