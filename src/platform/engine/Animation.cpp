/*
 * Plays one named clip at a time on each component and sends the clip's events as time passes.
 * Enabling puts the component in a shared active list, which UpdateAll walks to advance each
 * entry; disabling or destroying takes it out. Event receivers may play, stop or destroy the
 * animation in the middle of a step, so Advance compares the plays_ counter and a handle after
 * each event before it touches its state again.
 */
#include "platform/engine/Animation.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/AnimationStep.h"
#include "platform/engine/GameObject.h"

namespace engine {

namespace {
detail::ActiveList<Animation>& Active() {
  static detail::ActiveList<Animation> list;
  return list;
}
}  // namespace

// Inserts after events of equal time, so those keep the order they were added in: adding 0.5 to
// {0.5, 1.0} puts it second.
void AnimationClip::AddEvent(AnimationEvent e) {
  auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events_.insert(at, std::move(e));
}

// Copies the setup but not the playback state. slot_ must stay -1, or the copy would pass for a
// member of the active list. The clips themselves are shared with the original.
Animation::Animation(const Animation& other)
    : Behaviour(other),
      clips_(other.clips_),
      defaultClip_(other.defaultClip_),
      playAutomatically_(other.playAutomatically_) {}

// Leaves the active list, which would otherwise keep a pointer to a destroyed component.
Animation::~Animation() {
  if (slot_ >= 0) OnDisable();
}

const Animation::Named* Animation::FindClip(std::string_view name) const {
  for (const Named& n : clips_) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
  // Refusing null here lets Advance and OnSerialize dereference the stored clips unchecked.
  if (!clip) return;
  for (Named& n : clips_) {
    if (n.name == name) {
      n.clip = std::move(clip);
      return;
    }
  }
  clips_.push_back({std::move(name), std::move(clip)});
}

void Animation::RemoveClip(std::string_view name) {
  if (playing_ == name) Stop();
  std::erase_if(clips_, [&](const Named& n) { return n.name == name; });
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
  const Named* n = FindClip(name);
  return n ? n->clip : nullptr;
}

bool Animation::Play() { return !defaultClip_.empty() && Play(defaultClip_); }

bool Animation::Play(std::string_view name) {
  if (FindClip(name) == nullptr) return false;
  playing_ = std::string(name);
  time_ = 0.0f;
  ++plays_;
  return true;
}

void Animation::Stop() {
  playing_.clear();
  time_ = 0.0f;
  ++plays_;
}

void Animation::Stop(std::string_view name) {
  if (playing_ == name) Stop();
}

void Animation::Advance(float deltaTime) {
  if (playing_.empty() || deltaTime <= 0.0f) return;
  const Named* n = FindClip(playing_);
  // Reached when OnDeserialize has replaced the clip list and the playing name is no longer in it.
  if (n == nullptr) {
    Stop();
    return;
  }
  // Held for the step: a receiver may replace or remove the clip.
  const std::shared_ptr<AnimationClip> clip = n->clip;
  const float to = time_ + deltaTime;
  const uint32_t plays = plays_;
  Handle<Animation> self(this);
  auto send = [&](const AnimationEvent& e) {
    GameObject* go = gameObject();
    if (go == nullptr) return false;
    detail::SendClipEvent(*go, eventArg_, e.functionName, e.stringParameter, e.intParameter, e.floatParameter, e.time,
                          playing_);
    // The handle is tested first, since plays_ may not be read once a receiver has destroyed this
    // component.
    return self.get() != nullptr && plays_ == plays;
  };
  // Returns without writing time_, so a restart made by a receiver keeps its time of 0.
  if (!detail::PassClipEvents(clip->events(), clip->length(), clip->loop(), time_, deltaTime, send)) return;
  // A looping clip of length 0 ends like one that plays once. With length 1.0, time 0.9 and a step
  // of 0.2, a clip that plays once stops, while a looping one stores 1.1 without wrapping.
  if (!(clip->loop() && clip->length() > 0.0f) && to >= clip->length()) {
    Stop();
  } else {
    time_ = to;
  }
}

void Animation::OnEnable() {
  Active().Add(this);
  // A clip started before the component was enabled carries on instead of being replaced by the
  // default.
  if (playAutomatically_ && playing_.empty()) Play();
}

void Animation::OnDisable() {
  if (slot_ < 0) return;
  Active().Remove(this);
  Stop();
}

void Animation::UpdateAll(float deltaTime) {
  Active().Walk([deltaTime](Animation& a) { a.Advance(deltaTime); });
}

void Animation::OnSerialize(FieldWriter& out) const {
  out.Write("clip", std::string_view(defaultClip_));
  out.Write("playAutomatically", playAutomatically_);
  std::vector<std::string> list;
  for (const Named& n : clips_) {
    // Gives texts such as "walk:1.500000:loop"; clip events are not written.
    std::string s = n.name + ":" + std::to_string(n.clip->length());
    if (n.clip->loop()) s += ":loop";
    list.push_back(std::move(s));
  }
  out.Write("clips", list);
}

void Animation::OnDeserialize(const FieldReader& in) {
  in.Read("clip", defaultClip_);
  in.Read("playAutomatically", playAutomatically_);
  std::vector<std::string> list;
  // Without a "clips" field the present clips stay.
  if (!in.Read("clips", list)) return;
  clips_.clear();
  for (const std::string& s : list) {
    const size_t a = s.find(':');
    std::string name = s.substr(0, a);
    if (name.empty()) continue;
    float length = 0.0f;
    bool loop = false;
    if (a != std::string::npos) {
      const size_t b = s.find(':', a + 1);
      // For "walk:1.5:loop" the colons are at 4 and 8, so 3 characters from 5 give "1.5". Text
      // that is not a number reads as 0, and a negative length is raised to 0.
      length = std::max(
          0.0f, std::strtof(s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).c_str(), nullptr));
      loop = b != std::string::npos && s.substr(b + 1) == "loop";
    }
    clips_.push_back({name, std::make_shared<AnimationClip>(name, length, loop)});
  }
}

}  // namespace engine
