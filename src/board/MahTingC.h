#pragma once
// The ting calculator for scripts: the winning tiles of a ready hand (ting) and the discards
// that leave a hand ready (xTing), with one optional wildcard tile.
//
// Hands and results are client codes (first colour 1-9, second 11-19, third 21-29, fourth
// 31-39); laiNum is the wildcard's client code, 0 for none. The hand passed in is never
// changed. Each ting call writes its timing line to the log at debug level.
//
// The static functions are plain free-standing entry points so that the script binding can
// register them as they stand.
#include <cstdint>
#include <span>
#include <vector>

class MahTingC {
 public:
  static std::vector<int32_t> ting(std::span<const int32_t> arr, int32_t laiNum);
  static std::vector<int32_t> ting(const std::vector<int32_t>& arr, int32_t laiNum);
  static std::vector<int32_t> xTing(std::span<const int32_t> arr, int32_t laiNum);
  static std::vector<int32_t> xTing(const std::vector<int32_t>& arr, int32_t laiNum);

  // Writes a worked example to the log: a hand, its discards, and the winning tiles after each.
  void test();
};
