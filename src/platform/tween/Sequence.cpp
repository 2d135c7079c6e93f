/*
 * Keeps tweens and callbacks in a list sorted by start time and plays them by moving one position
 * along it. The builder calls insert or shift entries and update duration_, and they take effect
 * only until the sequence starts or is killed. While playing, Apply turns the eased fraction into
 * a time line position and hands each child its local time. lastPos_ and lastLoop_ record what was
 * last shown, so that a callback fires once per crossing and the old loop is finished before
 * another begins.
 */
#include "platform/tween/Sequence.h"

#include <algorithm>

#include "platform/engine/Debug.h"

namespace tween {

Sequence::Sequence() { SetEase(Ease::Linear); }
Sequence::~Sequence() = default;

SequencePtr MakeSequence() {
  auto s = std::make_shared<Sequence>();
  Tweens::Register(s);
  return s;
}

bool Sequence::Accept(const TweenPtr& tween) const {
  if (!IsActive() || HasStarted()) {
    engine::Debug::LogWarning("tween: a sequence takes no more tweens once it has started or was killed");
    return false;
  }
  if (!tween) return false;
  if (!tween->IsActive() || tween->IsNested() || tween->HasStarted() || tween.get() == this) {
    engine::Debug::LogWarning("tween: only a live, unstarted tween outside any sequence can join a sequence");
    return false;
  }
  for (const Sequence* p = parent_; p != nullptr; p = p->parent_) {
    if (p == tween.get()) {
      engine::Debug::LogWarning("tween: a sequence cannot hold a sequence it belongs to");
      return false;
    }
  }
  return true;
}

void Sequence::Add(float at, const TweenPtr& tween, Callback cb) {
  // The negated comparison also turns NaN into 0; a NaN start would break the sort order.
  if (!(at >= 0.0f)) at = 0.0f;
  Entry e;
  e.start = at;
  e.tween = tween;
  e.callback = std::move(cb);
  auto pos =
      std::upper_bound(entries_.begin(), entries_.end(), at, [](float t, const Entry& x) { return t < x.start; });
  entries_.insert(pos, std::move(e));
  if (tween) {
    tween->parent_ = this;
    if (tween->loops_ < 0) tween->loops_ = 1;
    Tweens::Unlist(tween.get());
    lastStart_ = at;
  }
  Recompute();
}

void Sequence::Recompute() {
  float end = 0.0f;
  for (const Entry& e : entries_) end = std::max(end, e.start + (e.tween ? e.tween->Span() : 0.0f));
  duration_ = end;
}

Sequence& Sequence::Append(const TweenPtr& tween) {
  if (Accept(tween)) Add(duration_, tween, {});
  return *this;
}

Sequence& Sequence::Join(const TweenPtr& tween) {
  if (Accept(tween)) Add(lastStart_, tween, {});
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const TweenPtr& tween) {
  if (Accept(tween)) Add(atSeconds, tween, {});
  return *this;
}

Sequence& Sequence::Prepend(const TweenPtr& tween) {
  if (!Accept(tween)) return *this;
  float shift = tween->Span();
  for (Entry& e : entries_) e.start += shift;
  Entry e;
  e.tween = tween;
  entries_.insert(entries_.begin(), std::move(e));
  tween->parent_ = this;
  if (tween->loops_ < 0) tween->loops_ = 1;
  Tweens::Unlist(tween.get());
  lastStart_ = 0.0f;
  Recompute();
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  // The pause exists only in duration_: after a 2 s tween, an interval of 1 makes it 3, and the
  // next Append starts at 3.
  if (IsActive() && !HasStarted() && seconds > 0.0f) duration_ += seconds;
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (!IsActive() || HasStarted() || !(seconds > 0.0f)) return *this;
  for (Entry& e : entries_) e.start += seconds;
  lastStart_ += seconds;
  duration_ += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(Callback cb) {
  if (IsActive() && !HasStarted() && cb) {
    float end = duration_;
    Add(end, nullptr, std::move(cb));
    duration_ = std::max(duration_, end);
  }
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, Callback cb) {
  if (IsActive() && !HasStarted() && cb) {
    // Recompute counts entries only and would drop a trailing interval, so the earlier length is
    // put back afterwards. With 2 s of tweens and a 1 s interval, a callback at 1 leaves duration_
    // at 3.
    float end = duration_;
    Add(atSeconds, nullptr, std::move(cb));
    duration_ = std::max(duration_, end);
  }
  return *this;
}

Sequence& Sequence::PrependCallback(Callback cb) {
  if (IsActive() && !HasStarted() && cb) {
    Entry e;
    e.callback = std::move(cb);
    entries_.insert(entries_.begin(), std::move(e));
  }
  return *this;
}

// Runs from last to first, so that where several children change the same value the earliest one
// resets last and its start value stands.
void Sequence::ResetChildren() {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->tween) it->tween->ResetToStart(true);
}

void Sequence::KillChildren() {
  for (Entry& e : entries_)
    if (e.tween) e.tween->Kill(false);
}

// Apply runs a copy of each callback, so clearing the entry here does not destroy a function that
// is still executing.
void Sequence::OnCallbacksReleased() {
  for (Entry& e : entries_) e.callback = nullptr;
}

void Sequence::OnRewound() {
  ResetChildren();
  lastPos_ = -1.0f;
  lastLoop_ = 0;
}

void Sequence::Apply(float e, int32_t loop, bool callbacks) {
  auto run = [&](float p) {
    if (p >= lastPos_) {
      for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& en = entries_[i];
        if (en.start > p) break;
        if (en.tween) {
          en.tween->GotoNested(p - en.start, callbacks);
        } else if (callbacks && lastPos_ < en.start) {
          Callback cb = en.callback;  // the callback may end this sequence
          Fire(cb);
        }
        if (!IsActive()) return false;
      }
    } else {
      for (size_t i = entries_.size(); i-- > 0;) {
        Entry& en = entries_[i];
        if (en.start > lastPos_) continue;
        if (en.tween) {
          en.tween->GotoNested(p - en.start, callbacks);
        } else if (callbacks && p <= en.start && en.start < lastPos_) {
          Callback cb = en.callback;
          Fire(cb);
        }
        if (!IsActive()) return false;
      }
    }
    lastPos_ = p;
    return true;
  };
  if (loop != lastLoop_) {
    // Finish the loop that ended before starting the new one.
    bool backwards = loopType() == LoopType::Yoyo && (lastLoop_ % 2) == 1;
    if (!run(backwards ? 0.0f : duration_)) return;
    // -1 lies before every start, so callbacks at 0 fire again in the new loop. A yoyo loop keeps
    // its position and turns round from there.
    if (loopType() != LoopType::Yoyo) {
      ResetChildren();
      lastPos_ = -1.0f;
    }
    lastLoop_ = loop;
  }
  run(e * duration_);
}

}  // namespace tween
