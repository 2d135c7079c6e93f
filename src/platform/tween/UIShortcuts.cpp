#include "platform/tween/UIShortcuts.h"

#include <cmath>

#include "platform/tween/Tween.h"

namespace tween {

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

namespace {

template <class T>
TweenerPtr<T> Make(RectTransform* target, typename Tweener<T>::Getter g, typename Tweener<T>::Setter s, const T& end,
                   float duration, bool snapping) {
  if (target == nullptr || target->destroyed()) return nullptr;
  auto t = std::make_shared<Tweener<T>>(std::move(g), std::move(s), end, duration);
  t->SetTarget(target);
  t->SetSnapping(snapping);
  Tweens::Register(t);
  return t;
}

}  // namespace

TweenerPtr<Vector2> DOAnchorPos(RectTransform* t, const Vector2& end, float duration, bool snapping) {
  return Make<Vector2>(
      t, [t] { return t->anchoredPosition(); }, [t](const Vector2& v) { t->anchoredPosition(v); }, end, duration,
      snapping);
}

TweenerPtr<Vector3> DOAnchorPos3D(RectTransform* t, const Vector3& end, float duration, bool snapping) {
  return Make<Vector3>(
      t, [t] { return t->anchoredPosition3D(); }, [t](const Vector3& v) { t->anchoredPosition3D(v); }, end, duration,
      snapping);
}

TweenerPtr<float> DOAnchorPosAxis(RectTransform* t, int axis, float end, float duration, bool snapping) {
  axis = axis == 1 ? 1 : 0;
  return Make<float>(
      t, [t, axis] { return t->anchoredPosition()[axis]; },
      [t, axis](const float& v) {
        Vector2 p = t->anchoredPosition();
        p[axis] = v;
        t->anchoredPosition(p);
      },
      end, duration, snapping);
}

TweenerPtr<Vector2> DOSizeDelta(RectTransform* t, const Vector2& end, float duration, bool snapping) {
  return Make<Vector2>(
      t, [t] { return t->sizeDelta(); }, [t](const Vector2& v) { t->sizeDelta(v); }, end, duration, snapping);
}

}  // namespace tween
