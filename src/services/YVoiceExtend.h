#pragma once
// The scripts' facade of the voice-message agent: every operation forwards to the agent (made
// on first use while the app runs). Start-up calls init; quit calls Release.
#include <cstdint>
#include <string>

#include "services/YVoiceAgent.h"

class YVoiceExtend {
 public:
  static void init();
  static void login(const std::string& nike, int64_t uid);
  static void logout();
  static void stop();
  static void recordStart();
  static void endRecord(YVoice::YVoiceAgent::RecordHandle handle);
  static void play(const std::string& url, int32_t pos);
  static void donwload(const std::string& url, int32_t pos, YVoice::YVoiceAgent::DownloadHandle handle);
  static void playFile(const std::string& fileid, const std::string& url, int32_t pos,
                       YVoice::YVoiceAgent::PlayFileHandle handle);
  static void stopPlayFile();
  static void Release();
  // Whether the agent exists and has been initialised.
  static bool initialised();
};
