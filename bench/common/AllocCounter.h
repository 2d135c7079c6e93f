#pragma once
// Counts heap allocations through a replacement global operator new, so a benchmark can report
// how many allocations its timed part made. It replaces the program's operator new: include it
// from exactly one source file of a benchmark program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace mjbench {

inline std::atomic<int64_t> g_allocations{0};

// Allocations made so far in the whole program.
inline int64_t Allocations() { return g_allocations.load(); }

}  // namespace mjbench

void* operator new(std::size_t size) {
  mjbench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
