// KivText, KivInputText and KivLocalize for scripts.
#include "ui/WidgetBindingParts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/ui/Font.h"
#include "ui/KivText.h"

namespace widget_bindings {

using namespace KivUI;

// Listeners that return nothing go through Guarded; the validation callback returns a value, which
// Guarded cannot carry, so it has its own try block below.
void RegisterText(lua::Binder& b) {
  // Alignment and the two overflow modes cross as plain integers. The preferred sizes have getters
  // only. The font getter widens its pointer to engine::Object, a cast that needs no check, while
  // the setter has to test the type on the way back.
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
            // An object that is not a Font becomes null in this cast, so assigning one has the
            // same effect as assigning null and raises no error here.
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

  // The text is reached through getText and setText, not through a property as on KivText.
  // interactable is a method taking a flag here, though it is a property on KivToggle.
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
                // The script function takes its string by value, while the widget's listener takes
                // a const reference, so a second lambda joins the two. The label makes an error
                // "x" read "KivInputText end-edit listener error: x".
                auto g = Guarded<std::string>(std::move(fn), "KivInputText end-edit");
                // An empty function adds no listener. Without this test the lambda around it would
                // count as a real listener and throw std::bad_function_call when the event came.
                if (g) w.addEndEdit([g](const std::string& s) { g(s); });
              })
      .method("addValueChange",
              [](KivInputText& w, std::function<void(std::string)> fn) {
                auto g = Guarded<std::string>(std::move(fn), "KivInputText value-change");
                // The lambda holds its own copy of g, so the listener stays valid after this call
                // returns. The test skips an empty function, as for end-edit.
                if (g) w.addValueChange([g](const std::string& s) { g(s); });
              })
      .method("setValidateInput",
              [](KivInputText& w, std::function<int32_t(std::string, int32_t, int32_t)> fn) {
                // An empty function removes the validator. If it were wrapped instead, each check
                // would throw std::bad_function_call, log an error and answer 0.
                if (!fn) {
                  w.setValidateInput(nullptr);
                  return;
                }
                // Replaces the validator, in contrast to the add calls above. The text, position
                // and character go to the script unchanged, and its integer result goes back
                // unchanged.
                w.setValidateInput([fn](const std::string& text, int32_t pos, int32_t ch) -> int32_t {
                  try {
                    return fn(text, pos, ch);
                  } catch (const std::exception& e) {
                    engine::Debug::LogError(std::string("KivInputText validation error: ") + e.what());
                    // The widget needs an integer even when the script fails, so 0 is the fixed
                    // answer after an error and the exception does not reach the input field.
                    return 0;
                  }
                });
              })
      .prop("isFocused", [](KivInputText& w) { return w.isFocused(); })
      .method("interactable", [](KivInputText& w, bool on) { w.interactable(on); })
      .method("getTextComponent", [](KivInputText& w) { return AsComponent(w.getTextComponent()); })
      .method("Dispose", [](KivInputText& w) { w.Dispose(); });

  // Instances come from Get, as there is no Create here. The value property is meant for writing:
  // reading it gives an empty string whatever was set before.
  b.cls<KivLocalize, engine::Behaviour>("KivUI.KivLocalize")
      .fn("Get", &KivLocalize::Get)
      .method("SetKey", [](KivLocalize& w, const std::string& k) { w.SetKey(k); })
      .prop(
          "key", [](KivLocalize& w) { return w.key(); }, [](KivLocalize& w, const std::string& k) { w.key(k); })
      .prop(
          "value", [](KivLocalize&) { return std::string(); },
          [](KivLocalize& w, const std::string& v) { w.value(v); });
}

}  // namespace widget_bindings
