#pragma once
// Tweens of UI elements: a rectangle's anchored position (2D, 3D or one axis) and size delta,
// a graphic's colour and alpha, an image's fill amount and a layout element's minimum size.
// Like the other shortcuts each targets the component it drives (Tweens::Kill by target finds
// it, and a destroyed component kills it); a null or destroyed component gives an empty handle.
#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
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

// The graphic's whole colour, or only its alpha (red, green and blue stay as they are at each
// step, so a colour set meanwhile keeps its hue). Text labels and images are graphics.
TweenerPtr<engine::Color> DOColor(engine::ui::Graphic* g, const engine::Color& end, float duration);
TweenerPtr<float> DOFade(engine::ui::Graphic* g, float endAlpha, float duration);
// The image's fill amount; the end value is clamped to [0, 1].
TweenerPtr<float> DOFillAmount(engine::ui::Image* image, float end, float duration);
// The layout element's minimum width and height together.
TweenerPtr<engine::Vector2> DOMinSize(engine::ui::LayoutElement* e, const engine::Vector2& end, float duration,
                                      bool snapping = false);

}  // namespace tween
