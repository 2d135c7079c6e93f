/*
 * Animates shader values by keeping the current value in a component field and writing it to the
 * materials after each change. The dissolve pair, the tint fade and the afterimage fade drive that
 * field with FloatTween, while DissolveAddScript and Thunder step it in Update. Each tweening
 * component holds its running tween in one member and ends it through Kill before starting another
 * or when it is disabled. The dissolve pair also replaces renderer materials, so its teardown has
 * to restore the saved ones before destroying its own.
 */
#include "effects/MaterialEffects.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/tween/Tweener.h"

namespace {

// Clears the caller's pointer as well as ending the tween; RoleFade::OnEnable relies on a null
// pointer to tell that no fade is running.
void Kill(tween::TweenPtr& t) {
  if (t) t->Kill();
  t = nullptr;
}

// A tween of `value` from its current value to `to`, writing through `apply` each step; the
// owner is its target, so a destroyed owner ends it too.
tween::TweenPtr FloatTween(engine::Behaviour* owner, float* value, float to, float seconds, std::function<void()> apply,
                           std::function<void()> done) {
  // `value` points into the owner, so the callbacks check this weak handle before they touch it.
  engine::Handle<engine::Behaviour> self(owner);
  auto t = tween::To<float>([self, value]() { return self.get() != nullptr ? *value : 0.0f; },
                            [self, value, apply](const float& v) {
                              if (self.get() == nullptr) return;
                              *value = v;
                              // Runs after the new value is stored, because the callers' lambdas
                              // read the field and not the tween's argument.
                              apply();
                            },
                            to, seconds);
  t->SetTarget(owner);
  t->SetEase(tween::Ease::Linear);
  if (done) {
    t->OnComplete([self, done = std::move(done)]() {
      if (self.get() != nullptr) done();
    });
  }
  return t;
}

}  // namespace

// ------------------------------------------------------------------ dissolve

void DissolveBaseEffect::Execute(float timer, int32_t dissolveType, const engine::Color& tintColor) {
  // Must be stored before doit, whose TweenAmount call uses it as the tween length.
  _timer = timer;
  std::shared_ptr<engine::Material> source;
  if (dissolveType == 2) source = engine::Resources::Load<engine::Material>(kDissolve2);
  if (dissolveType == 1) source = engine::Resources::Load<engine::Material>(kDissolve);
  engine::GameObject* go = gameObject();
  if (go != nullptr && source) {
    for (engine::Renderer* r : go->GetComponentsInChildren<engine::Renderer>(false)) {
      if (!RenderCacheHelper::Eligible(r)) continue;
      // A copy of the slot list, taken before the swap below; OnDestroy uses it to restore the
      // renderer.
      const std::vector<std::shared_ptr<engine::Material>> own = r->sharedMaterials();
      _materials.push_back({engine::Handle<engine::Renderer>(r), own});
      std::vector<std::shared_ptr<engine::Material>> swapped;
      swapped.reserve(own.size());
      for (const auto& m : own) {
        // Each slot gets its own copy, so the tint, texture and amount are never written to the
        // loaded resource. An empty slot gets one too, without a texture, which keeps the slot
        // count and order unchanged.
        auto d = std::make_shared<engine::Material>(*source);
        if (dissolveType == 2) d->SetColor("_TintColor", tintColor);
        if (m) d->SetTexture("_MainTex", m->GetSharedTexture("_MainTex"));
        _matLst.push_back(d);
        swapped.push_back(std::move(d));
      }
      r->sharedMaterials(std::move(swapped));
    }
  }
  // Runs even when nothing was swapped: the tween then has no materials to write to, but its
  // completion still sets _endDestory.
  doit();
}

void DissolveBaseEffect::WriteAmount() {
  for (const auto& m : _matLst) {
    if (m) m->SetFloat("_Amount", _amount);
  }
}

void DissolveBaseEffect::TweenAmount(float to, std::function<void()> done) {
  // Two running tweens would both write _amount, so the earlier one ends first.
  Kill(tween_);
  tween_ = FloatTween(
      this, &_amount, to, _timer, [this] { WriteAmount(); }, std::move(done));
}

void DissolveBaseEffect::OnDisable() { Kill(tween_); }

void DissolveBaseEffect::OnDestroy() {
  Kill(tween_);
  // The renderers that still show this component's materials get their own ones back.
  for (const auto& e : _materials) {
    engine::Renderer* r = e.renderer.get();
    if (r == nullptr) continue;
    // Restores only a renderer that still shows one of these materials, so a later swap by other
    // code is kept. After two Execute calls a renderer has two entries: the first brings back the
    // original materials, and the second then finds none of ours and is skipped.
    const auto& shown = r->sharedMaterials();
    const bool ours = std::any_of(shown.begin(), shown.end(), [this](const std::shared_ptr<engine::Material>& m) {
      return std::find(_matLst.begin(), _matLst.end(), m) != _matLst.end();
    });
    if (ours) r->sharedMaterials(e.materials);
  }
  // Comes after the restore, so that no renderer handled above is left with a destroyed material.
  for (const auto& m : _matLst) {
    if (m && !m->destroyed()) engine::Object::DestroyImmediate(m.get());
  }
  _matLst.clear();
  _materials.clear();
}

void Dissolve::doit() {
  TweenAmount(1.0f, [this] { _endDestory = true; });
}

void Appear::doit() {
  // Written at once, so the model is already fully dissolved before the tween makes its first
  // step.
  _amount = 1.0f;
  WriteAmount();
  TweenAmount(0.0f, [this] {
    _endDestory = true;
    // Removes the component and not its object; OnDestroy then puts the original materials back.
    engine::Object::Destroy(this);
  });
}

// ------------------------------------------------------------------ timed dissolve

void DissolveAddScript::Start() {
  _useTime = 0.0f;
  _value = StartValue;
  if (engine::GameObject* go = gameObject()) {
    if (auto* r = go->GetComponentInChildren<engine::Renderer>()) _mat = r->material();
  }
  Write();
}

void DissolveAddScript::Write() {
  if (_mat) _mat->SetFloat("_Amount", _value);
}

void DissolveAddScript::Update() {
  const float dt = engine::Time::deltaTime();
  const float t = _useTime + dt;
  _useTime = t;
  // With no positive Delay this test is skipped and the fade-in window opens at once.
  if (Delay > 0.0f && t < Delay) return;
  if (FadeInDuration > 0.0f && Delay < t && t < Delay + FadeInDuration) {
    // The window length limits how far the value falls: from 1, a window of 0.4 s ends near 0.6,
    // while one longer than 1 s reaches 0 and stays there.
    _value = std::max(0.0f, _value - dt);
    Write();
    return;
  }
  // Start of the fade-out: Delay 1, FadeInDuration 0.5 and Duration 2 give 3.5, so a
  // FodeOutDuration of 1 covers 3.5 to 4.5. Outside both windows the value is left alone.
  const float t0 = Delay + FadeInDuration + Duration;
  if (FodeOutDuration > 0.0f && t0 < t && t < t0 + FodeOutDuration) {
    // Fully dissolved is 1: the fade-out stops there.
    _value = std::min(1.0f, _value + dt);
    Write();
  }
}

void DissolveAddScript::OnSerialize(engine::FieldWriter& out) const {
  out.Write("StartValue", StartValue);
  out.Write("Delay", Delay);
  out.Write("Duration", Duration);
  out.Write("FadeInDuration", FadeInDuration);
  out.Write("FodeOutDuration", FodeOutDuration);
}
void DissolveAddScript::OnDeserialize(const engine::FieldReader& in) {
  in.Read("StartValue", StartValue);
  in.Read("Delay", Delay);
  in.Read("Duration", Duration);
  in.Read("FadeInDuration", FadeInDuration);
  in.Read("FodeOutDuration", FodeOutDuration);
}

// ------------------------------------------------------------------ tint fade

void DissolveNoVertexScript::OnEnable() {
  engine::GameObject* go = gameObject();
  engine::Renderer* r = go != nullptr ? go->GetComponentInChildren<engine::Renderer>() : nullptr;
  _render = engine::Handle<engine::Renderer>(r);
  if (r != nullptr) {
    if (auto m = r->material()) {
      _tintColor = m->GetColor("_TintColor");
      // An earlier fade may have left the alpha at 0, so it is made opaque again before the wait
      // starts.
      _tintColor.a = 1.0f;
      m->SetColor("_TintColor", _tintColor);
    }
  }
  fade_ = StartCoroutine(Fade());
}

engine::Task DissolveNoVertexScript::Fade() {
  co_await engine::Seconds{WaitSec};
  Kill(tween_);
  tween_ = FloatTween(
      this, &_tintColor.a, 0.0f, fadeSec,
      [this] {
        // Looked up on each step, since the renderer can be destroyed while the fade runs.
        if (engine::Renderer* r = _render.get()) {
          if (auto m = r->material()) m->SetColor("_TintColor", _tintColor);
        }
      },
      nullptr);
}

void DissolveNoVertexScript::Stop() {
  // Both parts are needed: stopping the coroutine covers the wait, and killing the tween covers a
  // fade that has already begun.
  if (fade_) StopCoroutine(fade_);
  fade_ = {};
  Kill(tween_);
}

void DissolveNoVertexScript::OnDisable() { Stop(); }

void DissolveNoVertexScript::OnDestroy() {
  Stop();
  _render = {};
}

void DissolveNoVertexScript::OnSerialize(engine::FieldWriter& out) const {
  out.Write("WaitSec", WaitSec);
  out.Write("fadeSec", fadeSec);
}
void DissolveNoVertexScript::OnDeserialize(const engine::FieldReader& in) {
  in.Read("WaitSec", WaitSec);
  in.Read("fadeSec", fadeSec);
}

// ------------------------------------------------------------------ thunder

void Thunder::Awake() {
  _renders.clear();
  if (engine::GameObject* go = gameObject()) {
    for (engine::MeshRenderer* r : go->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      for (const auto& m : r->materials()) {
        // Null slots are dropped here, which lets Apply use each entry without a check.
        if (m) _renders.push_back(m);
      }
    }
  }
  _alpha = 0.0f;
  Apply();
}

// Counts from now, so the first flash comes one full interval after the start.
void Thunder::Start() { lastInterval = engine::Time::realtimeSinceStartup(); }

void Thunder::Update() {
  const float now = engine::Time::realtimeSinceStartup();
  if (lastInterval + updateInterval < now) {
    lastInterval = now;
    _alpha = 1.0f;
  } else {
    // A flash lasts about 0.1 s: at 60 frames a second the alpha drops by about 0.17 a frame.
    // While deltaTime is 0 the alpha holds, but the real-time interval still runs on.
    _alpha = std::max(0.0f, _alpha - engine::Time::deltaTime() * 10.0f);
  }
  Apply();
}

void Thunder::Apply() {
  for (const auto& m : _renders) {
    engine::Color c = m->GetColor("_TintColor");
    c.a = _alpha;
    m->SetColor("_TintColor", c);
  }
}

void Thunder::OnSerialize(engine::FieldWriter& out) const { out.Write("updateInterval", updateInterval); }
void Thunder::OnDeserialize(const engine::FieldReader& in) { in.Read("updateInterval", updateInterval); }

// ------------------------------------------------------------------ afterimage fade

void RoleFade::Start() {
  engine::GameObject* go = gameObject();
  auto* r = go != nullptr ? go->GetComponent<engine::MeshRenderer>() : nullptr;
  // Without a material the fade still runs and destroys the object at its end; there is just no
  // colour to write.
  mat_ = r != nullptr ? r->material() : nullptr;
  if (mat_) _color = mat_->GetColor("_Color1");
  // Kept as the reference from which OnEnable works out how much of the fade is left.
  startAlpha_ = _color.a;
  started_ = true;
  Run(kFadeSeconds);
}

void RoleFade::Run(float seconds) {
  Kill(tween_);
  tween_ = FloatTween(
      this, &_color.a, 0.0f, seconds,
      [this] {
        if (mat_) mat_->SetColor("_Color1", _color);
      },
      [this] {
        if (engine::GameObject* go = gameObject()) engine::Object::Destroy(go);
      });
}

void RoleFade::OnEnable() {
  // Enabled again after a pause: the rest of the fade, at the same pace.
  if (!started_ || tween_) return;
  // With a start alpha of 0.8 and 0.2 left, this gives 0.8 * 0.25 = 0.2 s. A start alpha of 0
  // gives 0 and avoids the division.
  const float left = startAlpha_ > 0.0f ? kFadeSeconds * std::clamp(_color.a / startAlpha_, 0.0f, 1.0f) : 0.0f;
  Run(left);
}

void RoleFade::OnDisable() { Kill(tween_); }
void RoleFade::OnDestroy() { Kill(tween_); }

// ------------------------------------------------------------------ piece animation events

void RoleActionFrameEvent::resetEvent(const AnimationEvent& /*evt*/) {}
void RoleActionFrameEvent::enterAttackEvent(const AnimationEvent& /*evt*/) {}
void RoleActionFrameEvent::enterAttackBackEvent(const AnimationEvent& /*evt*/) {}
void RoleActionFrameEvent::enterUpEvent(const AnimationEvent& /*evt*/) {}
