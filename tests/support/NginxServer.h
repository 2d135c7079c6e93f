#pragma once
// A real web server for tests: nginx (Debian's nginx-light) started as the current user on a
// free loopback port, serving a folder the test fills. Everything nginx writes (its pid file,
// logs and temporary bodies) lives under a temporary prefix that is removed afterwards; the
// configuration is generated there and nginx runs in the foreground (`daemon off;`,
// `master_process off;`), so the test owns exactly one process and stops it by its id.
//
//   mjtest::NginxServer web(docRoot);            // starts; web.ok() tells whether it runs
//   web.Url("/version.json")                     // "http://127.0.0.1:<port>/version.json"
//   web.AccessLog()                              // request lines with status and range
//
// Static files answer GET and HEAD as nginx always does (ranges, 206, 416 included) and also
// POST, so version replies and update lists can be plain files. `extra` lines go into the
// server block (for example "max_ranges 0;" to make nginx ignore range requests).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mjtest {

class NginxServer {
 public:
  // The nginx program: $MJ_NGINX, else the first of /usr/sbin/nginx and /usr/bin/nginx.
  static std::string Binary() {
    if (const char* env = std::getenv("MJ_NGINX"); env != nullptr && *env != '\0') return env;
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"}) {
      if (::access(p, X_OK) == 0) return p;
    }
    return {};
  }

  explicit NginxServer(std::string docRoot, std::string extra = {})
      : docRoot_(std::filesystem::absolute(docRoot).string()), extra_(std::move(extra)) {
    binary_ = Binary();
    if (binary_.empty()) {
      error_ = "nginx not found (scripts/install-deps.sh installs nginx-light)";
      return;
    }
    char tmpl[] = "/tmp/mjnginx-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
      error_ = "cannot make a temporary prefix";
      return;
    }
    prefix_ = tmpl;
    // A port taken by someone else between the probe and nginx's bind: try another.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) Start();
  }
  ~NginxServer() {
    Stop();
    std::error_code ec;
    if (!prefix_.empty()) std::filesystem::remove_all(prefix_, ec);
  }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  const std::string& docRoot() const { return docRoot_; }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + (path.empty() || path[0] != '/' ? "/" : "") + path;
  }

  // The access log so far, one line per request: "<request line> <status> <range header>".
  std::vector<std::string> AccessLog() const {
    std::vector<std::string> lines;
    std::ifstream in(prefix_ + "/logs/access.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Requests whose line contains `fragment`.
  int CountRequests(const std::string& fragment) const {
    int n = 0;
    for (const auto& l : AccessLog()) n += l.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }
  // The same once at least `expected` such lines are there, or after `maxSeconds`: nginx writes
  // a request's line after it sent the reply, so a client holding its reply can look before
  // the line is written.
  int CountRequests(const std::string& fragment, int expected, double maxSeconds = 5.0) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    int n = CountRequests(fragment);
    while (n < expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      n = CountRequests(fragment);
    }
    return n;
  }

  // Stops nginx (fast shutdown, then a kill when it does not go) and reaps it.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!Reap(std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      Reap(std::chrono::seconds(5));
    }
    pid_ = -1;
  }

 private:
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof(a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
  }

  static bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    return ok;
  }

  bool Reap(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_ || r < 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  void WriteConfig() {
    namespace fs = std::filesystem;
    for (const char* d : {"logs", "tmp/body", "tmp/proxy", "tmp/fastcgi", "tmp/uwsgi", "tmp/scgi"}) {
      fs::create_directories(fs::path(prefix_) / d);
    }
    std::ostringstream c;
    c << "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    // A super-user master would hand its workers to "nobody"; stay the user who runs the test.
    if (::geteuid() == 0) c << "user root root;\n";
    c << "pid " << prefix_ << "/nginx.pid;\n"
      << "error_log " << prefix_ << "/logs/error.log warn;\n"
      << "events { worker_connections 256; }\n"
      << "http {\n"
      << "  log_format mj '$request $status $http_range';\n"
      << "  access_log " << prefix_ << "/logs/access.log mj;\n"
      << "  client_body_temp_path " << prefix_ << "/tmp/body;\n"
      << "  proxy_temp_path " << prefix_ << "/tmp/proxy;\n"
      << "  fastcgi_temp_path " << prefix_ << "/tmp/fastcgi;\n"
      << "  uwsgi_temp_path " << prefix_ << "/tmp/uwsgi;\n"
      << "  scgi_temp_path " << prefix_ << "/tmp/scgi;\n"
      << "  types { application/json json; application/zip zip; text/plain txt; }\n"
      << "  default_type application/octet-stream;\n"
      << "  sendfile on;\n  keepalive_timeout 30;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << port_ << ";\n"
      << "    root " << docRoot_ << ";\n"
      << "    client_max_body_size 1m;\n"
      // The static module refuses POST with 405; answer it with the file instead.
      << "    error_page 405 =200 $uri;\n"
      << "    " << extra_ << "\n"
      << "    location / { }\n"
      << "  }\n}\n";
    std::ofstream(prefix_ + "/nginx.conf") << c.str();
  }

  void Start() {
    port_ = FreePort();
    if (port_ == 0) {
      error_ = "no free loopback port";
      return;
    }
    WriteConfig();
    const std::string conf = prefix_ + "/nginx.conf";
    std::vector<std::string> args = {binary_, "-p", prefix_ + "/", "-c", conf, "-e", prefix_ + "/logs/error.log"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, binary_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      error_ = "cannot start " + binary_;
      return;
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up (port taken, bad config)
        pid_ = -1;
        std::ifstream in(prefix_ + "/logs/error.log");
        std::stringstream ss;
        ss << in.rdbuf();
        error_ = "nginx exited: " + ss.str();
        return;
      }
      if (Accepts(port_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    error_ = "nginx did not come up";
    Stop();
  }

  std::string binary_, docRoot_, extra_, prefix_, error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace mjtest
