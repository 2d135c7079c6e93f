#pragma once
// The process's memory readings from /proc, for benchmarks that report peak memory growth.
#include <cstdint>
#include <fstream>
#include <string>

namespace mjbench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when it is not there.
inline int64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(k, 0) == 0) return std::stoll(line.substr(k.size()));
  }
  return 0;
}

}  // namespace mjbench
