/*
 * Unpacks zip archives through KivZip::ExtractZip, either on the calling thread or on a worker
 * thread that can first write the archive itself. UnzipWorker copies the source in chunks with
 * CopyInChunks, then runs UnZipFilesUntil on the result, with one cancel flag covering both steps.
 * The main thread polls atomics: the worker stores its result and any copy error first and done_
 * last, so whoever sees done_ can read the others.
 */
#include "foundation/UncompressUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/ZipExtractor.h"

namespace KivUtils {

// One value for the whole process, shared by all workers, so it describes a single unpack only
// while no other one runs.
std::atomic<float> UncompressUtils::rate{0.0f};

namespace {

// Both routines make the folders an entry needs, deleting a file that stands inside the
// destination where a folder must be.
KivZip::ExtractOptions FirstRunOptions(const std::atomic<bool>* cancel) {
  KivZip::ExtractOptions o;
  o.chunkSize = 10240;
  // With a 1 ms pause per 10240 bytes the unpack stays at or below about 10 MB a second.
  o.pauseMsPerChunk = 1;
  o.cancel = cancel;
  o.replaceObstacles = true;
  // The progress is the share of all declared bytes written so far.
  o.onBytes = [](uint64_t done, uint64_t total) {
    // The check avoids dividing by zero when the entries declare no bytes, and the minimum holds
    // the rate at 1 should more be written than was declared.
    if (total > 0)
      UncompressUtils::rate = static_cast<float>(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
  };
  return o;
}

}  // namespace

bool UncompressUtils::UnZipFiles(const std::string& FileToUpZip, const std::string& ZipedFolder,
                                 const ProgressHandler& /*processHandler*/) {
  return UnZipFilesUntil(FileToUpZip, ZipedFolder, nullptr);
}

bool UncompressUtils::UnZipFilesUntil(const std::string& FileToUpZip, const std::string& ZipedFolder,
                                      const std::atomic<bool>* cancel) {
  rate = 0.0f;
  const auto result = KivZip::ExtractZip(FileToUpZip, ZipedFolder, FirstRunOptions(cancel));
  // Sets the end value even for an archive that declares no bytes, where the callback never moves
  // the rate. After a failure the rate stays where it stopped.
  if (result.ok()) rate = 1.0f;
  return result.ok();
}

bool UncompressUtils::UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                            const ProgressHandler& processHandler) {
  KivZip::ExtractOptions o;
  o.chunkSize = 2048;
  o.replaceObstacles = true;
  if (processHandler) {
    // Capturing by reference is enough because the options are used only during this call. The
    // shared rate is not touched on this path.
    o.onEntry = [&processHandler](int64_t done, int64_t total) {
      processHandler(static_cast<float>(done) / static_cast<float>(total));
    };
  }
  return KivZip::ExtractZip(FileToUpZip, ZipedFolder, o).ok();
}

// The thread uses this object's members and a std::thread must not be destroyed while joinable, so
// the destructor waits; cancelling first keeps that wait short.
UnzipWorker::~UnzipWorker() {
  Cancel();
  Join();
}

bool UnzipWorker::Start(const std::string& zipFile, const std::string& folder) {
  // A finished thread stays joinable until joined, so done_ is what tells it from a running one.
  // The Join below then clears it, since assigning to a joinable thread would end the program.
  if (thread_.joinable() && !done_) return false;
  Join();
  done_ = false;
  result_ = false;
  cancel_ = false;
  UncompressUtils::rate = 0.0f;
  // The paths are captured by value because the caller's strings may be gone before the worker
  // reads them.
  thread_ = std::thread([this, zipFile, folder] {
    result_ = UncompressUtils::UnZipFilesUntil(zipFile, folder, &cancel_);
    done_ = true;
  });
  return true;
}

namespace {

// Writes chunks from `next` (false at the end of the source) to `path`, stopping between chunks
// once `cancel` is set. The partial file is removed when the copy does not finish.
template <class Next>
bool CopyInChunks(Next next, const std::string& path, const std::atomic<bool>& cancel, std::atomic<uint64_t>& copied,
                  std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  std::vector<uint8_t> chunk;
  while (ok) {
    if (cancel.load()) {
      ok = false;
      error = "stopped";
      break;
    }
    chunk.clear();
    if (!next(chunk, error)) {
      // A false from next means either the end or a read failure, and only the error text tells
      // them apart, so error must be empty on entry.
      ok = error.empty();
      break;
    }
    if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      ok = false;
    }
    copied += chunk.size();
  }
  // Buffered data may fail to reach the disk only at closing. fclose stands first in the condition
  // so that the file is closed on each path, and ok keeps an earlier error from being overwritten.
  if (std::fclose(out) != 0 && ok) {
    error = "cannot write " + path;
    ok = false;
  }
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

template <class Fill>
bool UnzipWorker::StartWith(Fill fill, const std::string& zipFile, const std::string& folder) {
  if (thread_.joinable() && !done_) return false;
  Join();
  done_ = false;
  result_ = false;
  cancel_ = false;
  copied_ = 0;
  copyError_.clear();
  UncompressUtils::rate = 0.0f;
  // Mutable and moved in, because the fill function carries its own read position. If the copy
  // fails nothing is unpacked and result_ keeps the false set above.
  thread_ = std::thread([this, fill = std::move(fill), zipFile, folder]() mutable {
    std::string error;
    if (CopyInChunks(fill, zipFile, cancel_, copied_, error)) {
      result_ = UncompressUtils::UnZipFilesUntil(zipFile, folder, &cancel_);
    } else {
      copyError_ = error;
    }
    done_ = true;
  });
  return true;
}

bool UnzipWorker::StartFromFile(const std::string& source, const std::string& zipFile, const std::string& folder) {
  // The file is opened on the calling thread, but a failure shows up only later, through
  // copyError(). The deleter checks for null because a shared_ptr with a custom deleter calls it
  // for a null pointer too.
  auto in = std::shared_ptr<std::FILE>(std::fopen(source.c_str(), "rb"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  // A chunk size of 0 would make the first read return nothing and look like the end of the
  // source, hence the minimum of 1.
  const size_t chunkBytes = std::max<size_t>(1, copyChunkBytes);
  auto fill = [in, source, chunkBytes](std::vector<uint8_t>& chunk, std::string& error) {
    if (!in) {
      error = "cannot read " + source;
      return false;
    }
    chunk.resize(chunkBytes);
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), in.get());
    chunk.resize(n);
    // Zero bytes mean end or error, and ferror decides which. A short last chunk is passed on as
    // it is, and the next call ends the copy.
    if (n == 0) {
      if (std::ferror(in.get())) error = "cannot read " + source;
      return false;
    }
    return true;
  };
  return StartWith(std::move(fill), zipFile, folder);
}

bool UnzipWorker::StartFromBytes(std::vector<uint8_t> bytes, const std::string& zipFile, const std::string& folder) {
  // The fill function is copied on its way to the copy loop; sharing the buffer keeps the bytes
  // themselves from being copied along.
  auto data = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  const size_t chunkBytes = std::max<size_t>(1, copyChunkBytes);
  auto fill = [data, chunkBytes, at = size_t{0}](std::vector<uint8_t>& chunk, std::string&) mutable {
    if (at >= data->size()) return false;
    // With 1 MiB chunks, 2.5 MiB go out as 1, 1 and 0.5 MiB, and the fourth call reports the end.
    const size_t n = std::min(chunkBytes, data->size() - at);
    chunk.assign(data->begin() + static_cast<std::ptrdiff_t>(at), data->begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return true;
  };
  return StartWith(std::move(fill), zipFile, folder);
}

// Until done_ is set the worker may be writing the string, so it is not read before then.
std::string UnzipWorker::copyError() const { return done_.load() ? copyError_ : std::string(); }

void UnzipWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace KivUtils
