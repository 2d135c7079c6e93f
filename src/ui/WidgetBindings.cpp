/*
 * Builds the script view of the widgets on one Binder, with RegisterWidgetBindings as the way in.
 * Each cls call opens a class with engine::Behaviour as its base, and the chained fn, method and
 * prop calls add its entries. Most entries are small lambdas that forward to the C++ widget, so a
 * changed widget member needs its lambda changed too, while the quoted name has to stay as scripts
 * use it.
 */
#include "ui/WidgetBindings.h"

#include "platform/engine/Transform.h"
#include "ui/KivImage.h"
#include "ui/UICanvas.h"
#include "ui/WidgetBindingParts.h"

namespace {

using namespace KivUI;
using widget_bindings::AsTransform;

// Lambdas pick one overload where the widget uses one name for reading and writing, as color does.
// The trailing std::string() and false fill in a last argument the script leaves out, so setColor
// with a colour alone runs with fade false. The enabled entry goes to imageEnabled, and depth has
// a getter only.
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

// These entries take plain function pointers through fn, as Create does for the image, so scripts
// call them on the class and not on a widget.
void RegisterCanvas(lua::Binder& b) {
  b.cls<UICanvas, engine::Behaviour>("KivUI.UICanvas")
      .fn("Get", &UICanvas::Get)
      .fn("GetSortingOrder", &UICanvas::GetSortingOrder);
  b.cls<UICanvasScaler, engine::Behaviour>("KivUI.UICanvasScaler").fn("Get", &UICanvasScaler::Get);
}

}  // namespace

void RegisterWidgetBindings(lua::Binder& b) {
  RegisterImage(b);
  widget_bindings::RegisterText(b);
  widget_bindings::RegisterControls(b);
  RegisterCanvas(b);
}
