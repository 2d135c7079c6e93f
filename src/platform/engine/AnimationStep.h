#pragma once
// What the legacy Animation and the Animator share in the frame's animation step: the list of
// the components that take part in it, and the walk over the clip events that a step passes.
// Internal to the engine.
#include <algorithm>
#include <any>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/engine/AnimatorController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

namespace engine::detail {

// The enabled components of one type that the step advances, each knowing its index in the
// list (its `slot_`, -1 when out; the type befriends the list). A slot emptied while the list
// is walked is compacted afterwards, so a step may disable or destroy any of them; one added
// during a walk takes part from the next.
template <class T>
class ActiveList {
 public:
  void Add(T* item) {
    if (item->slot_ >= 0) return;
    item->slot_ = static_cast<int32_t>(items_.size());
    items_.push_back(item);
  }
  void Remove(T* item) {
    if (item->slot_ < 0) return;
    if (walking_ > 0) {
      items_[item->slot_] = nullptr;
      holes_ = true;
    } else {
      T* last = items_.back();
      items_[item->slot_] = last;
      last->slot_ = item->slot_;
      items_.pop_back();
    }
    item->slot_ = -1;
  }
  // Calls step(item) for each; an exception it throws is logged and the walk goes on.
  template <class Step>
  void Walk(Step&& step) {
    ++walking_;
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i) {
      T* item = items_[i];
      if (item == nullptr) continue;
      try {
        step(*item);
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }
    --walking_;
    if (walking_ == 0 && holes_) {
      std::erase(items_, nullptr);
      for (size_t i = 0; i < items_.size(); ++i) items_[i]->slot_ = static_cast<int32_t>(i);
      holes_ = false;
    }
  }
  int32_t count() const {
    int32_t n = 0;
    for (const T* item : items_) n += item != nullptr ? 1 : 0;
    return n;
  }

 private:
  std::vector<T*> items_;
  int32_t walking_ = 0;
  bool holes_ = false;
};

// Calls send(event) for each event (sorted by time, each with a `time` in seconds) that a step
// of `step` seconds from `from` seconds into a clip passes. A looping clip of some length fires
// the events of every loop the step passes again; a clip that plays once fires those in
// [from, from + step), and once the step reaches its end, those at the very end too; a clip
// already past its end fires nothing. send returns false when its receiver changed the player
// (destroyed, stopped or moved it on): the walk ends there and returns false.
template <class Event, class Send>
bool PassClipEvents(const std::vector<Event>& events, float length, bool loop, float from, float step, Send&& send) {
  if (events.empty()) return true;
  auto pass = [&](float a, float b, bool toEnd) {
    for (const Event& e : events) {
      if (e.time < a) continue;
      if (toEnd ? e.time > b : e.time >= b) break;
      if (!send(e)) return false;
    }
    return true;
  };
  if (loop && length > 0.0f) {
    float a = std::fmod(from, length);
    float remaining = step;
    for (int guard = 0; remaining > 0.0f && guard < 64; ++guard) {
      const float b = std::min(length, a + remaining);
      if (!pass(a, b, false)) return false;
      remaining -= b - a;
      a = 0.0f;
    }
    return true;
  }
  if (from < length || (length == 0.0f && from == 0.0f)) {
    const float to = from + step;
    const bool end = to >= length;
    return pass(from, end ? length : to, end);
  }
  return true;
}

// Sends one clip event to the object by method name (no receiver required). The player keeps
// one event record in `slot` and refills it for each event: once its texts have fitted, a
// frame of events allocates nothing.
inline void SendClipEvent(GameObject& go, std::any& slot, const std::string& function,
                          const std::string& stringParameter, int32_t intParameter, float floatParameter, float time,
                          const std::string& stateName) {
  if (!slot.has_value()) slot = AnimationEvent{};
  AnimationEvent& e = *std::any_cast<AnimationEvent>(&slot);
  e.functionName = function;
  e.stringParameter = stringParameter;
  e.intParameter = intParameter;
  e.floatParameter = floatParameter;
  e.time = time;
  e.stateName = stateName;
  go.SendMessage(function, slot, SendMessageOptions::DontRequireReceiver);
}

}  // namespace engine::detail
