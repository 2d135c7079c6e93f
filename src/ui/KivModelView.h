#pragma once
// KivModelView shows a UIModel inside the UI: the body stands under the "Root" of a pooled
// render-texture camera and a raw image on the view shows the camera's picture; a child
// rectangle "drag" turns the model by drags. Raw images show plain textures, so the view owns a
// texture of the camera texture's size that it refreshes from the camera texture's pixels right
// after the camera has drawn something new (at most once a frame; resized with the camera
// texture, allocated only then). KivSceneModelView places a UIModel under a named point of the scene
// object "Static"; drags on its own object turn the model. Settings given before the body
// arrives are applied when it does; both views keep them in a ModelViewSettings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector3.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/EventListener.h"
#include "ui/RaycastFilters.h"
#include "ui/UIModel.h"
#include "ui/UIRenderTextureCameraPool.h"

namespace mj {

// The placement and motion that a model view gives its model: applied at once to a loaded body,
// otherwise remembered for the body's arrival. Both views keep one.
class ModelViewSettings {
 public:
  void Position(KivUI::UIModel* m, const engine::Vector3& v);
  void localPosition(KivUI::UIModel* m, const engine::Vector3& v);
  void localScale(KivUI::UIModel* m, const engine::Vector3& v);
  void setRotate(KivUI::UIModel* m, const engine::Vector3& euler);
  void playMotion(KivUI::UIModel* m, const std::string& motion);
  // The motion waiting for the body ("" for none).
  const std::string& motion() const { return _mNeedPlayMotion; }
  // On the body's arrival: world position, local position, local scale and rotation, each only
  // when not zero and then reset to zero; then the remembered motion, then forgotten.
  void ApplyTo(KivUI::UIModel& m);

 private:
  std::string _mNeedPlayMotion;
  engine::Vector3 _mPosition, _mlocalPosition, _mlocalScale;
  engine::Vector3 _mRotate;
};

}  // namespace mj

namespace KivUI {

class KivModelView : public engine::ui::UIBehaviour {
 public:
  static KivModelView* Create(engine::GameObject* go);
  static void Destory(engine::GameObject* go);

  void init();
  void ResId(const std::string& id);
  void Radius(float r);
  void setRTQuality(bool high);
  void setOrthographic(float size);
  // Colours as text "r,g,b,a" of decimal bytes; a bad text stores no swap.
  bool changeMaterial(const std::string& shader, const std::string& color1, const std::string& color2);
  void Position(const engine::Vector3& v);
  void localPosition(const engine::Vector3& v);
  void localScale(const engine::Vector3& v);
  void setRotate(float x, float y, float z);
  void playMotion(const std::string& motion);
  void SetCharacterController(bool b);
  void Rotate(const engine::Vector3& axis, float angle);
  void setWing(const std::string& res);
  void setWeaponPart(const std::string& res);
  void setMagicWeaponPart(const std::string& res);
  void setMagicWeaponPos(const engine::Vector3& pos);
  void setDragEnable(bool b) { dragEnable = b; }
  void setDragSize(float width, float hight);
  engine::Transform* getCameraRoot() const;
  void moveModel();
  void clearView();
  void release();
  void activeShadow(bool) {}
  void setShadowOffsize(int32_t) {}
  void CreateShadow() {}

  UIModel* model() const { return _mModel.get(); }
  RenderTextureCamera* camera() const { return _camera.get(); }
  engine::ui::RawImage* image() const { return _Image.get(); }
  // The copy of the camera's picture that the image shows once a body has arrived; none after
  // release.
  engine::Texture2D* picture() const { return _picture.get(); }

  void OnDestroy() override;

  bool dragEnable = true;
  std::string wingModelId, weaponModelId, magicWeaponModelId;
  bool _isDestory = false;
  std::string dragName = "drag";
  std::string shadowName = "shadow";
  bool isShowShadow = false;
  bool isUnUse = false;
  bool isHigh = false;

 private:
  void reCreateCamera();
  void OnModelLoaded();
  void OnDrag(engine::ui::PointerEventData& e);
  void TakeCamera();
  void GiveCameraBack();
  void RefreshPicture();

  engine::Handle<engine::Transform> _mParent;
  std::unique_ptr<UIModel> _mModel;
  mj::ModelViewSettings _settings;
  engine::Vector3 _mAxis{0, 1, 0};
  engine::Handle<DragEventListener> _mListener;
  std::shared_ptr<Raycast::KivCustomRaycast> _mCustomRaycast;
  engine::Handle<engine::ui::RawImage> _Image;
  engine::Color _color{0, 0, 0, 1};
  engine::Color _unColor{0, 0, 0, 0};
  engine::Handle<RenderTextureCamera> _camera;
  std::shared_ptr<engine::Texture2D> _picture;
  // What the picture was last copied from: the texture, its write count and the frame.
  const engine::RenderTexture* _pictureSource = nullptr;
  uint64_t _pictureWrites = 0;
  int32_t _pictureFrame = -1;
};
ENGINE_COMPONENT_NAMED(KivModelView, "KivModelView")

class KivSceneModelView : public engine::Behaviour {
 public:
  static KivSceneModelView* Create(const std::string& pointName);

  void ResId(const std::string& id);
  std::string ResId() const;
  void SetResIDFromLua(const std::string& mres, std::function<void()> loadOverCallBack);
  void Position(const engine::Vector3& v);
  void localPosition(const engine::Vector3& v);
  void localScale(const engine::Vector3& v);
  void setRotate(float x, float y, float z);
  void playMotion(const std::string& motion);
  void PlayBackAnim(const std::string& anim);
  void Rotate(const engine::Vector3& axis, float angle);
  void Radius(float r);
  void SetCharacterController(bool b);
  engine::Transform* Parent() const { return transform(); }
  UIModel* MModel() const { return _mModel.get(); }
  void clearView();
  std::function<void(engine::Transform*)>& MCall() { return _mCall; }
  void MCall(std::function<void(engine::Transform*)> fn) { _mCall = std::move(fn); }

  void Awake() override;
  void OnDestroy() override;

  bool dragEnable = true;

 private:
  void OnModelLoaded();
  std::string _mResId;
  std::unique_ptr<UIModel> _mModel;
  mj::ModelViewSettings _settings;
  engine::Vector3 _mAxis{0, 1, 0};
  engine::Handle<DragEventListener> _mListener;
  std::function<void(engine::Transform*)> _mCall;
};
ENGINE_COMPONENT_NAMED(KivSceneModelView, "KivSceneModelView")

}  // namespace KivUI
