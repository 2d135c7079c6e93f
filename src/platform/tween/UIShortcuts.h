#pragma once
// Tweens of UI rectangles: the anchored position (2D, 3D or one axis) and the size delta. Like
// the other shortcuts each targets the rectangle (Tweens::Kill by target finds it, and a
// destroyed rectangle kills it); a null or destroyed rectangle gives an empty handle.
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/RectTransform.h"

namespace tween {

TweenerPtr<engine::Vector2> DOAnchorPos(engine::RectTransform* t, const engine::Vector2& end, float duration,
                                        bool snapping = false);
TweenerPtr<engine::Vector3> DOAnchorPos3D(engine::RectTransform* t, const engine::Vector3& end, float duration,
                                          bool snapping = false);
// One axis (0 x, 1 y) of the anchored position.
TweenerPtr<float> DOAnchorPosAxis(engine::RectTransform* t, int axis, float end, float duration, bool snapping = false);
inline TweenerPtr<float> DOAnchorPosX(engine::RectTransform* t, float end, float duration, bool snapping = false) {
  return DOAnchorPosAxis(t, 0, end, duration, snapping);
}
inline TweenerPtr<float> DOAnchorPosY(engine::RectTransform* t, float end, float duration, bool snapping = false) {
  return DOAnchorPosAxis(t, 1, end, duration, snapping);
}
TweenerPtr<engine::Vector2> DOSizeDelta(engine::RectTransform* t, const engine::Vector2& end, float duration,
                                        bool snapping = false);

}  // namespace tween
