/*
 * Reads skeleton JSON into animations, finds page names in atlas text, and plays the animations on
 * tracks of linked entries. Replace and Advance only append to one event queue; Drain then calls
 * the listeners in queue order and afterwards hands disposed entries back for reuse. The public
 * calls that change tracks therefore finish with Drain, and such a call made by a listener just
 * lengthens the queue that the outer Drain is walking. Entries point at animations inside the
 * SkeletonData, so a state shares ownership of it. An entry pointer held by a caller is good only
 * until its dispose event has been raised.
 */
#include "platform/ui/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/engine/Debug.h"

namespace engine::spine {

namespace {
using nlohmann::ordered_json;

// More cycles than this in one update are played as one: a frame never loops forever over a
// tiny animation.
constexpr int kMaxCyclesPerUpdate = 1000;

// A missing key and a value that is not a number both give `def`, so optional members cannot make
// a parse fail.
float NumberOr(const ordered_json& j, const char* key, float def) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : def;
}
}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::FromJson(std::string_view json, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<SkeletonData> {
    if (error != nullptr) *error = std::move(why);
    return nullptr;
  };
  // The last argument turns exceptions off: malformed text gives a discarded value, which the next
  // line tests.
  ordered_json root = ordered_json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) return fail("skeleton JSON is not a JSON object");
  auto data = std::make_shared<SkeletonData>();
  if (auto sk = root.find("skeleton"); sk != root.end() && sk->is_object()) {
    if (auto n = sk->find("name"); n != sk->end() && n->is_string()) data->name_ = n->get<std::string>();
    data->width_ = NumberOr(*sk, "width", 0);
    data->height_ = NumberOr(*sk, "height", 0);
  }
  auto anims = root.find("animations");
  if (anims == root.end() || !anims->is_object()) return fail("skeleton JSON has no \"animations\" object");
  // ordered_json keeps the order of the text, so animations() lists them as they were written.
  for (auto it = anims->begin(); it != anims->end(); ++it) {
    const ordered_json& a = it.value();
    // For a value that is not an object `dur` is just an end iterator; the tests on the next line
    // run in an order that never dereferences it.
    auto dur = a.is_object() ? a.find("duration") : a.end();
    if (!a.is_object() || dur == a.end() || !dur->is_number() || !(dur->get<float>() >= 0))
      return fail("animation \"" + it.key() + "\" needs a \"duration\" of at least 0");
    Animation anim;
    anim.name = it.key();
    anim.duration = dur->get<float>();
    if (auto evs = a.find("events"); evs != a.end()) {
      if (!evs->is_array()) return fail("animation \"" + it.key() + "\": \"events\" is not an array");
      for (const ordered_json& e : *evs) {
        auto n = e.is_object() ? e.find("name") : e.end();
        auto t = e.is_object() ? e.find("time") : e.end();
        if (n == e.end() || !n->is_string() || t == e.end() || !t->is_number())
          return fail("animation \"" + it.key() + "\": an event needs a \"name\" and a \"time\"");
        EventData ev;
        ev.name = n->get<std::string>();
        // Advance looks no further than the duration, so an event outside it could not fire. With
        // a duration of 0.5, a time of 0.8 becomes 0.5 and a time of -1 becomes 0.
        ev.time = std::clamp(t->get<float>(), 0.0f, anim.duration);
        ev.intValue = static_cast<int32_t>(NumberOr(e, "int", 0));
        ev.floatValue = NumberOr(e, "float", 0);
        if (auto s = e.find("string"); s != e.end() && s->is_string()) ev.stringValue = s->get<std::string>();
        anim.events.push_back(std::move(ev));
      }
      // Advance stops at the first event past its span, so the list must be sorted. The stable
      // sort keeps events with equal times in the order of the JSON.
      std::stable_sort(anim.events.begin(), anim.events.end(),
                       [](const EventData& x, const EventData& y) { return x.time < y.time; });
    }
    data->animations_.push_back(std::move(anim));
  }
  return data;
}

// A linear search; the pointer goes into animations_ and lives as long as this object.
const Animation* SkeletonData::FindAnimation(std::string_view name) const {
  for (const Animation& a : animations_) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

std::shared_ptr<AtlasAsset> AtlasAsset::CreateRuntimeInstance(std::shared_ptr<TextAsset> atlasText,
                                                              std::vector<std::shared_ptr<Material>> materials) {
  if (!atlasText) return nullptr;
  auto a = std::make_shared<AtlasAsset>();
  // The name has to be read before the next line moves atlasText away.
  a->name(atlasText->name() + "_Atlas");
  a->atlasFile_ = std::move(atlasText);
  a->materials_ = std::move(materials);
  return a;
}

// Scans line by line, and the first non-empty line after a blank one, or at the start, is a page.
// "a.png", "size: 8,8", "", "b.png" gives a.png and b.png. A line of spaces or a lone carriage
// return counts as blank. Needs the atlas text that CreateRuntimeInstance sets.
std::vector<std::string> AtlasAsset::PageNames() const {
  std::vector<std::string> pages;
  std::string_view text = atlasFile_->text();
  bool blockStart = true;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack a newline; ending it at the text's end makes pos pass the size, which
    // stops the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) {
      blockStart = true;
    } else if (blockStart) {
      pages.emplace_back(line);
      blockStart = false;
    }
    pos = end + 1;
  }
  return pages;
}

// A failed read is not remembered, so each later call tries, and logs, again. `scale` is copied
// into the data at the read only: a later change to it takes effect after Clear and another read.
// The data stays owned by the asset.
SkeletonData* SkeletonDataAsset::GetSkeletonData(bool quiet) {
  if (data_) return data_.get();
  if (!skeletonJSON) {
    if (!quiet) Debug::LogError("Skeleton JSON is missing on " + name());
    return nullptr;
  }
  std::string error;
  data_ = SkeletonData::FromJson(skeletonJSON->text(), &error);
  if (!data_) {
    if (!quiet) Debug::LogError("Error reading skeleton JSON " + skeletonJSON->name() + ": " + error);
    return nullptr;
  }
  data_->scale(scale);
  return data_.get();
}

const std::string& TrackEntry::animationName() const {
  // The result is a reference, so the empty name needs storage that outlives the call.
  static const std::string kNone;
  return animation_ != nullptr ? animation_->name : kNone;
}

AnimationState::AnimationState(std::shared_ptr<SkeletonData> data) : data_(std::move(data)) { queue_.reserve(32); }

AnimationState::~AnimationState() = default;

// Takes a recycled entry, or makes a new one that pool_ owns, and resets it to defaults so nothing
// of its former use remains. Tracks, links and queued events hold raw pointers; they survive
// growth of pool_ because it stores unique_ptrs.
TrackEntry* AnimationState::NewEntry(int32_t trackIndex, const Animation* animation, bool loop) {
  TrackEntry* e;
  if (!free_.empty()) {
    e = free_.back();
    free_.pop_back();
  } else {
    pool_.push_back(std::make_unique<TrackEntry>());
    e = pool_.back().get();
  }
  *e = TrackEntry();
  e->animation_ = animation;
  e->trackIndex_ = trackIndex;
  e->loop_ = loop;
  return e;
}

// Entries go to disposed_ rather than straight to free_, as the dispose events just queued still
// point at them.
void AnimationState::DisposeQueue(TrackEntry* first) {
  for (TrackEntry* e = first; e != nullptr;) {
    TrackEntry* next = e->next_;
    e->next_ = nullptr;
    queue_.push_back({EventType::Dispose, e, {}});
    disposed_.push_back(e);
    e = next;
  }
}

// Swaps the track's current entry and queues the events, without raising them: the caller must
// Drain. With A playing and B, C queued, B taking over keeps C, while a new D disposes of B and C.
// A null `entry` empties the track. The index must not be negative.
void AnimationState::Replace(int32_t trackIndex, TrackEntry* entry) {
  // Tracks are created on demand, so using index 3 first leaves 0 to 2 as null slots.
  if (static_cast<size_t>(trackIndex) >= tracks_.size()) tracks_.resize(trackIndex + 1, nullptr);
  TrackEntry* old = tracks_[trackIndex];
  tracks_[trackIndex] = entry;
  if (old != nullptr) {
    // A queued entry taking over keeps the entries queued after it.
    TrackEntry* queued = old->next_ == entry ? nullptr : old->next_;
    old->next_ = nullptr;
    queue_.push_back({EventType::Interrupt, old, {}});
    queue_.push_back({EventType::End, old, {}});
    queue_.push_back({EventType::Dispose, old, {}});
    disposed_.push_back(old);
    DisposeQueue(queued);
  }
  if (entry != nullptr) queue_.push_back({EventType::Start, entry, {}});
}

TrackEntry* AnimationState::SetAnimation(int32_t trackIndex, std::string_view name, bool loop) {
  const Animation* anim = data_ ? data_->FindAnimation(name) : nullptr;
  if (anim == nullptr || trackIndex < 0) {
    Debug::LogError("Animation not found: " + std::string(name));
    return nullptr;
  }
  TrackEntry* e = NewEntry(trackIndex, anim, loop);
  Replace(trackIndex, e);
  Drain();
  return e;
}

TrackEntry* AnimationState::AddAnimation(int32_t trackIndex, std::string_view name, bool loop, float delay) {
  const Animation* anim = data_ ? data_->FindAnimation(name) : nullptr;
  if (anim == nullptr || trackIndex < 0) {
    Debug::LogError("Animation not found: " + std::string(name));
    return nullptr;
  }
  TrackEntry* e = NewEntry(trackIndex, anim, loop);
  TrackEntry* last = GetCurrent(trackIndex);
  if (last == nullptr) {
    e->delay_ = std::max(delay, 0.0f);
    // The wait is held as negative track time: a delay of 2 starts at -2, and Advance raises
    // nothing before 0.
    e->trackTime_ = -static_cast<double>(e->delay_);
    Replace(trackIndex, e);
  } else {
    while (last->next_ != nullptr) last = last->next_;
    // The delay is measured on the predecessor's track time. After an entry lasting 1 second, 0
    // gives 1, -0.25 gives 0.75 and -3 is held at 0. For a looping predecessor this means the end
    // of its first cycle.
    e->delay_ = delay > 0 ? delay : std::max(0.0f, last->animation_->duration + delay);
    last->next_ = e;
  }
  Drain();
  return e;
}

// Queues what happens between two track times. A span excludes its end, so an event exactly at
// `to` waits for the next update, unless a cycle ends there. That way no event fires twice or is
// lost between two updates.
void AnimationState::Advance(TrackEntry* entry, double from, double to) {
  if (to <= from) return;
  const Animation& anim = *entry->animation_;
  double dur = anim.duration;
  // `a` and `b` are times within one cycle; the break relies on the events being sorted.
  auto fireEvents = [&](double a, double b, bool inclusiveEnd) {
    for (const EventData& ev : anim.events) {
      if (ev.time < a) continue;
      if (ev.time > b || (!inclusiveEnd && ev.time == b)) break;
      queue_.push_back({EventType::Event, entry, {&ev, ev.time}});
    }
  };
  // Cuts off the waiting part: -2 to 0.5 plays 0 to 0.5.
  if (from < 0) from = 0;
  if (to <= from) return;
  if (!entry->loop_) {
    if (from >= dur && entry->completed_) return;
    // completed_ limits this to one complete per entry. A zero-length animation fires its events
    // at 0 and completes in its first step.
    bool completes = to >= dur && !entry->completed_;
    fireEvents(from, std::min(to, dur), completes);
    if (completes) {
      entry->completed_ = true;
      queue_.push_back({EventType::Complete, entry, {}});
    }
    return;
  }
  // A loop without length would divide by zero below, so it raises a single complete per call.
  if (dur <= 0) {
    queue_.push_back({EventType::Complete, entry, {}});
    return;
  }
  double start = from;
  // Plays the span cycle by cycle. With a duration of 1, going from 0.75 to 2.5 plays 0.75 to 1,
  // then 0 to 1, each with a complete, then 0 to 0.5 without one. Past the cap the rest of the
  // span raises nothing, though Update still moves the track time to its end.
  for (int cycles = 0; start < to && cycles < kMaxCyclesPerUpdate; ++cycles) {
    double index = std::floor(start / dur);
    double cycleStart = index * dur;
    double cycleEnd = cycleStart + dur;
    bool completes = to >= cycleEnd;
    fireEvents(start - cycleStart, std::min(to, cycleEnd) - cycleStart, completes);
    if (!completes) break;
    queue_.push_back({EventType::Complete, entry, {}});
    start = cycleEnd;
  }
}

void AnimationState::Update(float delta) {
  double d = static_cast<double>(delta) * timeScale_;
  // A zero or negative step moves no track.
  if (d > 0) {
    for (size_t t = 0; t < tracks_.size(); ++t) {
      TrackEntry* e = tracks_[t];
      double left = d;
      // One step can run through several queued entries; `left` is the time, before the entry's
      // own scale, still to be played.
      while (e != nullptr && left > 0) {
        double step = left * e->timeScale_;
        double from = e->trackTime_;
        double to = from + step;
        TrackEntry* next = e->next_;
        // A positive time scale is required because the hand-over divides by it.
        if (next != nullptr && to >= next->delay_ && e->timeScale_ > 0) {
          // An entry queued after its delay has already passed takes over at the present time and
          // uses up none of `left`.
          double at = std::max(from, static_cast<double>(next->delay_));
          Advance(e, from, at);
          e->trackTime_ = at;
          // With the entry at 0.9 and scale 2, the next delay at 1 and 0.3 left, 0.1 of track time
          // costs 0.05, so the next entry plays 0.25.
          left -= (at - from) / e->timeScale_;
          Replace(static_cast<int32_t>(t), next);
          e = next;
          e->trackTime_ = 0;
          continue;
        }
        Advance(e, from, to);
        e->trackTime_ = to;
        left = 0;
      }
    }
  }
  Drain();
}

TrackEntry* AnimationState::GetCurrent(int32_t trackIndex) const {
  return trackIndex >= 0 && static_cast<size_t>(trackIndex) < tracks_.size() ? tracks_[trackIndex] : nullptr;
}

void AnimationState::ClearTrack(int32_t trackIndex) {
  if (GetCurrent(trackIndex) != nullptr) Replace(trackIndex, nullptr);
  Drain();
}

void AnimationState::ClearTracks() {
  for (size_t t = 0; t < tracks_.size(); ++t) {
    if (tracks_[t] != nullptr) Replace(static_cast<int32_t>(t), nullptr);
  }
  Drain();
}

// During a drain the listener goes to added_, since growing listeners_ could move the handler that
// is running. Ids start at 1, which leaves 0 to mark a removed listener.
int32_t AnimationState::Add(EventType type, EntryHandler handler) {
  int32_t id = nextId_++;
  (draining_ ? added_ : listeners_).push_back({id, type, std::move(handler), nullptr});
  return id;
}

// Drain calls the `event` member for this type, so named events are heard through AddEvent and not
// Add.
int32_t AnimationState::AddEvent(EventHandler handler) {
  int32_t id = nextId_++;
  (draining_ ? added_ : listeners_).push_back({id, EventType::Event, nullptr, std::move(handler)});
  return id;
}

void AnimationState::Remove(int32_t id) {
  for (Listener& l : added_) {
    if (l.id == id) l.id = 0;
  }
  for (Listener& l : listeners_) {
    // Only marked: the handler may be the one running; the list drops it after the drain.
    if (l.id == id) l.id = 0;
  }
  if (!draining_) std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
}

int32_t AnimationState::listenerCount() const {
  auto live = [](const Listener& l) { return l.id != 0; };
  return static_cast<int32_t>(std::count_if(listeners_.begin(), listeners_.end(), live) +
                              std::count_if(added_.begin(), added_.end(), live));
}

// Raises everything queued. A nested call returns at once, and its events are raised by the loop
// already running, after those queued earlier.
void AnimationState::Drain() {
  if (draining_) return;
  draining_ = true;
  // The size is read again at each step because listeners may queue more.
  for (size_t i = 0; i < queue_.size(); ++i) {
    // Copied, as a listener that queues an event can reallocate queue_.
    Queued q = queue_[i];
    for (size_t k = 0; k < listeners_.size(); ++k) {
      if (listeners_[k].id == 0 || listeners_[k].type != q.type) continue;
      if (q.type == EventType::Event) {
        EventHandler& h = listeners_[k].event;
        if (h) h(*q.entry, q.event);
      } else {
        EntryHandler& h = listeners_[k].entry;
        if (h) h(*q.entry);
      }
    }
  }
  queue_.clear();
  // Only now does no queued event refer to these entries. Freed sooner, one could be reused by a
  // listener's SetAnimation before its own dispose was raised.
  for (TrackEntry* e : disposed_) free_.push_back(e);
  disposed_.clear();
  std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
  for (Listener& l : added_) {
    // A listener both added and removed during the drain has id 0 and is dropped here.
    if (l.id != 0) listeners_.push_back(std::move(l));
  }
  added_.clear();
  draining_ = false;
}

}  // namespace engine::spine
