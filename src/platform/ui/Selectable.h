/*
 * Declares interactive widgets as components that receive pointer events through handler
 * interfaces and keep their settings in member fields. Accessors come in pairs under one name:
 * without an argument they read, with one they write. Controls that hold a value or text pass both
 * the notifying and the silent setter to one private function with a flag, so code can change a
 * control without raising its event. Links to other components are held as Handles and given out
 * as raw pointers.
 */
#pragma once
// UI controls. Selectable is the base: interactable (also switched off by canvas groups),
// a target graphic tinted by the control's state (normal, highlighted, pressed, selected,
// disabled). Button raises onClick on a click; Toggle flips isOn (at most one on in a
// ToggleGroup); Slider and Scrollbar keep a value and place their fill and handle rectangles by
// it; InputField edits a text with a character limit, content validation and single or multiple
// lines, with a test API that focuses, types, deletes and submits.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/ui/Events.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

namespace engine::ui {

// A forward declaration is enough here, because Image is only named as a pointer in the return
// type of image().
class Image;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  // Same grey as pressedColor; only the alpha of about one half tells the two apart.
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
  // The empty braces pick up the member initialisers above, so changing a default there changes
  // this result too.
  static ColorBlock defaultColorBlock() { return {}; }
};

// Base for the pointer-driven controls below. No field stores the SelectionState itself: pressed_,
// hovered_ and interactable_ are kept here, and the state is asked for through
// currentSelectionState().
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  // Reads this control's own flag only. Ask IsInteractable() to learn whether the control really
  // responds, since a canvas group can switch it off while this stays true.
  bool interactable() const { return interactable_; }
  void interactable(bool v);
  Transition transition() const { return transition_; }
  void transition(Transition t);
  const ColorBlock& colors() const { return colors_; }
  void colors(const ColorBlock& c);
  Graphic* targetGraphic() const { return targetGraphic_.get(); }
  void targetGraphic(Graphic* g);
  Image* image() const;

  // Interactable and not under a canvas group that turns controls off.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void Select();

  // Static, so it is chosen by the class named in the call, not by the object. Toggle, Slider,
  // Scrollbar and InputField hide it with tables of their own; Button declares none, so
  // Button::Fields() is this table.
  static const FieldTable<Selectable>& Fields();

 protected:
  void ApplyState();
  bool pressed_ = false;
  bool hovered_ = false;

 private:
  bool interactable_ = true;
  Transition transition_ = Transition::ColorTint;
  ColorBlock colors_;
  Handle<Graphic> targetGraphic_;
};

// Clicks come through a separate interface, which Selectable does not implement; pressing and
// hovering still arrive through the inherited handlers.
class Button : public Selectable, public IPointerClickHandler {
 public:
  UnityEvent<>& onClick() { return onClick_; }
  void OnPointerClick(PointerEventData& e) override;
  // What a click does, without a pointer (scripts and tests).
  void Press();
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  UnityEvent<> onClick_;
};
// Stands after the class body, as for the other concrete components here; Selectable has no such
// line.
ENGINE_COMPONENT(Button)

class Toggle;

// Not a Selectable, so it takes no pointer events itself. The link runs both ways: the group lists
// its toggles and each toggle holds a handle to its group.
class ToggleGroup : public UIBehaviour {
 public:
  bool allowSwitchOff() const { return allowSwitchOff_; }
  // Only stores the flag. Passing false while no toggle is on turns none on; EnsureValidState()
  // does that.
  void allowSwitchOff(bool v) { allowSwitchOff_ = v; }
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Turns the others off (without a notification of their own when asked).
  void NotifyToggleOn(Toggle* t, bool sendCallback = true);
  bool AnyTogglesOn() const;
  // The vector is a snapshot: toggles switched later do not change it.
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);
  // With switching off refused, the first toggle is turned on when none is.
  void EnsureValidState();
  // Only the flag is written, not the toggle list, so after a load the members have to be
  // registered again. The name must match the one in OnDeserialize.
  void OnSerialize(FieldWriter& out) const override { out.Write("allowSwitchOff", allowSwitchOff_); }
  void OnDeserialize(const FieldReader& in) override { in.Read("allowSwitchOff", allowSwitchOff_); }

 private:
  bool allowSwitchOff_ = false;
  std::vector<Handle<Toggle>> toggles_;
};
ENGINE_COMPONENT(ToggleGroup)

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  bool isOn() const { return isOn_; }
  void isOn(bool v) { Set(v, true); }
  void SetIsOnWithoutNotify(bool v) { Set(v, false); }
  ToggleGroup* group() const { return group_.get(); }
  void group(ToggleGroup* g);
  // The checkmark: shown while on.
  Graphic* graphic() const { return graphic_.get(); }
  void graphic(Graphic* g);
  UnityEvent<bool>& onValueChanged() { return onValueChanged_; }

  void OnPointerClick(PointerEventData& e) override;
  void Press();
  void OnEnable() override;
  void OnDisable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Toggle>& Fields();

 private:
  // Lets the group reach the private Set and so choose whether a toggle it changes sends its
  // notification.
  friend class ToggleGroup;
  void Set(bool v, bool notify);
  void PlayEffect();
  // Starts on, so several new toggles put into one group may all arrive on, and the group has to
  // settle which one stays.
  bool isOn_ = true;
  Handle<ToggleGroup> group_;
  Handle<Graphic> graphic_;
  UnityEvent<bool> onValueChanged_;
};
ENGINE_COMPONENT(Toggle)

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IDragHandler {
 public:
  using Direction = SliderDirection;
  float minValue() const { return minValue_; }
  void minValue(float v);
  float maxValue() const { return maxValue_; }
  void maxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void wholeNumbers(bool v);
  float value() const;
  void value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void normalizedValue(float v);
  Direction direction() const { return direction_; }
  void direction(Direction d);
  RectTransform* fillRect() const { return fillRect_.get(); }
  void fillRect(RectTransform* r);
  RectTransform* handleRect() const { return handleRect_.get(); }
  void handleRect(RectTransform* r);
  UnityEvent<float>& onValueChanged() { return onValueChanged_; }

  // Replaces Selectable's handler for sliders, so the base press handling runs only when this
  // override calls it.
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEnable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Slider>& Fields();

 private:
  // Both public setters end here and differ only in notify, so a rule enforced here holds for
  // both.
  void Set(float v, bool notify);
  // Const and returning its result, so a candidate value can be checked without changing the
  // slider.
  float ClampValue(float v) const;
  void UpdateVisuals();
  void UpdateDrag(const Vector2& screenPoint);
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  // Valid only relative to the limits: once minValue goes from 0 to 5, a stored 0 lies outside the
  // range until it is clamped again.
  float value_ = 0;
  Direction direction_ = Direction::LeftToRight;
  Handle<RectTransform> fillRect_;
  Handle<RectTransform> handleRect_;
  UnityEvent<float> onValueChanged_;
};
ENGINE_COMPONENT(Slider)

class Scrollbar : public Selectable, public IDragHandler {
 public:
  using Direction = SliderDirection;
  float value() const;
  void value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return size_; }
  void size(float v);
  int32_t numberOfSteps() const { return numberOfSteps_; }
  void numberOfSteps(int32_t v);
  Direction direction() const { return direction_; }
  void direction(Direction d);
  RectTransform* handleRect() const { return handleRect_.get(); }
  void handleRect(RectTransform* r);
  UnityEvent<float>& onValueChanged() { return onValueChanged_; }

  // Scrollbar has no OnPointerDown of its own, so a press without a drag goes to Selectable's
  // handler alone.
  void OnDrag(PointerEventData& e) override;
  void OnEnable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Scrollbar>& Fields();

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  // Unlike Slider, there are no minimum and maximum fields, so the range cannot be set per
  // scrollbar.
  float value_ = 0;
  float size_ = 0.2f;
  int32_t numberOfSteps_ = 0;
  Direction direction_ = Direction::LeftToRight;
  Handle<RectTransform> handleRect_;
  UnityEvent<float> onValueChanged_;
};
ENGINE_COMPONENT(Scrollbar)

class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType {
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
  };
  enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

  // Refers to the live member, so a later edit shows through it; copy the string to keep the old
  // text.
  const std::string& text() const { return text_; }
  void text(std::string v) { SetText(std::move(v), true); }
  void SetTextWithoutNotify(std::string v) { SetText(std::move(v), false); }
  int32_t characterLimit() const { return characterLimit_; }
  void characterLimit(int32_t v);
  ContentType contentType() const { return contentType_; }
  void contentType(ContentType t);
  LineType lineType() const { return lineType_; }
  // Only stores the type. Text already held is not checked again, so line breaks in it survive a
  // switch to SingleLine.
  void lineType(LineType t) { lineType_ = t; }
  // True for MultiLineSubmit as well, so it does not tell whether a typed line break submits.
  bool multiLine() const { return lineType_ != LineType::SingleLine; }
  bool readOnly() const { return readOnly_; }
  void readOnly(bool v) { readOnly_ = v; }
  char asteriskChar() const { return asteriskChar_; }
  // A single byte: a bullet, three bytes in UTF-8, does not fit. The label is not refreshed from
  // here.
  void asteriskChar(char c) { asteriskChar_ = c; }
  Text* textComponent() const { return textComponent_.get(); }
  void textComponent(Text* t);
  Graphic* placeholder() const { return placeholder_.get(); }
  void placeholder(Graphic* g);
  bool isFocused() const { return focused_; }

  // Listeners receive a reference, not a copy; one that keeps the text for later must copy it.
  UnityEvent<const std::string&>& onValueChanged() { return onValueChanged_; }
  UnityEvent<const std::string&>& onEndEdit() { return onEndEdit_; }
  UnityEvent<const std::string&>& onSubmit() { return onSubmit_; }
  // Called for each typed character with the text and the insert position; answers the
  // character to insert (0 drops it). Set, it replaces the content type's own check.
  std::function<uint32_t(const std::string& text, int32_t pos, uint32_t ch)> onValidateInput;

  // Focus, typing and submitting without a keyboard (tests and scripts).
  void ActivateInputField();
  void DeactivateInputField();
  // Types UTF-8 text at the end; "\n" submits a single-line field (and a MultiLineSubmit one).
  void TypeText(const std::string& typed);
  // Typed text is UTF-8, so a character may span several bytes: removing just the last byte of "é"
  // (two bytes) would leave a broken sequence.
  void Backspace();
  void Submit();

  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<InputField>& Fields();

 private:
  void SetText(std::string v, bool notify);
  // ch is a whole character while text holds bytes: "é" is the single value 0xE9 here but two
  // bytes in the string. Being const, this cannot insert anything itself; the caller has to use
  // the returned character.
  uint32_t Validate(const std::string& text, int32_t pos, uint32_t ch) const;
  void UpdateLabel();
  std::string text_;
  int32_t characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  LineType lineType_ = LineType::SingleLine;
  bool readOnly_ = false;
  char asteriskChar_ = '*';
  Handle<Text> textComponent_;
  Handle<Graphic> placeholder_;
  bool focused_ = false;
  UnityEvent<const std::string&> onValueChanged_;
  UnityEvent<const std::string&> onEndEdit_;
  UnityEvent<const std::string&> onSubmit_;
};
ENGINE_COMPONENT(InputField)

}  // namespace engine::ui
