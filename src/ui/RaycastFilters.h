#pragma once
// Components that decide whether an object takes pointer hits:
// - IgnoreRaycast turns every hit on the object and its children down, so the pointer reaches
//   what lies behind;
// - CustomRaycast and NoDrawingRayCast are graphics that draw nothing but take hits (invisible
//   hit areas);
// - CanDragAndClick marks an object whose subtree takes drags and clicks (it gives the object a
//   canvas group).
// Get(go) takes the object's component or adds one and remembers having added it; Release()
// destroys the component only then. The scripts reach them through wrappers in
// KivUI::Raycast that ask the UI plug-in factory.
#include <memory>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RaycastFilter.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/UIPlugins.h"

namespace KivUI {

class IgnoreRaycast : public engine::ui::UIBehaviour, public engine::ui::ICanvasRaycastFilter, public IIgnoreRaycast {
 public:
  static IgnoreRaycast* Get(engine::GameObject* go);
  static IIgnoreRaycast* GetIgnoreRaycast(engine::GameObject* go) { return Get(go); }
  void Init(engine::Object* /*obj*/) override {}
  void Release() override;
  bool IsRaycastLocationValid(const engine::Vector2& /*sp*/, engine::Camera* /*cam*/) const override { return false; }
  bool isAdd = false;
};

class CustomRaycast : public engine::ui::Graphic, public ICustomRaycast {
 public:
  CustomRaycast() { raycastTarget_ = true; }
  static CustomRaycast* Get(engine::GameObject* go);
  static ICustomRaycast* GetCustomRaycast(engine::GameObject* go) { return Get(go); }
  void Init(engine::Object* /*obj*/) override {}
  void Release() override;
  bool isAdd = false;

 protected:
  void OnPopulateMesh(engine::ui::VertexHelper& vh) override { vh.Clear(); }
};

class CanDragAndClick : public engine::ui::UIBehaviour, public ICanDragAndClick {
 public:
  static CanDragAndClick* Get(engine::GameObject* go);
  static ICanDragAndClick* GetCanDragAndClick(engine::GameObject* go) { return Get(go); }
  void Init(engine::Object* /*obj*/) override {}
  void Release() override;
  bool isAdd = false;
};

class NoDrawingRayCast : public engine::ui::Graphic {
 protected:
  void OnPopulateMesh(engine::ui::VertexHelper& vh) override { vh.Clear(); }
};

ENGINE_COMPONENT(IgnoreRaycast)
ENGINE_COMPONENT(CustomRaycast)
ENGINE_COMPONENT(CanDragAndClick)
ENGINE_COMPONENT(NoDrawingRayCast)

namespace Raycast {

// The scripts' wrappers: each holds the plug-in the factory gives for an object.
class KivCanDragAndClick {
 public:
  void Init(engine::Object* obj);
  void Release();
  static std::shared_ptr<KivCanDragAndClick> Get(engine::Object* obj);
  ICanDragAndClick* _raycast = nullptr;

 private:
  // The plug-in's component, so a destroyed one is never called.
  engine::Handle<engine::Component> live_;
  bool isComponent_ = false;
};

class KivCustomRaycast {
 public:
  void Init(engine::Object* obj);
  void Release();
  static std::shared_ptr<KivCustomRaycast> Get(engine::Object* obj);
  ICustomRaycast* _raycast = nullptr;

 private:
  // The plug-in's component, so a destroyed one is never called.
  engine::Handle<engine::Component> live_;
  bool isComponent_ = false;
};

class KivIgnoreRaycast {
 public:
  void Init(engine::Object* obj);
  void Release();
  // The plug-in itself, not a wrapper.
  static IIgnoreRaycast* Get(engine::Object* obj);
  IIgnoreRaycast* _raycast = nullptr;

 private:
  // The plug-in's component, so a destroyed one is never called.
  engine::Handle<engine::Component> live_;
  bool isComponent_ = false;
};

}  // namespace Raycast
}  // namespace KivUI
