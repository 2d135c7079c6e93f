/*
 * Simulates playback by arithmetic on the engine clock, with nothing advanced per frame: a source
 * stores when its clip stood at 0 and when each one-shot ends, and queries compare these with
 * Now(). A source's own pause and the listener's hold are separate flags; either freezes Now() at
 * heldAt_, and only when the last one clears are the stored times moved on by the gap. The source
 * list, the log and the listener state are shared by all sources.
 */
#include "platform/engine/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Time.h"

namespace engine {

namespace {

struct PlayLogRing {
  std::vector<AudioPlayRecord> items;  // sized once; written round
  size_t next = 0;
  size_t count = 0;
};
PlayLogRing& Ring() {
  static PlayLogRing r;
  return r;
}

std::vector<AudioSource*>& AllSources() {
  static std::vector<AudioSource*> all;
  return all;
}

struct ListenerState {
  float volume = 1.0f;
  bool pause = false;
};
ListenerState& Listener() {
  static ListenerState s;
  return s;
}

void RegisterClipAssets() {
  // The static's initialiser runs once, when the first source is built, so clip fields can be
  // resolved by name before any source reads them.
  static const bool once = [] {
    FieldAssets::Register(std::type_index(typeid(AudioClip)),
                          [](std::string_view n) -> std::shared_ptr<Object> { return Resources::Load<AudioClip>(n); });
    return true;
  }();
  (void)once;
}

// NaN needs its own case because std::clamp would pass it through.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

AudioSource::AudioSource() {
  RegisterClipAssets();
  AllSources().push_back(this);
  // A source made during a listener pause starts held with heldAt_ at 0. A 2-second one-shot begun
  // then ends at 2; release at clock 10 shifts that to 12.
  held_ = Listener().pause;
}

// Copies the settings but no playback state, so the copy starts silent. It must list itself too,
// or PauseAll would miss it.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      clip_(other.clip_),
      volume_(other.volume_),
      loop_(other.loop_),
      spatialBlend_(other.spatialBlend_),
      mute_(other.mute_),
      playOnAwake_(other.playOnAwake_) {
  AllSources().push_back(this);
  held_ = Listener().pause;
}

// Leaving the list keeps PauseAll from following a dangling pointer.
AudioSource::~AudioSource() { std::erase(AllSources(), this); }

double AudioSource::Now() const { return held_ || paused_ ? heldAt_ : Time::realtimeSinceStartupAsDouble(); }

// The ring is allocated on the first record. Each record shares ownership of its clip until it is
// overwritten or the log is cleared.
void AudioSource::Log(AudioPlayRecord::Kind kind, const std::shared_ptr<AudioClip>& c, float vol) const {
  PlayLogRing& r = Ring();
  if (r.items.empty()) r.items.resize(kPlayLogCapacity);
  AudioPlayRecord& rec = r.items[r.next];
  rec.kind = kind;
  rec.source = GetInstanceID();
  rec.clip = c;
  rec.volume = vol;
  rec.loop = loop_;
  rec.mute = mute_;
  rec.at = Time::realtimeSinceStartupAsDouble();
  r.next = (r.next + 1) % kPlayLogCapacity;
  r.count = std::min(r.count + 1, kPlayLogCapacity);
}

std::vector<AudioPlayRecord> AudioSource::PlayLog() {
  PlayLogRing& r = Ring();
  std::vector<AudioPlayRecord> out;
  out.reserve(r.count);
  // The oldest record: next 3 with count 3 gives 0, while a full ring with next 10 gives 10.
  const size_t first = (r.next + kPlayLogCapacity - r.count) % kPlayLogCapacity;
  for (size_t i = 0; i < r.count; ++i) out.push_back(r.items[(first + i) % kPlayLogCapacity]);
  return out;
}

void AudioSource::ClearPlayLog() {
  PlayLogRing& r = Ring();
  for (auto& rec : r.items) rec.clip.reset();
  r.next = 0;
  r.count = 0;
}

void AudioSource::clip(std::shared_ptr<AudioClip> c) {
  if (c == clip_) return;
  if (playing_) {
    playing_ = false;
    // Logged before the swap so that the record names the clip that was cut off. One-shots play
    // on.
    Log(AudioPlayRecord::Kind::Stop, clip_, volume_);
  }
  clip_ = std::move(c);
}

void AudioSource::volume(float v) { volume_ = Clamp01(v); }
void AudioSource::spatialBlend(float v) { spatialBlend_ = Clamp01(v); }

// Ended shots are removed lazily, whenever somebody asks, which is why const queries may change
// shots_. A shot ending exactly now counts as over.
void AudioSource::DropEndedShots(double now) const {
  std::erase_if(shots_, [now](const Shot& s) { return s.endsAt <= now; });
}

bool AudioSource::isPlaying() const {
  if (paused_ || held_) return false;
  const double now = Now();
  DropEndedShots(now);
  if (!shots_.empty()) return true;
  if (!playing_ || !clip_) return false;
  // playing_ stays set after a clip runs out, so the elapsed time has to decide.
  return loop_ || now - startedAt_ < clip_->length();
}

float AudioSource::time() const {
  if (!playing_ || !clip_) return 0.0f;
  const double elapsed = Now() - startedAt_;
  const double len = clip_->length();
  // A looping 3-second clip reads 1.5 after 7.5 seconds. The length test avoids fmod by zero,
  // which gives NaN.
  if (loop_) return len > 0.0 ? static_cast<float>(std::fmod(elapsed, len)) : 0.0f;
  return elapsed < len ? static_cast<float>(elapsed) : 0.0f;
}

void AudioSource::time(float seconds) {
  if (!clip_) return;
  const double s = std::clamp<double>(seconds, 0.0, clip_->length());
  // Backdates the start: seeking to 3 at clock 20 stores 17. Using Now() keeps the position right
  // while paused, as the resume shift is added later.
  startedAt_ = Now() - s;
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  playing_ = true;
  paused_ = false;
  const double now = Time::realtimeSinceStartupAsDouble();
  // While held, the freeze point moves to the start, so time() reads 0 until release and the clip
  // then begins from there.
  if (held_) heldAt_ = now;
  startedAt_ = now;
  Log(AudioPlayRecord::Kind::Play, clip_, volume_);
}

void AudioSource::Stop() {
  const bool was = playing_ || !shots_.empty();
  playing_ = false;
  shots_.clear();
  paused_ = false;
  if (was) Log(AudioPlayRecord::Kind::Stop, clip_, volume_);
}

void AudioSource::Pause() {
  if (paused_) return;
  // Under a listener hold the clock is already frozen; overwriting heldAt_ would lose the time
  // held so far.
  if (!held_) heldAt_ = Time::realtimeSinceStartupAsDouble();
  paused_ = true;
  Log(AudioPlayRecord::Kind::Pause, clip_, volume_);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  // If the listener still holds the source, the shift is left to PauseAll, which then covers both
  // pauses at once.
  if (!held_) {
    const double shift = Time::realtimeSinceStartupAsDouble() - heldAt_;
    startedAt_ += shift;
    for (Shot& s : shots_) s.endsAt += shift;
  }
  Log(AudioPlayRecord::Kind::UnPause, clip_, volume_);
}

int32_t AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return 0;
  const double now = Now();
  DropEndedShots(now);
  // Ids wrap from INT32_MAX to 1, since 0 means that nothing played.
  nextShot_ = nextShot_ == INT32_MAX ? 1 : nextShot_ + 1;
  Log(AudioPlayRecord::Kind::OneShot, c, volume_ * std::max(0.0f, volumeScale));
  // Must come before the push_back, which moves c away. In a pause frozen at 10, a 2-second shot
  // ends at 12, and resuming at 15 makes it 17.
  const double ends = now + c->length();
  shots_.push_back({nextShot_, ends, std::move(c)});
  return nextShot_;
}

bool AudioSource::StopOneShot(int32_t id) {
  // Pruning first makes the id of a finished shot answer false.
  DropEndedShots(Now());
  for (size_t i = 0; i < shots_.size(); ++i) {
    if (shots_[i].id != id) continue;
    Log(AudioPlayRecord::Kind::Stop, shots_[i].clip, volume_);
    shots_.erase(shots_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

void AudioSource::PauseAll(bool paused) {
  const double now = Time::realtimeSinceStartupAsDouble();
  for (AudioSource* s : AllSources()) {
    // Skipping sources already in the wanted state prevents a second shift.
    if (s->held_ == paused) continue;
    if (paused) {
      // A source paused on its own keeps its earlier freeze point, and its times move only at
      // UnPause.
      if (!s->paused_) s->heldAt_ = now;
      s->held_ = true;
    } else {
      s->held_ = false;
      if (!s->paused_) {
        const double shift = now - s->heldAt_;
        s->startedAt_ += shift;
        for (Shot& t : s->shots_) t.endsAt += shift;
      }
    }
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnSerialize(FieldWriter& out) const {
  fields::IO<std::shared_ptr<AudioClip>>::Write(out, "clip", clip_);
  out.Write("volume", volume_);
  out.Write("loop", loop_);
  out.Write("spatialBlend", spatialBlend_);
  out.Write("mute", mute_);
  out.Write("playOnAwake", playOnAwake_);
}

void AudioSource::OnDeserialize(const FieldReader& in) {
  fields::IO<std::shared_ptr<AudioClip>>::Read(in, "clip", clip_);
  float v;
  // Goes through the setter so that a stored value outside 0..1 is clamped.
  if (in.Read("volume", v)) volume(v);
  in.Read("loop", loop_);
  if (in.Read("spatialBlend", v)) spatialBlend(v);
  in.Read("mute", mute_);
  in.Read("playOnAwake", playOnAwake_);
}

float AudioListener::volume() { return Listener().volume; }
void AudioListener::volume(float v) { Listener().volume = Clamp01(v); }
bool AudioListener::pause() { return Listener().pause; }
void AudioListener::pause(bool on) {
  if (Listener().pause == on) return;
  Listener().pause = on;
  AudioSource::PauseAll(on);
}
void AudioListener::Reset() {
  // Releases held sources through the normal path, so their times are shifted as well.
  pause(false);
  Listener().volume = 1.0f;
}

}  // namespace engine
