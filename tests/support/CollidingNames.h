// Member names crafted to collide under the unkeyed FNV-1a hash, for the tests and benchmarks
// of the JSON member index.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mjtest {

// 2^bits names that collide under the unkeyed FNV-1a hash in the low 24 bits (the low bits of
// its state depend only on the low bits before them, so colliding blocks chain).
inline std::vector<std::string> FnvCollidingNames(int bits) {
  std::mt19937 rng(5);
  auto fnv = [](uint32_t h, const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
  };
  std::uniform_int_distribution<int> letter('a', 'z');
  uint32_t state = 2166136261u;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int step = 0; step < bits; ++step) {
    std::unordered_map<uint32_t, std::string> seen;
    for (;;) {
      std::string block(4, ' ');
      for (char& c : block) c = static_cast<char>(letter(rng));
      auto [it, fresh] = seen.emplace(fnv(state, block) & 0xFFFFFFu, block);
      if (!fresh && it->second != block) {
        pairs.emplace_back(it->second, block);
        state = fnv(state, block);
        break;
      }
    }
  }
  std::vector<std::string> names(size_t{1} << bits);
  for (size_t i = 0; i < names.size(); ++i)
    for (int step = 0; step < bits; ++step) names[i] += (i >> step) & 1 ? pairs[step].second : pairs[step].first;
  return names;
}

}  // namespace mjtest
