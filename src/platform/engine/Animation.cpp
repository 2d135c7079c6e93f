#include "platform/engine/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

namespace engine {

namespace {
struct ActiveList {
  std::vector<Animation*> items;
  int32_t walking = 0;
  bool holes = false;
};
ActiveList& Active() {
  static ActiveList list;
  return list;
}
}  // namespace

void AnimationClip::AddEvent(AnimationEvent e) {
  auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events_.insert(at, std::move(e));
}

Animation::Animation(const Animation& other)
    : Behaviour(other),
      clips_(other.clips_),
      defaultClip_(other.defaultClip_),
      playAutomatically_(other.playAutomatically_) {}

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
  return true;
}

void Animation::Stop() {
  playing_.clear();
  time_ = 0.0f;
}

void Animation::Stop(std::string_view name) {
  if (playing_ == name) Stop();
}

void Animation::Advance(float deltaTime) {
  if (playing_.empty() || deltaTime <= 0.0f) return;
  const Named* n = FindClip(playing_);
  if (n == nullptr) {
    Stop();
    return;
  }
  const AnimationClip& c = *n->clip;
  const float from = time_;
  const float to = from + deltaTime;
  const std::string playing = playing_;
  Handle<Animation> self(this);
  auto fire = [&](float a, float b, bool inclusive) {
    for (const AnimationEvent& e : c.events()) {
      if (e.time < a) continue;
      if (inclusive ? e.time > b : e.time >= b) break;
      GameObject* go = gameObject();
      if (go == nullptr) return false;
      AnimationEvent ev = e;
      ev.stateName = playing;
      go->SendMessage(e.functionName, std::any(std::move(ev)), SendMessageOptions::DontRequireReceiver);
      if (self.get() == nullptr || playing_ != playing) return false;
    }
    return true;
  };
  if (c.loop() && c.length() > 0.0f) {
    float a = std::fmod(from, c.length());
    float remaining = deltaTime;
    for (int guard = 0; remaining > 0.0f && guard < 64; ++guard) {
      const float b = std::min(c.length(), a + remaining);
      if (!fire(a, b, false)) return;
      remaining -= b - a;
      a = 0.0f;
    }
    time_ = to;
    return;
  }
  const bool end = to >= c.length();
  if (!fire(from, end ? c.length() : to, end)) return;
  if (end) {
    Stop();
  } else {
    time_ = to;
  }
}

void Animation::OnEnable() {
  ActiveList& a = Active();
  if (slot_ < 0) {
    slot_ = static_cast<int32_t>(a.items.size());
    a.items.push_back(this);
  }
  if (playAutomatically_ && playing_.empty()) Play();
}

void Animation::OnDisable() {
  ActiveList& a = Active();
  if (slot_ < 0) return;
  if (a.walking > 0) {
    a.items[slot_] = nullptr;
    a.holes = true;
  } else {
    Animation* last = a.items.back();
    a.items[slot_] = last;
    last->slot_ = slot_;
    a.items.pop_back();
  }
  slot_ = -1;
  Stop();
}

void Animation::UpdateAll(float deltaTime) {
  ActiveList& a = Active();
  ++a.walking;
  const size_t n = a.items.size();
  for (size_t i = 0; i < n; ++i) {
    if (Animation* an = a.items[i]) {
      try {
        an->Advance(deltaTime);
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }
  }
  --a.walking;
  if (a.walking == 0 && a.holes) {
    std::erase(a.items, nullptr);
    for (size_t i = 0; i < a.items.size(); ++i) a.items[i]->slot_ = static_cast<int32_t>(i);
    a.holes = false;
  }
}

void Animation::OnSerialize(FieldWriter& out) const {
  out.Write("clip", std::string_view(defaultClip_));
  out.Write("playAutomatically", playAutomatically_);
  std::vector<std::string> list;
  for (const Named& n : clips_) {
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
      length = std::max(
          0.0f, std::strtof(s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).c_str(), nullptr));
      loop = b != std::string::npos && s.substr(b + 1) == "loop";
    }
    clips_.push_back({name, std::make_shared<AnimationClip>(name, length, loop)});
  }
}

}  // namespace engine
