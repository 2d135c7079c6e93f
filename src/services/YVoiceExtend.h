#pragma once
// The scripts' facade of the voice-message agent. Start-up initialises the agent; quit
// releases it.
class YVoiceExtend {
 public:
  // Initialises the voice-message agent once; later calls do nothing until Release.
  static void init();
  static void Release();
  static bool initialised() { return initialised_; }

 private:
  static inline bool initialised_ = false;
};
