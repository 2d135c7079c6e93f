#pragma once
// Writes a streamed download's body to its partial file, and feeds its digest, on threads of
// their own: the main thread, which receives the body, only copies the bytes over. One thread
// writes and another hashes, each taking the chunks in the order given, so the file and the
// digest both get the bytes whole and in order. Bytes go over in chunks of kChunkBytes; at most
// kMaxQueuedBytes wait at once, and a Write beyond that waits for the threads, so memory stays
// flat however fast the body arrives. A thread runs only while chunks wait for it (a body that
// trickles in holds none between its chunks), and the last piece of a body, or a body shorter
// than a chunk, is written and hashed by Finish on the calling thread.
//
// After the first failed write nothing more is written; error() gives its errno. The file and
// the digest belong to the caller and must not be touched until Finish returned.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace KivDownload {

class Sha1Stream;

class BodyWriter {
 public:
  // Bytes gathered (Write) before they go to the threads in one piece.
  static constexpr size_t kChunkBytes = 1024 * 1024;
  static constexpr size_t kMaxQueuedBytes = 4 * kChunkBytes;

  // `digest` may be null (no digest taken).
  BodyWriter(std::FILE* file, Sha1Stream* digest);
  ~BodyWriter();
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;

  // Queues a copy of the bytes. False (nothing queued) once a write has failed.
  bool Write(std::string_view bytes);
  // Queues the bytes without a copy: a piece of at least kTakeBytes is taken whole (after what
  // was gathered before it), and `bytes` is left empty, with the room of a chunk already
  // written for the caller to fill again; a shorter piece is copied as Write does. False
  // (nothing queued, `bytes` kept) once a write has failed.
  bool Take(std::string& bytes);
  static constexpr size_t kTakeBytes = 64 * 1024;
  // Written chunks kept for their room.
  static constexpr size_t kMaxSpares = 6;
  // The errno of the first failed write; 0 while none failed.
  int error();
  // Writes and hashes everything queued, then ends the threads; answers error(). Further calls
  // answer the same.
  int Finish();

 private:
  enum Role { kWrite = 0, kHash = 1, kRoles = 2 };
  // Passes the gathered chunk on and starts the threads that are not running; with `here`, or
  // when no thread can be started, the chunks are taken on the calling thread instead.
  void Hand(std::unique_lock<std::mutex>& lock, bool here);
  // Takes the waiting chunks for `role` until none is left, then marks the role idle.
  void Drain(Role role, std::unique_lock<std::mutex>& lock);
  // Drops the chunks at the front that every role has taken, keeping their room.
  void DropTaken();
  bool active(Role role) const { return role == kWrite || digest_ != nullptr; }

  std::FILE* file_;
  Sha1Stream* digest_;
  std::mutex lock_;
  std::condition_variable space_;  // Write waits for room, Finish for the end of the work
  std::deque<std::string> queue_;
  uint64_t first_ = 0;                     // the number of the chunk at the queue's front
  uint64_t next_[kRoles] = {0, 0};         // per role, the number of the next chunk to take
  bool running_[kRoles] = {false, false};  // a thread (or a Drain on the calling thread) works
  std::thread thread_[kRoles];
  std::vector<std::string> spare_;  // taken chunks, kept for their room
  std::string filling_;             // the chunk being gathered (main thread)
  size_t queued_ = 0;
  int error_ = 0;
  bool finished_ = false;
};

}  // namespace KivDownload
