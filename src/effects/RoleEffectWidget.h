#pragma once
// RoleEffectWidget: runs role material effects (RoleEffect.h) on a model, in two slots.
//
// The current slot plays one effect at a time, with a queue of waiting types behind it (each
// type at most once, with the parameters it was last added with). The concurrent slot runs one
// effect beside it. Each frame a finished effect is disposed (the current slot then starts the
// next waiting type); a running one is refreshed with the frame time, so a new effect is first
// refreshed in the frame after it was made.
//
// Dispose, and the widget's destruction, dispose both slots' effects and empty the queue, so a
// model going back to its pool keeps no swapped materials, hit colour or fade.
#include <map>
#include <memory>
#include <vector>

#include "effects/RoleEffect.h"
#include "effects/RoleEffectArgs.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Renderer.h"

class RoleEffectWidget : public engine::Behaviour {
 public:
  std::shared_ptr<BaseRoleEffect> CurrentEffect;
  std::shared_ptr<BaseRoleEffect> ConcurrentEffect;
  std::map<RoleEffectType, RoleEffectArgs> _effectArgsMap;
  std::vector<RoleEffectType> _stackEffect;

  // Sets "_HitColor" to black on every material of the model's renderers.
  void Initilize();
  // Plays at once without a current effect; ignores the current effect's type; otherwise
  // queues the type at the end (dropping its earlier place and parameters).
  void AddEffect(RoleEffectType rtype, RoleEffectArgs args);
  // Disposes the current (concurrent) effect and makes the new one current (concurrent).
  void PlayEffect(RoleEffectType rtype, RoleEffectArgs args);
  void PlayEffectImm(RoleEffectType rtype, RoleEffectArgs args);
  void Dispose();

  // The eligible renderers under the widget's object, in tree order.
  std::vector<engine::Renderer*> Renderers() const;

  void Update() override;
  void OnDestroy() override { Dispose(); }

 private:
  void PlayNext();
};

ENGINE_COMPONENT(RoleEffectWidget)
