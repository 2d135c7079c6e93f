/*
 * Execute stores the target and resets the clock, Update advances the colour, and Finish ends the
 * fade. Variants supply the start colour before calling the base Execute and override doChange to
 * apply _curColor.
 */
#include "world/ChangeColor.h"

#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/RenderSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"

void ChangeColor::Execute(const engine::Color& color, float dur, Action onComplete) {
  _finalColor = color;
  _dur = dur;
  _onComplete = std::move(onComplete);
  _curValue = 0.0f;
  _passTime = 0.0f;
  _changing = true;
  // The negated test also sends a NaN duration here, and keeps 0 out of the division below.
  if (!(dur > 0.0f)) {
    Finish();
    return;
  }
  _step = engine::Time::deltaTime() / dur;
}

void ChangeColor::Update() {
  if (!_changing) return;
  _passTime += engine::Time::smoothDeltaTime();
  _curValue += _step;
  _curColor = engine::Color::Lerp(_startColor, _finalColor, _curValue);
  doChange();
  if (_passTime >= _dur) Finish();
}

void ChangeColor::Finish() {
  // The fade ends on its final colour, whatever the frame times added up to.
  _curColor = _finalColor;
  doChange();
  _changing = false;
  if (Action done = std::move(_onComplete)) {
    _onComplete = nullptr;
    done();
  }
  engine::Object::Destroy(this);
}

void ChangeFog::Execute(const engine::Color& color, float dur, Action onComplete) {
  // Read before the base call, which already applies the final colour when the duration is 0 or
  // less.
  _startColor = engine::RenderSettings::fogColor();
  ChangeColor::Execute(color, dur, std::move(onComplete));
}

void ChangeFog::doChange() { engine::RenderSettings::fogColor(_curColor); }

void ChangeObjColor::Execute(const engine::Color& color, float dur, Action onComplete) {
  auto* r = GetComponent<engine::MeshRenderer>();
  _mat = r != nullptr ? r->material() : nullptr;
  if (_mat) _startColor = _mat->GetColor("_TintColor");
  ChangeColor::Execute(color, dur, std::move(onComplete));
}

void ChangeObjColor::doChange() {
  // Without a material nothing is tinted, yet the fade still runs its time and calls back.
  if (_mat) _mat->SetColor("_TintColor", _curColor);
}
