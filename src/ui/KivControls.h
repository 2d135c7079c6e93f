#pragma once
// Thin script wrappers of the engine's controls and layout components. Each sits beside the
// component it wraps; Create(obj) returns the object's wrapper (added when missing) after init
// looks the wrapped components up again. Without the wrapped component reads answer 0, false or
// nothing and writes do nothing. Dispose takes off only the listeners this wrapper added.
//
// KivGridLayoutGroup opens and collapses a grid by its cell height; every change of the cell
// size goes through a cell-size tween of duration 0, which lands on the tweening library's next
// update. setMax/setMin called before the wrapper wakes are kept and carried out when it wakes;
// they need no grid until then.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Physics2D.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

class KivButton : public engine::ui::UIBehaviour {
 public:
  static KivButton* Create(engine::GameObject* obj);
  virtual void init();

  void setColor(const engine::Color& color);
  // White and on, or black and off: the image, the button and the object's pointer listener.
  void tryBtnEnable(bool isEnable);
  // The image's draw type: simple 0, sliced 1, tiled 2, filled 3.
  void drawType(int32_t dtype);
  engine::ui::Button* button() const { return _mBtn.get(); }
  void Dispose();
  void OnDestroy() override { Dispose(); }

 private:
  engine::Handle<engine::ui::Button> _mBtn;
  engine::Handle<engine::ui::Image> _mImg;
  engine::Handle<engine::Behaviour> _mEvent;
  bool _eventLooked = false;
};
ENGINE_COMPONENT_NAMED(KivButton, "KivButton")

class KivToggle : public engine::ui::UIBehaviour {
 public:
  static KivToggle* Create(engine::GameObject* obj);
  virtual void init();

  bool isOn() const;
  void isOn(bool v);
  bool interactable() const;
  void interactable(bool v);
  void Select();
  void setEnabled(bool isEnabled);
  void addValueChanged(std::function<void(bool)> func);
  engine::Color color();
  void color(const engine::Color& c);
  engine::ui::Text* getTextComponent();
  engine::GameObject* getGraphicGo();
  engine::ui::Toggle* toggle() const { return _mElement.get(); }
  void Dispose();
  void OnDestroy() override { Dispose(); }

 private:
  engine::Handle<engine::ui::Toggle> _mElement;
  engine::Handle<engine::ui::Text> _mText;
  engine::Handle<engine::GameObject> _graphicGo;
  engine::Handle<engine::ui::Toggle> _listened;
  std::vector<int32_t> _listenerIds;
};
ENGINE_COMPONENT_NAMED(KivToggle, "KivToggle")

class KivSlider : public engine::ui::UIBehaviour {
 public:
  static KivSlider* Create(engine::GameObject* obj);
  virtual void init();

  float Value() const;
  void Value(float v);
  void setMax(float max);
  void setMin(float min);
  float getMax() const;
  float getMin() const;
  // The image of the slider's child at a relative path, or null.
  engine::ui::Image* findNode(const std::string& node) const;
  void activeNode(const std::string& node, bool active);
  void addValueChanged(std::function<void(float)> func);
  engine::ui::Slider* slider() const { return _mElement.get(); }
  void Dispose();
  void OnDestroy() override { Dispose(); }

 private:
  engine::Handle<engine::ui::Slider> _mElement;
  float _max = -1.0f;
  float _min = -1.0f;
  engine::Handle<engine::ui::Slider> _listened;
  std::vector<int32_t> _listenerIds;
};
ENGINE_COMPONENT_NAMED(KivSlider, "KivSlider")

class KivScrollbar : public engine::ui::UIBehaviour {
 public:
  static KivScrollbar* Create(engine::GameObject* obj);
  virtual void init();

  float Value() const;
  void Value(float v);
  float Size() const;
  void Size(float v);
  int32_t NumberOfSteps() const;
  void NumberOfSteps(int32_t v);
  void setInteractable(bool isControl);
  void addValueChanged(std::function<void(float)> func);
  void Dispose();
  void OnDestroy() override { Dispose(); }

 private:
  engine::Handle<engine::ui::Scrollbar> _mElement;
  engine::Handle<engine::ui::Scrollbar> _listened;
  std::vector<int32_t> _listenerIds;
};
ENGINE_COMPONENT_NAMED(KivScrollbar, "KivScrollbar")

class KivLayoutElement : public engine::ui::UIBehaviour {
 public:
  static KivLayoutElement* Create(engine::GameObject* obj);
  virtual void init();

  bool ignoreLayout() const;
  void ignoreLayout(bool v);
  float minWidth() const;
  void minWidth(float v);
  float minHeight() const;
  void minHeight(float v);
  float preferredWidth() const;
  void preferredWidth(float v);
  float preferredHeight() const;
  void preferredHeight(float v);
  void Dispose() { _mElement = nullptr; }
  void OnDestroy() override { Dispose(); }

 private:
  engine::Handle<engine::ui::LayoutElement> _mElement;
};
ENGINE_COMPONENT_NAMED(KivLayoutElement, "KivLayoutElement")

class KivBoxCollider2D : public engine::ui::UIBehaviour {
 public:
  static KivBoxCollider2D* Create(engine::GameObject* obj);
  virtual void init();

  // The collider's enabled state; false (and no change) without a collider.
  bool colliderEnabled() const;
  void colliderEnabled(bool v);
  void setOffSet(float x, float y);
  void setSize(float x, float y);
  engine::Vector2 getOffSet() const;
  engine::Vector2 getSize() const;
  void Dispose() { _mbox2d = nullptr; }

 private:
  engine::Handle<engine::BoxCollider2D> _mbox2d;
  bool _init = false;
};
ENGINE_COMPONENT_NAMED(KivBoxCollider2D, "KivBoxCollider2D")

class KivGridLayoutGroup : public engine::ui::UIBehaviour {
 public:
  // The tweening library's out-back ease.
  static constexpr int32_t kOutBack = 27;

  void Awake() override;
  // Back to the cell size the grid had when the wrapper woke.
  void setMax(int32_t eType);
  // Collapse the cells to height 0.
  void setMin(int32_t eType);

  engine::ui::GridLayoutGroup* grid() const { return glg.get(); }
  engine::Vector2 originalCellSize() const { return orgCellSize; }

 private:
  enum class Waiting { None, Max, Min };
  void ChangeCellSize(const engine::Vector2& size, int32_t ease);

  engine::Handle<engine::ui::GridLayoutGroup> glg;
  engine::Vector2 orgCellSize{0, 0};
  Waiting waiting_ = Waiting::None;
  int32_t waitingEase_ = kOutBack;
};
ENGINE_COMPONENT_NAMED(KivGridLayoutGroup, "KivGridLayoutGroup")

}  // namespace KivUI
