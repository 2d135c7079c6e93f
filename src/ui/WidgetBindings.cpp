#include "ui/WidgetBindings.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Font.h"
#include "ui/KivControls.h"
#include "ui/KivImage.h"
#include "ui/KivText.h"
#include "ui/UICanvas.h"

namespace {

using namespace KivUI;

// Engine UI components reach scripts as what the binding layer knows them by: their own class
// when it is registered, else as components.
engine::Component* AsComponent(engine::Component* c) { return c; }
engine::Transform* AsTransform(engine::Transform* t) { return t; }

// A script listener on a UI event: an error it raises is logged and the event goes on to its
// other listeners.
template <class... A>
std::function<void(A...)> Guarded(std::function<void(A...)> fn, const char* what) {
  if (!fn) return {};
  return [fn = std::move(fn), what](A... args) {
    try {
      fn(args...);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string(what) + " listener error: " + e.what());
    }
  };
}

void RegisterImage(lua::Binder& b) {
  b.cls<KivImage, engine::Behaviour>("KivUI.KivImage")
      .fn("Create", &KivImage::Create)
      .method("init", [](KivImage& w) { w.init(); })
      .method("setImageByName", [](KivImage& w, const std::string& n) { w.setImageByName(n); })
      .method("setImageByNameForce", [](KivImage& w, const std::string& n) { w.setImageByNameForce(n); })
      .method("setImage", [](KivImage& w, int32_t id) { w.setImage(id); })
      .method("setImageByWeb", [](KivImage& w, const std::string& u) { w.setImageByWeb(u); })
      .method("setImageByWebForce", [](KivImage& w, const std::string& u) { w.setImageByWebForce(u); })
      .method(
          "unLoadImage", [](KivImage& w, const std::string& id) { w.unLoadImage(id); }, std::string())
      .method("unLoadSprite", [](KivImage& w) { w.unLoadSprite(); })
      .method("clearSprite", [](KivImage& w) { w.clearSprite(); })
      .method("SetNativeSize", [](KivImage& w) { w.SetNativeSize(); })
      .method("SetAlpha", [](KivImage& w, float a) { w.SetAlpha(a); })
      .method(
          "setColor", [](KivImage& w, const std::string& c, bool fade) { w.setColor(c, fade); }, false)
      .method("HideEffect", [](KivImage& w, bool hide) { w.HideEffect(hide); })
      .method("setBreathing", [](KivImage& w, bool on) { w.setBreathing(on); })
      .method("Dispose", [](KivImage& w) { w.Dispose(); })
      .prop(
          "fillAmount", [](KivImage& w) { return w.fillAmount(); }, [](KivImage& w, float v) { w.fillAmount(v); })
      .prop(
          "color", [](KivImage& w) { return w.color(); }, [](KivImage& w, engine::Color c) { w.color(c); })
      .prop(
          "enabled", [](KivImage& w) { return w.imageEnabled(); }, [](KivImage& w, bool v) { w.imageEnabled(v); })
      .prop("depth", [](KivImage& w) { return w.depth(); })
      .prop("rectTransform", [](KivImage& w) { return AsTransform(w.rectTransformRef()); })
      .prop("sprite", [](KivImage&) -> engine::Component* { return nullptr; });
}

void RegisterText(lua::Binder& b) {
  b.cls<KivText, engine::Behaviour>("KivUI.KivText")
      .fn("Create", &KivText::Create)
      .method("init", [](KivText& w) { w.init(); })
      .prop(
          "text", [](KivText& w) { return w.text(); }, [](KivText& w, const std::string& v) { w.text(v); })
      .prop(
          "fontSize", [](KivText& w) { return w.fontSize(); }, [](KivText& w, int32_t v) { w.fontSize(v); })
      .prop(
          "supportRichText", [](KivText& w) { return w.supportRichText(); },
          [](KivText& w, bool v) { w.supportRichText(v); })
      .prop(
          "alignment", [](KivText& w) { return w.alignment(); }, [](KivText& w, int32_t v) { w.alignment(v); })
      .prop(
          "font", [](KivText& w) { return std::static_pointer_cast<engine::Object>(w.font()); },
          [](KivText& w, std::shared_ptr<engine::Object> f) {
            w.font(std::dynamic_pointer_cast<engine::Font>(std::move(f)));
          })
      .prop("preferredWidth", [](KivText& w) { return w.preferredWidth(); })
      .prop("preferredHeight", [](KivText& w) { return w.preferredHeight(); })
      .prop(
          "horizontalOverflow", [](KivText& w) { return w.horizontalOverflow(); },
          [](KivText& w, int32_t v) { w.horizontalOverflow(v); })
      .prop(
          "verticalOverflow", [](KivText& w) { return w.verticalOverflow(); },
          [](KivText& w, int32_t v) { w.verticalOverflow(v); })
      .prop(
          "color", [](KivText& w) { return w.color(); }, [](KivText& w, engine::Color c) { w.color(c); })
      .method("getTextComponent", [](KivText& w) { return AsComponent(w.getTextComponent()); })
      .method("Dispose", [](KivText& w) { w.Dispose(); });

  b.cls<KivInputText, engine::Behaviour>("KivUI.KivInputText")
      .fn("Create", &KivInputText::Create)
      .method("init", [](KivInputText& w) { w.init(); })
      .method("getText", [](KivInputText& w) { return w.getText(); })
      .method("setText", [](KivInputText& w, const std::string& t) { w.setText(t); })
      .method("setContentType", [](KivInputText& w, int32_t t) { w.setContentType(t); })
      .method("getContentType", [](KivInputText& w) { return w.getContentType(); })
      .prop(
          "readOnly", [](KivInputText& w) { return w.readOnly(); }, [](KivInputText& w, bool v) { w.readOnly(v); })
      .prop(
          "characterLimit", [](KivInputText& w) { return w.characterLimit(); },
          [](KivInputText& w, int32_t v) { w.characterLimit(v); })
      .method("Select", [](KivInputText& w) { w.Select(); })
      .method("addEndEdit",
              [](KivInputText& w, std::function<void(std::string)> fn) {
                auto g = Guarded<std::string>(std::move(fn), "KivInputText end-edit");
                if (g) w.addEndEdit([g](const std::string& s) { g(s); });
              })
      .method("addValueChange",
              [](KivInputText& w, std::function<void(std::string)> fn) {
                auto g = Guarded<std::string>(std::move(fn), "KivInputText value-change");
                if (g) w.addValueChange([g](const std::string& s) { g(s); });
              })
      .method("setValidateInput",
              [](KivInputText& w, std::function<int32_t(std::string, int32_t, int32_t)> fn) {
                if (!fn) {
                  w.setValidateInput(nullptr);
                  return;
                }
                w.setValidateInput([fn](const std::string& text, int32_t pos, int32_t ch) -> int32_t {
                  try {
                    return fn(text, pos, ch);
                  } catch (const std::exception& e) {
                    engine::Debug::LogError(std::string("KivInputText validation error: ") + e.what());
                    return 0;
                  }
                });
              })
      .prop("isFocused", [](KivInputText& w) { return w.isFocused(); })
      .method("interactable", [](KivInputText& w, bool on) { w.interactable(on); })
      .method("getTextComponent", [](KivInputText& w) { return AsComponent(w.getTextComponent()); })
      .method("Dispose", [](KivInputText& w) { w.Dispose(); });

  b.cls<KivLocalize, engine::Behaviour>("KivUI.KivLocalize")
      .fn("Get", &KivLocalize::Get)
      .method("SetKey", [](KivLocalize& w, const std::string& k) { w.SetKey(k); })
      .prop(
          "key", [](KivLocalize& w) { return w.key(); }, [](KivLocalize& w, const std::string& k) { w.key(k); })
      .prop(
          "value", [](KivLocalize&) { return std::string(); },
          [](KivLocalize& w, const std::string& v) { w.value(v); });
}

void RegisterControls(lua::Binder& b) {
  b.cls<KivButton, engine::Behaviour>("KivUI.KivButton")
      .fn("Create", &KivButton::Create)
      .method("init", [](KivButton& w) { w.init(); })
      .method("setColor", [](KivButton& w, engine::Color c) { w.setColor(c); })
      .method("tryBtnEnable", [](KivButton& w, bool on) { w.tryBtnEnable(on); })
      .method("drawType", [](KivButton& w, int32_t t) { w.drawType(t); })
      .method("Dispose", [](KivButton& w) { w.Dispose(); });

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
                w.addValueChanged(Guarded<bool>(std::move(fn), "KivToggle"));
              })
      .prop(
          "color", [](KivToggle& w) { return w.color(); }, [](KivToggle& w, engine::Color c) { w.color(c); })
      .method("getTextComponent", [](KivToggle& w) { return AsComponent(w.getTextComponent()); })
      .method("getGraphicGo", [](KivToggle& w) { return w.getGraphicGo(); })
      .method("Dispose", [](KivToggle& w) { w.Dispose(); });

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
                w.addValueChanged(Guarded<float>(std::move(fn), "KivSlider"));
              })
      .method("Dispose", [](KivSlider& w) { w.Dispose(); });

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
                w.addValueChanged(Guarded<float>(std::move(fn), "KivScrollbar"));
              })
      .method("Dispose", [](KivScrollbar& w) { w.Dispose(); });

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

  b.cls<KivGridLayoutGroup, engine::Behaviour>("KivUI.KivGridLayoutGroup")
      .method("setMax", [](KivGridLayoutGroup& w, int32_t ease) { w.setMax(ease); })
      .method("setMin", [](KivGridLayoutGroup& w, int32_t ease) { w.setMin(ease); });
}

void RegisterCanvas(lua::Binder& b) {
  b.cls<UICanvas, engine::Behaviour>("KivUI.UICanvas")
      .fn("Get", &UICanvas::Get)
      .fn("GetSortingOrder", &UICanvas::GetSortingOrder);
  b.cls<UICanvasScaler, engine::Behaviour>("KivUI.UICanvasScaler").fn("Get", &UICanvasScaler::Get);
}

}  // namespace

void RegisterWidgetBindings(lua::Binder& b) {
  RegisterImage(b);
  RegisterText(b);
  RegisterControls(b);
  RegisterCanvas(b);
}
