// The UI controls for scripts, with their event lists (listeners are Lua functions).
#include "platform/lua/UIBindingParts.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Events.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace lua {
namespace {

using namespace engine;
using namespace engine::ui;

// ---- event lists -------------------------------------------------------------------------

// A script's listener: the Lua function, called while its state is open. An error it raises is
// logged and the other listeners still run, so one faulty handler cannot break a click.
template <class... Args>
struct LuaListener {
  Function<void(Args...)> fn;
  void operator()(Args... args) const {
    // Once the Lua state is closed the function is no longer valid, and the listener does nothing;
    // this is not logged as an error.
    if (!fn.valid()) return;
    try {
      fn(args...);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("UI event listener: ") + e.what());
    }
  }
};

// An event list as scripts hold it: the control is held weakly, so a list kept after its
// control is gone does nothing instead of reaching freed memory.
template <class... Args>
struct ScriptEvent {
  using Event = UnityEvent<Args...>;
  Handle<Component> owner;
  // A plain function pointer taking the base Component, so the type depends on the event's
  // arguments alone: Slider and Scrollbar both give scripts a ScriptEvent<float>.
  Event* (*get)(Component*) = nullptr;

  // Looks the event up afresh on each use and gives null when the control is gone or no getter was
  // set. The pointer leads into the control, so callers use it at once and do not store it.
  Event* event() const {
    Component* c = owner.get();
    return c != nullptr && get != nullptr ? get(c) : nullptr;
  }
  void AddListener(const Function<void(Args...)>& fn) const {
    // Wrapping the function in LuaListener gives errors a place to be caught and gives
    // RemoveListener a type to recognise later.
    if (Event* e = event(); e != nullptr && fn.valid()) e->AddListener(LuaListener<Args...>{fn});
  }
  // Removes every listener that is this same Lua function.
  void RemoveListener(const Function<void(Args...)>& fn) const {
    Event* e = event();
    if (e == nullptr || !fn.valid()) return;
    // The event stores type-erased callables, so target() is used to look inside: it gives null
    // for a listener that is not a LuaListener of these arguments, and such listeners, for example
    // ones added from C++, stay in the list.
    e->RemoveListeners([&fn](const typename Event::Listener& l) {
      const auto* mine = l.template target<LuaListener<Args...>>();
      // The casts compare the two as Ref objects, so a separate Function object for the same Lua
      // function still matches.
      return mine != nullptr && static_cast<const Ref&>(mine->fn) == static_cast<const Ref&>(fn);
    });
  }
  void RemoveAllListeners() const {
    if (Event* e = event()) e->RemoveAllListeners();
  }
  int32_t GetListenerCount() const {
    Event* e = event();
    return e != nullptr ? e->GetListenerCount() : 0;
  }
};

// Builds the script's view of one event. Only the getter's type matters: C and the argument types
// are spelled out by the caller, and G is deduced from the object passed, whose value goes unused.
template <class C, class... Args, class G>
ScriptEvent<Args...> EventOf(C& owner, G getter) {
  (void)getter;
  ScriptEvent<Args...> ev;
  ev.owner = &owner;
  // A lambda converts to a function pointer only when it captures nothing, so the getter is
  // created anew inside as G{}; that is why getters must be default-constructible and carry no
  // state.
  ev.get = [](Component* c) -> UnityEvent<Args...>* {
    // The handle knows only a Component, so the cast recovers the control type. The address taken
    // on the next line must belong to the control, which is why the getters return references.
    auto* typed = dynamic_cast<C*>(c);
    return typed != nullptr ? &G{}(*typed) : nullptr;
  };
  return ev;
}

// Getters as empty function objects, so that EventOf can make a plain function pointer of them.
struct ButtonClick {
  UnityEvent<>& operator()(Button& b) const { return b.onClick(); }
};
struct ToggleChange {
  UnityEvent<bool>& operator()(Toggle& t) const { return t.onValueChanged(); }
};
struct SliderChange {
  UnityEvent<float>& operator()(Slider& s) const { return s.onValueChanged(); }
};
struct ScrollbarChange {
  UnityEvent<float>& operator()(Scrollbar& s) const { return s.onValueChanged(); }
};
// InputField has three events of one signature; a separate getter type for each is what lets
// EventOf tell them apart, as ScriptEvent<const std::string&> is the same for all three.
struct InputChange {
  UnityEvent<const std::string&>& operator()(InputField& f) const { return f.onValueChanged(); }
};
struct InputEndEdit {
  UnityEvent<const std::string&>& operator()(InputField& f) const { return f.onEndEdit(); }
};
struct InputSubmit {
  UnityEvent<const std::string&>& operator()(InputField& f) const { return f.onSubmit(); }
};

template <class... Args>
void RegisterEvent(Binder& b, const std::string& name) {
  using E = ScriptEvent<Args...>;
  // One script class per argument list, shared by the controls that raise such an event. The
  // methods only forward to ScriptEvent, which copes with a control that no longer exists.
  b.cls<E>(name)
      .method("AddListener", [](const E& e, Function<void(Args...)> fn) { e.AddListener(fn); })
      .method("RemoveListener", [](const E& e, Function<void(Args...)> fn) { e.RemoveListener(fn); })
      .method("RemoveAllListeners", [](const E& e) { e.RemoveAllListeners(); })
      .method("GetListenerCount", [](const E& e) { return e.GetListenerCount(); })
      .method("Invoke", [](const E& e, Args... args) {
        // Calls the listeners with the script's own arguments. The binding does not touch the
        // control's value, so Invoke(true) on a toggle's event makes no call to isOn.
        if (auto* ev = e.event()) ev->Invoke(args...);
      });
}

}  // namespace

namespace detail {

void RegisterUIControls(Binder& b) {
  using Sel = Selectable;
  // Registered first because Button, Toggle, Slider, Scrollbar and InputField name it as their
  // base; their own entries add only what is particular to them and do not repeat interactable or
  // Select.
  b.cls<Sel, UIBehaviour>("Selectable")
      .prop(
          "interactable", [](const Sel& s) { return s.interactable(); }, [](Sel& s, bool v) { s.interactable(v); })
      .prop(
          "transition", [](const Sel& s) { return s.transition(); }, [](Sel& s, Sel::Transition t) { s.transition(t); })
      .prop(
          "colors", [](const Sel& s) { return s.colors(); }, [](Sel& s, const ColorBlock& c) { s.colors(c); })
      .prop(
          "targetGraphic", [](const Sel& s) { return s.targetGraphic(); },
          [](Sel& s, Graphic* g) { s.targetGraphic(g); })
      .prop("image", [](const Sel& s) { return s.image(); })
      .method("IsInteractable", [](const Sel& s) { return s.IsInteractable(); })
      .method("Select", [](Sel& s) { s.Select(); });
  b.enm<Sel::Transition>("Selectable.Transition")
      .value("None", Sel::Transition::None)
      .value("ColorTint", Sel::Transition::ColorTint)
      .value("SpriteSwap", Sel::Transition::SpriteSwap)
      .value("Animation", Sel::Transition::Animation);

  // The event classes go in before the controls whose properties return them. Each template
  // argument must match the one given to EventOf exactly, since ScriptEvent<std::string> would be
  // a different type from ScriptEvent<const std::string&> and would have no script class.
  RegisterEvent<>(b, "UnityEngine.Events.UnityEvent");
  RegisterEvent<bool>(b, "UnityEngine.Events.UnityEvent_bool");
  RegisterEvent<float>(b, "UnityEngine.Events.UnityEvent_float");
  RegisterEvent<const std::string&>(b, "UnityEngine.Events.UnityEvent_string");

  // Each read of onClick makes a new small ScriptEvent; the listeners live in the button's own
  // event, so a listener added through one copy can be removed through another.
  b.cls<Button, Sel>("Button").prop("onClick", [](Button& btn) { return EventOf<Button>(btn, ButtonClick{}); });

  // Comes before Toggle, whose group property refers to it.
  b.cls<ToggleGroup, UIBehaviour>("ToggleGroup")
      .prop(
          "allowSwitchOff", [](const ToggleGroup& g) { return g.allowSwitchOff(); },
          [](ToggleGroup& g, bool v) { g.allowSwitchOff(v); })
      .method("RegisterToggle", [](ToggleGroup& g, Toggle* t) { g.RegisterToggle(t); })
      .method("UnregisterToggle", [](ToggleGroup& g, Toggle* t) { g.UnregisterToggle(t); })
      .method(
          "NotifyToggleOn", [](ToggleGroup& g, Toggle* t, bool send) { g.NotifyToggleOn(t, send); }, true)
      .method("AnyTogglesOn", [](const ToggleGroup& g) { return g.AnyTogglesOn(); })
      .method("ActiveToggles", [](const ToggleGroup& g) { return g.ActiveToggles(); })
      .method(
          "SetAllTogglesOff", [](ToggleGroup& g, bool send) { g.SetAllTogglesOff(send); }, true)
      .method("EnsureValidState", [](ToggleGroup& g) { g.EnsureValidState(); });

  // The bool given to EventOf must agree with the UnityEvent<bool> that ToggleChange returns, or
  // the pointer conversion inside EventOf would not compile.
  b.cls<Toggle, Sel>("Toggle")
      .prop(
          "isOn", [](const Toggle& t) { return t.isOn(); }, [](Toggle& t, bool v) { t.isOn(v); })
      .prop(
          "group", [](const Toggle& t) { return t.group(); }, [](Toggle& t, ToggleGroup* g) { t.group(g); })
      .prop(
          "graphic", [](const Toggle& t) { return t.graphic(); }, [](Toggle& t, Graphic* g) { t.graphic(g); })
      .prop("onValueChanged", [](Toggle& t) { return EventOf<Toggle, bool>(t, ToggleChange{}); })
      .method("SetIsOnWithoutNotify", [](Toggle& t, bool v) { t.SetIsOnWithoutNotify(v); });

  // fillRect and handleRect use RectTransform, which RegisterUIRectTransform has registered by
  // then.
  b.cls<Slider, Sel>("Slider")
      .prop(
          "minValue", [](const Slider& s) { return s.minValue(); }, [](Slider& s, float v) { s.minValue(v); })
      .prop(
          "maxValue", [](const Slider& s) { return s.maxValue(); }, [](Slider& s, float v) { s.maxValue(v); })
      .prop(
          "wholeNumbers", [](const Slider& s) { return s.wholeNumbers(); },
          [](Slider& s, bool v) { s.wholeNumbers(v); })
      .prop(
          "value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.value(v); })
      .prop(
          "normalizedValue", [](const Slider& s) { return s.normalizedValue(); },
          [](Slider& s, float v) { s.normalizedValue(v); })
      .prop(
          "direction", [](const Slider& s) { return s.direction(); },
          [](Slider& s, SliderDirection d) { s.direction(d); })
      .prop(
          "fillRect", [](const Slider& s) { return s.fillRect(); }, [](Slider& s, RectTransform* r) { s.fillRect(r); })
      .prop(
          "handleRect", [](const Slider& s) { return s.handleRect(); },
          [](Slider& s, RectTransform* r) { s.handleRect(r); })
      .prop("onValueChanged", [](Slider& s) { return EventOf<Slider, float>(s, SliderChange{}); })
      .method("SetValueWithoutNotify", [](Slider& s, float v) { s.SetValueWithoutNotify(v); });
  // Sliders and scrollbars share one C++ enum. It is registered under both names so scripts can
  // write either, and Slider.Direction.LeftToRight and Scrollbar.Direction.LeftToRight stand for
  // the same value.
  for (const char* name : {"Slider.Direction", "Scrollbar.Direction"}) {
    b.enm<SliderDirection>(name)
        .value("LeftToRight", SliderDirection::LeftToRight)
        .value("RightToLeft", SliderDirection::RightToLeft)
        .value("BottomToTop", SliderDirection::BottomToTop)
        .value("TopToBottom", SliderDirection::TopToBottom);
  }

  b.cls<Scrollbar, Sel>("Scrollbar")
      .prop(
          "value", [](const Scrollbar& s) { return s.value(); }, [](Scrollbar& s, float v) { s.value(v); })
      .prop(
          "size", [](const Scrollbar& s) { return s.size(); }, [](Scrollbar& s, float v) { s.size(v); })
      .prop(
          "numberOfSteps", [](const Scrollbar& s) { return s.numberOfSteps(); },
          [](Scrollbar& s, int32_t v) { s.numberOfSteps(v); })
      .prop(
          "direction", [](const Scrollbar& s) { return s.direction(); },
          [](Scrollbar& s, SliderDirection d) { s.direction(d); })
      .prop(
          "handleRect", [](const Scrollbar& s) { return s.handleRect(); },
          [](Scrollbar& s, RectTransform* r) { s.handleRect(r); })
      .prop("onValueChanged", [](Scrollbar& s) { return EventOf<Scrollbar, float>(s, ScrollbarChange{}); })
      .method("SetValueWithoutNotify", [](Scrollbar& s, float v) { s.SetValueWithoutNotify(v); });

  using IF = InputField;
  b.cls<IF, Sel>("InputField")
      .prop(
          "text", [](const IF& f) { return f.text(); }, [](IF& f, std::string v) { f.text(std::move(v)); })
      .prop(
          "characterLimit", [](const IF& f) { return f.characterLimit(); },
          [](IF& f, int32_t v) { f.characterLimit(v); })
      .prop(
          "contentType", [](const IF& f) { return f.contentType(); },
          [](IF& f, IF::ContentType t) { f.contentType(t); })
      .prop(
          "lineType", [](const IF& f) { return f.lineType(); }, [](IF& f, IF::LineType t) { f.lineType(t); })
      .prop("multiLine", [](const IF& f) { return f.multiLine(); })
      .prop(
          "readOnly", [](const IF& f) { return f.readOnly(); }, [](IF& f, bool v) { f.readOnly(v); })
      // The masking character as a character code.
      .prop(
          "asteriskChar",
          [](const IF& f) { return static_cast<int32_t>(static_cast<unsigned char>(f.asteriskChar())); },
          [](IF& f, int32_t c) {
            // The mask is a single char, so only codes 1 to 127 are taken; 42 gives an asterisk,
            // while 0 or 8226 is ignored and the old character stays. The getter goes through
            // unsigned char so that a high byte does not come out negative.
            if (c > 0 && c < 0x80) f.asteriskChar(static_cast<char>(c));
          })
      .prop(
          "textComponent", [](const IF& f) { return f.textComponent(); }, [](IF& f, Text* t) { f.textComponent(t); })
      .prop(
          "placeholder", [](const IF& f) { return f.placeholder(); }, [](IF& f, Graphic* g) { f.placeholder(g); })
      .prop("isFocused", [](const IF& f) { return f.isFocused(); })
      .prop("onValueChanged", [](IF& f) { return EventOf<IF, const std::string&>(f, InputChange{}); })
      .prop("onEndEdit", [](IF& f) { return EventOf<IF, const std::string&>(f, InputEndEdit{}); })
      .prop("onSubmit", [](IF& f) { return EventOf<IF, const std::string&>(f, InputSubmit{}); })
      // A Lua function (text, position, character code) -> character code to insert, 0 to drop.
      .prop(
          "onValidateInput", [](IF&) { return std::function<uint32_t(const std::string&, int32_t, uint32_t)>(); },
          [](IF& f, std::optional<Function<int64_t(const std::string&, int32_t, int64_t)>> fn) {
            // A missing or invalid function clears the validator, which is how a script takes it
            // off again.
            if (!fn || !fn->valid()) {
              f.onValidateInput = nullptr;
              return;
            }
            // The function is copied into the closure because the parameter ends with this call,
            // while the validator stays on the field and runs later.
            f.onValidateInput = [fn = *fn](const std::string& text, int32_t pos, uint32_t ch) -> uint32_t {
              // With the Lua state closed there is no script to ask, so the character goes in
              // unchanged. An error raised by the script takes the other path below and drops the
              // character.
              if (!fn.valid()) return ch;
              try {
                int64_t r = fn(text, pos, static_cast<int64_t>(ch));
                // The range is tested in 64 bits before narrowing; 0x10FFFF is the last Unicode
                // code point. 65 inserts "A"; 0, a negative number or 0x110000 drops the
                // character.
                return r > 0 && r <= 0x10FFFF ? static_cast<uint32_t>(r) : 0;
              } catch (const std::exception& e) {
                Debug::LogError(std::string("input validation: ") + e.what());
                return 0;
              }
            };
          })
      .method("SetTextWithoutNotify", [](IF& f, std::string v) { f.SetTextWithoutNotify(std::move(v)); })
      .method("ActivateInputField", [](IF& f) { f.ActivateInputField(); })
      .method("DeactivateInputField", [](IF& f) { f.DeactivateInputField(); })
      // Typing without a keyboard: UTF-8 text at the end ("\n" submits a single-line field).
      .method("TypeText", [](IF& f, const std::string& s) { f.TypeText(s); })
      .method("Backspace", [](IF& f) { f.Backspace(); })
      .method("Submit", [](IF& f) { f.Submit(); });
  b.enm<IF::ContentType>("InputField.ContentType")
      .value("Standard", IF::ContentType::Standard)
      .value("Autocorrected", IF::ContentType::Autocorrected)
      .value("IntegerNumber", IF::ContentType::IntegerNumber)
      .value("DecimalNumber", IF::ContentType::DecimalNumber)
      .value("Alphanumeric", IF::ContentType::Alphanumeric)
      .value("Name", IF::ContentType::Name)
      .value("EmailAddress", IF::ContentType::EmailAddress)
      .value("Password", IF::ContentType::Password)
      .value("Pin", IF::ContentType::Pin)
      .value("Custom", IF::ContentType::Custom);
  // Values for lineType. multiLine above is given no setter, so a script changes the line mode
  // through this enum.
  b.enm<IF::LineType>("InputField.LineType")
      .value("SingleLine", IF::LineType::SingleLine)
      .value("MultiLineSubmit", IF::LineType::MultiLineSubmit)
      .value("MultiLineNewline", IF::LineType::MultiLineNewline);
}

}  // namespace detail
}  // namespace lua
