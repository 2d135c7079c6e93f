/*
 * Gives every play a uid, gets its clip from AudioMgr at once or after a load, and lets onClip
 * send it to the one-shot channel, a source of its own or the background loop. _uidAudioMap tells
 * which plays are still wanted, _pools holds the clip references to give back, and _timePools ties
 * one-shots to their countdown timers. A single play ends in stopAudioById, all of them together
 * in stopAll. The static calls act on the registered player and do nothing without one, so
 * initilize has to come first.
 */
#include "world/AppAudioWidget.h"

#include <exception>

#include "core/AppLifecycle.h"
#include "core/TimerMgr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "world/AppAudioListenerWidget.h"
#include "world/AudioMgr.h"

void AppAudioWidget::initilize() {
  if (_instance || AppLifecycle::IsQuitting()) return;
  auto* go = engine::GameObject::Create(kObjectName);
  engine::Object::DontDestroyOnLoad(go);
  _instance = go->AddComponent<AppAudioWidget>();
}

void AppAudioWidget::Release() {
  if (AppAudioWidget* w = _instance.get()) {
    // Dispose comes before the object is destroyed: it gives back the held clips and removes the
    // timers, while OnDestroy only forgets the instance.
    w->Dispose();
    if (engine::GameObject* go = w->gameObject()) engine::Object::DestroyImmediate(go);
  }
  _instance.reset();
}

void AppAudioWidget::Awake() {
  _target = transform();
  if (AppAudioListenerWidget* l = AppAudioListenerWidget::Instance()) l->Attach(gameObject());
  auto* child = engine::GameObject::Create(ConstAudioSourceName);
  child->transform()->SetParent(transform(), false);
  _audioSource = child->AddComponent<engine::AudioSource>();
  _audioSource->playOnAwake(false);
  _audioLoopSource = child->AddComponent<engine::AudioSource>();
  _audioLoopSource->loop(true);
}

void AppAudioWidget::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}

void AppAudioWidget::Complete(const OnPlayComplete& fn) {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  }
}

int32_t AppAudioWidget::Play(const std::string& audioName, float volume, bool isLoop, OnPlayComplete onComplete) {
  AppAudioWidget* w = _instance.get();
  return w ? w->playAudio(audioName, volume, isLoop, std::move(onComplete)) : 0;
}

void AppAudioWidget::StopById(int32_t uid) {
  if (AppAudioWidget* w = _instance.get()) w->stopAudioById(uid, true);
}

int32_t AppAudioWidget::PlayApart(const std::string& audioName, float volume, bool isLoop) {
  AppAudioWidget* w = _instance.get();
  return w ? w->playAudio(audioName, volume, isLoop, nullptr, true) : 0;
}

void AppAudioWidget::StopAll() {
  if (AppAudioWidget* w = _instance.get()) w->stopAll();
}

void AppAudioWidget::SetBGMVolume(float volume) {
  if (AppAudioWidget* w = _instance.get()) {
    if (engine::AudioSource* s = w->_audioLoopSource.get()) s->volume(volume);
  }
}

void AppAudioWidget::StopAudioWidget() {
  if (AppAudioWidget* w = _instance.get()) w->gameObject()->SetActive(false);
}

void AppAudioWidget::StartAudioWidget() {
  if (AppAudioWidget* w = _instance.get()) w->gameObject()->SetActive(true);
}

int32_t AppAudioWidget::playAudio(const std::string& audioName, float volume, bool isLoop, OnPlayComplete onComplete,
                                  bool apart) {
  const int32_t uid = ++_audioUID;
  // The name entry also marks the play as still wanted: stopping erases it, and onClip gives back
  // a clip whose uid has no entry. It must be in place before the clip is asked for, since a
  // cached clip reaches onClip within this call.
  _spareNames.at(_uidAudioMap, uid) = audioName;
  _inPlay = true;
  if (std::shared_ptr<engine::AudioClip> cached = AudioMgr::TakeCached(audioName)) {
    // A cached clip is answered at once, as the cache answers a load; its failures stay here.
    try {
      onClip(uid, volume, isLoop, apart, std::move(onComplete), cached);
    } catch (...) {
    }
    _inPlay = false;
    return uid;
  }
  // The player may be destroyed while the clip loads, so the callback holds a handle and returns
  // the clip's reference itself when the player is gone.
  engine::Handle<AppAudioWidget> self(this);
  AudioMgr::Load(audioName,
                 [self, uid, volume, isLoop, apart, onComplete](const std::shared_ptr<engine::AudioClip>& clip) {
                   if (AppAudioWidget* w = self.get()) {
                     w->onClip(uid, volume, isLoop, apart, onComplete, clip);
                   } else if (clip) {
                     AudioMgr::ReleaseAudio(clip);
                   }
                 });
  _inPlay = false;
  return uid;
}

void AppAudioWidget::onClip(int32_t uid, float volume, bool isLoop, bool apart, OnPlayComplete onComplete,
                            const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) {
    if (!onComplete) return;
    if (_inPlay) {
      // Answered inside Play: the caller has not even got its uid yet.
      engine::Handle<AppAudioWidget> self(this);
      engine::Player::CallNextFrame([self, onComplete] {
        if (self.get() != nullptr) Complete(onComplete);
      });
    } else {
      Complete(onComplete);
    }
    return;
  }
  if (_uidAudioMap.find(uid) == _uidAudioMap.end()) {
    AudioMgr::ReleaseAudio(clip);  // stopped while it loaded
    return;
  }
  if (!isLoop) {
    engine::AudioSource* src = _audioSource.get();
    int32_t shot = 0;
    if (src != nullptr) {
      src->loop(false);
      shot = src->PlayOneShot(clip, volume);
    }
    // The player is found again when the timer ends: a callback without captures is stored in
    // place, and a player made since answers only for its own timers.
    const int32_t timer = KivTimer::TimerMgr::SetCountDown(clip->length(), [](int32_t id) {
      if (AppAudioWidget* w = Instance()) w->onCountDown(id);
    });
    _spareTimes.at(_timePools, uid) = AudioTimeData{timer, uid, shot, std::move(onComplete)};
    _spareClips.at(_pools, uid) = clip;
    return;
  }
  if (apart) {
    engine::AudioSource* own = nullptr;
    if (engine::AudioSource* src = _audioSource.get()) {
      // Each apart sound gets a new source beside the shared channels, so it also falls silent
      // when "AppAudio" is deactivated. stopAudioById destroys that source again.
      if (engine::GameObject* holder = src->gameObject()) own = holder->AddComponent<engine::AudioSource>();
    }
    if (own != nullptr) {
      own->playOnAwake(false);
      own->volume(volume);
      own->clip(clip);
      own->loop(true);
      own->Play();
      _apartSources[uid] = own;
    }
    _spareClips.at(_pools, uid) = clip;
    return;
  }
  // Loads can finish out of order. If music 3 is still loading when music 4 arrives, _loopAudioUid
  // becomes 4, and the late clip of 3 is turned away because 3 < 4.
  if (uid < _loopAudioUid) {
    AudioMgr::ReleaseAudio(clip);  // newer music is already on
    return;
  }
  // The old music is ended before the new clip is set: stopAudioById stops the loop source and
  // zeroes _loopAudioUid, which would silence the new music if done afterwards.
  if (_loopAudioUid != 0) stopAudioById(_loopAudioUid, false);
  if (engine::AudioSource* loop = _audioLoopSource.get()) {
    loop->clip(clip);
    loop->loop(true);
    loop->Play();
  }
  _loopAudioUid = uid;
  _spareClips.at(_pools, uid) = clip;
}

void AppAudioWidget::onCountDown(int32_t timerId) {
  for (const auto& [uid, data] : _timePools) {
    if (data.timerid == timerId) {
      // stopAudioById erases the entry this loop stands on, so the loop must be left right after
      // it.
      stopAudioById(uid, false);
      return;
    }
  }
}

// Ends one play. `forced` is true for a stop by uid, when the timer still runs and the one-shot
// may still sound, so both are cut; it is false when the timer has just ended or newer music takes
// over. A one-shot's completion runs either way. A second call for the same uid finds no held clip
// and returns early.
void AppAudioWidget::stopAudioById(int32_t uid, bool forced) {
  _spareNames.erase(_uidAudioMap, uid);
  auto held = _pools.find(uid);
  if (held == _pools.end()) return;  // never handed out, over, or still loading
  AudioMgr::ReleaseAudio(held->second);
  _spareClips.erase(_pools, held);
  if (auto own = _apartSources.find(uid); own != _apartSources.end()) {
    if (engine::AudioSource* src = own->second.get()) {
      src->Stop();
      engine::Object::Destroy(src);
    }
    _apartSources.erase(own);
  }
  if (uid == _loopAudioUid) {
    _loopAudioUid = 0;
    if (engine::AudioSource* loop = _audioLoopSource.get()) loop->Stop();
  }
  auto timed = _timePools.find(uid);
  if (timed == _timePools.end()) return;
  // The data is moved out and its entry erased before the completion runs, because that action may
  // start or stop plays and so change these maps. Stopping the same uid from inside it then does
  // nothing.
  AudioTimeData data = std::move(timed->second);
  _spareTimes.erase(_timePools, timed);
  if (forced) {
    KivTimer::TimerMgr::Remove(data.timerid);
    if (engine::AudioSource* src = _audioSource.get()) src->StopOneShot(data.shot);
  }
  Complete(data.onPlayComplete);
}

// Ends everything without running any completion. _audioUID is not reset, so a clip that arrives
// late for an old uid cannot be mistaken for a newer play.
void AppAudioWidget::stopAll() {
  if (engine::AudioSource* s = _audioSource.get()) s->Stop();
  if (engine::AudioSource* s = _audioLoopSource.get()) s->Stop();
  for (const auto& [uid, data] : _timePools) KivTimer::TimerMgr::Remove(data.timerid);
  for (const auto& [uid, clip] : _pools) AudioMgr::ReleaseAudio(clip);
  _spareClips.clear(_pools);
  _spareTimes.clear(_timePools);
  for (auto& [uid, h] : _apartSources) {
    if (engine::AudioSource* src = h.get()) {
      src->Stop();
      engine::Object::Destroy(src);
    }
  }
  _apartSources.clear();
  _spareNames.clear(_uidAudioMap);  // plays still loading are given back when their clip arrives
  _loopAudioUid = 0;
}

void AppAudioWidget::Dispose() {
  // The sources must still be reachable here, so their handles are dropped only after stopAll.
  stopAll();
  _audioSource.reset();
  _audioLoopSource.reset();
}
