#pragma once
// AppAudioWidget: the app's global player on the object "AppAudio" (kept across scene loads),
// with a one-shot channel and a looping background-music channel on its child "AudioSource".
// Every play gets a uid (1, 2, 3, ...) by which scripts and effects stop it. A one-shot runs
// its completion action when its clip has played out or when it is stopped by uid; music
// replaces older music and never completes except when its clip fails to load.
//
// Stopping one uid stops that play's sound only: other one-shots sounding on the shared channel
// go on. StopAll also drops plays whose clip is still loading. A name without a clip (not
// configured, or its bundle failed) runs the completion action on the next frame when the
// answer comes while Play runs, so Play never calls back into its caller.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class AppAudioWidget : public engine::Behaviour {
 public:
  using OnPlayComplete = std::function<void()>;

  static constexpr const char* kObjectName = "AppAudio";
  static constexpr const char* ConstAudioName = "AppAudio";
  static constexpr const char* ConstAudioSourceName = "AudioSource";

  struct AudioTimeData {
    int32_t timerid = 0;
    int32_t uid = 0;
    int32_t shot = 0;  // the one-shot on the channel
    OnPlayComplete onPlayComplete;
  };

  // Once: creates "AppAudio" (kept across scene loads) with the player; later calls do nothing.
  static void initilize();
  // Disposes the player when it exists (its object goes with it) and forgets it.
  static void Release();
  // The player, or null.
  static AppAudioWidget* Instance() { return _instance.get(); }

  // The new play's uid, or 0 without a player.
  static int32_t Play(const std::string& audioName, float volume, bool isLoop, OnPlayComplete onComplete);
  static void StopById(int32_t uid);
  // Like Play without a completion, except that a looping sound plays on a source of its own
  // instead of the background loop: the music keeps playing, and stopping this uid stops only
  // this sound. Effects play their sounds this way.
  static int32_t PlayApart(const std::string& audioName, float volume, bool isLoop);
  static void StopAll();
  static void SetBGMVolume(float volume);
  // Deactivate and reactivate "AppAudio": both channels fall silent, and music starts again.
  static void StopAudioWidget();
  static void StartAudioWidget();

  int32_t playAudio(const std::string& audioName, float volume, bool isLoop, OnPlayComplete onComplete,
                    bool apart = false);
  // Looping sounds playing apart from the background loop.
  size_t ApartCount() const { return _apartSources.size(); }
  void stopAudioById(int32_t uid, bool forced);
  void stopAll();
  void Dispose();

  engine::AudioSource* OneShotSource() const { return _audioSource.get(); }
  engine::AudioSource* LoopSource() const { return _audioLoopSource.get(); }
  int32_t LoopAudioUid() const { return _loopAudioUid; }
  size_t PlayCount() const { return _uidAudioMap.size(); }
  size_t HeldClipCount() const { return _pools.size(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  void onClip(int32_t uid, float volume, bool isLoop, bool apart, OnPlayComplete onComplete,
              const std::shared_ptr<engine::AudioClip>& clip);

  // The nodes of a map's ended entries, kept for the next plays: a steady stream of one-shots
  // then allocates no map nodes. An entry given back has its value reset (what it held ends).
  template <class Map>
  class Spare {
   public:
    Spare() = default;
    Spare(const Spare&) {}  // a copy starts without spare nodes
    Spare& operator=(const Spare&) { return *this; }
    typename Map::mapped_type& at(Map& m, typename Map::key_type key) {
      if (auto it = m.find(key); it != m.end()) return it->second;
      if (nodes_.empty()) return m.try_emplace(key).first->second;
      typename Map::node_type node = std::move(nodes_.back());
      nodes_.pop_back();
      node.key() = key;
      return m.insert(std::move(node)).position->second;
    }
    void erase(Map& m, typename Map::iterator it) {
      typename Map::node_type node = m.extract(it);
      node.mapped() = typename Map::mapped_type();
      if (nodes_.size() < kKept) nodes_.push_back(std::move(node));
    }
    void erase(Map& m, typename Map::key_type key) {
      if (auto it = m.find(key); it != m.end()) erase(m, it);
    }
    void clear(Map& m) {
      while (!m.empty()) erase(m, m.begin());
    }

   private:
    static constexpr size_t kKept = 256;
    std::vector<typename Map::node_type> nodes_;
  };
  std::map<int32_t, engine::Handle<engine::AudioSource>> _apartSources;
  void onCountDown(int32_t timerId);
  static void Complete(const OnPlayComplete& fn);

  static inline engine::Handle<AppAudioWidget> _instance;
  engine::Handle<engine::AudioSource> _audioSource;
  engine::Handle<engine::AudioSource> _audioLoopSource;
  engine::Handle<engine::Transform> _target;
  int32_t _audioUID = 0;
  int32_t _loopAudioUid = 0;
  std::map<int32_t, std::string> _uidAudioMap;
  std::map<int32_t, std::shared_ptr<engine::AudioClip>> _pools;
  std::map<int32_t, AudioTimeData> _timePools;
  Spare<std::map<int32_t, std::string>> _spareNames;
  Spare<std::map<int32_t, std::shared_ptr<engine::AudioClip>>> _spareClips;
  Spare<std::map<int32_t, AudioTimeData>> _spareTimes;
  bool _inPlay = false;
};
