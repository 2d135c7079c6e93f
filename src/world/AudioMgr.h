#pragma once
// AudioMgr: the clip cache behind every sound. A sound name is a key of the model
// configuration table (ModelConfig); its ResPath is the bundle that holds the clip. The cache
// loads a bundle once (requests made while it loads share the load), counts the references
// that callers hold, and once a minute purges the clips that nobody holds.
//
// Every caller that receives a clip holds one reference and gives it back with ReleaseAudio.
// A preload (Load without a callback) takes a reference that it never gives back, so the clip
// stays cached for the rest of the run. A clip is given back by the entry that handed it out,
// whatever the clip's own name.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/KivAsset.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Lifetime.h"

class AudioMgr {
 public:
  using AudioLoad = std::function<void(std::shared_ptr<engine::AudioClip>)>;

  // One pending bundle load.
  struct AudioLoader {
    std::string audioName;    // lower-case name of the first request
    std::string audioSrouce;  // bundle path
    std::vector<AudioLoad> onLoad;
  };
  // One cache entry.
  struct AudioAltas {
    std::string audioName;
    std::string audioSrouce;
    std::shared_ptr<KivBundle::KivAsset> asset;
    int32_t refCount = 0;
    std::weak_ptr<engine::AudioClip> handedOut;  // the clip getClip gave
    // The asset's main content as a clip, with one reference taken; null when it is none.
    std::shared_ptr<engine::AudioClip> getClip();
    // One reference back, and the release request for the bundle path.
    void releaseAudio();
    // Drops the asset when nobody holds it; whether it did.
    bool Destroy();
    void clear();
  };

  static AudioMgr* Instance();
  // The instance when there is one; never creates it.
  static AudioMgr* Current() { return _instance.get(); }

  // The clip of `name` with one reference for the caller, or null (unconfigured name, failed
  // bundle). A cached clip and an unconfigured name are answered before Load returns.
  static void Load(const std::string& name, AudioLoad callback);
  // Loads the clip into the cache without holding it.
  static void Load(const std::string& name);
  // The cached clip of `name` with one reference for the caller, as Load would hand it; null
  // when the name has no cached clip (Load then answers it).
  static std::shared_ptr<engine::AudioClip> TakeCached(const std::string& name);
  static void ReleaseAudio(const std::shared_ptr<engine::AudioClip>& clip);
  // Stops the purge timer; the instance and its cache remain.
  static void Release();
  // Forgets the instance and its cache (between tests and after quit).
  static void Reset();

  void LoadAudio(const std::string& name, AudioLoad callback);
  void releaseAudio(const std::shared_ptr<engine::AudioClip>& clip);
  // The minute's purge.
  void Purge();

  int32_t checkTimer() const { return _checkTimer; }
  // References held on the cached name; -1 when it is not cached.
  int32_t RefCount(const std::string& name) const;
  bool IsLoading(const std::string& path) const { return _loadPool.count(path) != 0; }
  size_t CachedCount() const { return _audioSroucePool.size(); }

  ~AudioMgr();

 private:
  AudioMgr();
  void onComplete(const std::string& path, const std::shared_ptr<KivBundle::KivAsset>& asset);
  void onFail(const std::string& path);

  static inline std::unique_ptr<AudioMgr> _instance;
  std::map<std::string, AudioLoader> _loadPool;
  std::map<std::string, AudioAltas> _audioSroucePool;
  int32_t _checkTimer = -1;
  int32_t _checkTime = 1;
  std::vector<std::string> _mRemoveLst;
  engine::Lifetime _life;
};
