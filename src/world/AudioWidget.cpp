/*
 * Plays one-shot sounds through a child source belonging to this object, created when the first
 * clip arrives. Each sounding clip sits in _pools under the id of its countdown timer, and its
 * reference goes back to AudioMgr when that timer ends, or earlier through Stop or OnDestroy.
 */
#include "world/AudioWidget.h"

#include "core/TimerMgr.h"
#include "platform/engine/GameObject.h"
#include "world/AudioMgr.h"

void AudioWidget::playAudio(const std::string& audioName, float volume) {
  engine::Handle<AudioWidget> self(this);
  AudioMgr::Load(audioName, [self, volume](const std::shared_ptr<engine::AudioClip>& clip) {
    if (!clip) return;
    if (AudioWidget* w = self.get()) {
      w->onClip(volume, clip);
    } else {
      AudioMgr::ReleaseAudio(clip);
    }
  });
}

void AudioWidget::onClip(float volume, const std::shared_ptr<engine::AudioClip>& clip) {
  if (!_audioSource) {
    _target = transform();
    auto* child = engine::GameObject::Create(NAME);
    child->transform()->SetParent(transform(), false);
    _audioSource = child->AddComponent<engine::AudioSource>();
    _audioSource->playOnAwake(false);
    // A spatial blend of 0 makes the sound plain 2D, so distance to the listener does not change
    // its volume.
    _audioSource->spatialBlend(0.0f);
  }
  _audioSource->PlayOneShot(clip, volume);
  engine::Handle<AudioWidget> self(this);
  const int32_t timer = KivTimer::TimerMgr::SetCountDown(clip->length(), [self](int32_t id) {
    AudioWidget* w = self.get();
    if (w == nullptr) return;
    auto it = w->_pools.find(id);
    if (it == w->_pools.end()) return;
    AudioMgr::ReleaseAudio(it->second);
    w->_pools.erase(it);
  });
  if (timer > 0) {
    _pools[timer] = clip;
  } else {
    AudioMgr::ReleaseAudio(clip);  // no timer service: nothing would give it back
  }
}

void AudioWidget::Stop() {
  engine::AudioSource* src = _audioSource.get();
  // onClip creates the source before it stores a clip, so a piece that has not played yet has
  // nothing to give back.
  if (src == nullptr) return;
  src->Stop();
  for (const auto& [timer, clip] : _pools) {
    KivTimer::TimerMgr::Remove(timer);
    AudioMgr::ReleaseAudio(clip);
  }
  _pools.clear();
}

void AudioWidget::Dispose() {
  Stop();
  _audioSource.reset();
  _target.reset();
}

void AudioWidget::OnDestroy() {
  // Clips still held go back to the cache with the piece.
  for (const auto& [timer, clip] : _pools) {
    KivTimer::TimerMgr::Remove(timer);
    AudioMgr::ReleaseAudio(clip);
  }
  _pools.clear();
}
