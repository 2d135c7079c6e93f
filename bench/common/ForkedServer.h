#pragma once
// What the download benchmarks share: an HTTP server in a child process on a loopback port
// (stopped when the benchmark exits) and a temporary folder removed at exit.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "../../tests/support/LoopbackSocket.h"
#include "ProcStatus.h"

namespace mjbench {

struct ForkedServer {
  pid_t pid = -1;
  int port = 0;
};

// Forks a child that accepts connection after connection, reads each request's head and
// hands the socket and the head to `answer`; the socket is closed after it. The child is
// stopped at exit. Call once per program (keep the result in a function-local static).
template <typename Answer>
ForkedServer StartForkedServer(Answer answer) {
  static pid_t child = -1;
  ForkedServer srv;
  const mjtest::Listener listener = mjtest::ListenLoopback();
  const int fd = listener.fd;
  srv.port = listener.port;
  srv.pid = ::fork();
  if (srv.pid == 0) {
    for (;;) {
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string head = mjtest::ReadRequestHead(c);
      answer(c, head);
      ::close(c);
    }
  }
  ::close(fd);
  child = srv.pid;
  std::atexit([] {
    if (child > 0) {
      ::kill(child, SIGTERM);
      ::waitpid(child, nullptr, 0);
    }
  });
  return srv;
}

// Sends an HTTP/1.1 200 reply of `size` bytes repeating `block`, with Content-Length when
// `announced`; `extraHeaders` go before the connection header. False when the peer went away.
inline bool SendReply(int c, std::string_view block, int64_t size, bool announced, std::string_view extraHeaders = {}) {
  std::string h = "HTTP/1.1 200 OK\r\n";
  if (announced) h += "Content-Length: " + std::to_string(size) + "\r\n";
  h += extraHeaders;
  h += "Connection: close\r\n\r\n";
  bool ok = mjtest::SendAll(c, h);
  for (int64_t sent = 0; ok && sent < size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(size - sent, static_cast<int64_t>(block.size())));
    ok = mjtest::SendAll(c, block.substr(0, n));
    sent += static_cast<int64_t>(n);
  }
  return ok;
}

// A fresh folder under the temporary directory named `prefix` and the process id, removed
// with everything in it when the program exits (by the process that made it only: a forked
// server child never returns from its loop).
inline std::filesystem::path TempFolder(const std::string& prefix) {
  auto d = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  // Kept on the heap: the exit handler runs after the callers' statics are destroyed.
  static const pid_t owner = ::getpid();
  static const std::filesystem::path* made = new std::filesystem::path(d);
  std::atexit([] {
    if (::getpid() != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(*made, ec);
  });
  return d;
}

}  // namespace mjbench
