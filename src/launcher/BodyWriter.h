#pragma once
// Writes a streamed download's body to its partial file, and feeds its digest, on a thread of
// its own: the main thread, which receives the body, only copies the bytes over. Bytes reach
// the file (and the digest) whole and in the order given. They go over in chunks of
// kChunkBytes; at most kMaxQueuedBytes wait at once, and a Write beyond that waits for the
// thread, so memory stays flat however fast the body arrives. The thread runs only while
// chunks wait (a body that trickles in holds none between its chunks), and the last piece of
// a body, or a body shorter than a chunk, is written by Finish on the calling thread.
//
// After the first failed write nothing more is written or hashed; error() gives its errno. The
// file and the digest belong to the caller and must not be touched until Finish returned.
#include <condition_variable>
#include <cstddef>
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
  // Bytes gathered before they go to the thread in one write.
  static constexpr size_t kChunkBytes = 1024 * 1024;
  static constexpr size_t kMaxQueuedBytes = 4 * kChunkBytes;

  // `digest` may be null (no digest taken).
  BodyWriter(std::FILE* file, Sha1Stream* digest);
  ~BodyWriter();
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;

  // Queues the bytes. False (nothing queued) once a write has failed.
  bool Write(std::string_view bytes);
  // The errno of the first failed write; 0 while none failed.
  int error();
  // Writes and hashes everything queued, then ends the thread; answers error(). Further calls
  // answer the same.
  int Finish();

 private:
  // Passes the gathered chunk on; with `here`, or when no thread can be started, it is written
  // on the calling thread once no thread runs.
  void Hand(std::unique_lock<std::mutex>& lock, bool here);
  // Writes the waiting chunks until none is left, then marks the writing ended.
  void Drain(std::unique_lock<std::mutex>& lock);

  std::FILE* file_;
  Sha1Stream* digest_;
  std::mutex lock_;
  std::condition_variable space_;  // Write waits for room, Finish for the end of the writing
  std::deque<std::vector<char>> queue_;
  std::vector<std::vector<char>> spare_;  // written chunks, kept for their room
  std::vector<char> filling_;             // the chunk being gathered (main thread)
  size_t queued_ = 0;
  int error_ = 0;
  bool running_ = false;  // a thread (or a Drain on the calling thread) writes
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace KivDownload
