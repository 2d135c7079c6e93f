#pragma once
// UIModel: one body model loaded by resource id through the UI resource service, with three part
// slots (floating weapon, weapon, wing) bound to points of the body, its animator and character
// controller, and an optional material swap. Settings given before the body arrives wait for it.
// KivModelView and KivSceneModelView own one each. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Vector3.h"
#include "ui/UICallback.h"

namespace KivUI {

enum class PartFlags { None = 0, Body = 1, MagicWeapon = 2, Mount = 3, Weapon = 4, Wing = 5 };
enum class BindPointEnum { head = 0, foot = 1, hest = 2, weapon = 3, saddle = 4 };

// An empty receiver of animation events, added to part models.
class NotErrorModel : public engine::Behaviour {};
ENGINE_COMPONENT(NotErrorModel)

class UIModel;

class UIModelPartBase {
 public:
  explicit UIModelPartBase(PartFlags flag) : partFlag(flag) {}
  virtual ~UIModelPartBase() = default;

  bool isLoading = false;
  PartFlags partFlag;
  engine::Vector3 pos;
  UIModel* _role = nullptr;
  engine::Handle<engine::GameObject> _gobj;
  engine::Handle<engine::Transform> _bindPoint;
  std::string _loadModelId;

  engine::GameObject* gobj() const { return _gobj.get(); }
  engine::GameObject* GetBody() const;
  virtual engine::Transform* BindPoint() = 0;
  void Attach(UIModel* role) { _role = role; }
  void loadPart(const std::string& id);
  void onPartLoaded(const std::string& s, bool isSucceed, engine::GameObject* o);
  void reset();
  void addEvent(engine::GameObject* o);
  void Bind();
  void UnBind();
  void ChangePart(const std::string& modelId) { loadPart(modelId); }
  void UnPart() { Dispose(); }
  // Forgets the bind point, cancels a pending load and gives the part object back.
  virtual void Dispose();
  void setLocalPosition(const engine::Vector3& p);
  void setLocalScale(float s);

 protected:
  ModelCallback Callback();
  // The first object called `name` in the body, found once and kept until unbound or disposed.
  engine::Transform* NamedBindPoint(const char* name);
  engine::Lifetime life_;
};

class UIWeaponPart : public UIModelPartBase {
 public:
  UIWeaponPart() : UIModelPartBase(PartFlags::Weapon) {}
  engine::Transform* BindPoint() override;
};
class UIWingPart : public UIModelPartBase {
 public:
  UIWingPart() : UIModelPartBase(PartFlags::Wing) {}
  engine::Transform* BindPoint() override;
};
class UIMagicWeaponPart : public UIModelPartBase {
 public:
  UIMagicWeaponPart() : UIModelPartBase(PartFlags::MagicWeapon) {}
  engine::Transform* BindPoint() override;
};

class UIModel {
 public:
  UIModel(engine::Transform* root, std::function<void()> onComplete);
  virtual ~UIModel();

  void ResId(const std::string& id);
  const std::string& ResId() const { return _mResId; }
  void SetResId(const std::string& mres, std::function<void()> loadOverCallBack);
  engine::GameObject* GetBody() const { return body_.get(); }
  engine::Transform* ObjTrans() const;
  bool IsComplete() const { return body_.get() != nullptr; }
  void SetRoot(engine::Transform* root) { _root = root; }
  engine::Transform* Root() const { return _root.get(); }
  void restResId() { _mResId.clear(); }
  void changeMaterial(const std::string& shader, const engine::Color32& c1, const engine::Color32& c2);
  void setPostion(const engine::Vector3& pos);
  void setLocalPosition(const engine::Vector3& pos);
  void setLocalScale(const engine::Vector3& scale);
  void setRotate(const engine::Vector3& euler);
  void Rotate(const engine::Vector3& axis, float angle);
  void playMotion(const std::string& motion);
  void setRadius(float radius);
  void SetCharacterController(bool b);

  virtual void addPart(std::unique_ptr<UIModelPartBase> part);
  virtual void onLoadModel(const std::string& resid, bool isSucceed, engine::GameObject* obj);
  virtual void onComplete();
  virtual void reset();
  virtual void clear();
  virtual void unBind();
  virtual void Bind();
  virtual void ChangePart(PartFlags partFlags, const std::string& modelId);
  virtual void setPartLocalPosition(PartFlags partFlags, const engine::Vector3& pos);
  virtual void setPartLocalScale(PartFlags partFlags, float scale);
  void Destroy();

  UIModelPartBase* Part(PartFlags f) const;

 private:
  ModelCallback Callback();
  // Cancels a pending load and gives the body back, its parts unbound (or removed), its
  // materials and scale restored; the id stays.
  void GiveBodyBack(bool removeParts);
  void ApplyMaterial();
  void RestoreMaterials();

  engine::Handle<engine::Animator> _mAnimator;
  std::string _mResId;
  engine::Handle<engine::Transform> _root;
  engine::Handle<engine::CharacterController> _mcController;
  engine::Handle<engine::GameObject> body_;
  std::string _shader;
  engine::Color32 _color1, _color2;
  std::function<void()> _onComplete;
  std::function<void()> _onCompleteForLua;
  std::map<PartFlags, std::unique_ptr<UIModelPartBase>> parts;
  std::vector<std::pair<engine::Handle<engine::Renderer>, std::vector<std::shared_ptr<engine::Material>>>> _materials;
  engine::Lifetime life_;
};

// The first object named `name`: `root` itself, then depth first through the children in order.
engine::Transform* FindByName(engine::Transform* root, const std::string& name);

}  // namespace KivUI
