#pragma once
// The skeletal animation runtime: skeleton data read from a JSON text of our own format, the
// atlas and data assets that hold it, and an animation state with tracks of entries that plays
// animations on game time and raises each entry's events.
//
// Skeleton JSON:
//   { "skeleton": { "name": "hero", "width": 200, "height": 300 },
//     "animations": { "enter": { "duration": 0.5,
//                                "events": [ { "name": "hit", "time": 0.25,
//                                              "int": 1, "float": 0.5, "string": "x" } ] },
//                     "loop":  { "duration": 1 } } }
// "duration" (seconds, at least 0) is required per animation; "events" and every event member
// but "name" and "time" are optional. An event's time lies within 0..duration.
//
// Event order (fixed): events are queued while the state works and raised once the outermost
// call (SetAnimation, AddAnimation, Update, ClearTrack, ClearTracks) has done its work, so a
// listener that sets animations runs after the state is consistent again.
//   - Replacing an entry (SetAnimation, a queued entry taking over, ClearTrack): interrupt, end,
//     dispose of the replaced entry; then dispose of each queued entry that was dropped; then
//     start of the new entry.
//   - Update: per track in index order, the entry's named events in time order, and complete at
//     each loop end (once, at the end, for an entry that does not loop); an event that lies
//     exactly at a loop end belongs to that cycle and comes before its complete.
//   - An entry queued with AddAnimation takes over when its predecessor's time reaches the
//     entry's delay; the time past that point is played by the new entry in the same update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Material.h"
#include "platform/engine/Object.h"
#include "platform/engine/Resources.h"

namespace engine::spine {

struct EventData {
  std::string name;
  float time = 0;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<EventData> events;  // by time
};

class SkeletonData {
 public:
  // The data of a skeleton JSON text; null with `error` set when the text does not follow the
  // format.
  static std::shared_ptr<SkeletonData> FromJson(std::string_view json, std::string* error = nullptr);

  const std::string& name() const { return name_; }
  float width() const { return width_; }
  float height() const { return height_; }
  float scale() const { return scale_; }
  void scale(float s) { scale_ = s; }
  const std::vector<Animation>& animations() const { return animations_; }
  // The animation of that name, or null.
  const Animation* FindAnimation(std::string_view name) const;

 private:
  std::string name_;
  float width_ = 0;
  float height_ = 0;
  float scale_ = 1;
  std::vector<Animation> animations_;
};

// An atlas: its text (page and region lines, kept as text) and the materials of its pages.
class AtlasAsset : public Object {
 public:
  // An atlas from its text and materials; null without text.
  static std::shared_ptr<AtlasAsset> CreateRuntimeInstance(std::shared_ptr<TextAsset> atlasText,
                                                           std::vector<std::shared_ptr<Material>> materials);
  const std::shared_ptr<TextAsset>& atlasFile() const { return atlasFile_; }
  const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
  // The page image names: the first line of each block of lines separated by empty lines.
  std::vector<std::string> PageNames() const;

 private:
  std::shared_ptr<TextAsset> atlasFile_;
  std::vector<std::shared_ptr<Material>> materials_;
};

// The skeleton data asset: the skeleton JSON, its atlases, scale and mix settings; the data is
// read on first use.
class SkeletonDataAsset : public Object {
 public:
  std::vector<std::shared_ptr<AtlasAsset>> atlasAssets;
  std::shared_ptr<TextAsset> skeletonJSON;
  float scale = 1;
  float defaultMix = 0.2f;
  std::vector<std::string> fromAnimation;
  std::vector<std::string> toAnimation;
  std::vector<float> duration;

  // The skeleton data, read once from `skeletonJSON`; null (with the error logged unless
  // `quiet`) without JSON or when it does not parse.
  SkeletonData* GetSkeletonData(bool quiet = false);
  // Forgets the read data, so the next GetSkeletonData reads the JSON again.
  void Clear() { data_.reset(); }

 private:
  std::shared_ptr<SkeletonData> data_;
};

class AnimationState;

// One animation playing, or queued, on a track.
class TrackEntry {
 public:
  const Animation* animation() const { return animation_; }
  const std::string& animationName() const;
  int32_t trackIndex() const { return trackIndex_; }
  bool loop() const { return loop_; }
  void loop(bool v) { loop_ = v; }
  float delay() const { return delay_; }
  // Seconds played (negative while an entry added to an empty track waits its delay).
  float trackTime() const { return static_cast<float>(trackTime_); }
  float timeScale() const { return timeScale_; }
  void timeScale(float v) { timeScale_ = v; }
  TrackEntry* next() const { return next_; }

 private:
  friend class AnimationState;
  const Animation* animation_ = nullptr;
  int32_t trackIndex_ = 0;
  bool loop_ = false;
  float delay_ = 0;
  double trackTime_ = 0;
  float timeScale_ = 1;
  bool completed_ = false;
  TrackEntry* next_ = nullptr;
};

struct Event {
  const EventData* data = nullptr;
  float time = 0;
};

class AnimationState {
 public:
  using EntryHandler = std::function<void(TrackEntry&)>;
  using EventHandler = std::function<void(TrackEntry&, const Event&)>;
  enum class EventType { Start, Interrupt, End, Dispose, Complete, Event };

  explicit AnimationState(std::shared_ptr<SkeletonData> data);
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  SkeletonData* data() const { return data_.get(); }
  float timeScale() const { return timeScale_; }
  void timeScale(float v) { timeScale_ = v; }

  // Plays `name` on the track at once, replacing what the track plays and dropping its queue;
  // null (nothing changes, an error logged) for an unknown animation or a negative track.
  TrackEntry* SetAnimation(int32_t trackIndex, std::string_view name, bool loop);
  // Queues `name` after the track's last entry: it starts `delay` seconds after that entry
  // started; a delay of 0 or less counts from that entry's end (its duration plus `delay`).
  // On an empty track the entry starts at once and plays after waiting `delay` seconds.
  TrackEntry* AddAnimation(int32_t trackIndex, std::string_view name, bool loop, float delay);
  // Advances every track by `delta` × timeScale seconds.
  void Update(float delta);
  TrackEntry* GetCurrent(int32_t trackIndex) const;
  void ClearTrack(int32_t trackIndex);
  void ClearTracks();

  // Listeners of every entry's events; each Add answers an id for Remove. A listener added
  // while events are being raised hears events from the next call on.
  int32_t Add(EventType type, EntryHandler handler);
  int32_t AddEvent(EventHandler handler);
  void Remove(int32_t id);
  int32_t listenerCount() const;

 private:
  struct Listener {
    int32_t id;
    EventType type;
    EntryHandler entry;
    EventHandler event;
  };
  struct Queued {
    EventType type;
    TrackEntry* entry;
    Event event;
  };
  TrackEntry* NewEntry(int32_t trackIndex, const Animation* animation, bool loop);
  void Replace(int32_t trackIndex, TrackEntry* entry);
  void DisposeQueue(TrackEntry* first);
  void Advance(TrackEntry* entry, double from, double to);
  void Drain();

  std::shared_ptr<SkeletonData> data_;
  float timeScale_ = 1;
  std::vector<TrackEntry*> tracks_;
  std::vector<std::unique_ptr<TrackEntry>> pool_;
  std::vector<TrackEntry*> free_;
  std::vector<TrackEntry*> disposed_;
  std::vector<Queued> queue_;
  std::vector<Listener> listeners_;
  std::vector<Listener> added_;  // added while events are raised; they hear the next ones
  int32_t nextId_ = 1;
  bool draining_ = false;
};

}  // namespace engine::spine
