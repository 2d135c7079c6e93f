#pragma once
// Test support for the logger and the log upload: a loopback log server that records every
// request, a decoder for upload bodies, and the reset that puts the process-wide logging state
// back between tests.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/KivJson.h"
#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "foundation/MurLogThread.h"
#include "foundation/StaticExpansion.h"
#include "support/LoopbackHttp.h"

namespace logtest {

struct Received {
  std::string method, path, version, body;
  httplib::Headers headers;
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
};

// Records requests to any path; replies 200 with `reply`. While `hold` is set, handlers wait
// until Release() (or the server's end) before they answer.
class LogServer {
 public:
  LogServer() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      Received r;
      r.method = req.method;
      r.path = req.path;
      r.version = req.version;
      r.body = req.body;
      for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
      std::unique_lock lock(mutex_);
      requests_.push_back(std::move(r));
      cv_.notify_all();
      if (hold_) cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !hold_; });
      res.status = status_;
      res.set_content(reply_, "text/plain");
    };
    server_.http().Post(".*", handler);
    server_.http().Get(".*", handler);
    server_.Start();
  }
  ~LogServer() {
    Release();
    server_.Stop();
  }

  std::string Url(const std::string& path = "/clientlog") const { return server_.url(path); }
  int port() const { return server_.port(); }
  void SetReply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    reply_ = std::move(body);
  }
  void Hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    cv_.notify_all();
  }
  // Waits (bounded by real time) until at least n requests arrived.
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
  }
  std::vector<Received> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

 private:
  mjtest::LoopbackServer server_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Received> requests_;
  bool hold_ = false;
  int status_ = 200;
  std::string reply_ = "ok";
};

// An upload body taken apart: member names in order, the decoded entries and the other values.
struct Upload {
  bool valid = false;
  std::vector<std::string> members;
  std::vector<std::string> entries;  // each Base64 text decoded and gunzipped
  int64_t time = -1;
  std::string appTag, version;
};

inline Upload Decode(const std::string& body) {
  Upload u;
  KivJson::JsonValue v = KivJson::Json::Deserialize(body);
  const auto* obj = v.As<KivJson::JsonObject>();
  if (obj == nullptr) return u;
  for (const auto& m : *obj) u.members.push_back(m.first);
  if (const auto* msg = v.Find("msg"); msg != nullptr) {
    if (const auto* arr = msg->As<KivJson::JsonArray>()) {
      for (const auto& e : *arr) {
        const auto* text = e.As<std::string>();
        if (text == nullptr) return u;
        std::vector<uint8_t> gz = KivUtils::StaticExpansion::Base64Decode(*text);
        std::vector<uint8_t> raw = KivUtils::StaticExpansion::Gunzip(gz.data(), gz.size());
        u.entries.emplace_back(raw.begin(), raw.end());
      }
    }
  }
  if (const auto* t = v.Find("time"); t != nullptr && t->As<int64_t>() != nullptr) u.time = *t->As<int64_t>();
  if (const auto* a = v.Find("appTag"); a != nullptr && a->As<std::string>() != nullptr)
    u.appTag = *a->As<std::string>();
  if (const auto* s = v.Find("version"); s != nullptr && s->As<std::string>() != nullptr)
    u.version = *s->As<std::string>();
  u.valid = true;
  return u;
}

// Every process-wide logging state back to the start: no logger, no uploader, nothing plugged.
inline void ResetLogging() {
  KivUtils::LogUtils::Register(nullptr);
  KivUtils::MurLog::Reset();
  KivUtils::MurLog::SetLogPathProvider(nullptr);
}

}  // namespace logtest
