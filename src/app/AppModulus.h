#pragma once
// The module holder: its creation starts the UI service provider (with the game's downloader)
// and the app audio; its release takes down the audio, the effects, the player camera and the
// UI root "Canvas(Clone)".
#include <memory>

class AppModulus {
 public:
  static constexpr const char* kCanvasName = "Canvas(Clone)";

  // Creates the holder once; creating it starts the modules.
  static void initilize();
  // Releases the modules and drops the holder; nothing without one.
  static void Release();
  static AppModulus* Instance() { return _instance.get(); }

  // The app's pause and resume hooks; they do nothing.
  static void OnAppPause() {}
  static void OnAppResume() {}
  void onPause() {}
  void onResume() {}

  ~AppModulus();

 private:
  AppModulus();
  void Dispose();

  static inline std::unique_ptr<AppModulus> _instance;
};
