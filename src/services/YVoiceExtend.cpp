/*
 * Passes each script call on to the current voice agent. Most calls go through Instance, which may
 * make the agent; when it gives null because the app is not running, the call does nothing and a
 * delegate passed in is not called. Delegates are moved along, since the facade keeps no copy.
 */
#include "services/YVoiceExtend.h"

using YVoice::YVoiceAgent;

void YVoiceExtend::init() {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->init();
}
void YVoiceExtend::login(const std::string& nike, int64_t uid) {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->login(nike, uid);
}
void YVoiceExtend::logout() {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->logout();
}
void YVoiceExtend::stop() {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->stop();
}
void YVoiceExtend::recordStart() {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->recordStart();
}
void YVoiceExtend::endRecord(YVoiceAgent::RecordHandle handle) {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->endRecord(std::move(handle));
}
void YVoiceExtend::play(const std::string& url, int32_t pos) {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->play(url, pos);
}
void YVoiceExtend::donwload(const std::string& url, int32_t pos, YVoiceAgent::DownloadHandle handle) {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->donwload(url, pos, std::move(handle));
}
void YVoiceExtend::playFile(const std::string& fileid, const std::string& url, int32_t pos,
                            YVoiceAgent::PlayFileHandle handle) {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->playFile(fileid, url, pos, std::move(handle));
}
void YVoiceExtend::stopPlayFile() {
  if (YVoiceAgent* a = YVoiceAgent::Instance()) a->stopPlayFile();
}
// Goes straight to the static Release, so quitting does not make an agent just to destroy it.
void YVoiceExtend::Release() { YVoiceAgent::Release(); }

bool YVoiceExtend::initialised() {
  // Current is used here so that asking about the state does not create the agent.
  YVoiceAgent* a = YVoiceAgent::Current();
  return a != nullptr && a->inited;
}
