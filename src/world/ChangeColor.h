#pragma once
// ChangeColor and its variants fade a colour from a start colour to a final colour over a
// duration, call back and remove themselves.
//
// Each frame the fade adds the smoothed frame time to the elapsed time and a fixed step (the
// frame time at the start divided by the duration) to the interpolation parameter, and applies
// the colour at that parameter (clamped). When the elapsed time reaches the duration the final
// colour is applied, the callback runs and the component is destroyed. A duration of 0 or less
// applies the final colour at once.
//
// - ChangeColor: from `_startColor` (transparent black unless set), applied to nothing.
// - ChangeFog: from the scene's fog colour at the start, applied to the fog colour.
// - ChangeObjColor: from "_TintColor" of its mesh renderer's own material, applied to it.
#include <functional>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"

class ChangeColor : public engine::Behaviour {
 public:
  using Action = std::function<void()>;

  virtual void Execute(const engine::Color& color, float dur, Action onComplete);
  virtual void doChange() {}

  bool changing() const { return _changing; }
  const engine::Color& currentColor() const { return _curColor; }

  void Update() override;

  engine::Color _startColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);

 protected:
  void Finish();

  Action _onComplete;
  bool _changing = false;
  engine::Color _curColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
  engine::Color _finalColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
  float _passTime = 0.0f;
  float _curValue = 0.0f;
  float _step = 0.0f;
  float _dur = 0.0f;
};

class ChangeFog : public ChangeColor {
 public:
  void Execute(const engine::Color& color, float dur, Action onComplete) override;
  void doChange() override;
};

class ChangeObjColor : public ChangeColor {
 public:
  void Execute(const engine::Color& color, float dur, Action onComplete) override;
  void doChange() override;

 private:
  std::shared_ptr<engine::Material> _mat;
};

ENGINE_COMPONENT(ChangeColor)
ENGINE_COMPONENT(ChangeFog)
ENGINE_COMPONENT(ChangeObjColor)
