/*
 * Starts, swaps, queues and ends the material effects of one model. Callers fill the slots through
 * AddEffect, PlayEffect and PlayEffectImm, which have a factory build the effect. Update then
 * drives both slots, and PlayNext gives the current slot its next waiting type once the running
 * effect has finished. The order of waiting types is in _stackEffect and their parameters are in
 * _effectArgsMap, so the two must change together.
 */
#include "effects/RoleEffectWidget.h"

#include <algorithm>
#include <utility>

#include "effects/RenderCacheHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

std::vector<engine::Renderer*> RoleEffectWidget::Renderers() const {
  std::vector<engine::Renderer*> out;
  engine::GameObject* go = gameObject();
  if (go == nullptr) return out;
  for (engine::Renderer* r : go->GetComponentsInChildren<engine::Renderer>(false)) {
    if (RenderCacheHelper::Eligible(r)) out.push_back(r);
  }
  return out;
}

void RoleEffectWidget::Initilize() {
  for (engine::Renderer* r : Renderers()) {
    for (const auto& m : r->materials()) {
      if (m) m->SetColor("_HitColor", engine::Color::black());
    }
  }
}

// With A playing, adding B, C and then B again leaves the queue as C, B, and B starts with the
// parameters of its second add.
void RoleEffectWidget::AddEffect(RoleEffectType rtype, RoleEffectArgs args) {
  if (!CurrentEffect) {
    PlayEffect(rtype, std::move(args));
    return;
  }
  if (CurrentEffect->Rtype() == rtype) return;
  // No effect can override the current one, so the type waits its turn.
  _stackEffect.erase(std::remove(_stackEffect.begin(), _stackEffect.end(), rtype), _stackEffect.end());
  _stackEffect.push_back(rtype);
  _effectArgsMap[rtype] = std::move(args);
}

void RoleEffectWidget::PlayEffect(RoleEffectType rtype, RoleEffectArgs args) {
  // Moving the pointer out empties the slot before Dispose runs, so code reached from there finds
  // no current effect. The waiting queue is untouched and goes on after the new effect.
  if (auto old = std::move(CurrentEffect)) old->Dispose();
  CurrentEffect = RoleEffectFactroy::getRoleEffect(this, rtype, std::move(args));
}

void RoleEffectWidget::PlayEffectImm(RoleEffectType rtype, RoleEffectArgs args) {
  if (auto old = std::move(ConcurrentEffect)) old->Dispose();
  ConcurrentEffect = RoleEffectFactroy::getRoleEffect(this, rtype, std::move(args));
}

void RoleEffectWidget::Dispose() {
  if (auto current = std::move(CurrentEffect)) current->Dispose();
  if (auto concurrent = std::move(ConcurrentEffect)) concurrent->Dispose();
  _stackEffect.clear();
  _effectArgsMap.clear();
}

// Assigns the slot without disposing anything, so the caller must have emptied it first, as Update
// does.
void RoleEffectWidget::PlayNext() {
  if (_stackEffect.empty()) return;
  const RoleEffectType next = _stackEffect.front();
  _stackEffect.erase(_stackEffect.begin());
  auto it = _effectArgsMap.find(next);
  if (it == _effectArgsMap.end()) return;
  RoleEffectArgs args = std::move(it->second);
  _effectArgsMap.erase(it);
  CurrentEffect = RoleEffectFactroy::getRoleEffect(this, next, std::move(args));
}

void RoleEffectWidget::Update() {
  const float dt = engine::Time::deltaTime();
  if (CurrentEffect) {
    if (CurrentEffect->isFinish()) {
      auto done = std::move(CurrentEffect);
      done->Dispose();
      PlayNext();
    } else {
      CurrentEffect->Refresh(dt);
    }
  }
  if (ConcurrentEffect) {
    if (ConcurrentEffect->isFinish()) {
      auto done = std::move(ConcurrentEffect);
      done->Dispose();
    } else {
      ConcurrentEffect->Refresh(dt);
    }
  }
}
