/*
 * Builds ready-made tweens for transforms and materials and puts them in the registry. Plain
 * values go through Make, which wraps a getter and a setter. Punches, shakes, rotations and jumps
 * go through MakeFn, where a start-up function records the starting value and an apply function
 * writes each step, sharing data through pointers both capture. Paths use PathTweener, which
 * samples its route at start-up. A null or destroyed target gives a null result, so callers must
 * test it before setting options.
 */
#include "platform/tween/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/engine/Mathf.h"
#include "platform/engine/Quaternion.h"

namespace tween {

using engine::Color;
using engine::Material;
using engine::Quaternion;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

bool Alive(const engine::Object* o) { return o != nullptr && !o->destroyed(); }

template <class T>
TweenerPtr<T> Make(engine::Object* target, typename Tweener<T>::Getter g, typename Tweener<T>::Setter s, const T& end,
                   float duration) {
  if (!Alive(target)) return nullptr;
  auto t = std::make_shared<Tweener<T>>(std::move(g), std::move(s), end, duration);
  t->SetTarget(target);
  Tweens::Register(t);
  return t;
}

// A function tween whose callbacks can reach the tween itself (for its options at start-up).
struct FnState {
  // Non-owning: the tween owns its functions and they own this state, so a shared pointer back to
  // the tween would close a cycle and keep it alive for ever.
  FunctionTweener* self = nullptr;
};

FunctionTweenerPtr MakeFn(engine::Object* target, const std::shared_ptr<FnState>& state,
                          FunctionTweener::Startup_ startup, FunctionTweener::Apply_ apply, float duration,
                          FunctionTweener::Distance_ distance = {}) {
  if (!Alive(target)) return nullptr;
  auto t = std::make_shared<FunctionTweener>(std::move(startup), std::move(apply), duration, std::move(distance));
  // Filled in only once the tween exists, so the functions may read self when they run but not
  // while they are being built.
  state->self = t.get();
  t->SetTarget(target);
  Tweens::Register(t);
  return t;
}

// State of a xorshift generator shared by all shakes. It must not be 0, because shifting and
// xoring 0 gives 0 again.
uint32_t g_shakeSeed = 0x9E3779B9u;

// The low 24 bits fit a float exactly: 0 maps to -1 and 0xFFFFFF to 1. Each call advances the
// shared state, so the order in which shakes start affects their values.
float NextRandom() {  // in [-1, 1]
  g_shakeSeed ^= g_shakeSeed << 13;
  g_shakeSeed ^= g_shakeSeed >> 17;
  g_shakeSeed ^= g_shakeSeed << 5;
  return static_cast<float>(g_shakeSeed & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2.0f - 1.0f;
}

// Accessors of a transform's position, rotation angles and scale.
enum class Channel { Position, LocalPosition, LocalEuler, LocalScale };

Vector3 Read(Transform* t, Channel c) {
  switch (c) {
    case Channel::Position: return t->position();
    case Channel::LocalPosition: return t->localPosition();
    case Channel::LocalEuler: return t->localEulerAngles();
    case Channel::LocalScale: return t->localScale();
  }
  return {};
}

void Write(Transform* t, Channel c, const Vector3& v) {
  switch (c) {
    case Channel::Position: t->position(v); break;
    case Channel::LocalPosition: t->localPosition(v); break;
    case Channel::LocalEuler: t->localEulerAngles(v); break;
    case Channel::LocalScale: t->localScale(v); break;
  }
}

Vector3 RoundV(const Vector3& v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

// Offsets of a swing (punch or shake) at the fraction e through `points` (points[0] and the
// last are zero).
Vector3 SwingAt(const std::vector<Vector3>& points, float e) {
  if (points.size() < 2) return {};
  float pos = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(points.size() - 1);
  // The cap keeps k + 1 in range at e = 1. With five points, e = 0.6 gives pos 2.4, which is 0.4
  // of the way from points[2] to points[3]; e = 1 gives k = 3 and f = 1, the last point.
  size_t k = std::min(static_cast<size_t>(pos), points.size() - 2);
  float f = pos - static_cast<float>(k);
  return Vector3::LerpUnclamped(points[k], points[k + 1], f);
}

// Number of segments in the whole swing: vibrato 10 over 0.5 s gives 5. The minimum of 2 leaves
// one inner point, since both ends are zero and a single segment would not move; the maximum
// limits the point table.
int32_t SwingCount(int32_t vibrato, float duration) {
  long n = std::lround(static_cast<double>(std::max(0, vibrato)) * std::max(0.0f, duration));
  return static_cast<int32_t>(std::clamp<long>(n, 2, 10000));
}

// Reads the start value and makes the points when the tween starts, not when it is created, so
// changes made in between count. Each step writes start plus offset instead of adding to the
// current value, so errors do not build up and the zero last point brings the object back, rounded
// if snapping. It also means that other writes to the same channel are overwritten.
FunctionTweenerPtr Swing(Transform* t, Channel channel, float duration,
                         std::function<std::vector<Vector3>()> makePoints, bool snapping) {
  auto state = std::make_shared<FnState>();
  auto start = std::make_shared<Vector3>();
  auto points = std::make_shared<std::vector<Vector3>>();
  return MakeFn(
      t, state,
      [t, channel, start, points, makePoints = std::move(makePoints)] {
        *start = Read(t, channel);
        *points = makePoints();
        return true;
      },
      [t, channel, start, points, snapping](float e, int32_t) {
        Vector3 v = *start + SwingAt(*points, e);
        Write(t, channel, snapping ? RoundV(v) : v);
      },
      duration);
}

FunctionTweenerPtr Punch(Transform* t, Channel channel, const Vector3& punch, float duration, int32_t vibrato,
                         float elasticity, bool snapping) {
  if (!Alive(t)) return nullptr;
  int32_t n = SwingCount(vibrato, duration);
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  return Swing(
      t, channel, duration,
      [punch, n, elasticity] {
        std::vector<Vector3> pts(static_cast<size_t>(n) + 1);
        // Odd points swing towards the punch and even ones back by elasticity, both shrinking
        // linearly. With n = 10 and elasticity 0.5, point 1 is 0.9 and point 2 is -0.4 times the
        // punch. Elasticity 0 makes the even points 0, so there is no swing to the other side. The
        // loop leaves both end points at zero.
        for (int32_t k = 1; k < n; ++k) {
          float decay = static_cast<float>(n - k) / static_cast<float>(n);
          float sign = (k % 2 == 1) ? 1.0f : -elasticity;
          pts[static_cast<size_t>(k)] = punch * (sign * decay);
        }
        return pts;
      },
      snapping);
}

FunctionTweenerPtr Shake(Transform* t, Channel channel, float duration, const Vector3& strength,
                         const ShakeOptions& o) {
  if (!Alive(t)) return nullptr;
  int32_t n = SwingCount(o.vibrato, duration);
  float spread = std::clamp(o.randomness, 0.0f, 180.0f) / 180.0f;
  bool fade = o.fadeOut;
  return Swing(
      t, channel, duration,
      [strength, n, spread, fade] {
        std::vector<Vector3> pts(static_cast<size_t>(n) + 1);
        for (int32_t k = 1; k < n; ++k) {
          float sign = (k % 2 == 1) ? 1.0f : -1.0f;
          Vector3 dir;
          // Blends the alternating sign with a random value: for spread 0.5, sign 1 and a draw of
          // -0.2, the axis gets 1 - 1.2 * 0.5 = 0.4. Spread 0 is a strict back and forth, and
          // spread 1 is wholly random. Each axis makes its own draw.
          for (int i = 0; i < 3; ++i) dir[i] = sign + (NextRandom() - sign) * spread;
          float amount = fade ? static_cast<float>(n - k) / static_cast<float>(n) : 1.0f;
          pts[static_cast<size_t>(k)] = Vector3::Scale(strength, dir) * amount;
        }
        return pts;
      },
      o.snapping);
}

// The axis modes multiply quaternions; the others interpolate Euler angles. From y = 350 to 10,
// Fast turns by +20 because DeltaAngle takes the short way, while FastBeyond360 turns by 10 - 350
// = -340.
FunctionTweenerPtr RotateEuler(Transform* t, bool world, const Vector3& endEuler, float duration, RotateMode mode) {
  if (!Alive(t)) return nullptr;
  struct Rot {
    Quaternion startQ;
    Vector3 startE;
    Vector3 change;
  };
  auto state = std::make_shared<FnState>();
  auto r = std::make_shared<Rot>();
  return MakeFn(
      t, state,
      [t, world, endEuler, mode, r, state] {
        r->startQ = world ? t->rotation() : t->localRotation();
        r->startE = r->startQ.eulerAngles();
        // Read at start-up because the option can be set after the tween has been returned. The
        // axis modes ignore it: they treat endEuler as an amount to add in either case.
        bool rel = state->self->relative();
        if (mode == RotateMode::WorldAxisAdd || mode == RotateMode::LocalAxisAdd) {
          r->change = endEuler;
        } else if (mode == RotateMode::FastBeyond360) {
          r->change = rel ? endEuler : endEuler - r->startE;
        } else {
          Vector3 end = rel ? r->startE + endEuler : endEuler;
          // A relative turn is shortened too: adding 270 degrees becomes -90.
          for (int i = 0; i < 3; ++i) r->change[i] = engine::Mathf::DeltaAngle(r->startE[i], end[i]);
        }
        return true;
      },
      [t, world, mode, r, state](float e, int32_t loop) {
        float k = e;
        // Incremental loops carry on from where the last one ended: half-way through loop 2, k is
        // 2.5 and the change is applied two and a half times.
        if (loop > 0 && state->self->loopType() == LoopType::Incremental) k += static_cast<float>(loop);
        Quaternion q;
        // The order of the product decides the axes: a turn on the left is about the axes of the
        // space the rotation is given in, one on the right about the object's own turned axes.
        if (mode == RotateMode::WorldAxisAdd)
          q = Quaternion::Euler(r->change * k) * r->startQ;
        else if (mode == RotateMode::LocalAxisAdd)
          q = r->startQ * Quaternion::Euler(r->change * k);
        else
          q = Quaternion::Euler(r->startE + r->change * k);
        if (world)
          t->rotation(q);
        else
          t->localRotation(q);
      },
      duration);
}

FunctionTweenerPtr RotateQuat(Transform* t, bool world, const Quaternion& end, float duration) {
  if (!Alive(t)) return nullptr;
  auto state = std::make_shared<FnState>();
  auto start = std::make_shared<Quaternion>();
  return MakeFn(
      t, state,
      [t, world, start] {
        *start = world ? t->rotation() : t->localRotation();
        return true;
      },
      [t, world, start, end](float e, int32_t) {
        // Unclamped, so an ease that goes beyond 1, such as OutBack, carries the rotation past the
        // end and back.
        Quaternion q = Quaternion::SlerpUnclamped(*start, end, e);
        if (world)
          t->rotation(q);
        else
          t->localRotation(q);
      },
      duration);
}

// A cubic that passes through p1 at s = 0 and p2 at s = 1, while p0 and p3 only shape the bend. At
// s = 1 the terms sum to 2 * p2 and the factor 0.5 leaves p2, so neighbouring segments meet at the
// waypoints.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float s) {
  float s2 = s * s;
  float s3 = s2 * s;
  return (p1 * 2.0f + (p2 - p0) * s + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * s2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * s3) *
         0.5f;
}

// Both vectors have the same size once built. Looking up by distance instead of by index keeps the
// speed even along the route, however unevenly the samples lie.
struct PathSamples {
  std::vector<Vector3> points;
  std::vector<float> lengths;  // cumulative, lengths[0] = 0
  float total() const { return lengths.empty() ? 0.0f : lengths.back(); }
  Vector3 At(float d) const {
    if (points.empty()) return {};
    if (points.size() == 1 || d <= 0.0f) return points.front();
    if (d >= total()) return points.back();
    // The first length greater than d closes the segment that holds it. With lengths 0, 1 and 3, d
    // = 2 gives i = 2 and f = (2 - 1) / 2 = 0.5.
    size_t i = static_cast<size_t>(std::upper_bound(lengths.begin(), lengths.end(), d) - lengths.begin());
    i = std::clamp<size_t>(i, 1, points.size() - 1);
    float seg = lengths[i] - lengths[i - 1];
    float f = seg > 0.0f ? (d - lengths[i - 1]) / seg : 0.0f;
    return Vector3::LerpUnclamped(points[i - 1], points[i], f);
  }
};

PathSamples BuildPath(const Vector3& start, const std::vector<Vector3>& waypoints, PathType type, int32_t resolution) {
  std::vector<Vector3> wp;
  wp.reserve(waypoints.size() + 1);
  // The start is the first point of the route, so an empty waypoint list gives one point, length 0
  // and no movement.
  wp.push_back(start);
  wp.insert(wp.end(), waypoints.begin(), waypoints.end());
  PathSamples s;
  if (type == PathType::Linear || wp.size() < 3) {
    s.points = std::move(wp);
  } else {
    int32_t res = std::clamp(resolution, 1, 1000);
    s.points.push_back(wp.front());
    for (size_t i = 0; i + 1 < wp.size(); ++i) {
      const Vector3& p0 = i == 0 ? wp[0] : wp[i - 1];
      const Vector3& p3 = i + 2 < wp.size() ? wp[i + 2] : wp[i + 1];
      // j starts at 1 because the segment's first point is already stored. A start plus 3
      // waypoints at resolution 10 gives 1 + 3 * 10 = 31 points.
      for (int32_t j = 1; j <= res; ++j)
        s.points.push_back(CatmullRom(p0, wp[i], wp[i + 1], p3, static_cast<float>(j) / static_cast<float>(res)));
    }
  }
  s.lengths.resize(s.points.size());
  for (size_t i = 1; i < s.points.size(); ++i)
    s.lengths[i] = s.lengths[i - 1] + Vector3::Distance(s.points[i - 1], s.points[i]);
  return s;
}

FunctionTweenerPtr Jump(Transform* t, bool world, const Vector3& end, float power, int32_t jumps, float duration,
                        bool snapping) {
  if (!Alive(t)) return nullptr;
  if (jumps < 1) jumps = 1;
  // An infinite power times the zero height at take-off would be NaN and spoil the position, so it
  // counts as no hop.
  if (!std::isfinite(power)) power = 0.0f;
  auto state = std::make_shared<FnState>();
  auto start = std::make_shared<Vector3>();
  Channel ch = world ? Channel::Position : Channel::LocalPosition;
  return MakeFn(
      t, state,
      [t, ch, start] {
        *start = Read(t, ch);
        return true;
      },
      [t, ch, start, end, power, jumps, snapping, state](float e, int32_t loop) {
        Vector3 change = end - *start;
        Vector3 v = *start + change * e;
        if (loop > 0 && state->self->loopType() == LoopType::Incremental) v += change * static_cast<float>(loop);
        // The hop: a parabola over each jump's share of the eased fraction, 0 at both ends.
        float u = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(jumps);
        float f = u - std::floor(u);
        if (u >= static_cast<float>(jumps)) f = 0.0f;
        // 4 * f * (1 - f) peaks at 1 for f = 0.5, so power is the height of a hop. With 2 jumps, e
        // = 0.25 gives u = 0.5: the top of the first hop, a quarter of the way along.
        v.y += power * 4.0f * f * (1.0f - f);
        Write(t, ch, snapping ? RoundV(v) : v);
      },
      duration);
}

}  // namespace

RotateMode RotateModeFromNumber(int32_t number) {
  if (number < 0 || number > 3) return RotateMode::Fast;
  return static_cast<RotateMode>(number);
}

// The same seed repeats the same shakes if they start in the same order.
void SeedShakes(uint32_t seed) { g_shakeSeed = seed == 0 ? 0x9E3779B9u : seed; }

TweenerPtr<Vector3> DOMove(Transform* t, const Vector3& end, float duration, bool snapping) {
  auto tw = Make<Vector3>(
      t, [t] { return t->position(); }, [t](const Vector3& v) { t->position(v); }, end, duration);
  if (tw) tw->SetSnapping(snapping);
  return tw;
}

TweenerPtr<Vector3> DOLocalMove(Transform* t, const Vector3& end, float duration, bool snapping) {
  auto tw = Make<Vector3>(
      t, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->localPosition(v); }, end, duration);
  if (tw) tw->SetSnapping(snapping);
  return tw;
}

// Each write reads the whole position and replaces one component, so tweens on the other axes can
// run at the same time. The clamp keeps the index in range: 5 becomes 2, the z axis.
TweenerPtr<float> DOMoveAxis(Transform* t, int axis, float end, float duration, bool snapping) {
  axis = std::clamp(axis, 0, 2);
  auto tw = Make<float>(
      t, [t, axis] { return t->position()[axis]; },
      [t, axis](const float& v) {
        Vector3 p = t->position();
        p[axis] = v;
        t->position(p);
      },
      end, duration);
  if (tw) tw->SetSnapping(snapping);
  return tw;
}

TweenerPtr<float> DOLocalMoveAxis(Transform* t, int axis, float end, float duration, bool snapping) {
  axis = std::clamp(axis, 0, 2);
  auto tw = Make<float>(
      t, [t, axis] { return t->localPosition()[axis]; },
      [t, axis](const float& v) {
        Vector3 p = t->localPosition();
        p[axis] = v;
        t->localPosition(p);
      },
      end, duration);
  if (tw) tw->SetSnapping(snapping);
  return tw;
}

FunctionTweenerPtr DORotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode) {
  return RotateEuler(t, true, endEuler, duration, mode);
}
FunctionTweenerPtr DOLocalRotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode) {
  return RotateEuler(t, false, endEuler, duration, mode);
}
FunctionTweenerPtr DORotateQuaternion(Transform* t, const Quaternion& end, float duration) {
  return RotateQuat(t, true, end, duration);
}
FunctionTweenerPtr DOLocalRotateQuaternion(Transform* t, const Quaternion& end, float duration) {
  return RotateQuat(t, false, end, duration);
}

TweenerPtr<Vector3> DOScale(Transform* t, const Vector3& end, float duration) {
  return Make<Vector3>(
      t, [t] { return t->localScale(); }, [t](const Vector3& v) { t->localScale(v); }, end, duration);
}
TweenerPtr<Vector3> DOScale(Transform* t, float end, float duration) {
  return DOScale(t, Vector3(end, end, end), duration);
}

// Punches and shakes act on the local channels, so a moving parent still carries the object along
// while it swings.
FunctionTweenerPtr DOPunchPosition(Transform* t, const Vector3& punch, float duration, int32_t vibrato,
                                   float elasticity, bool snapping) {
  return Punch(t, Channel::LocalPosition, punch, duration, vibrato, elasticity, snapping);
}
FunctionTweenerPtr DOPunchRotation(Transform* t, const Vector3& punch, float duration, int32_t vibrato,
                                   float elasticity) {
  return Punch(t, Channel::LocalEuler, punch, duration, vibrato, elasticity, false);
}
FunctionTweenerPtr DOPunchScale(Transform* t, const Vector3& punch, float duration, int32_t vibrato, float elasticity) {
  return Punch(t, Channel::LocalScale, punch, duration, vibrato, elasticity, false);
}

FunctionTweenerPtr DOShakePosition(Transform* t, float duration, const Vector3& strength, const ShakeOptions& o) {
  return Shake(t, Channel::LocalPosition, duration, strength, o);
}
FunctionTweenerPtr DOShakeRotation(Transform* t, float duration, const Vector3& strength, const ShakeOptions& o) {
  return Shake(t, Channel::LocalEuler, duration, strength, o);
}
FunctionTweenerPtr DOShakeScale(Transform* t, float duration, const Vector3& strength, const ShakeOptions& o) {
  return Shake(t, Channel::LocalScale, duration, strength, o);
}

// ---------------------------------------------------------------------------------------------
// Paths

struct PathTweener::Samples : PathSamples {};

// samples_ starts empty and is filled by Startup; until then PathLength is 0. A negative or NaN
// duration becomes 0.
PathTweener::PathTweener(Transform* t, bool world, std::vector<Vector3> waypoints, float duration, PathType type,
                         PathMode mode, int32_t resolution)
    : transform_(t),
      world_(world),
      waypoints_(std::move(waypoints)),
      type_(type),
      mode_(mode),
      resolution_(resolution),
      samples_(std::make_shared<Samples>()) {
  duration_ = duration > 0.0f ? duration : 0.0f;
}

PathTweener& PathTweener::SetLookAhead(float lookAhead) {
  // -1 is the stored mark for not turning along the path. 0 becomes 0.0001, because looking from a
  // point to itself gives no direction.
  lookAhead_ = lookAhead < 0.0f || !std::isfinite(lookAhead) ? -1.0f : std::clamp(lookAhead, 0.0001f, 1.0f);
  return *this;
}

Vector3 PathTweener::Read() const { return world_ ? transform_->position() : transform_->localPosition(); }

float PathTweener::PathLength() const { return samples_->total(); }
Vector3 PathTweener::PathPoint(float fraction) const {
  return samples_->At(std::clamp(fraction, 0.0f, 1.0f) * samples_->total());
}

bool PathTweener::Startup() {
  if (TargetGone()) return false;
  // Built here and not in the constructor, so the route begins wherever the object is when the
  // tween starts.
  static_cast<PathSamples&>(*samples_) = BuildPath(Read(), waypoints_, type_, resolution_);
  return true;
}

float PathTweener::SpeedDistance() const {
  // Measures a temporary path, because samples_ is empty before Startup.
  return TargetGone() ? 0.0f : BuildPath(Read(), waypoints_, type_, resolution_).total();
}

void PathTweener::Orient(const Vector3& from, const Vector3& to) {
  Vector3 d = to - from;
  // When the points all but coincide there is no usable direction, so the rotation stays as it
  // was.
  if (d.sqrMagnitude() < 1e-12f) return;
  Quaternion q;
  switch (mode_) {
    case PathMode::Ignore: return;
    case PathMode::Full3D: q = Quaternion::LookRotation(d.normalized()); break;
    case PathMode::TopDown2D:
      if (d.x * d.x + d.y * d.y < 1e-12f) return;
      q = Quaternion::Euler(0.0f, 0.0f, engine::Mathf::Atan2(d.y, d.x) * engine::Mathf::Rad2Deg);
      break;
    case PathMode::Sidescroller2D: {
      // Moving left turns the object round, and the tilt uses the size of d.x, which keeps it
      // upright: d = (-1, 1) gives yaw 180 and tilt 45, not a roll of 135.
      float yaw = d.x < 0.0f ? 180.0f : 0.0f;
      float tilt = engine::Mathf::Atan2(d.y, std::fabs(d.x)) * engine::Mathf::Rad2Deg;
      q = Quaternion::Euler(0.0f, yaw, tilt);
      break;
    }
  }
  if (world_)
    transform_->rotation(q);
  else
    transform_->localRotation(q);
}

void PathTweener::Apply(float e, int32_t loop, bool) {
  if (TargetGone()) return;
  const PathSamples& path = *samples_;
  const float total = path.total();
  Vector3 shift;
  // Incremental loops move the route on by its start-to-end offset for each finished loop. The
  // look direction below needs no shift, as it would be the same for both points.
  if (loop > 0 && loopType() == LoopType::Incremental && !path.points.empty())
    shift = (path.points.back() - path.points.front()) * static_cast<float>(loop);
  Vector3 v = path.At(e * total) + shift;
  if (world_)
    transform_->position(v);
  else
    transform_->localPosition(v);
  if (lookAhead_ < 0.0f || mode_ == PathMode::Ignore || total <= 0.0f) return;
  float at = std::clamp(e, 0.0f, 1.0f);
  float ahead = at + lookAhead_;
  // Near the end there is no room to look ahead, so the direction of the final stretch is held:
  // with lookAhead_ 0.1 and at = 0.95 it runs from 0.9 to 1. Looking from at to the end would
  // shrink to nothing on arrival.
  if (ahead <= 1.0f)
    Orient(path.At(at * total), path.At(ahead * total));
  else
    Orient(path.At(std::max(0.0f, 1.0f - lookAhead_) * total), path.At(total));
}

namespace {
std::shared_ptr<PathTweener> MakePath(Transform* t, bool world, std::vector<Vector3> waypoints, float duration,
                                      PathType type, PathMode mode, int32_t resolution) {
  if (!Alive(t)) return nullptr;
  auto tw = std::make_shared<PathTweener>(t, world, std::move(waypoints), duration, type, mode, resolution);
  tw->SetTarget(t);
  Tweens::Register(tw);
  return tw;
}
}  // namespace

std::shared_ptr<PathTweener> DOPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                                    PathMode mode, int32_t resolution) {
  return MakePath(t, true, std::move(waypoints), duration, type, mode, resolution);
}
std::shared_ptr<PathTweener> DOLocalPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                                         PathMode mode, int32_t resolution) {
  return MakePath(t, false, std::move(waypoints), duration, type, mode, resolution);
}

FunctionTweenerPtr DOJump(Transform* t, const Vector3& end, float jumpPower, int32_t numJumps, float duration,
                          bool snapping) {
  return Jump(t, true, end, jumpPower, numJumps, duration, snapping);
}
FunctionTweenerPtr DOLocalJump(Transform* t, const Vector3& end, float jumpPower, int32_t numJumps, float duration,
                               bool snapping) {
  return Jump(t, false, end, jumpPower, numJumps, duration, snapping);
}

TweenerPtr<Color> DOColor(Material* m, const Color& end, float duration) { return DOColor(m, end, "_Color", duration); }

TweenerPtr<Color> DOColor(Material* m, const Color& end, const std::string& property, float duration) {
  return Make<Color>(
      m, [m, property] { return m->GetColor(property); }, [m, property](const Color& c) { m->SetColor(property, c); },
      end, duration);
}

TweenerPtr<float> DOFade(Material* m, float endAlpha, float duration) {
  return DOFade(m, endAlpha, "_Color", duration);
}

TweenerPtr<float> DOFade(Material* m, float endAlpha, const std::string& property, float duration) {
  return Make<float>(
      m, [m, property] { return m->GetColor(property).a; },
      [m, property](const float& a) {
        // Reads the colour afresh at each step and changes alpha only, so red, green and blue set
        // elsewhere during the fade survive.
        Color c = m->GetColor(property);
        c.a = a;
        m->SetColor(property, c);
      },
      endAlpha, duration);
}

TweenerPtr<Vector2> DOOffset(Material* m, const Vector2& end, float duration, const std::string& property) {
  // Settled before the functions are made, so both reading and writing use the same name; an empty
  // one means _MainTex.
  std::string prop = property.empty() ? std::string("_MainTex") : property;
  return Make<Vector2>(
      m, [m, prop] { return m->GetTextureOffset(prop); }, [m, prop](const Vector2& v) { m->SetTextureOffset(prop, v); },
      end, duration);
}

}  // namespace tween
