#pragma once
// News for the main thread from work on other threads. A loop that waits between frames
// (WebRequestManager::Wait) sleeps while such work is under way instead of stepping frames
// that have nothing to do, and wakes as soon as the work posts a result.
//
// Work registers itself while it runs (BeginWork / EndWork, counted) and calls Post when it has
// something for the main thread. Only the waiting is affected: frames, clocks and the order in
// which results are delivered stay as they are.
#include <cstdint>

namespace engine {

class Wakeup {
 public:
  // Work on another thread whose result the main thread will pick up has started / is over
  // (any thread; each BeginWork is matched by one EndWork).
  static void BeginWork();
  static void EndWork();
  // Whether any registered work is under way.
  static bool workPending();
  // Wakes the main thread's wait, or the next one to start (any thread).
  static void Post();

  // The descriptor that becomes readable on Post (an eventfd), and the call that makes it
  // unreadable again; -1 when none could be made (waits then only time out).
  static int fd();
  static void Drain();
  // Waits at most maxMs milliseconds for a Post (main thread).
  static void WaitForPost(int32_t maxMs);
};

}  // namespace engine
