#pragma once
// Sequences: tweens, intervals and callbacks laid out on one time line and run as one tween.
// A tween added to a sequence leaves the registry and is driven by the sequence only; a
// sequence may hold sequences. A sequence's default ease is linear. Each sequence loop starts
// from its children's start values (restart loops) or runs the time line backwards (yoyo).
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace tween {

class Sequence : public Tween {
 public:
  Sequence();
  ~Sequence() override;

  // Adds at the end of the time line.
  Sequence& Append(const TweenPtr& tween);
  // Adds at the start time of the last appended, joined or inserted tween.
  Sequence& Join(const TweenPtr& tween);
  // Adds at `atSeconds` from the start.
  Sequence& Insert(float atSeconds, const TweenPtr& tween);
  // Adds at the start, moving everything else later by the tween's span.
  Sequence& Prepend(const TweenPtr& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(Callback cb);
  Sequence& InsertCallback(float atSeconds, Callback cb);
  Sequence& PrependCallback(Callback cb);

  int32_t childCount() const { return static_cast<int32_t>(entries_.size()); }

 protected:
  void Apply(float e, int32_t loop, bool callbacks) override;
  void OnRewound() override;
  void OnCallbacksReleased() override;

 private:
  friend class Tween;
  struct Entry {
    float start = 0.0f;
    TweenPtr tween;  // null for a callback
    Callback callback;
  };
  bool Accept(const TweenPtr& tween) const;
  void Add(float at, const TweenPtr& tween, Callback cb);
  void Recompute();
  void ResetChildren();
  void KillChildren();

  std::vector<Entry> entries_;  // ordered by start time, then by insertion
  float lastStart_ = 0.0f;
  float lastPos_ = -1.0f;  // time line position last shown in this loop, -1 before any
  int32_t lastLoop_ = 0;
};

using SequencePtr = std::shared_ptr<Sequence>;

// A new, registered, playing and empty sequence.
SequencePtr MakeSequence();

}  // namespace tween
