#include "launcher/BodyWriter.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "launcher/UncompressManager.h"

namespace KivDownload {

BodyWriter::BodyWriter(std::FILE* file, Sha1Stream* digest) : file_(file), digest_(digest) {}

BodyWriter::~BodyWriter() { Finish(); }

bool BodyWriter::Write(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> l(lock_);
    if (error_ != 0 || finished_) return false;
  }
  while (!bytes.empty()) {
    if (filling_.capacity() < kChunkBytes) filling_.reserve(kChunkBytes);
    const size_t n = std::min(kChunkBytes - filling_.size(), bytes.size());
    filling_.insert(filling_.end(), bytes.data(), bytes.data() + n);
    bytes.remove_prefix(n);
    if (filling_.size() == kChunkBytes) {
      std::unique_lock<std::mutex> l(lock_);
      Hand(l, false);
    }
  }
  return true;
}

void BodyWriter::Hand(std::unique_lock<std::mutex>& l, bool here) {
  space_.wait(l, [&] { return error_ != 0 || queued_ + filling_.size() <= kMaxQueuedBytes; });
  if (error_ != 0) {
    filling_.clear();  // nothing more reaches the file
    return;
  }
  queued_ += filling_.size();
  queue_.push_back(std::move(filling_));
  filling_ = std::vector<char>();
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  if (running_) return;  // the writing under way takes the chunk before it ends
  // The thread that ran before has marked its end under the lock: it is leaving, or gone.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  if (!here) {
    try {
      thread_ = std::thread([this] {
        std::unique_lock<std::mutex> tl(lock_);
        Drain(tl);
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the chunk is written here.
    }
  }
  Drain(l);
}

void BodyWriter::Drain(std::unique_lock<std::mutex>& l) {
  for (;;) {
    if (queue_.empty()) {
      running_ = false;
      space_.notify_all();
      return;
    }
    std::vector<char> chunk = std::move(queue_.front());
    queue_.pop_front();
    const bool skip = error_ != 0;
    l.unlock();
    int failed = 0;
    if (!skip) {
      errno = 0;
      if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size()) {
        failed = errno != 0 ? errno : EIO;
      } else if (digest_) {
        digest_->Update(chunk.data(), chunk.size());
      }
    }
    l.lock();
    if (failed != 0 && error_ == 0) error_ = failed;
    queued_ -= chunk.size();
    chunk.clear();
    spare_.push_back(std::move(chunk));
    space_.notify_all();
  }
}

int BodyWriter::error() {
  std::lock_guard<std::mutex> l(lock_);
  return error_;
}

int BodyWriter::Finish() {
  std::unique_lock<std::mutex> l(lock_);
  if (!finished_) {
    if (!filling_.empty()) Hand(l, !running_);
    space_.wait(l, [&] { return !running_; });
    finished_ = true;
    l.unlock();
    if (thread_.joinable()) thread_.join();
    l.lock();
  }
  return error_;
}

}  // namespace KivDownload
