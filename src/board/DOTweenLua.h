#pragma once
// The scripts' tween facade: table pieces by piece id, transforms, UI elements (rectangles,
// images, text labels, layout groups and elements) and the materials of piece models. Each
// operation starts one tween (or a sequence) on the tweening library, sets its ease, delay and
// loops from plain numbers, and calls a script callback with a script-chosen parameter when the
// tween completes. Operations that find nothing to animate (no piece, transform, model or UI
// component) start nothing and answer an empty handle.
//
// Numbers from scripts: ease numbers are the tweening library's ease list (0 unset, 1 linear,
// 2..31 in/out/in-out of sine, quadratic, cubic, quartic, quintic, exponential, circular,
// elastic, back and bounce, 32..35 flash); loop types 0 restart, 1 yoyo, 2 incremental (-1
// loops for ever); rotate modes 0 fast, 1 fast beyond 360, 2 add about the world axes, 3 add
// about the local axes.
//
// Only static members are used; the class is a component so that templates may name it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/Stack.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"

class DOTweenLua : public engine::Behaviour {
 public:
  // The handle an operation answers: the tweener it started, empty when it started nothing.
  using Tweener = std::shared_ptr<tween::TweenerBase>;
  // A script function of one argument, called with the parameter handed over beside it.
  using ParamCallback = std::function<void(const lua::Any& param)>;
  using PlainCallback = std::function<void()>;
  // Called on every update of a fill tween with the image's fill amount.
  using FillCallback = std::function<void(float fillAmount)>;

  // The callback and its parameter, kept together for as long as the tween they are attached
  // to: completing the tween calls `onComplet(param)` once.
  struct LuaCallbackParam {
    ParamCallback onComplet;
    lua::Any param;
    void OnComplete() const {
      if (onComplet) onComplet(param);
    }
    // The completion callback to attach (taking the pair over); none when there is no script
    // function.
    tween::Callback Completion() &&;
  };

  // ---- pieces by id (no piece: nothing started, empty handle) ----
  static Tweener moveChessTo(int64_t id, const engine::Vector3& pos, float duration, bool snaping = false);
  static Tweener moveChessLocalTo(int64_t id, const engine::Vector3& pos, float duration, bool snaping = false);
  static Tweener moveChessLocalToHasHand(int64_t id, const engine::Vector3& pos, float duration, bool snaping = false,
                                         ParamCallback onComplet = nullptr, lua::Any param = {});
  // A linear local path through the waypoints (top-down 2D, resolution 10); snapping has no effect.
  static Tweener moveChessLocalPathTo(int64_t id, std::vector<engine::Vector3> pos, float duration,
                                      bool snaping = false);
  // Turns the piece's model (not the piece object); nothing without a model.
  static Tweener rotateChessTo(int64_t id, const engine::Vector3& dir, float duration, int32_t mode);

  // ---- transforms (none: nothing started, empty handle) ----
  static Tweener moveTo(engine::Transform* t, const engine::Vector3& pos, float duration, bool snaping);
  static Tweener localMoveTo(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                             bool snaping = false);
  static Tweener MoveToHasHand(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                               bool snaping = false, ParamCallback onComplet = nullptr, lua::Any param = {});
  // The anchored 3D position of a UI rectangle; nothing for a transform that is not one.
  static Tweener localRectMoveTo(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                                 bool snaping = false);
  static Tweener localRectMoveToCallBack(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                                         bool snaping = false, ParamCallback onComplet = nullptr, lua::Any param = {});
  // Local moves with a callback: after 0.2 s, at once, after `delay` (when above 0; no snapping).
  static Tweener localMoveToParam(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                                  bool snaping = false, ParamCallback onComplet = nullptr, lua::Any param = {});
  static Tweener localMoveToParamNoDelay(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                                         bool snaping = false, ParamCallback onComplet = nullptr, lua::Any param = {});
  static Tweener localMoveToParamD(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                                   float delay, ParamCallback onComplet = nullptr, lua::Any param = {});
  // The local x coordinate only.
  static Tweener localMoveToParamX(engine::Transform* t, float pos, float duration, int32_t type, bool snaping = false,
                                   ParamCallback onComplet = nullptr, lua::Any param = {});
  static Tweener localMoveToLoopParam(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type,
                                      int32_t loops, int32_t loopType, ParamCallback onComplet = nullptr,
                                      lua::Any param = {});
  static Tweener scaleTo(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type, float delay,
                         ParamCallback onComplet = nullptr, lua::Any param = {});
  // World position to `pos1` and, at the same time, scale to `pos2`, both in-back; `onComplet`
  // when both have ended.
  static void ScaleToTransform(engine::Transform* t, const engine::Vector3& pos1, const engine::Vector3& pos2,
                               float duration, PlainCallback onComplet);
  // The world position to `pos` with ease `type`.
  static void MoveToTransform(engine::Transform* t, const engine::Vector3& pos, float duration, int32_t type);
  // Shows the object at half size at once, then grows it to `size` on all axes.
  static Tweener scaleToSp(engine::Transform* t, float size, int32_t type, float duration);
  // Scale 1 at once, then to `size` and back for ever.
  static Tweener scaleToSpLoop(engine::Transform* t, float size, int32_t type, float duration);
  static Tweener doShakePosition(engine::Transform* t, float duration, const engine::Vector3& strength, int32_t vibrato,
                                 float randomness = 0.0f, bool snapping = false, bool fadeOut = true, int32_t type = 1,
                                 ParamCallback onComplet = nullptr, lua::Any param = {});
  static Tweener rotateWidget(engine::Transform* t, const engine::Vector3& dir, float duration, int32_t mode,
                              int32_t ease, ParamCallback onComplet = nullptr, lua::Any param = {});
  static Tweener loopRotateWidget(engine::Transform* t, const engine::Vector3& dir, float duration, int32_t mode,
                                  int32_t ease, int32_t loops, int32_t loopType, ParamCallback onComplet = nullptr,
                                  lua::Any param = {});
  // Starts no tween.
  static void DOSpiral(engine::Transform* ts, float duration, const engine::Vector3& strength, int32_t spiralMode,
                       float speed, float frequency, float depth, bool snapping);

  // ---- UI elements ----
  // The image on the transform to its own red, green and blue with alpha `endAphlaValue`.
  static Tweener colorToLoop(engine::Transform* t, float endAphlaValue, float duration, int32_t type, int32_t loops,
                             int32_t loopType);
  // The alpha of every UI graphic under the transform (its own and its descendants', inactive
  // ones included), each after `delay`; the callback rides on the last graphic's fade only.
  // With no transform or no graphic the callback is called with its parameter at once, so a
  // script waiting for it goes on.
  static Tweener transDOFade(engine::Transform* t, float endValue, float duration, float delay,
                             ParamCallback onComplet = nullptr, lua::Any param = {});
  // The same, answering every fade in graphic order, padded with empty slots to at least 4.
  static std::vector<Tweener> transDOFadeLst(engine::Transform* t, float endValue, float duration, float delay,
                                             ParamCallback onComplet = nullptr, lua::Any param = {});
  // The fill amount of the first image in the transform or below it (else the transform's own,
  // inactive, image); `onUpdate` hears the fill amount on every update.
  static Tweener imageDOFillAmount(engine::Transform* t, float endValue, float duration, int32_t type,
                                   ParamCallback onComplet = nullptr, lua::Any param = {},
                                   FillCallback onUpdate = nullptr);
  // The colour of the text label on the transform.
  static Tweener DoTextColor(engine::Transform* t, const engine::Color& endValue, float duration, int32_t type,
                             ParamCallback onComplet = nullptr, lua::Any param = {});
  // The label on the transform types `endValue` out (rich text honoured, no scrambling).
  static Tweener textDOText(engine::Transform* t, const std::string& endValue, float duration, int32_t type,
                            ParamCallback onComplet = nullptr, lua::Any param = {});
  // The rectangle's size delta.
  static Tweener RectDOFade(engine::RectTransform* rect, const engine::Vector2& end, float duration, int32_t type);
  // The grid's cell size over `delay` seconds (the argument is the duration; no delay is
  // applied) with ease `easeType`.
  static void GridLayoutGroupDOFade(engine::ui::GridLayoutGroup* glg, const engine::Vector2& end, float delay,
                                    int32_t easeType, ParamCallback onComplet = nullptr, lua::Any param = {});
  // The minimum size of the first layout element in the transform or below it.
  static Tweener layoutDOMinSize(engine::Transform* t, const engine::Vector2& endValue, float duration, int32_t type,
                                 ParamCallback onComplet = nullptr, lua::Any param = {});
  // Floating texts over the first text label in the transform or below it; without a label the
  // callback is called at once.
  static void EXPFloatAni(engine::Transform* t, const engine::Vector3& posOffset, float duration,
                          PlainCallback onComplet);
  static void NormalFloatAni(engine::Transform* t, const engine::Vector3& posOffset, float duration,
                             PlainCallback onComplet);
  static void CritFloatAni(engine::Transform* t, const engine::Vector3& posOffset, float size, float duration,
                           PlainCallback onComplet);

  // ---- piece scale and model colours (no piece: nothing happens) ----
  static void scaleRoleTo(int64_t roleId, float scale, float dur);
  static void modelColorTo(int64_t roleId, const engine::Color& endValue, float dur);
  static void modelColorToReBack(int64_t roleId, float dur, const engine::Color& toColor);
  // The name of the script data cache entry that keeps a piece's material colours.
  static std::string ModelColorCacheName(int64_t roleId) { return std::to_string(roleId) + "_ChangeModelColor"; }

  // ---- control of running tweens (an empty handle does nothing) ----
  static void Complete(const std::shared_ptr<tween::Tween>& tw);
  static void Kill(const std::shared_ptr<tween::Tween>& tw, bool complete = false);
  // Every tween whose target is the piece object's transform (not those of its model).
  static void KillChess(int64_t id, bool complete = false);
  static void KillTrans(engine::Transform* trans, bool complete = false);
  static void KillAll();
  // The end value (its kind must fit the tween's), keeping the duration and the start value.
  static void ChangeEndValue(const std::shared_ptr<tween::Tween>& tw, const tween::TweenValue& endValue);
  static bool IsPlaying(const std::shared_ptr<tween::Tween>& tw);
  static void ToPlay(const std::shared_ptr<tween::Tween>& tw);
  static void ToPause(const std::shared_ptr<tween::Tween>& tw);
  static void SetDelay(const std::shared_ptr<tween::Tween>& tw, float delay);
};
ENGINE_COMPONENT(DOTweenLua)
