#pragma once
// Result codes, progress tips, callbacks and task interfaces of the resumable downloader.
// Both downloader copies (KivCommon::HTTP for the launcher, KivNet for the game) use these
// same types under their own names; each copy has its own manager, worker and loader object.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Debug.h"

namespace KivDownload {

enum class HttpLoadCode : int32_t {
  eOK = 0,
  eNull = 1,
  eHttpProcessing = 2,
  eFinish = 3,
  eDownloadOK = 4,
  eFileExists = 5,
  eUnreachable = 6,
  eError = 7,
  eAborted = 8,
  eConnectionTimedOut = 9,
  eTimedOut = 10,
  eDontSupportResume = 11,
  eFileLengthError = 12,
  eCRCError = 13,
  eUncompressError = 14,
};

struct HttpTipsCode {
  static constexpr int32_t Download = 20000;  // progress of the transfer
  static constexpr int32_t UnZip = 20001;     // progress of the unpacking
};

class IAsyncTask {
 public:
  virtual ~IAsyncTask() = default;
  virtual const std::string& CustomID() const = 0;
  virtual void CustomID(std::string value) = 0;
  virtual const std::string& LastError() const = 0;
  virtual void LastError(std::string value) = 0;
  virtual HttpLoadCode StateCode() const = 0;
  virtual void StateCode(HttpLoadCode value) = 0;
};

// Called exactly once per download with the final code, on the main thread.
using OnFinishCallback = std::function<void(IAsyncTask& task, HttpLoadCode code)>;
// (state, tip, fraction): state is always eHttpProcessing (2), tip an HttpTipsCode.
using OnProgressCallback = std::function<void(int32_t state, int32_t tip, float fraction)>;
// (savedBytes, totalBytes) after each write, once the reply's length is known.
using OnSaveFileCallback = std::function<void(int64_t savedBytes, int64_t totalBytes)>;

// What the unzip worker needs of a finished download.
class IUnCompressTask {
 public:
  virtual ~IUnCompressTask() = default;
  virtual std::string getZipFileName() const = 0;
  virtual std::string getDestFoldName() const = 0;
  virtual std::string getFileCRC() const = 0;
  // True when the file was already found to match getFileCRC (its digest was taken as it was
  // written): the worker does not read it again for the check.
  virtual bool DigestChecked() const { return false; }
  virtual bool IsZip() const = 0;
  // The worker's result, on the main thread.
  virtual void OnFinishUnCompress(HttpLoadCode code) = 0;
  // The unpack fraction, written by the worker and read by the main thread.
  virtual float Process() const = 0;
  virtual void Process(float value) = 0;
  // Unpack progress, on the main thread.
  virtual void OnUnZipProcess(float process) = 0;
};

// Runs a caller's callback (a script handler, say) so that what it throws is logged and goes
// no further: one failing handler must not cost the other downloads their results.
template <class F>
void RunGuarded(std::string_view what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  } catch (...) {
    engine::Debug::LogException(std::string(what) + " failed");
  }
}

}  // namespace KivDownload

namespace KivCommon::HTTP {
using KivDownload::HttpLoadCode;
using KivDownload::HttpTipsCode;
using KivDownload::IAsyncTask;
using KivDownload::IUnCompressTask;
using KivDownload::OnFinishCallback;
using KivDownload::OnProgressCallback;
using KivDownload::OnSaveFileCallback;
}  // namespace KivCommon::HTTP

namespace KivNet {
using KivDownload::HttpLoadCode;
using KivDownload::HttpTipsCode;
using KivDownload::IAsyncTask;
using KivDownload::IUnCompressTask;
using KivDownload::OnFinishCallback;
using KivDownload::OnProgressCallback;
using KivDownload::OnSaveFileCallback;
}  // namespace KivNet
