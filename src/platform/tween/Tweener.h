#pragma once
// Tweeners: a value of type T (float, Vector2, Vector3, Vector4, Color) driven through a getter
// and a setter, and tweeners whose value is computed by a function of the eased fraction
// (paths, shakes, punches, rotations).
#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/engine/Color.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"
#include "platform/tween/Tween.h"

namespace tween {

template <class T>
struct ValueOps {
  static T Add(const T& a, const T& b) { return a + b; }
  static T Sub(const T& a, const T& b) { return a - b; }
  static T Scale(const T& a, float k) { return a * k; }
  static T Round(T v) {
    for (int i = 0; i < Components(); ++i) v[i] = std::round(v[i]);
    return v;
  }
  static float Length(const T& v) { return v.magnitude(); }
  static constexpr int Components() { return sizeof(T) / sizeof(float); }
};

template <>
struct ValueOps<float> {
  static float Add(float a, float b) { return a + b; }
  static float Sub(float a, float b) { return a - b; }
  static float Scale(float a, float k) { return a * k; }
  static float Round(float v) { return std::round(v); }
  static float Length(float v) { return std::fabs(v); }
};

template <>
struct ValueOps<engine::Color> {
  using C = engine::Color;
  static C Add(const C& a, const C& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
  static C Sub(const C& a, const C& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
  static C Scale(const C& a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
  static C Round(const C& c) { return {std::round(c.r), std::round(c.g), std::round(c.b), std::round(c.a)}; }
  static float Length(const C& c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a); }
};

// An end value of any kind a tweener drives, for callers that do not know the tweener's type
// (scripts).
using TweenValue = std::variant<float, engine::Vector2, engine::Vector3, engine::Vector4, engine::Color>;

// What every single-value tween (as opposed to a sequence) offers whatever its value type.
class TweenerBase : public Tween {
 public:
  // Replaces the end value when `endValue` fits the tweener's value type (a Vector2 and a
  // Vector3 fit each other, a missing z keeping the end value's own, and so do a Vector4
  // and a Colour); false when it does not fit or the tweener has no end value to change.
  // `newDuration` >= 0 also replaces the duration (of one loop); the elapsed time stays, so
  // callers that re-aim a tween restart it afterwards. With snapStartValue the start value is
  // read again from the target.
  virtual bool ChangeEndValue(const TweenValue& endValue, float newDuration = -1.0f, bool snapStartValue = false) {
    (void)endValue;
    (void)newDuration;
    (void)snapStartValue;
    return false;
  }

 protected:
  TweenerBase() = default;
  void ReplaceDuration(float newDuration) {
    if (newDuration >= 0.0f) duration_ = newDuration;
  }
};

namespace detail {
template <class T>
bool FromTweenValue(const TweenValue& v, const T& current, T& out) {
  if (const T* same = std::get_if<T>(&v)) {
    out = *same;
    return true;
  }
  if constexpr (std::is_same_v<T, engine::Vector2>) {
    if (const auto* v3 = std::get_if<engine::Vector3>(&v)) {
      out = engine::Vector2(v3->x, v3->y);
      return true;
    }
  } else if constexpr (std::is_same_v<T, engine::Vector3>) {
    if (const auto* v2 = std::get_if<engine::Vector2>(&v)) {
      out = engine::Vector3(v2->x, v2->y, current.z);
      return true;
    }
  } else if constexpr (std::is_same_v<T, engine::Vector4>) {
    if (const auto* c = std::get_if<engine::Color>(&v)) {
      out = engine::Vector4(c->r, c->g, c->b, c->a);
      return true;
    }
  } else if constexpr (std::is_same_v<T, engine::Color>) {
    if (const auto* v4 = std::get_if<engine::Vector4>(&v)) {
      out = engine::Color(v4->x, v4->y, v4->z, v4->w);
      return true;
    }
  }
  return false;
}
}  // namespace detail

template <class T>
class Tweener : public TweenerBase {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(const T&)>;

  Tweener(Getter getter, Setter setter, T endValue, float duration)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(endValue) {
    duration_ = duration > 0.0f ? duration : 0.0f;
  }

  // Rounds every shown value to whole numbers.
  Tweener& SetSnapping(bool snapping = true) {
    snapping_ = snapping;
    return *this;
  }
  // Runs from the end value (an offset from the current value with `relative`) to the current
  // value, and shows the from value at once.
  Tweener& From(bool relative = false) {
    if (HasStarted() || TargetGone() || !getter_) return *this;
    T current = getter_();
    start_ = relative ? ValueOps<T>::Add(current, end_) : end_;
    end_ = current;
    relative_ = false;
    fromSet_ = true;
    Set(start_);
    return *this;
  }
  // Replaces the end value, keeping the duration; with snapStartValue the start value is
  // read again from the target.
  Tweener& ChangeEndValue(const T& endValue, bool snapStartValue = false) {
    end_ = endValue;
    if (snapStartValue && getter_ && !TargetGone()) start_ = getter_();
    change_ = ValueOps<T>::Sub(end_, start_);
    return *this;
  }
  // The same with a new duration of one loop (kept when negative).
  Tweener& ChangeEndValue(const T& endValue, float newDuration, bool snapStartValue = false) {
    ReplaceDuration(newDuration);
    return ChangeEndValue(endValue, snapStartValue);
  }
  bool ChangeEndValue(const TweenValue& endValue, float newDuration = -1.0f, bool snapStartValue = false) override {
    T v{};
    if (!detail::FromTweenValue<T>(endValue, end_, v)) return false;
    ChangeEndValue(v, newDuration, snapStartValue);
    return true;
  }
  Tweener& ChangeStartValue(const T& startValue) {
    start_ = startValue;
    fromSet_ = true;
    change_ = ValueOps<T>::Sub(end_, start_);
    return *this;
  }

  const T& startValue() const { return start_; }
  const T& endValue() const { return end_; }

 protected:
  bool Startup() override {
    if (TargetGone()) return false;
    if (!fromSet_) {
      start_ = getter_ ? getter_() : T{};
      if (relative_) {
        end_ = ValueOps<T>::Add(start_, end_);
        relative_ = false;
      }
    }
    change_ = ValueOps<T>::Sub(end_, start_);
    return true;
  }
  void Apply(float e, int32_t loop, bool /*callbacks*/) override {
    if (TargetGone()) return;
    T v = ValueOps<T>::Add(start_, ValueOps<T>::Scale(change_, e));
    if (loop > 0 && loopType() == LoopType::Incremental)
      v = ValueOps<T>::Add(v, ValueOps<T>::Scale(change_, static_cast<float>(loop)));
    Set(v);
  }
  float SpeedDistance() const override {
    T start = getter_ && !TargetGone() ? getter_() : T{};
    T end = relative_ ? ValueOps<T>::Add(start, end_) : end_;
    return ValueOps<T>::Length(ValueOps<T>::Sub(end, fromSet_ ? start_ : start));
  }
  void Set(const T& v) {
    if (setter_) setter_(snapping_ ? ValueOps<T>::Round(v) : v);
  }

 private:
  Getter getter_;
  Setter setter_;
  T start_{};
  T end_{};
  T change_{};
  bool snapping_ = false;
  bool fromSet_ = false;
};

// A tweener whose shown value comes from `apply(e, loop)`; `startup` runs once when it starts
// (false: it cannot run) and `distance` serves speed-based use.
class FunctionTweener : public TweenerBase {
 public:
  using Startup_ = std::function<bool()>;
  using Apply_ = std::function<void(float e, int32_t loop)>;
  using Distance_ = std::function<float()>;
  FunctionTweener(Startup_ startup, Apply_ apply, float duration, Distance_ distance = {})
      : startup_(std::move(startup)), apply_(std::move(apply)), distance_(std::move(distance)) {
    duration_ = duration > 0.0f ? duration : 0.0f;
  }
  bool relative() const { return relative_; }

 protected:
  bool Startup() override { return !TargetGone() && (!startup_ || startup_()); }
  void Apply(float e, int32_t loop, bool) override {
    if (!TargetGone() && apply_) apply_(e, loop);
  }
  float SpeedDistance() const override { return distance_ ? distance_() : -1.0f; }

 private:
  Startup_ startup_;
  Apply_ apply_;
  Distance_ distance_;
};

template <class T>
using TweenerPtr = std::shared_ptr<Tweener<T>>;
using FunctionTweenerPtr = std::shared_ptr<FunctionTweener>;

// Tweens of a value through a getter and a setter; the tween is registered and plays.
template <class T>
TweenerPtr<T> To(typename Tweener<T>::Getter getter, typename Tweener<T>::Setter setter, const T& endValue,
                 float duration) {
  auto t = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), endValue, duration);
  Tweens::Register(t);
  return t;
}
// A float from `from` to `to` handed to `onValue` (a virtual value, no target).
TweenerPtr<float> ToValue(float from, float to, float duration, std::function<void(float)> onValue);

FunctionTweenerPtr MakeFunctionTween(FunctionTweener::Startup_ startup, FunctionTweener::Apply_ apply, float duration,
                                     FunctionTweener::Distance_ distance = {});

}  // namespace tween
