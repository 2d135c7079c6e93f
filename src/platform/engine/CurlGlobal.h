#pragma once
// libcurl's process-wide start-up, done once for every user of its easy and multi interfaces
// (the engine's web requests and the blocking HTTP helper).
#include <curl/curl.h>

#include <mutex>

namespace engine {

inline void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace engine
