// The KivUI control and layout wrappers for scripts.
#include "ui/WidgetBindingParts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "ui/KivControls.h"

namespace widget_bindings {

using namespace KivUI;

// Adds one control class after another to the same binder. Properties need a lambda pair because
// the widgets overload one name: isOn() reads and isOn(v) writes, so a bare member pointer would
// be ambiguous. Numbers and flags are forwarded as they come, with no range check at this level.
void RegisterControls(lua::Binder& b) {
  // setColor takes an engine::Color here, while the image widget's setColor takes a string and a
  // fade flag, so the two are not interchangeable in scripts.
  b.cls<KivButton, engine::Behaviour>("KivUI.KivButton")
      .fn("Create", &KivButton::Create)
      .method("init", [](KivButton& w) { w.init(); })
      .method("setColor", [](KivButton& w, engine::Color c) { w.setColor(c); })
      .method("tryBtnEnable", [](KivButton& w, bool on) { w.tryBtnEnable(on); })
      .method("drawType", [](KivButton& w, int32_t t) { w.drawType(t); })
      .method("Dispose", [](KivButton& w) { w.Dispose(); });

  // isOn and interactable are properties, but setEnabled is a method with no matching getter.
  // getTextComponent passes through AsComponent, which widens the pointer's static type to
  // engine::Component for the binder; getGraphicGo is returned as it is.
  b.cls<KivToggle, engine::Behaviour>("KivUI.KivToggle")
      .fn("Create", &KivToggle::Create)
      .method("init", [](KivToggle& w) { w.init(); })
      .prop(
          "isOn", [](KivToggle& w) { return w.isOn(); }, [](KivToggle& w, bool v) { w.isOn(v); })
      .prop(
          "interactable", [](KivToggle& w) { return w.interactable(); },
          [](KivToggle& w, bool v) { w.interactable(v); })
      .method("Select", [](KivToggle& w) { w.Select(); })
      .method("setEnabled", [](KivToggle& w, bool v) { w.setEnabled(v); })
      .method("addValueChanged",
              [](KivToggle& w, std::function<void(bool)> fn) {
                // Guarded keeps the label as a pointer, not a copy, so it must be a string literal
                // or otherwise outlive the listener. An error "x" is logged as "KivToggle listener
                // error: x".
                w.addValueChanged(Guarded<bool>(std::move(fn), "KivToggle"));
              })
      .prop(
          "color", [](KivToggle& w) { return w.color(); }, [](KivToggle& w, engine::Color c) { w.color(c); })
      .method("getTextComponent", [](KivToggle& w) { return AsComponent(w.getTextComponent()); })
      .method("getGraphicGo", [](KivToggle& w) { return w.getGraphicGo(); })
      .method("Dispose", [](KivToggle& w) { w.Dispose(); });

  // Value is a property, while the limits are get and set methods, so a script writes s.Value = 5
  // but calls setMax(10). findNode and activeNode both address a part of the slider by its name.
  b.cls<KivSlider, engine::Behaviour>("KivUI.KivSlider")
      .fn("Create", &KivSlider::Create)
      .method("init", [](KivSlider& w) { w.init(); })
      .prop(
          "Value", [](KivSlider& w) { return w.Value(); }, [](KivSlider& w, float v) { w.Value(v); })
      .method("setMax", [](KivSlider& w, float v) { w.setMax(v); })
      .method("setMin", [](KivSlider& w, float v) { w.setMin(v); })
      .method("getMax", [](KivSlider& w) { return w.getMax(); })
      .method("getMin", [](KivSlider& w) { return w.getMin(); })
      .method("findNode", [](KivSlider& w, const std::string& n) { return AsComponent(w.findNode(n)); })
      .method("activeNode", [](KivSlider& w, const std::string& n, bool on) { w.activeNode(n, on); })
      .method("addValueChanged",
              [](KivSlider& w, std::function<void(float)> fn) {
                // The template argument gives the wrapper the signature void(float), matching the
                // listener. Only errors derived from std::exception are caught; anything else
                // thrown still leaves the wrapper.
                w.addValueChanged(Guarded<float>(std::move(fn), "KivSlider"));
              })
      .method("Dispose", [](KivSlider& w) { w.Dispose(); });

  // Value and Size are floats, but NumberOfSteps is a whole number. setInteractable is a method
  // without a getter, so scripts cannot read the state back here, unlike the toggle's interactable
  // property.
  b.cls<KivScrollbar, engine::Behaviour>("KivUI.KivScrollbar")
      .fn("Create", &KivScrollbar::Create)
      .method("init", [](KivScrollbar& w) { w.init(); })
      .prop(
          "Value", [](KivScrollbar& w) { return w.Value(); }, [](KivScrollbar& w, float v) { w.Value(v); })
      .prop(
          "Size", [](KivScrollbar& w) { return w.Size(); }, [](KivScrollbar& w, float v) { w.Size(v); })
      .prop(
          "NumberOfSteps", [](KivScrollbar& w) { return w.NumberOfSteps(); },
          [](KivScrollbar& w, int32_t v) { w.NumberOfSteps(v); })
      .method("setInteractable", [](KivScrollbar& w, bool on) { w.setInteractable(on); })
      .method("addValueChanged",
              [](KivScrollbar& w, std::function<void(float)> fn) {
                // fn is moved into the wrapper, which keeps the script function alive for as long
                // as the wrapper is held. No removal is bound in this table, so a script cannot
                // take a single listener off again through it.
                w.addValueChanged(Guarded<float>(std::move(fn), "KivScrollbar"));
              })
      .method("Dispose", [](KivScrollbar& w) { w.Dispose(); });

  // Each size is a separate float property, so a script that changes both width and height makes
  // two independent writes.
  b.cls<KivLayoutElement, engine::Behaviour>("KivUI.KivLayoutElement")
      .fn("Create", &KivLayoutElement::Create)
      .method("init", [](KivLayoutElement& w) { w.init(); })
      .prop(
          "ignoreLayout", [](KivLayoutElement& w) { return w.ignoreLayout(); },
          [](KivLayoutElement& w, bool v) { w.ignoreLayout(v); })
      .prop(
          "minWidth", [](KivLayoutElement& w) { return w.minWidth(); },
          [](KivLayoutElement& w, float v) { w.minWidth(v); })
      .prop(
          "minHeight", [](KivLayoutElement& w) { return w.minHeight(); },
          [](KivLayoutElement& w, float v) { w.minHeight(v); })
      .prop(
          "preferredWidth", [](KivLayoutElement& w) { return w.preferredWidth(); },
          [](KivLayoutElement& w, float v) { w.preferredWidth(v); })
      .prop(
          "preferredHeight", [](KivLayoutElement& w) { return w.preferredHeight(); },
          [](KivLayoutElement& w, float v) { w.preferredHeight(v); })
      .method("Dispose", [](KivLayoutElement& w) { w.Dispose(); });

  // enabled goes to colliderEnabled, so this name switches the collider and not the wrapper's own
  // behaviour flag. The setters take x and y as two arguments, while the getters answer with a
  // single value.
  b.cls<KivBoxCollider2D, engine::Behaviour>("KivUI.KivBoxCollider2D")
      .fn("Create", &KivBoxCollider2D::Create)
      .method("init", [](KivBoxCollider2D& w) { w.init(); })
      .prop(
          "enabled", [](KivBoxCollider2D& w) { return w.colliderEnabled(); },
          [](KivBoxCollider2D& w, bool v) { w.colliderEnabled(v); })
      .method("setOffSet", [](KivBoxCollider2D& w, float x, float y) { w.setOffSet(x, y); })
      .method("setSize", [](KivBoxCollider2D& w, float x, float y) { w.setSize(x, y); })
      .method("getOffSet", [](KivBoxCollider2D& w) { return w.getOffSet(); })
      .method("getSize", [](KivBoxCollider2D& w) { return w.getSize(); })
      .method("Dispose", [](KivBoxCollider2D& w) { w.Dispose(); });

  // No Create, init or Dispose is bound for this class, so a script has to obtain the component
  // some other way. Both setters take integers, unlike the slider's setMax and setMin, which take
  // floats.
  b.cls<KivGridLayoutGroup, engine::Behaviour>("KivUI.KivGridLayoutGroup")
      .method("setMax", [](KivGridLayoutGroup& w, int32_t ease) { w.setMax(ease); })
      .method("setMin", [](KivGridLayoutGroup& w, int32_t ease) { w.setMin(ease); });
}

}  // namespace widget_bindings
