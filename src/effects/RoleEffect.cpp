/*
 * Runs timed material effects on a widget's model, in two ways. Dissolve swaps in materials of its
 * own through the base Initilize and keeps the originals for reset; hit and fade override
 * Initilize to collect the renderers' present materials and only change properties on them. The
 * factory constructs and initialises an effect; after that Refresh or a tween advances it,
 * isFinish tells when it is over, and Dispose undoes its changes through the virtual reset.
 */
#include "effects/RoleEffect.h"

#include <algorithm>

#include "effects/RoleEffectWidget.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"
#include "platform/tween/Tweener.h"

BaseRoleEffect::BaseRoleEffect(RoleEffectWidget* owner, RoleEffectType type, RoleEffectArgs args)
    : widget_(owner), _type(type), _args(std::move(args)) {}

BaseRoleEffect::~BaseRoleEffect() = default;

RoleEffectWidget* BaseRoleEffect::widget() const { return widget_.get(); }

std::vector<engine::Renderer*> BaseRoleEffect::Renderers() const {
  RoleEffectWidget* w = widget_.get();
  return w != nullptr ? w->Renderers() : std::vector<engine::Renderer*>{};
}

void BaseRoleEffect::CollectMaterials() {
  for (engine::Renderer* r : Renderers()) {
    for (auto& m : r->materials()) {
      // Null slots are dropped here, so the loops over _matLst can dereference without a check.
      if (m) _matLst.push_back(std::move(m));
    }
  }
}

void BaseRoleEffect::Initilize() {
  madeMaterials_ = true;
  for (engine::Renderer* r : Renderers()) {
    std::vector<std::shared_ptr<engine::Material>> own = r->sharedMaterials();
    std::vector<std::shared_ptr<engine::Material>> swapped;
    swapped.reserve(own.size());
    bool complete = true;
    for (const auto& m : own) {
      std::shared_ptr<engine::Material> fx = getEffectMat();
      if (!fx) {
        complete = false;
        break;
      }
      // A null slot gets an effect material as well, just without a texture taken over, so the new
      // list has as many slots as the old one.
      if (m) fx->SetTexture("_MainTex", m->GetSharedTexture("_MainTex"));
      swapped.push_back(std::move(fx));
    }
    // A partly built list is never assigned. Nothing has been recorded for this renderer yet, so
    // reset will not touch it either.
    if (!complete) continue;
    _matLst.insert(_matLst.end(), swapped.begin(), swapped.end());
    _materials.push_back({engine::Handle<engine::Renderer>(r), std::move(own)});
    r->sharedMaterials(std::move(swapped));
  }
  InitEffect();
}

void BaseRoleEffect::reset() {
  // The own materials go back first, so no living renderer is left showing a material that the
  // loop below destroys.
  for (Swap& s : _materials) {
    if (engine::Renderer* r = s.renderer.get()) r->sharedMaterials(std::move(s.own));
  }
  _materials.clear();
  // Only the base Initilize sets this flag. Collected materials belong to the renderers and must
  // survive the effect.
  if (madeMaterials_) {
    for (const auto& m : _matLst) {
      if (m && !m->destroyed()) engine::Object::DestroyImmediate(m.get());
    }
  }
  _matLst.clear();
}

void BaseRoleEffect::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  reset();
  widget_.reset();
}

// ------------------------------------------------------------------ dissolve

DissolveRoleEffect::DissolveRoleEffect(RoleEffectWidget* owner, RoleEffectArgs args)
    : BaseRoleEffect(owner, RoleEffectType::Dissolve, std::move(args)) {
  // Read from _args, as args has been moved into the base. A missing duration reads 0, which makes
  // isFinish true at the first question.
  _excuTime = _args.GetParam<float>(0);
}

std::shared_ptr<engine::Material> DissolveRoleEffect::getEffectMat() {
  // The load is tried once per effect, even when it fails, so a missing material logs one error
  // and not one for each renderer.
  if (!looked_) {
    looked_ = true;
    source_ = engine::Resources::Load<engine::Material>(kMaterial);
    if (!source_) engine::Debug::LogError(std::string("dissolve material not found: ") + kMaterial);
  }
  if (!source_) return nullptr;
  return std::make_shared<engine::Material>(*source_);
}

void DissolveRoleEffect::InitEffect() {
  for (const auto& m : _matLst) m->SetFloat("_Amount", 0.0f);
}

void DissolveRoleEffect::Refresh(float deltaTime) {
  // _curTime is scaled time, not seconds: with a duration of 0.4 the effect finishes after about
  // 0.4 / 0.8 = 0.5 seconds.
  _curTime += deltaTime * kSpeed;
  for (const auto& m : _matLst) m->SetFloat("_Amount", _curTime);
}

// ------------------------------------------------------------------ hit

HitEffect::HitEffect(RoleEffectWidget* owner, RoleEffectArgs args)
    : BaseRoleEffect(owner, RoleEffectType::Hit, std::move(args)) {
  _excuTime = _args.GetParam<float>(0);
  _hitColor = _args.GetParam<engine::Color32>(1);
  _pow = _args.GetParam<int32_t>(2);
}

void HitEffect::Initilize() {
  CollectMaterials();
  InitEffect();
}

void HitEffect::SetHitColor(const engine::Color& c) {
  for (const auto& m : _matLst) m->SetColor("_HitColor", c);
}

void HitEffect::InitEffect() { SetHitColor(static_cast<engine::Color>(_hitColor)); }

bool HitEffect::isFinish() {
  if (_excuTime > _curTime) return false;
  SetHitColor(engine::Color::black());
  return true;
}

void HitEffect::reset() {
  // The colour must be written before the list is emptied. The base reset then finds no swaps and
  // destroys nothing.
  SetHitColor(engine::Color::black());
  _matLst.clear();
  BaseRoleEffect::reset();
}

// ------------------------------------------------------------------ fade

FadeEffect::FadeEffect(RoleEffectWidget* owner, RoleEffectType type, RoleEffectArgs args)
    : BaseRoleEffect(owner, type, std::move(args)) {
  _excuTime = _args.GetParam<float>(0);
}

FadeEffect::~FadeEffect() {
  // The callbacks hold a bare this, so the tween must not outlive the effect; it is stopped
  // without running its completion.
  if (tween_) tween_->Kill(false);
}

void FadeEffect::Initilize() {
  CollectMaterials();
  // The queues must be noted before InitEffect, because StartFade overwrites them.
  for (const auto& m : _matLst) _renderQueue.emplace_back(m, m->renderQueue());
  InitEffect();
}

void FadeEffect::WriteAlpha(float alpha) {
  for (const auto& m : _matLst) m->SetFloat("_Alpha", alpha);
}

void FadeEffect::StartFade(float from, float to) {
  _isFinish = false;
  for (const auto& m : _matLst) m->renderQueue(kFadeQueue);
  WriteAlpha(from);
  // The current value lives on the heap, shared by getter and setter, because both run after this
  // method has returned.
  auto value = std::make_shared<float>(from);
  tween_ = tween::To<float>([value]() { return *value; },
                            [this, value](const float& v) {
                              *value = v;
                              WriteAlpha(v);
                            },
                            to, _excuTime);
  tween_->SetEase(tween::Ease::Linear);
  tween_->SetTarget(widget());
  tween_->OnComplete([this] { _isFinish = true; });
}

void FadeEffect::reset() {
  for (const auto& [m, queue] : _renderQueue) m->renderQueue(queue);
  _renderQueue.clear();
  _matLst.clear();
  BaseRoleEffect::reset();
}

void FadeEffect::Dispose() {
  if (disposed()) return;
  for (const auto& m : _matLst) m->renderQueue(kFadeQueue);
  // Alpha must be written while _matLst is still filled; the base disposal calls the virtual
  // reset, which restores the queues and empties the list.
  WriteAlpha(1.0f);
  BaseRoleEffect::Dispose();
  // Completion comes last on purpose: a fade-out ends at 0, and with the materials still listed
  // that would overwrite the alpha of 1 just set.
  if (tween_) tween_->Kill(true);
}

// ------------------------------------------------------------------ factory

std::shared_ptr<BaseRoleEffect> RoleEffectFactroy::getRoleEffect(RoleEffectWidget* widget, RoleEffectType rtype,
                                                                 RoleEffectArgs args) {
  std::shared_ptr<BaseRoleEffect> effect;
  switch (rtype) {
    case RoleEffectType::Dissolve: effect = std::make_shared<DissolveRoleEffect>(widget, std::move(args)); break;
    case RoleEffectType::Hit: effect = std::make_shared<HitEffect>(widget, std::move(args)); break;
    case RoleEffectType::FadeIn: effect = std::make_shared<FadeInEffect>(widget, std::move(args)); break;
    case RoleEffectType::FadeOut: effect = std::make_shared<FadeOutEffect>(widget, std::move(args)); break;
    default: return nullptr;
  }
  // Initilize cannot run in the base constructor, since its virtual calls to getEffectMat and
  // InitEffect would not reach the derived class there.
  effect->Initilize();
  return effect;
}
