#pragma once
// Whether the app's quit sequence has begun. From then on the managers' Instance getters stop
// making new managers, so a service released early in the sequence is not brought back by a
// later step (or by a script's quit function) that happens to ask for it. Outside quit a getter
// still makes a new service after a release.
//
// Main thread only.
class AppLifecycle {
 public:
  static bool IsQuitting() { return quitting_; }
  // Marks the start of the quit sequence.
  static void BeginQuit() { quitting_ = true; }
  // Back to running (the framework reset of tests and tools, after the sequence has run).
  static void EndQuit() { quitting_ = false; }

 private:
  static inline bool quitting_ = false;
};
