#pragma once
// Shared pieces of the downloader tests: a scripted file server on loopback, zip building,
// digests and a temporary storage folder.
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/UncompressManager.h"
#include "support/WebRequestTestServer.h"
#include "support/ZipTestUtil.h"

namespace mjtest {

namespace fs = std::filesystem;

inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string DigestOf(const std::string& data, const fs::path& scratch) {
  WriteFile(scratch, data);
  std::string d = KivDownload::CrcVerify::Instance().GenHash(scratch.string());
  fs::remove(scratch);
  return d;
}

// The bytes of a zip of (name, content) entries, built at `scratch` and removed again; a name
// ending in "/" is a folder entry.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries, const fs::path& scratch) {
  std::vector<filestest::ZipEntry> zipEntries;
  for (const auto& [name, data] : entries) zipEntries.push_back({name, data});
  filestest::MakeZip(scratch.string(), zipEntries);
  std::string bytes = ReadFile(scratch);
  fs::remove(scratch);
  return bytes;
}

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    static int counter = 0;
    path_ =
        fs::temp_directory_path() / ("mj_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// A file server speaking plain HTTP/1.1, one request per connection, whose behaviour the
// test scripts: honour or ignore ranges, announce "Accept-Ranges: none", answer a fixed
// status, close the connection once a given byte offset of the file has been sent, answer a
// range with a misplaced Content-Range, or send a body whose length only its end tells.
// Files may be "virtual": their bytes computed from the offset, so huge sizes cost nothing.
class FileServer {
 public:
  struct Request {
    std::string path;
    std::string range;
  };

  FileServer() : raw_([this](int fd) { Serve(fd); }) {}

  void SetFile(const std::string& path, std::string content) {
    std::lock_guard<std::mutex> l(m_);
    files_[path] = std::move(content);
  }
  // A file of `size` bytes whose byte at offset i is VirtualByte(i).
  void SetVirtualFile(const std::string& path, int64_t size) {
    std::lock_guard<std::mutex> l(m_);
    virtualFiles_[path] = size;
  }
  static char VirtualByte(int64_t i) { return static_cast<char>((i * 7 + i / 4096) & 0xFF); }

  void SetHonourRange(bool on) {
    std::lock_guard<std::mutex> l(m_);
    honourRange_ = on;
  }
  void SetAcceptRangesNone(bool on) {
    std::lock_guard<std::mutex> l(m_);
    acceptNone_ = on;
  }
  void SetStatus(int status) {
    std::lock_guard<std::mutex> l(m_);
    status_ = status;
  }
  // Closes the connection once the body reaches this offset of the file (-1: never).
  void SetCutAt(int64_t offset) {
    std::lock_guard<std::mutex> l(m_);
    cutAt_ = offset;
  }
  // Answers a ranged request with 206 from this offset instead of the one asked for (-1: the
  // one asked for); SetRangeHeader replaces the Content-Range value it sends ("": none).
  void SetRangeStartOverride(int64_t offset) {
    std::lock_guard<std::mutex> l(m_);
    rangeStart_ = offset;
  }
  void SetRangeHeader(std::optional<std::string> value) {
    std::lock_guard<std::mutex> l(m_);
    rangeHeader_ = std::move(value);
  }
  // Sends no Content-Length: the body ends when the connection closes.
  void SetNoLength(bool on) {
    std::lock_guard<std::mutex> l(m_);
    noLength_ = on;
  }
  // Holds every reply back until Release (or the server's end).
  void Hold() {
    std::lock_guard<std::mutex> l(m_);
    held_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> l(m_);
    held_ = false;
    cv_.notify_all();
  }

  std::vector<Request> requests() {
    std::lock_guard<std::mutex> l(m_);
    return requests_;
  }
  int port() const { return raw_.port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

 private:
  void Serve(int fd) {
    const std::string head = RawServer::ReadRequestHead(fd);
    std::string path, range;
    {
      const auto sp1 = head.find(' ');
      const auto sp2 = head.find(' ', sp1 + 1);
      if (sp1 != std::string::npos && sp2 != std::string::npos) path = head.substr(sp1 + 1, sp2 - sp1 - 1);
      const auto r = head.find("\r\nRange: ");
      if (r != std::string::npos) range = head.substr(r + 9, head.find("\r\n", r + 9) - (r + 9));
    }
    std::string content;
    int64_t size = -1;
    bool isVirtual = false, honour, none, noLength;
    int status;
    int64_t cut, rangeStart;
    std::optional<std::string> rangeHeader;
    {
      std::unique_lock<std::mutex> l(m_);
      requests_.push_back({path, range});
      cv_.wait(l, [&] { return !held_; });
      if (auto it = files_.find(path); it != files_.end()) {
        content = it->second;
        size = static_cast<int64_t>(content.size());
      } else if (auto v = virtualFiles_.find(path); v != virtualFiles_.end()) {
        size = v->second;
        isVirtual = true;
      }
      honour = honourRange_;
      none = acceptNone_;
      status = status_;
      cut = cutAt_;
      rangeStart = rangeStart_;
      rangeHeader = rangeHeader_;
      noLength = noLength_;
    }
    const std::string ar = std::string("Accept-Ranges: ") + (none ? "none" : "bytes") + "\r\n";
    if (status != 0 || size < 0) {
      const int st = status != 0 ? status : 404;
      const std::string body = "<html>error " + std::to_string(st) + "</html>";
      RawServer::SendAll(fd, "HTTP/1.1 " + std::to_string(st) + " Scripted\r\n" + ar + "Content-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      return;
    }
    int64_t start = 0;
    if (honour && range.rfind("bytes=", 0) == 0) {
      start = std::stoll(range.substr(6));
      if (rangeStart >= 0) start = rangeStart;
      if (start >= size) {
        RawServer::SendAll(fd, "HTTP/1.1 416 Range Not Satisfiable\r\n" + ar + "Content-Range: bytes */" +
                                   std::to_string(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      }
    }
    const bool partial = honour && !range.empty();
    std::string headOut = partial ? "HTTP/1.1 206 Partial Content\r\n" : std::string("HTTP/1.1 200 OK\r\n");
    if (partial) {
      const std::string value =
          rangeHeader ? *rangeHeader
                      : "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size);
      if (!value.empty()) headOut += "Content-Range: " + value + "\r\n";
    }
    if (!noLength) headOut += "Content-Length: " + std::to_string(size - start) + "\r\n";
    headOut += ar + "Connection: close\r\n\r\n";
    RawServer::SendAll(fd, headOut);
    const int64_t end = (cut > start && cut < size) ? cut : size;
    std::string chunk;
    for (int64_t off = start; off < end;) {
      const int64_t n = std::min<int64_t>(end - off, 256 * 1024);
      if (isVirtual) {
        chunk.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) chunk[static_cast<size_t>(i)] = VirtualByte(off + i);
      } else {
        chunk.assign(content, static_cast<size_t>(off), static_cast<size_t>(n));
      }
      RawServer::SendAll(fd, chunk);
      off += n;
    }
  }

  std::mutex m_;
  std::map<std::string, std::string> files_;
  std::map<std::string, int64_t> virtualFiles_;
  bool honourRange_ = true;
  bool acceptNone_ = false;
  int status_ = 0;
  int64_t cutAt_ = -1;
  int64_t rangeStart_ = -1;
  std::optional<std::string> rangeHeader_;
  bool noLength_ = false;
  bool held_ = false;
  std::condition_variable cv_;
  std::vector<Request> requests_;
  RawServer raw_;  // last: stops (joins its threads) before the state above goes away

 public:
  ~FileServer() { Release(); }
};

}  // namespace mjtest
