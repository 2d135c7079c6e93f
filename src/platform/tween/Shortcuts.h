#pragma once
// Tweens of engine objects. Each sets the object as the tween's target (so Tweens::Kill by
// target finds it, and a destroyed object kills the tween), registers it and plays it.
// A null or destroyed object gives an empty handle.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Material.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tweener.h"

namespace tween {

// 0 Fast: the shortest way to the end angles; 1 FastBeyond360: every degree of the difference
// (more than a turn when asked); 2 WorldAxisAdd and 3 LocalAxisAdd: the end angles are added
// to the start rotation about the world or the local axes.
enum class RotateMode : int32_t { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };
RotateMode RotateModeFromNumber(int32_t number);

enum class PathType : int32_t { Linear = 0, CatmullRom = 1 };
// How a path tween that orients its object (PathTweener::SetLookAhead) turns it; without
// orientation the mode changes nothing.
// - Ignore: the object never turns.
// - Full3D: the object's forward (z) axis points along the path, its up as close to world up
//   as the direction allows.
// - TopDown2D: for paths in the x-y plane seen from the front: the object turns about the z axis
//   only, its x axis along the path's x-y direction.
// - Sidescroller2D: the object faces right (no yaw) or left (yaw 180) by the path's x direction
//   and tilts about z by the path's slope.
enum class PathMode : int32_t { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };

TweenerPtr<engine::Vector3> DOMove(engine::Transform* t, const engine::Vector3& end, float duration,
                                   bool snapping = false);
TweenerPtr<engine::Vector3> DOLocalMove(engine::Transform* t, const engine::Vector3& end, float duration,
                                        bool snapping = false);
// One axis (0 x, 1 y, 2 z) of the world or local position.
TweenerPtr<float> DOMoveAxis(engine::Transform* t, int axis, float end, float duration, bool snapping = false);
TweenerPtr<float> DOLocalMoveAxis(engine::Transform* t, int axis, float end, float duration, bool snapping = false);
inline TweenerPtr<float> DOLocalMoveX(engine::Transform* t, float end, float duration, bool snapping = false) {
  return DOLocalMoveAxis(t, 0, end, duration, snapping);
}
inline TweenerPtr<float> DOLocalMoveY(engine::Transform* t, float end, float duration, bool snapping = false) {
  return DOLocalMoveAxis(t, 1, end, duration, snapping);
}
inline TweenerPtr<float> DOLocalMoveZ(engine::Transform* t, float end, float duration, bool snapping = false) {
  return DOLocalMoveAxis(t, 2, end, duration, snapping);
}

// Rotation to Euler angles (degrees), world or local.
FunctionTweenerPtr DORotate(engine::Transform* t, const engine::Vector3& endEuler, float duration,
                            RotateMode mode = RotateMode::Fast);
FunctionTweenerPtr DOLocalRotate(engine::Transform* t, const engine::Vector3& endEuler, float duration,
                                 RotateMode mode = RotateMode::Fast);
// Rotation to a quaternion the short way (spherical interpolation), world or local.
FunctionTweenerPtr DORotateQuaternion(engine::Transform* t, const engine::Quaternion& end, float duration);
FunctionTweenerPtr DOLocalRotateQuaternion(engine::Transform* t, const engine::Quaternion& end, float duration);

TweenerPtr<engine::Vector3> DOScale(engine::Transform* t, const engine::Vector3& end, float duration);
TweenerPtr<engine::Vector3> DOScale(engine::Transform* t, float end, float duration);

// Punches: from the start value towards start + punch and back, `vibrato` swings per second,
// each smaller by `elasticity` (0: no swing back past the start, 1: full swings); ends on the
// start value.
FunctionTweenerPtr DOPunchPosition(engine::Transform* t, const engine::Vector3& punch, float duration,
                                   int32_t vibrato = 10, float elasticity = 1.0f, bool snapping = false);
FunctionTweenerPtr DOPunchRotation(engine::Transform* t, const engine::Vector3& punch, float duration,
                                   int32_t vibrato = 10, float elasticity = 1.0f);
FunctionTweenerPtr DOPunchScale(engine::Transform* t, const engine::Vector3& punch, float duration,
                                int32_t vibrato = 10, float elasticity = 1.0f);

// Shakes: `vibrato` moves per second within `strength` of the start value, each direction
// turned by up to `randomness` degrees (0 to 180) from the alternating axis of the strength;
// with fadeOut the shake dies down towards the end. Ends on the start value.
struct ShakeOptions {
  int32_t vibrato = 10;
  float randomness = 90.0f;
  bool snapping = false;
  bool fadeOut = true;
};
FunctionTweenerPtr DOShakePosition(engine::Transform* t, float duration, const engine::Vector3& strength,
                                   const ShakeOptions& options = {});
FunctionTweenerPtr DOShakeRotation(engine::Transform* t, float duration, const engine::Vector3& strength,
                                   const ShakeOptions& options = {});
FunctionTweenerPtr DOShakeScale(engine::Transform* t, float duration, const engine::Vector3& strength,
                                const ShakeOptions& options = {});
// Seeds the shakes' random directions (shakes are reproducible after a seed).
void SeedShakes(uint32_t seed);

// A path through waypoints from the current position, run at constant speed along the path.
// `resolution` is the number of samples per segment a curved path is measured with (at least 1).
class PathTweener : public TweenerBase {
 public:
  PathTweener(engine::Transform* t, bool world, std::vector<engine::Vector3> waypoints, float duration, PathType type,
              PathMode mode, int32_t resolution);
  // Turns the object, as its path mode says, towards the point `lookAhead` (a fraction of the
  // path, clamped to [0.0001, 1]) ahead of where it is; a negative value switches turning off
  // (the default). At the end of the path it keeps the direction of the last stretch.
  PathTweener& SetLookAhead(float lookAhead = 0.01f);
  PathMode pathMode() const { return mode_; }
  PathType pathType() const { return type_; }
  // The path as measured when the tween started (empty before): its length and the point at a
  // fraction of that length.
  float PathLength() const;
  engine::Vector3 PathPoint(float fraction) const;

 protected:
  bool Startup() override;
  void Apply(float e, int32_t loop, bool callbacks) override;
  float SpeedDistance() const override;

 private:
  struct Samples;
  engine::Vector3 Read() const;
  void Orient(const engine::Vector3& from, const engine::Vector3& to);
  engine::Transform* transform_;
  bool world_;
  std::vector<engine::Vector3> waypoints_;
  PathType type_;
  PathMode mode_;
  int32_t resolution_;
  float lookAhead_ = -1.0f;
  std::shared_ptr<Samples> samples_;
};
using PathTweenerPtr = std::shared_ptr<PathTweener>;

std::shared_ptr<PathTweener> DOPath(engine::Transform* t, std::vector<engine::Vector3> waypoints, float duration,
                                    PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                    int32_t resolution = 10);
std::shared_ptr<PathTweener> DOLocalPath(engine::Transform* t, std::vector<engine::Vector3> waypoints, float duration,
                                         PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                         int32_t resolution = 10);

// Jumps to `end`: the object moves from where it is to `end` (eased) while making `numJumps`
// hops (at least 1) that each rise `jumpPower` above that straight line and land back on it
// (a parabola per hop), over `duration` seconds in all. World or local position; ends on `end`.
FunctionTweenerPtr DOJump(engine::Transform* t, const engine::Vector3& end, float jumpPower, int32_t numJumps,
                          float duration, bool snapping = false);
FunctionTweenerPtr DOLocalJump(engine::Transform* t, const engine::Vector3& end, float jumpPower, int32_t numJumps,
                               float duration, bool snapping = false);

// Materials: the main colour ("_Color"), a named colour property, the main colour's alpha, and
// a texture offset (the main texture's when `property` is empty).
TweenerPtr<engine::Color> DOColor(engine::Material* m, const engine::Color& end, float duration);
TweenerPtr<engine::Color> DOColor(engine::Material* m, const engine::Color& end, const std::string& property,
                                  float duration);
TweenerPtr<float> DOFade(engine::Material* m, float endAlpha, float duration);
TweenerPtr<float> DOFade(engine::Material* m, float endAlpha, const std::string& property, float duration);
TweenerPtr<engine::Vector2> DOOffset(engine::Material* m, const engine::Vector2& end, float duration,
                                     const std::string& property = "_MainTex");

}  // namespace tween
