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
    const size_t n = std::min(kChunkBytes - std::min(kChunkBytes, filling_.size()), bytes.size());
    filling_.append(bytes.data(), n);
    bytes.remove_prefix(n);
    if (filling_.size() >= kChunkBytes) {
      std::unique_lock<std::mutex> l(lock_);
      Hand(l, false);
    }
  }
  return true;
}

bool BodyWriter::Take(std::string& bytes) {
  if (bytes.size() < kTakeBytes) {
    if (!Write(bytes)) return false;
    bytes.clear();
    return true;
  }
  std::unique_lock<std::mutex> l(lock_);
  if (error_ != 0 || finished_) return false;
  if (!filling_.empty()) Hand(l, false);  // what was gathered goes first
  // The piece becomes the chunk; the caller keeps the room the chunk in hand had.
  filling_.swap(bytes);
  bytes.clear();
  Hand(l, false);
  return true;
}

void BodyWriter::Hand(std::unique_lock<std::mutex>& l, bool here) {
  // A piece longer than the bound goes once nothing else waits.
  space_.wait(l, [&] { return queued_ == 0 || queued_ + filling_.size() <= kMaxQueuedBytes; });
  queued_ += filling_.size();
  queue_.push_back(std::move(filling_));
  filling_ = std::string();
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  bool inlineRoles[kRoles] = {false, false};
  for (int r = 0; r < kRoles; ++r) {
    const Role role = static_cast<Role>(r);
    if (!active(role)) {
      next_[r] = first_ + queue_.size();  // nothing to take for it
      continue;
    }
    if (running_[r]) continue;  // the work under way takes the chunk before it ends
    // The thread that ran before has marked its end under the lock: it is leaving, or gone.
    if (thread_[r].joinable()) thread_[r].join();
    running_[r] = true;
    if (!here) {
      try {
        thread_[r] = std::thread([this, role] {
          std::unique_lock<std::mutex> tl(lock_);
          Drain(role, tl);
        });
        continue;
      } catch (const std::system_error&) {
        // No thread to be had: the chunks are taken here.
      }
    }
    inlineRoles[r] = true;
  }
  DropTaken();
  for (int r = 0; r < kRoles; ++r) {
    if (inlineRoles[r]) Drain(static_cast<Role>(r), l);
  }
}

void BodyWriter::DropTaken() {
  const uint64_t taken = std::min(next_[kWrite], next_[kHash]);
  bool dropped = false;
  while (first_ < taken && !queue_.empty()) {
    std::string& chunk = queue_.front();
    queued_ -= chunk.size();
    chunk.clear();
    if (spare_.size() < kMaxSpares) spare_.push_back(std::move(chunk));
    queue_.pop_front();
    ++first_;
    dropped = true;
  }
  if (dropped) space_.notify_all();
}

void BodyWriter::Drain(Role role, std::unique_lock<std::mutex>& l) {
  for (;;) {
    if (next_[role] >= first_ + queue_.size()) {
      running_[role] = false;
      space_.notify_all();
      return;
    }
    // The chunk stays at its place until every role has taken it: the reference holds.
    const std::string& chunk = queue_[static_cast<size_t>(next_[role] - first_)];
    const bool skip = role == kWrite && error_ != 0;
    l.unlock();
    int failed = 0;
    if (role == kHash) {
      digest_->Update(chunk.data(), chunk.size());
    } else if (!skip) {
      errno = 0;
      if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size()) failed = errno != 0 ? errno : EIO;
    }
    l.lock();
    if (failed != 0 && error_ == 0) error_ = failed;
    ++next_[role];
    DropTaken();
  }
}

int BodyWriter::error() {
  std::lock_guard<std::mutex> l(lock_);
  return error_;
}

int BodyWriter::Finish() {
  std::unique_lock<std::mutex> l(lock_);
  if (!finished_) {
    if (!filling_.empty()) Hand(l, true);
    space_.wait(l, [&] { return !running_[kWrite] && !running_[kHash]; });
    finished_ = true;
    l.unlock();
    for (auto& t : thread_) {
      if (t.joinable()) t.join();
    }
    l.lock();
  }
  return error_;
}

}  // namespace KivDownload
