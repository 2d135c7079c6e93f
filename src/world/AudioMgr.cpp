/*
 * Hands out counted references to sound clips, found by lower-case name. LoadAudio answers from
 * _audioSroucePool, joins a load already waiting in _loadPool under the same path, or starts a new
 * one that ends in onComplete or onFail. TakeCached serves only what is already there, which lets
 * a caller skip the callback route. References come back through releaseAudio, which only lowers
 * the count; the entry itself goes when the timer runs Purge.
 */
#include "world/AudioMgr.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "assets/AssetMgr.h"
#include "assets/ConfMgr.h"
#include "assets/ModelConfig.h"
#include "core/TimerMgr.h"
#include "platform/engine/ResourcesAssets.h"

namespace {

std::string Lower(const std::string& s) {
  std::string out = s;
  // The characters pass through unsigned char because std::tolower is undefined for negative
  // values, which a plain char can hold.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Callbacks of the cache may throw; the cache goes on.
void CallQuietly(const AudioMgr::AudioLoad& cb, const std::shared_ptr<engine::AudioClip>& clip) {
  if (!cb) return;
  try {
    cb(clip);
  } catch (...) {
  }
}

}  // namespace

// ---- entries ----

std::shared_ptr<engine::AudioClip> AudioMgr::AudioAltas::getClip() {
  auto clip = asset ? std::dynamic_pointer_cast<engine::AudioClip>(asset->Content()) : nullptr;
  // The count rises even when the content is not a clip and null is returned. TakeCached therefore
  // checks the content before calling this, and LoadAudio discards the entry when it gets null.
  ++refCount;
  // Only a weak pointer is kept: it lets releaseAudio recognise the clip later without keeping it
  // alive.
  if (clip) handedOut = clip;
  return clip;
}

void AudioMgr::AudioAltas::releaseAudio() {
  --refCount;
  KivBundle::AssetLoader::ReleaseAsset(audioSrouce, false);
}

bool AudioMgr::AudioAltas::Destroy() {
  if (refCount > 0) return false;
  asset.reset();
  return true;
}

void AudioMgr::AudioAltas::clear() {
  refCount = 0;
  asset.reset();
}

// ---- the cache ----

AudioMgr::AudioMgr() {
  _checkTimer = KivTimer::TimerMgr::SetEveryMinute(
      [token = _life.token()](int32_t, int32_t) {
        if (!token.alive()) return;
        if (AudioMgr* m = AudioMgr::Current()) m->Purge();
      },
      _checkTime);
}

AudioMgr::~AudioMgr() {
  // The token ends first, so a purge callback that still fires sees it dead and returns without
  // touching the cache.
  _life.End();
  if (_checkTimer > 0) KivTimer::TimerMgr::Remove(_checkTimer);
}

AudioMgr* AudioMgr::Instance() {
  if (!_instance) _instance.reset(new AudioMgr());
  return _instance.get();
}

void AudioMgr::Load(const std::string& name, AudioLoad callback) { Instance()->LoadAudio(name, std::move(callback)); }

void AudioMgr::Load(const std::string& name) {
  // A preload holds its reference for good (one shared empty callback takes them all), so the
  // clip stays cached through every purge.
  static const AudioLoad preload = [](const std::shared_ptr<engine::AudioClip>&) {};
  Instance()->LoadAudio(name, preload);
}

std::shared_ptr<engine::AudioClip> AudioMgr::TakeCached(const std::string& name) {
  AudioMgr* m = Current();
  if (m == nullptr) return nullptr;
  // Names are mostly lower case already: those are looked up without a lowered copy.
  const bool lower = std::none_of(name.begin(), name.end(), [](unsigned char c) { return std::isupper(c) != 0; });
  auto hit = lower ? m->_audioSroucePool.find(name) : m->_audioSroucePool.find(Lower(name));
  if (hit == m->_audioSroucePool.end() || !hit->second.asset) return nullptr;
  if (!std::dynamic_pointer_cast<engine::AudioClip>(hit->second.asset->Content())) return nullptr;
  return hit->second.getClip();
}

void AudioMgr::ReleaseAudio(const std::shared_ptr<engine::AudioClip>& clip) {
  if (AudioMgr* m = Current()) m->releaseAudio(clip);
}

void AudioMgr::Release() {
  AudioMgr* m = Current();
  if (m == nullptr) return;
  if (m->_checkTimer > 0) KivTimer::TimerMgr::Remove(m->_checkTimer);
  // With the id at -1 the destructor does not remove the same timer a second time.
  m->_checkTimer = -1;
}

void AudioMgr::Reset() { _instance.reset(); }

int32_t AudioMgr::RefCount(const std::string& name) const {
  auto it = _audioSroucePool.find(Lower(name));
  return it == _audioSroucePool.end() ? -1 : it->second.refCount;
}

void AudioMgr::LoadAudio(const std::string& rawName, AudioLoad callback) {
  const std::string name = Lower(rawName);
  auto hit = _audioSroucePool.find(name);
  if (hit != _audioSroucePool.end()) {
    if (auto clip = hit->second.getClip()) {
      CallQuietly(callback, clip);
      return;
    }
    // The entry exists but its content gives no clip, so it is dropped and the name goes through a
    // fresh load below.
    hit->second.clear();
    _audioSroucePool.erase(hit);
  }
  std::string path;
  if (auto rec = KivUtils::ConfMgr::Get<KivBundle::ModelConfig>(name)) path = rec->ResPath;
  if (path.empty()) {
    CallQuietly(callback, nullptr);
    return;
  }
  // Pending loads are keyed by path, not name: two names with the same ResPath share one load, and
  // its result is cached under the name that asked first.
  auto pending = _loadPool.find(path);
  if (pending != _loadPool.end()) {
    pending->second.onLoad.push_back(std::move(callback));
    return;
  }
  AudioLoader loader{name, path, {}};
  loader.onLoad.push_back(std::move(callback));
  // The loader is registered before the request goes out, so an answer that comes during the call
  // still finds it by path.
  _loadPool.emplace(path, std::move(loader));
  auto owner = KivBundle::CallbackOwner::Token(_life.token());
  KivBundle::AssetLoader::WWW(
      path,
      KivBundle::AssetComplete(
          owner, [this](const std::string& p, std::shared_ptr<KivBundle::KivAsset> a) { onComplete(p, a); }),
      KivBundle::AssetFail(owner, [this](const std::string& p) { onFail(p); }), nullptr, true, false, false);
}

void AudioMgr::onComplete(const std::string& path, const std::shared_ptr<KivBundle::KivAsset>& asset) {
  if (!asset) {
    onFail(path);
    return;
  }
  auto it = _loadPool.find(path);
  if (it == _loadPool.end()) return;
  // The loader is moved out and erased before its callbacks run. A callback may request the same
  // sound again, and must not add to the list being walked.
  AudioLoader loader = std::move(it->second);
  _loadPool.erase(it);
  AudioAltas& entry = _audioSroucePool[loader.audioName];
  entry.audioName = loader.audioName;
  entry.audioSrouce = path;
  entry.asset = asset;
  // Counting starts at zero and each getClip below adds one: three requests sharing this load
  // leave refCount at 3, and three releases bring it back to 0.
  entry.refCount = 0;
  for (const AudioLoad& cb : loader.onLoad) {
    // Each caller holds its own reference. The entry is looked up again: a callback may have
    // changed the cache.
    auto e = _audioSroucePool.find(loader.audioName);
    CallQuietly(cb, e == _audioSroucePool.end() ? nullptr : e->second.getClip());
  }
}

void AudioMgr::onFail(const std::string& path) {
  auto it = _loadPool.find(path);
  if (it == _loadPool.end()) return;
  AudioLoader loader = std::move(it->second);
  // With the pending entry gone, a callback that asks again starts a new load instead of joining
  // the failed one.
  _loadPool.erase(it);
  for (const AudioLoad& cb : loader.onLoad) CallQuietly(cb, nullptr);
}

void AudioMgr::releaseAudio(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) return;
  // The entry that handed the clip out; its name need not be the clip's own.
  for (auto& [key, entry] : _audioSroucePool) {
    if (entry.handedOut.lock() == clip) {
      entry.releaseAudio();
      return;
    }
  }
  // When no entry recognises the clip as the one it handed out, the clip's own name is tried as
  // the key; if that is not cached either, nothing is counted.
  auto it = _audioSroucePool.find(Lower(clip->name()));
  if (it != _audioSroucePool.end()) it->second.releaseAudio();
}

void AudioMgr::Purge() {
  if (_audioSroucePool.empty()) return;
  _mRemoveLst.clear();
  // Keys are collected first and erased afterwards, since erasing inside this loop would
  // invalidate its iterator. A clip released and requested again between two purges is still
  // served from the cache.
  for (auto& [key, entry] : _audioSroucePool) {
    if (entry.Destroy()) _mRemoveLst.push_back(key);
  }
  for (const std::string& k : _mRemoveLst) _audioSroucePool.erase(k);
  if (!_mRemoveLst.empty()) {
    engine::ResourcesAssets::UnloadUnusedAssets();
    _mRemoveLst.clear();
  }
}
