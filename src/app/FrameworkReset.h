#pragma once
// The one release of every framework singleton, in the quit order. The quit sequence runs it;
// test fixtures and tools run it in its Reset form to start over within one process.
//
// The order: the scripts' "OnApplicationQuit" (while every service they may call is still
// there), the tweens, the two Lua call managers, the settings, the configuration tables, the
// server clock, the module holder, the pools, the loading screen, the SDK agent, the voice
// agent, the timer service, the event trigger, the input manager, the app event bus, the Lua
// host, the file proxy, and the logger last, so errors during quit are still written. From its
// start the managers' Instance getters create nothing.
//
// Each step runs even when an earlier one threw; the error is written to the log.
enum class FrameworkRelease {
  // The app's quit: the quit flag stays set, process-lifetime state stays.
  Quit,
  // The same, then the state that lives for the whole process (paths, platform and app
  // configuration, the boot listener, the SDK registry, the logger itself, the asset system's
  // parts, the downloader, the UI service provider) is forgotten too and the quit flag cleared,
  // so a new start-up can follow.
  Reset,
};

void ReleaseFramework(FrameworkRelease mode);
