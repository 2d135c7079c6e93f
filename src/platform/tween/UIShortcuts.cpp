/*
 * Builds tweens that drive one property of a UI component through a getter and a setter. Each
 * function passes a pair of lambdas to a shared helper, which turns away a missing component, ties
 * the tween to its target and registers it. The lambdas hold the component as a raw pointer, so
 * they depend on that target: the tweener checks that it still exists before it calls them.
 */
#include "platform/tween/UIShortcuts.h"

#include <cmath>

#include "platform/tween/Tween.h"

namespace tween {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using engine::ui::Graphic;
using engine::ui::Image;
using engine::ui::LayoutElement;

namespace {

template <class T>
TweenerPtr<T> Make(engine::Object* target, typename Tweener<T>::Getter g, typename Tweener<T>::Setter s, const T& end,
                   float duration, bool snapping) {
  // Callers build their lambdas before this test, but none has run yet, so a null pointer is
  // captured without being used.
  if (target == nullptr || target->destroyed()) return nullptr;
  auto t = std::make_shared<Tweener<T>>(std::move(g), std::move(s), end, duration);
  // Target and snapping are set before Register, so the tween is complete by the time it is handed
  // over.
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
  // Anything but 1 becomes 0, so the index stays inside a Vector2: axis 2 drives x.
  axis = axis == 1 ? 1 : 0;
  return Make<float>(
      t, [t, axis] { return t->anchoredPosition()[axis]; },
      [t, axis](const float& v) {
        // The position is read again at each step and one component replaced, so an x tween and a
        // y tween can run together without undoing each other.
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

TweenerPtr<Color> DOColor(Graphic* g, const Color& end, float duration) {
  // Snapping is off because rounding would turn a channel of 0.4 into 0 and one of 0.6 into 1.
  return Make<Color>(
      g, [g] { return g->color(); }, [g](const Color& c) { g->color(c); }, end, duration, false);
}

TweenerPtr<float> DOFade(Graphic* g, float endAlpha, float duration) {
  return Make<float>(
      g, [g] { return g->color().a; },
      [g](const float& a) {
        Color c = g->color();
        c.a = a;
        g->color(c);
      },
      endAlpha, duration, false);
}

TweenerPtr<float> DOFillAmount(Image* image, float end, float duration) {
  // The negated test also catches NaN, which becomes 0.
  if (!(end >= 0.0f)) end = 0.0f;
  if (end > 1.0f) end = 1.0f;
  return Make<float>(
      image, [image] { return image->fillAmount(); }, [image](const float& v) { image->fillAmount(v); }, end, duration,
      false);
}

TweenerPtr<Vector2> DOMinSize(LayoutElement* e, const Vector2& end, float duration, bool snapping) {
  return Make<Vector2>(
      e, [e] { return Vector2(e->minWidth(), e->minHeight()); },
      [e](const Vector2& v) {
        e->minWidth(v.x);
        e->minHeight(v.y);
      },
      end, duration, snapping);
}

}  // namespace tween
