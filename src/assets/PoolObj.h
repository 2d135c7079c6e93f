#pragma once
// What the pools keep on and about each pooled instance: the PoolObj component that tells
// which pool an instance belongs to, the saved layout records of UI and model instances, and
// the interface through which the pools drive a UI instance's rectangle layout. A model's
// animator is the engine's Animator.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "assets/PoolTypes.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace KivBundle {

// The saved layout of a pooled instance.
class Record {
 public:
  virtual ~Record() = default;
};

// The layout of a UI instance, taken when the instance is made and put back at every spawn.
class UIRecord : public Record {
 public:
  bool isActive = true;
  engine::Vector3 pos = engine::Vector3::zero();
  engine::Vector3 scale = engine::Vector3::zero();
  engine::Vector2 offsetMin = engine::Vector2::zero();
  engine::Vector2 offsetMax = engine::Vector2::zero();
  engine::Vector2 anchorMin = engine::Vector2::zero();
  engine::Vector2 anchorMax = engine::Vector2::zero();
  engine::Vector2 sizeDelta = engine::Vector2::zero();
  engine::Vector2 pivot = engine::Vector2::zero();
};

// The state of a model instance taken at spawn and put back when it is given back. Only
// `isActive` and `scale` are filled and read.
class ModeRecord : public Record {
 public:
  bool isActive = true;
  engine::Vector3 pos = engine::Vector3::zero();
  engine::Vector3 scale = engine::Vector3::zero();
  engine::Vector2 offsetMin = engine::Vector2::zero();
  engine::Vector2 offsetMax = engine::Vector2::zero();
};

// The animator of the object itself (not of its children), or null.
engine::Animator* FindAnimator(const engine::GameObject* go);
// Switches the animator on or off; nothing for none.
void SetAnimatorEnabled(engine::Animator* anim, bool on);
bool AnimatorEnabled(const engine::Animator* anim);

// Carried by every pooled instance and master copy: which pool it belongs to.
class PoolObj : public engine::Behaviour {
 public:
  PoolObj() = default;
  // A copy keeps the pool fields and the first state; its animator is remapped to the copy's
  // own (RemapReferences); the layout record is not shared.
  PoolObj(const PoolObj& other);

  void SetRecode(std::shared_ptr<Record> r) { _recode = std::move(r); }
  const std::shared_ptr<Record>& GetRecode() const { return _recode; }

  engine::Animator* AnimContorl() const { return _anim.get(); }
  void AnimContorl(engine::Animator* anim) { _anim = anim; }
  PoolType PType() const { return _pType; }
  void PType(PoolType t) { _pType = t; }
  PoolUseType PUType() const { return _puType; }
  void PUType(PoolUseType t) { _puType = t; }
  const std::string& ResId() const { return _resId; }
  void ResId(std::string id) { _resId = std::move(id); }
  double userTime() const { return _userTime; }
  void userTime(double t) { _userTime = t; }
  engine::Transform* Trans() const { return _trans.get(); }
  void Trans(engine::Transform* t) { _trans = t; }

  // Receivers of the animation events of those names; they do nothing, so that animations of
  // pooled models that fire them find a receiver.
  virtual void resetEvent(const std::any& evt);
  virtual void enterAttackEvent(const std::any& evt);
  virtual void enterAttackBackEvent(const std::any& evt);

  // Forgets the animator, the record and the transform; userTime 0, ResId empty.
  void clear();

  void Awake() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;

  int32_t firstNameHash = 0;

 private:
  std::shared_ptr<Record> _recode;
  engine::Handle<engine::Animator> _anim;
  PoolType _pType = PoolType::None;
  PoolUseType _puType = PoolUseType::None;
  std::string _resId;
  double _userTime = 0;
  engine::Handle<engine::Transform> _trans;
};
ENGINE_COMPONENT(PoolObj)

}  // namespace KivBundle
