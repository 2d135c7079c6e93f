#pragma once
// Audio sources and the listener. No sound device is opened: a source keeps time on the
// engine clock (Time::realtimeSinceStartupAsDouble, virtual in tests), so a clip that does not
// loop stops being played once its length has passed, and every play, one-shot, stop, pause
// and resume goes into a play log that tests and tools read.
//
// A source plays one clip of its own (Play, Stop, Pause, UnPause, `time`) and any number of
// one-shots over it (PlayOneShot); `isPlaying` is true while either sounds. Disabling the
// source or deactivating its object stops it; enabling it plays its clip when `playOnAwake`
// is set. AudioListener::pause holds every source until it is cleared.
//
// Prefab fields of AudioSource: "clip" (an audio clip by name), "volume", "loop",
// "spatialBlend", "mute", "playOnAwake".
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

namespace engine {

struct AudioPlayRecord {
  enum class Kind { Play, OneShot, Stop, Pause, UnPause };
  Kind kind = Kind::Play;
  int32_t source = 0;               // the source's instance id
  std::shared_ptr<AudioClip> clip;  // null for a stop, pause or resume without a clip
  float volume = 0.0f;              // the source's volume (times the one-shot's scale)
  bool loop = false;
  bool mute = false;
  double at = 0.0;  // clock seconds
};

class AudioSource : public Behaviour {
 public:
  AudioSource();
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the one playing.
  void clip(std::shared_ptr<AudioClip> c);
  float volume() const { return volume_; }
  void volume(float v);  // kept within 0..1
  bool loop() const { return loop_; }
  void loop(bool on) { loop_ = on; }
  float spatialBlend() const { return spatialBlend_; }
  void spatialBlend(float v);  // kept within 0..1
  bool mute() const { return mute_; }
  void mute(bool on) { mute_ = on; }
  bool playOnAwake() const { return playOnAwake_; }
  void playOnAwake(bool on) { playOnAwake_ = on; }

  // The own clip or a one-shot is sounding (not paused).
  bool isPlaying() const;
  // Seconds into the own clip (within its length when it loops); 0 when stopped.
  float time() const;
  // Moves the own clip's play position; ignored without a clip.
  void time(float seconds);

  // Plays the own clip from its start; nothing without a clip or while inactive.
  void Play();
  // Stops the own clip and every one-shot.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `c` once over whatever plays, at volume × volumeScale; nothing for no clip. Answers
  // an id of this one-shot for StopOneShot (0 when nothing played).
  int32_t PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);
  // Cuts one one-shot that is still sounding, leaving the others; false when it has ended.
  bool StopOneShot(int32_t id);

  void OnEnable() override;
  void OnDisable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

  // The play log, oldest first; it keeps the last kPlayLogCapacity records.
  static constexpr size_t kPlayLogCapacity = 4096;
  static std::vector<AudioPlayRecord> PlayLog();
  static void ClearPlayLog();
  // Internal: the listener's pause.
  static void PauseAll(bool paused);

 private:
  double Now() const;
  void Log(AudioPlayRecord::Kind kind, const std::shared_ptr<AudioClip>& c, float vol) const;
  void DropEndedShots(double now) const;

  struct Shot {
    int32_t id;
    double endsAt;  // clock time, moved on by pauses
    std::shared_ptr<AudioClip> clip;
  };

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  float spatialBlend_ = 0.0f;
  bool mute_ = false;
  bool playOnAwake_ = true;

  bool playing_ = false;             // the own clip was started and not stopped
  bool paused_ = false;              // Pause
  bool held_ = false;                // the listener's pause
  double startedAt_ = 0.0;           // clock time at which the own clip's time was 0
  double heldAt_ = 0.0;              // clock time at which it was paused or held
  mutable std::vector<Shot> shots_;  // one-shots that may still sound
  int32_t nextShot_ = 0;
};
ENGINE_COMPONENT(AudioSource)

class AudioListener : public Behaviour {
 public:
  // Every source's loudness scale, within 0..1.
  static float volume();
  static void volume(float v);
  // Holds (true) or resumes (false) every source; sources started meanwhile wait as well.
  static bool pause();
  static void pause(bool on);
  // Back to volume 1, no pause (between tests).
  static void Reset();
};
ENGINE_COMPONENT(AudioListener)

}  // namespace engine
