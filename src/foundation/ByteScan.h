#pragma once
// Word-at-a-time byte tests and the over-read rule shared by the JSON reader and writer.
#include <cstdint>

namespace KivJson::scan {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
// A high bit set in every byte of x that is 0 (only the lowest such byte is exact).
inline uint64_t HasZeroByte(uint64_t x) { return (x - kOnes) & ~x & kHighs; }
inline uint64_t HasByte(uint64_t x, uint8_t b) { return HasZeroByte(x ^ (kOnes * b)); }

// Whether a 16-byte block may be read past the end of a text where it stays within the page
// (it cannot fault; the bytes beyond are masked off). Not under the sanitizers, which would
// report the bytes read.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOverRead = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kOverRead = false;
#else
constexpr bool kOverRead = true;
#endif
#else
constexpr bool kOverRead = true;
#endif

inline bool BlockInPage(const void* q) { return (reinterpret_cast<uintptr_t>(q) & 4095) <= 4096 - 16; }

}  // namespace KivJson::scan
