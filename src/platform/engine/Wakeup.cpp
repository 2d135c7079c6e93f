#include "platform/engine/Wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace engine {

namespace {

std::atomic<int32_t>& Pending() {
  static std::atomic<int32_t> n{0};
  return n;
}

}  // namespace

void Wakeup::BeginWork() { Pending().fetch_add(1); }

void Wakeup::EndWork() { Pending().fetch_sub(1); }

bool Wakeup::workPending() { return Pending().load() > 0; }

int Wakeup::fd() {
  // Made once and kept for the process: any thread may post at any time.
  static const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return wake;
}

void Wakeup::Post() {
  const int f = fd();
  if (f < 0) return;
  const uint64_t one = 1;
  // A full counter already wakes the waiter; nothing is lost when the write fails.
  [[maybe_unused]] const ssize_t n = ::write(f, &one, sizeof one);
}

void Wakeup::Drain() {
  const int f = fd();
  if (f < 0) return;
  uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = ::read(f, &value, sizeof value);
}

void Wakeup::WaitForPost(int32_t maxMs) {
  if (maxMs <= 0) return;
  const int f = fd();
  pollfd p{f, POLLIN, 0};
  if (f < 0) {
    ::poll(nullptr, 0, maxMs);
    return;
  }
  if (::poll(&p, 1, maxMs) > 0) Drain();
}

}  // namespace engine
