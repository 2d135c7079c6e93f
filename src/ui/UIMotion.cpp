/*
 * Six independent components that the engine drives through its callbacks. UIRandomMove, UIRotate
 * and UIScale capture or set a starting state once, then write the transform in each Update.
 * UVAlphaFadeScript has no Update: Start begins a chain of coroutines and tweens in which the end
 * of one stage starts the next. ImageExtend and UIEffectSorting do their work once in Start. The
 * field tables near the end name the members that are saved and loaded, and one table serves both
 * directions.
 */
#include "ui/UIMotion.h"

#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Random.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Time.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/Canvas.h"

namespace KivUI {

using engine::Vector3;

// ---- UIRandomMove ----------------------------------------------------------------------------

void UIRandomMove::Awake() {
  _rectTrans = dynamic_cast<engine::RectTransform*>(transform());
  // Home has to be known before OnEnable runs, because PickTarget measures from it and OnDisable
  // returns to it.
  cachePosition = transform()->localPosition();
  targetPosition = cachePosition;
}

void UIRandomMove::OnEnable() {
  // A zero timer means the first Update that finds more than Refresh seconds of run time picks
  // again, replacing the target chosen here.
  _lastTimer = 0.0f;
  PickTarget();
}

void UIRandomMove::PickTarget() {
  const float angle = static_cast<float>(engine::Random::Range(0, 360));
  // Turning the unit y vector about z gives a unit offset in the xy plane, so targets lie on a
  // circle around home and keep its z. With home (5, 5, 0), Range 10 and angle 90, the offset is
  // (-1, 0, 0) and the target (-5, 5, 0).
  Vector3 offset = engine::Quaternion::AngleAxis(angle, Vector3(0, 0, 1)) * Vector3(0, 1, 0);
  targetPosition = cachePosition + offset * static_cast<float>(Range);
  // The direction starts from the current position, not from home, so each new pick steers the
  // element back towards the circle wherever it has drifted.
  _dir = (targetPosition - transform()->localPosition()).normalized();
}

void UIRandomMove::Update() {
  const float now = engine::Time::realtimeSinceStartup();
  if (now - _lastTimer > static_cast<float>(Refresh)) {
    PickTarget();
    _lastTimer = now;
  }
  // Step is per frame and not scaled by time, and nothing tests for arrival. The distance covered
  // between picks therefore follows the frame count: 120 frames at 0.2 make 24 units along the
  // same direction.
  transform()->localPosition(transform()->localPosition() + _dir * Step);
  if (Rotaion) transform()->Rotate(Vector3(0, 0, RotaionStep), engine::Space::World);
}

// Going home here lets the next OnEnable start its first direction from home and leaves no drift
// behind while disabled.
void UIRandomMove::OnDisable() { transform()->localPosition(cachePosition); }

// ---- UIRotate --------------------------------------------------------------------------------

void UIRotate::Start() { baseDir = transform()->localEulerAngles(); }

void UIRotate::Update() {
  if (!mExcute) return;
  // At speed 90 a frame of 0.02 s adds 1.8 degrees, or takes them away when left is false. The
  // angle is accumulated here rather than read back from the transform, so conversion of Euler
  // angles cannot disturb it.
  z += engine::Time::deltaTime() * speed * (left ? 1.0f : -1.0f);
  transform()->localEulerAngles(Vector3(baseDir.x, baseDir.y, z));
}

// ---- UIScale ---------------------------------------------------------------------------------

void UIScale::Start() {
  // Update does nothing until this is set. A stored false is overwritten as well, so pausing the
  // pulse means clearing the flag after Start.
  mExcute = true;
  largeSize = 1.1f;
  smallSize = 0.9f;
  ratio = 1.0f;
}

void UIScale::Update() {
  if (!mExcute) return;
  ratio += speed * engine::Time::deltaTime() * (enlarge ? 1.0f : -1.0f);
  // The turn comes after the step and the ratio is not clamped, so it may pass a limit by up to
  // one step. At speed 0.1 and 0.02 s a frame, 1.099 becomes 1.101, which is shown, and the next
  // frame shrinks it to 1.099.
  if (enlarge && ratio >= largeSize)
    enlarge = false;
  else if (!enlarge && ratio <= smallSize)
    enlarge = true;
  // The ratio replaces the local scale on all three axes; it does not multiply a scale the object
  // had before.
  transform()->localScale(Vector3(ratio, ratio, ratio));
}

// ---- UVAlphaFadeScript -----------------------------------------------------------------------

void UVAlphaFadeScript::Start() {
  engine::Renderer* renderer = GetComponentInChildren<engine::Renderer>();
  _mat = renderer != nullptr ? renderer->material() : nullptr;
  _value = 0.0f;
  // A null _mat is the sign that there is nothing to fade, and FadeIn and FadeOut both test it.
  if (!_mat || !_mat->HasProperty("_TintColor")) {
    _mat = nullptr;  // nothing to fade
    return;
  }
  // The whole colour is kept so that later writes change its alpha and leave red, green and blue
  // as the material had them.
  _tintColor = _mat->GetColor("_TintColor");
  // During a delay the material still shows its own alpha, since FadeIn is what first sets it to
  // zero.
  if (Delay > 0.0f)
    StartCoroutine(delay());
  else
    FadeIn();
}

void UVAlphaFadeScript::OnDestroy() {
  // The tween's callbacks hold a plain pointer to this component, so it must not run on after the
  // component is gone, even if the material lives longer.
  if (tween_) tween_->Kill();
  tween_ = nullptr;
}

engine::Task UVAlphaFadeScript::delay() {
  co_await engine::Seconds{Delay};
  FadeIn();
}

// The hold stage, started by FadeIn's completion callback when Duration is positive.
engine::Task UVAlphaFadeScript::durationDelay() {
  co_await engine::Seconds{Duration};
  FadeOut();
}

// Animates from the alpha now in _tintColor to the given one, writing each value to both the
// member and the material. Callers check _mat first, since the setter uses it without a test.
tween::TweenPtr UVAlphaFadeScript::Fade(float to, float duration) {
  engine::Material* mat = _mat.get();
  auto tw = tween::To<float>([this] { return _tintColor.a; },
                             [this, mat](const float& a) {
                               _tintColor.a = a;
                               mat->SetColor("_TintColor", _tintColor);
                             },
                             to, duration);
  tw->SetTarget(mat);
  // One slot is enough: FadeOut is reached only through the completion of the fade-in, so the two
  // tweens follow each other.
  tween_ = tw;
  return tw;
}

void UVAlphaFadeScript::FadeIn() {
  if (!_mat) return;
  // Zero is written at once, so the material does not show its old alpha until the tween's first
  // step, and the tween starts from zero.
  _tintColor.a = 0.0f;
  _mat->SetColor("_TintColor", _tintColor);
  // The completion callback may outlive the component, so it holds a handle and checks it instead
  // of using this.
  engine::Handle<UVAlphaFadeScript> self(this);
  Fade(1.0f, FadeInDuration)->OnComplete([self] {
    UVAlphaFadeScript* s = self.get();
    if (s == nullptr) return;
    // A coroutine needs an active object, so an inactive one skips the hold and fades out
    // directly. With Delay 1, FadeInDuration 0.5, Duration 2 and FodeOutDuration 0.5, alpha is
    // back at zero about 4 seconds after Start.
    if (s->Duration > 0.0f && s->gameObject()->activeInHierarchy())
      s->StartCoroutine(s->durationDelay());
    else
      s->FadeOut();
  });
}

void UVAlphaFadeScript::FadeOut() {
  if (_mat) Fade(0.0f, FodeOutDuration);
}

// ---- ImageExtend -----------------------------------------------------------------------------

void ImageExtend::Start() {
  source = GetComponent<engine::ui::Image>();
  // Without an image or a shader name the image keeps its material and the component switches
  // itself off.
  if (!source || shader.empty()) {
    enabled(false);
    return;
  }
  std::shared_ptr<engine::Shader> s = engine::Shader::Find(shader);
  // When the lookup finds no shader, the material is built from the name instead. Either way it is
  // a new material for this component, so its textures do not affect other images.
  _mat = s ? std::make_shared<engine::Material>(s) : std::make_shared<engine::Material>(shader);
  _mat->SetTexture("_MaskTex", mask1);
  _mat->SetTexture("_MaskTex1", mask2);
  _mat->SetTexture("_DistortionMap", distortionMap);
  source->material(_mat);
}

// ---- UIEffectSorting -------------------------------------------------------------------------

void UIEffectSorting::Start() {
  // The image on this same object is the way to the canvas; without one the renderers keep their
  // order.
  auto* image = GetComponent<engine::ui::Image>();
  engine::Canvas* canvas = image != nullptr ? image->canvas() : nullptr;
  if (canvas == nullptr) return;
  // This runs once, so renderers added later, or a later change of the canvas order, are not
  // picked up.
  for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(false)) {
    r->sortingOrder(canvas->sortingOrder());
    r->sortingLayerName(canvas->sortingLayerName());
  }
}

// ---- fields ----------------------------------------------------------------------------------

namespace {
// The strings are the keys of the stored data, so renaming one cuts the field off from values
// saved under the old key. Working state such as _dir and cachePosition is left out because it is
// rebuilt at run time.
const engine::FieldTable<UIRandomMove>& RandomMoveFields() {
  static const engine::FieldTable<UIRandomMove> t = engine::FieldTable<UIRandomMove>()
                                                        .Add("Refresh", &UIRandomMove::Refresh)
                                                        .Add("Range", &UIRandomMove::Range)
                                                        .Add("Step", &UIRandomMove::Step)
                                                        .Add("Rotaion", &UIRandomMove::Rotaion)
                                                        .Add("RotaionStep", &UIRandomMove::RotaionStep);
  return t;
}
const engine::FieldTable<UIRotate>& RotateFields() {
  static const engine::FieldTable<UIRotate> t = engine::FieldTable<UIRotate>()
                                                    .Add("mExcute", &UIRotate::mExcute)
                                                    .Add("speed", &UIRotate::speed)
                                                    .Add("left", &UIRotate::left)
                                                    .Add("z", &UIRotate::z);
  return t;
}
// Of these, speed and enlarge keep their loaded values; Start overwrites the other four.
const engine::FieldTable<UIScale>& ScaleFields() {
  static const engine::FieldTable<UIScale> t = engine::FieldTable<UIScale>()
                                                   .Add("mExcute", &UIScale::mExcute)
                                                   .Add("speed", &UIScale::speed)
                                                   .Add("enlarge", &UIScale::enlarge)
                                                   .Add("largeSize", &UIScale::largeSize)
                                                   .Add("smallSize", &UIScale::smallSize)
                                                   .Add("ratio", &UIScale::ratio);
  return t;
}
const engine::FieldTable<UVAlphaFadeScript>& FadeFields() {
  static const engine::FieldTable<UVAlphaFadeScript> t =
      engine::FieldTable<UVAlphaFadeScript>()
          .Add("Delay", &UVAlphaFadeScript::Delay)
          .Add("Duration", &UVAlphaFadeScript::Duration)
          .Add("FadeInDuration", &UVAlphaFadeScript::FadeInDuration)
          .Add("FodeOutDuration", &UVAlphaFadeScript::FodeOutDuration)
          .Add("UVAnimation", &UVAlphaFadeScript::UVAnimation)
          .Add("OffsetX", &UVAlphaFadeScript::OffsetX)
          .Add("OffsetY", &UVAlphaFadeScript::OffsetY);
  return t;
}
// source and _mat are not stored, as Start finds and builds them from these fields.
const engine::FieldTable<ImageExtend>& ExtendFields() {
  static const engine::FieldTable<ImageExtend> t = engine::FieldTable<ImageExtend>()
                                                       .Add("shader", &ImageExtend::shader)
                                                       .Add("mask1", &ImageExtend::mask1)
                                                       .Add("mask2", &ImageExtend::mask2)
                                                       .Add("distortionMap", &ImageExtend::distortionMap);
  return t;
}
}  // namespace

void UIRandomMove::OnSerialize(engine::FieldWriter& out) const { RandomMoveFields().Write(*this, out); }
void UIRandomMove::OnDeserialize(const engine::FieldReader& in) { RandomMoveFields().Read(*this, in); }
void UIRotate::OnSerialize(engine::FieldWriter& out) const { RotateFields().Write(*this, out); }
void UIRotate::OnDeserialize(const engine::FieldReader& in) { RotateFields().Read(*this, in); }
void UIScale::OnSerialize(engine::FieldWriter& out) const { ScaleFields().Write(*this, out); }
void UIScale::OnDeserialize(const engine::FieldReader& in) { ScaleFields().Read(*this, in); }
void UVAlphaFadeScript::OnSerialize(engine::FieldWriter& out) const { FadeFields().Write(*this, out); }
void UVAlphaFadeScript::OnDeserialize(const engine::FieldReader& in) { FadeFields().Read(*this, in); }
void ImageExtend::OnSerialize(engine::FieldWriter& out) const { ExtendFields().Write(*this, out); }
void ImageExtend::OnDeserialize(const engine::FieldReader& in) { ExtendFields().Read(*this, in); }

}  // namespace KivUI
