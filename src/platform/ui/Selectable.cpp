/*
 * Implements the interactive controls: a base that tints a graphic by its state, and on top of it
 * button, toggle, slider, scrollbar and text field, plus the group that keeps toggles exclusive.
 * Pointer handlers check the button and, where the control must react, IsInteractable, then change
 * a flag or a value. Value changes pass through one setter per control, which brings the value
 * into its allowed form, updates the visuals and then calls listeners if the value changed.
 * Loading fills members directly, so the OnEnable methods bring visuals and group membership up to
 * date; derived ones run the base's first.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace engine::ui {

namespace {
// UTF-8 of one code point.
void AppendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // The lead byte carries the top bits and each following byte six more. U+00E9 becomes C3 A9:
    // 0xE9 >> 6 is 3, and the low six bits are 0x29.
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes UTF-8 so that limits, masking and deletion count characters and not bytes. A byte that
// starts no sequence yields U+FFFD and one step forward, so the loop ends on any input; encoding
// the result again writes that character in place of the bad byte.
std::vector<uint32_t> Codepoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 110 means two bytes, 1110 three, 11110 four.
    // C3 is 110 00011, so it takes one more byte.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string is treated as a single bad byte, which keeps the
    // reads below inside the string.
    if (i + len > s.size()) len = 1;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(len == 1 && b >= 0x80 ? 0xFFFD : cp);
    i += len;
  }
  return out;
}

float AxisOf(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// ---------------------------------------------------------------- selectable

void Selectable::interactable(bool v) {
  // Setting the same value again does not restart the colour fade.
  if (interactable_ == v) return;
  interactable_ = v;
  // A press held while the control is switched off is forgotten, so switching it on again does not
  // show it pressed.
  if (!v) pressed_ = false;
  ApplyState();
}
void Selectable::transition(Transition t) {
  transition_ = t;
  ApplyState();
}
void Selectable::colors(const ColorBlock& c) {
  colors_ = c;
  ApplyState();
}
void Selectable::targetGraphic(Graphic* g) {
  targetGraphic_ = g;
  ApplyState();
}
// Null when the target is missing or is another kind of graphic.
Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic_.get()); }

// Worked out afresh on each call from the control's own flag and the canvas groups around it, so a
// change in a group counts from the next check on.
bool Selectable::IsInteractable() const {
  return interactable_ && gameObject() != nullptr && CanvasGroup::InteractableOf(gameObject());
}

// The order of the tests is the priority. A control that is both selected and under the pointer
// shows Selected, and a disabled one shows Disabled even if the pressed flag is set.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pressed_) return SelectionState::Pressed;
  if (EventSystem::currentSelectedGameObject() == gameObject()) return SelectionState::Selected;
  if (hovered_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

// Derives the state from the flags instead of receiving it, so every method that changes a flag
// simply calls this afterwards. Without a graphic, or with another transition, it does nothing.
void Selectable::ApplyState() {
  Graphic* g = targetGraphic_.get();
  if (g == nullptr || transition_ != Transition::ColorTint) return;
  Color c;
  switch (currentSelectionState()) {
    case SelectionState::Normal: c = colors_.normalColor; break;
    case SelectionState::Highlighted: c = colors_.highlightedColor; break;
    case SelectionState::Pressed: c = colors_.pressedColor; break;
    case SelectionState::Selected: c = colors_.selectedColor; break;
    case SelectionState::Disabled: c = colors_.disabledColor; break;
  }
  float m = colors_.colorMultiplier;
  // The multiplier also applies to alpha, and each channel is capped at 1: 0.6 with a multiplier
  // of 2 gives 1, not 1.2.
  g->CrossFadeColor(
      Color(std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m)),
      colors_.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != 0 || !IsInteractable()) return;
  // Set before selecting, so a state worked out during the selection already sees the press.
  // Pressed outranks Selected until the pointer goes up.
  pressed_ = true;
  Select();
  ApplyState();
}
void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != 0) return;
  // Done without asking IsInteractable, so a press ends even if a canvas group blocked the control
  // in the meantime.
  pressed_ = false;
  ApplyState();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  // Tracked for disabled controls too: one that is switched on under a resting pointer shows its
  // highlight at once.
  hovered_ = true;
  ApplyState();
}
void Selectable::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  ApplyState();
}
void Selectable::Select() { EventSystem::SetSelectedGameObject(gameObject()); }

void Selectable::OnEnable() {
  // A graphic on the same object serves as the target when none was assigned.
  if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
  ApplyState();
}
void Selectable::OnDisable() {
  pressed_ = hovered_ = false;
  // Takes the tint back to white without a fade, so no pressed or highlighted colour remains on
  // the graphic while the control is off.
  if (Graphic* g = targetGraphic_.get()) g->CrossFadeColor(Color(1, 1, 1, 1), 0, true, true);
}

const FieldTable<Selectable>& Selectable::Fields() {
  using S = Selectable;
  // The colours sit inside colors_, which a plain member entry cannot reach, hence the getter and
  // setter pairs. They write without ApplyState. Derived controls include this table through Base.
  static const FieldTable<S> t = FieldTable<S>()
                                     .Add("interactable", &S::interactable_)
                                     .Add("transition", &S::transition_)
                                     .Add("targetGraphic", &S::targetGraphic_)
                                     .Prop<Color>(
                                         "normalColor", [](const S& s) { return s.colors_.normalColor; },
                                         [](S& s, const Color& c) { s.colors_.normalColor = c; })
                                     .Prop<Color>(
                                         "highlightedColor", [](const S& s) { return s.colors_.highlightedColor; },
                                         [](S& s, const Color& c) { s.colors_.highlightedColor = c; })
                                     .Prop<Color>(
                                         "pressedColor", [](const S& s) { return s.colors_.pressedColor; },
                                         [](S& s, const Color& c) { s.colors_.pressedColor = c; })
                                     .Prop<Color>(
                                         "selectedColor", [](const S& s) { return s.colors_.selectedColor; },
                                         [](S& s, const Color& c) { s.colors_.selectedColor = c; })
                                     .Prop<Color>(
                                         "disabledColor", [](const S& s) { return s.colors_.disabledColor; },
                                         [](S& s, const Color& c) { s.colors_.disabledColor = c; })
                                     .Prop<float>(
                                         "colorMultiplier", [](const S& s) { return s.colors_.colorMultiplier; },
                                         [](S& s, float v) { s.colors_.colorMultiplier = v; });
  return t;
}

// ---------------------------------------------------------------- button

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != 0) return;
  Press();
}
// Clicks and calls from code share this entry, so both are refused while the button is inactive or
// not interactable.
void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick_.Invoke();
}
void Button::OnSerialize(FieldWriter& out) const { Selectable::Fields().Write(*this, out); }
void Button::OnDeserialize(const FieldReader& in) { Selectable::Fields().Read(*this, in); }

// ---------------------------------------------------------------- toggle group

void ToggleGroup::RegisterToggle(Toggle* t) {
  // A toggle may register twice, through its group setter and through OnEnable; the second time is
  // ignored and the order of registration stays.
  for (auto& h : toggles_) {
    if (h.get() == t) return;
  }
  toggles_.push_back(t);
}
void ToggleGroup::UnregisterToggle(Toggle* t) {
  // Also sweeps out entries whose toggle no longer exists.
  std::erase_if(toggles_, [t](const Handle<Toggle>& h) { return h.get() == t || h.get() == nullptr; });
}
// Switches off the other members after `t` came on. `t` is already on at that point, so
// Toggle::Set finds another toggle on and lets the others go off even in a group that refuses to
// be empty.
void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
  for (auto& h : toggles_) {
    Toggle* o = h.get();
    if (o == nullptr || o == t) continue;
    if (sendCallback) {
      o->isOn(false);
    } else {
      o->SetIsOnWithoutNotify(false);
    }
  }
}
bool ToggleGroup::AnyTogglesOn() const {
  for (auto& h : toggles_) {
    if (h.get() != nullptr && h->isOn()) return true;
  }
  return false;
}
// Active means switched on here. Disabled toggles are missing because they leave the group in
// OnDisable.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& h : toggles_) {
    if (h.get() != nullptr && h->isOn()) out.push_back(h.get());
  }
  return out;
}
void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff_;
  // Toggle::Set would refuse to switch off the last toggle, so the permission is granted for the
  // length of the loop and then put back. Callbacks run inside the loop see it granted.
  allowSwitchOff_ = true;
  for (auto& h : toggles_) {
    if (Toggle* o = h.get()) {
      if (sendCallback) {
        o->isOn(false);
      } else {
        o->SetIsOnWithoutNotify(false);
      }
    }
  }
  allowSwitchOff_ = old;
}
// Switches on the first enabled toggle in order of registration when the group needs one and has
// none.
void ToggleGroup::EnsureValidState() {
  if (allowSwitchOff_ || AnyTogglesOn()) return;
  for (auto& h : toggles_) {
    if (Toggle* o = h.get(); o != nullptr && o->isActiveAndEnabled()) {
      o->isOn(true);
      return;
    }
  }
}

// ---------------------------------------------------------------- toggle

void Toggle::group(ToggleGroup* g) {
  // Leaves the old group before joining the new one, so no two groups hold the toggle. An inactive
  // toggle just remembers the group, and OnEnable registers it.
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = g;
  if (g != nullptr && isActiveAndEnabled()) {
    g->RegisterToggle(this);
    // A toggle that joins while on takes over, and the others go off.
    if (isOn_) g->NotifyToggleOn(this);
  }
}
void Toggle::graphic(Graphic* g) {
  graphic_ = g;
  PlayEffect();
}

// All changes of the on state after loading come together here. With A on and B off in a strict
// group, switching A off is refused; switching B on sets B first, and the group then switches A
// off.
void Toggle::Set(bool v, bool notify) {
  if (isOn_ == v) return;
  ToggleGroup* g = group_.get();
  // In a group that refuses to be empty, the one toggle on stays on.
  if (!v && g != nullptr && !g->allowSwitchOff() && isActiveAndEnabled()) {
    bool another = false;
    for (Toggle* t : g->ActiveToggles()) another = another || t != this;
    if (!another) return;
  }
  // Has to be set before the group is told: the others check that some other toggle is on before
  // they go off.
  isOn_ = v;
  PlayEffect();
  // The group comes before the toggle's own callback, so listeners of the toggles going off are
  // called first.
  if (v && g != nullptr && isActiveAndEnabled()) g->NotifyToggleOn(this, notify);
  // Passes the current state and not `v`, because a callback of another toggle may have changed
  // it.
  if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::PlayEffect() {
  // The mark is faded over 0.1 seconds and stays enabled, invisible at alpha 0.
  if (Graphic* g = graphic_.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != 0) return;
  Press();
}
void Toggle::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  isOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) {
    g->RegisterToggle(this);
    // If two toggles of a group are both on after loading, the one enabled last stays on; the
    // other goes off without a callback.
    if (isOn_) g->NotifyToggleOn(this, false);
  }
  PlayEffect();
}
void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Removed while disabled, so the group neither counts it as on nor picks it in EnsureValidState.
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

const FieldTable<Toggle>& Toggle::Fields() {
  // The group is stored as a plain reference; loading does not register the toggle, OnEnable does.
  static const FieldTable<Toggle> t = FieldTable<Toggle>()
                                          .Base(Selectable::Fields())
                                          .Add("isOn", &Toggle::isOn_)
                                          .Add("group", &Toggle::group_)
                                          .Add("graphic", &Toggle::graphic_);
  return t;
}
void Toggle::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Toggle::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- slider

float Slider::ClampValue(float v) const {
  // The ends may be given in reverse, while std::clamp needs them in order: with minimum 10 and
  // maximum 0, a value of 12 becomes 10.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}
// Clamped on reading as well, since loading can leave a stored value outside the range.
float Slider::value() const { return ClampValue(value_); }
void Slider::minValue(float v) {
  minValue_ = v;
  // Brings the stored value into the new range and reports it if it changed. The update below is
  // still needed: with range 0..10 and value 5, a maximum of 20 leaves the value alone but moves
  // the handle from 0.5 to 0.25.
  Set(value_, true);
  UpdateVisuals();
}
void Slider::maxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}
void Slider::wholeNumbers(bool v) {
  wholeNumbers_ = v;
  Set(value_, true);
  UpdateVisuals();
}
float Slider::normalizedValue() const {
  // An empty range would divide by zero; it counts as the start.
  if (minValue_ == maxValue_) return 0;
  // Works for reversed ends too: from 10 down to 0, a value of 7 is (7 - 10) / (0 - 10) = 0.3.
  return std::clamp((value() - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}
void Slider::normalizedValue(float v) { value(minValue_ + (maxValue_ - minValue_) * std::clamp(v, 0.0f, 1.0f)); }
void Slider::direction(Direction d) {
  direction_ = d;
  UpdateVisuals();
}
void Slider::fillRect(RectTransform* r) {
  fillRect_ = r;
  UpdateVisuals();
}
void Slider::handleRect(RectTransform* r) {
  handleRect_ = r;
  UpdateVisuals();
}

void Slider::Set(float v, bool notify) {
  float next = ClampValue(v);
  // Returns early only if the request was already in its final form. Asking for 12 with a maximum
  // and value of 10 redraws, but `changed` is false and no callback follows.
  if (value_ == next && v == next) return;
  bool changed = value_ != next;
  value_ = next;
  UpdateVisuals();
  // Comes last, so a listener finds the new value and visuals in place and may set the value
  // again.
  if (notify && changed) onValueChanged_.Invoke(next);
}

// Places fill and handle through their anchors, as fractions of their parents, so they follow a
// change of size by themselves. At 0.3 the fill spans 0..0.3 and the handle sits at 0.3; reversed,
// the fill spans 0.7..1 and the handle sits at 0.7. Anchors on the other axis are kept.
void Slider::UpdateVisuals() {
  int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
  bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  float n = normalizedValue();
  if (RectTransform* fill = fillRect_.get()) {
    Vector2 mn = fill->anchorMin(), mx = fill->anchorMax();
    if (axis == 0) {
      mn.x = reverse ? 1 - n : 0;
      mx.x = reverse ? 1 : n;
    } else {
      mn.y = reverse ? 1 - n : 0;
      mx.y = reverse ? 1 : n;
    }
    fill->anchorMin(mn);
    fill->anchorMax(mx);
  }
  if (RectTransform* handle = handleRect_.get()) {
    Vector2 mn = handle->anchorMin(), mx = handle->anchorMax();
    float p = reverse ? 1 - n : n;
    if (axis == 0) {
      mn.x = mx.x = p;
    } else {
      mn.y = mx.y = p;
    }
    handle->anchorMin(mn);
    handle->anchorMax(mx);
  }
}

void Slider::UpdateDrag(const Vector2& screenPoint) {
  RectTransform* area = nullptr;
  // The pointer is measured in the rectangle the handle's anchors refer to, so the handle lands
  // under it. The fill's parent and then the slider's own rectangle stand in when there is no
  // handle.
  if (RectTransform* h = handleRect_.get()) area = dynamic_cast<RectTransform*>(h->parent());
  if (area == nullptr) {
    if (RectTransform* f = fillRect_.get()) area = dynamic_cast<RectTransform*>(f->parent());
  }
  if (area == nullptr) area = rectTransform();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, screenPoint, local)) return;
  int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
  bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  Rect r = area->rect();
  float size = axis == 0 ? r.width : r.height;
  if (size <= 0) return;
  // The rectangle's x and y are its lower left corner relative to the pivot. In an area 200 wide
  // starting at -100, a local x of 50 gives 150 / 200 = 0.75.
  float t = (AxisOf(local, axis) - (axis == 0 ? r.x : r.y)) / size;
  t = std::clamp(t, 0.0f, 1.0f);
  normalizedValue(reverse ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base records the press and selects the slider; then the value jumps to the pointer without
  // waiting for a drag.
  Selectable::OnPointerDown(e);
  if (e.button == 0 && IsInteractable()) UpdateDrag(e.position);
}
void Slider::OnDrag(PointerEventData& e) {
  if (e.button == 0 && IsInteractable()) UpdateDrag(e.position);
}
void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

const FieldTable<Slider>& Slider::Fields() {
  static const FieldTable<Slider> t = FieldTable<Slider>()
                                          .Base(Selectable::Fields())
                                          .Add("minValue", &Slider::minValue_)
                                          .Add("maxValue", &Slider::maxValue_)
                                          .Add("wholeNumbers", &Slider::wholeNumbers_)
                                          .Add("value", &Slider::value_)
                                          .Add("direction", &Slider::direction_)
                                          .Add("fillRect", &Slider::fillRect_)
                                          .Add("handleRect", &Slider::handleRect_);
  return t;
}
void Slider::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Slider::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- scrollbar

float Scrollbar::value() const {
  float v = std::clamp(value_, 0.0f, 1.0f);
  // Steps include both ends, so 5 steps lie 0.25 apart and 0.3 reads as 0.25. With 0 or 1 steps
  // the value is continuous. value_ keeps the unrounded number.
  if (numberOfSteps_ > 1) v = std::round(v * (numberOfSteps_ - 1)) / (numberOfSteps_ - 1);
  return v;
}
void Scrollbar::size(float v) {
  // Changes the handle's length, not the value, so no listener is called.
  size_ = std::clamp(v, 0.0f, 1.0f);
  UpdateVisuals();
}
void Scrollbar::numberOfSteps(int32_t v) {
  numberOfSteps_ = std::clamp(v, 0, 11);
  Set(value_, true);
}
void Scrollbar::direction(Direction d) {
  direction_ = d;
  UpdateVisuals();
}
void Scrollbar::handleRect(RectTransform* r) {
  handleRect_ = r;
  UpdateVisuals();
}
void Scrollbar::Set(float v, bool notify) {
  // Old and new are compared as read, after rounding to steps: with 5 steps, going from 0.30 to
  // 0.33 stays at 0.25 and calls no one.
  float old = value();
  value_ = std::clamp(v, 0.0f, 1.0f);
  float now = value();
  UpdateVisuals();
  if (notify && now != old) onValueChanged_.Invoke(now);
}
void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect_.get();
  if (handle == nullptr) return;
  int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
  bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  // The handle travels over what its own length leaves free. With size 0.25 and value 1 it starts
  // at 0.75 and ends at 1; reversed, it covers 0..0.25.
  float movement = value() * (1 - size_);
  float lo = reverse ? 1 - movement - size_ : movement;
  Vector2 mn = handle->anchorMin(), mx = handle->anchorMax();
  if (axis == 0) {
    mn.x = lo;
    mx.x = lo + size_;
  } else {
    mn.y = lo;
    mx.y = lo + size_;
  }
  handle->anchorMin(mn);
  handle->anchorMax(mx);
}
void Scrollbar::OnDrag(PointerEventData& e) {
  if (e.button != 0 || !IsInteractable()) return;
  RectTransform* handle = handleRect_.get();
  auto* area = handle != nullptr ? dynamic_cast<RectTransform*>(handle->parent()) : rectTransform();
  // Without a handle and its parent rectangle there is no track to measure against.
  if (area == nullptr || handle == nullptr) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, local)) return;
  int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
  bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  Rect r = area->rect();
  float full = axis == 0 ? r.width : r.height;
  float handleSize = full * size_;
  float span = full - handleSize;
  // A handle as long as the track has nowhere to go, and the division below needs a positive span.
  if (span <= 0) return;
  // Half the handle is taken off so that its centre follows the pointer. On a track of 200 with
  // size 0.25 the handle is 50 and the span 150; a pointer 100 along gives 75 / 150 = 0.5.
  float pos = AxisOf(local, axis) - (axis == 0 ? r.x : r.y) - handleSize / 2;
  float t = std::clamp(pos / span, 0.0f, 1.0f);
  value(reverse ? 1 - t : t);
}
void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}
const FieldTable<Scrollbar>& Scrollbar::Fields() {
  static const FieldTable<Scrollbar> t = FieldTable<Scrollbar>()
                                             .Base(Selectable::Fields())
                                             .Add("value", &Scrollbar::value_)
                                             .Add("size", &Scrollbar::size_)
                                             .Add("numberOfSteps", &Scrollbar::numberOfSteps_)
                                             .Add("direction", &Scrollbar::direction_)
                                             .Add("handleRect", &Scrollbar::handleRect_);
  return t;
}
void Scrollbar::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Scrollbar::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- input field

void InputField::characterLimit(int32_t v) {
  // Zero means no limit, and negative numbers become zero. Text already present is cut at once,
  // with a callback if that changes it.
  characterLimit_ = std::max(0, v);
  SetText(text_, true);
}
void InputField::contentType(ContentType t) {
  contentType_ = t;
  // These types hold a single line. Other types keep the line type they had, and the text already
  // entered is not checked against the new type.
  if (t == ContentType::IntegerNumber || t == ContentType::DecimalNumber || t == ContentType::Pin ||
      t == ContentType::Alphanumeric || t == ContentType::Name || t == ContentType::EmailAddress ||
      t == ContentType::Password) {
    lineType_ = LineType::SingleLine;
  }
  // The new type may switch masking on or off.
  UpdateLabel();
}
void InputField::textComponent(Text* t) {
  textComponent_ = t;
  UpdateLabel();
}
void InputField::placeholder(Graphic* g) {
  placeholder_ = g;
  UpdateLabel();
}

// Returns the character to insert, which may differ from `ch` when a custom function supplies it,
// or 0 to refuse it. A custom function replaces all the built-in rules.
uint32_t InputField::Validate(const std::string& text, int32_t pos, uint32_t ch) const {
  if (onValidateInput) return onValidateInput(text, pos, ch);
  auto digit = [](uint32_t c) { return c >= '0' && c <= '9'; };
  auto letter = [](uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  switch (contentType_) {
    case ContentType::IntegerNumber:
      if (digit(ch)) return ch;
      // One minus sign, and just at the very start.
      if (ch == '-' && pos == 0 && text.find('-') == std::string::npos) return ch;
      return 0;
    case ContentType::DecimalNumber:
      if (digit(ch)) return ch;
      if (ch == '-' && pos == 0 && text.find('-') == std::string::npos) return ch;
      // Point and comma both serve as separator, but the text may hold one of them in total: after
      // "1.5" a comma is refused.
      if ((ch == '.' || ch == ',') && text.find('.') == std::string::npos && text.find(',') == std::string::npos)
        return ch;
      return 0;
    case ContentType::Pin: return digit(ch) ? ch : 0;
    case ContentType::Alphanumeric: return digit(ch) || letter(ch) ? ch : 0;
    case ContentType::EmailAddress:
      if (digit(ch) || letter(ch)) return ch;
      if (ch == '@' && text.find('@') == std::string::npos) return ch;
      // The cast keeps the low byte, so U+0121 would pass for '!' (0x21); the test against 0x80
      // rules that out.
      if (std::string("!#$%&'*+-/=?^_`{|}~.").find(static_cast<char>(ch)) != std::string::npos && ch < 0x80) return ch;
      return 0;
    case ContentType::Name:
      // Every character outside ASCII is accepted, so names with accents or in other scripts can
      // be typed.
      if (letter(ch) || ch == ' ' || ch == '\'' || ch >= 0x80) return ch;
      return 0;
    default: return ch;
  }
}

// Cleans the text before comparing it, so input that differs just by removed line breaks or a cut
// tail counts as unchanged. Character rules are not applied here; Validate runs for typed
// characters alone.
void InputField::SetText(std::string v, bool notify) {
  if (!multiLine()) {
    std::erase(v, '\n');
    std::erase(v, '\r');
  }
  if (characterLimit_ > 0) {
    // The limit counts code points, so a two-byte character uses up one place and is not cut in
    // half.
    auto cps = Codepoints(v);
    if (static_cast<int32_t>(cps.size()) > characterLimit_) {
      std::string cut;
      for (int32_t i = 0; i < characterLimit_; ++i) AppendUtf8(cut, cps[i]);
      v = std::move(cut);
    }
  }
  if (v == text_) {
    // The label is refreshed even for equal text, but listeners are not called.
    UpdateLabel();
    return;
  }
  text_ = std::move(v);
  UpdateLabel();
  if (notify) onValueChanged_.Invoke(text_);
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent_.get()) {
    if (contentType_ == ContentType::Password || contentType_ == ContentType::Pin) {
      // One mask character per code point, so the label shows the length as typed; text_ itself
      // stays readable for the callbacks.
      t->text(std::string(Codepoints(text_).size(), asteriskChar_));
    } else {
      t->text(text_);
    }
  }
  if (Graphic* p = placeholder_.get()) p->enabled(text_.empty());
}

// Focus is a precondition for TypeText, Backspace and Submit, which do nothing without it.
void InputField::ActivateInputField() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  focused_ = true;
  Select();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the callback, so a listener that ends the editing again does not cause a second
  // report.
  focused_ = false;
  onEndEdit_.Invoke(text_);
}

// Appends the characters one by one at the end of the text, so listeners get a callback for each
// one accepted.
void InputField::TypeText(const std::string& typed) {
  if (!focused_ || readOnly_) return;
  for (uint32_t ch : Codepoints(typed)) {
    // A listener called by SetText below may have taken the focus away; the rest of the input is
    // then dropped.
    if (!focused_) return;
    if (ch == '\n' || ch == '\r') {
      // A line break submits in all line types but MultiLineNewline, and what follows it in
      // `typed` is discarded.
      if (lineType_ != LineType::MultiLineNewline) {
        Submit();
        return;
      }
    }
    // Skips instead of stopping, so a line break after surplus characters can still submit.
    if (characterLimit_ > 0 && static_cast<int32_t>(Codepoints(text_).size()) >= characterLimit_) continue;
    uint32_t ok = Validate(text_, static_cast<int32_t>(Codepoints(text_).size()), ch);
    if (ok == 0) continue;
    std::string next = text_;
    AppendUtf8(next, ok);
    SetText(std::move(next), true);
  }
}

void InputField::Backspace() {
  if (!focused_ || readOnly_ || text_.empty()) return;
  auto cps = Codepoints(text_);
  // Removes a whole code point, so a character of several bytes goes in one step.
  cps.pop_back();
  std::string next;
  for (uint32_t c : cps) AppendUtf8(next, c);
  SetText(std::move(next), true);
}

void InputField::Submit() {
  if (!focused_) return;
  // The end of editing is reported before the submission, and the submission passes the text as
  // those listeners left it.
  DeactivateInputField();
  onSubmit_.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != 0) return;
  ActivateInputField();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  UpdateLabel();
}
void InputField::OnDisable() {
  // Editing ends first, so a field that is switched off while focused still reports its text.
  DeactivateInputField();
  Selectable::OnDisable();
}

const FieldTable<InputField>& InputField::Fields() {
  using I = InputField;
  // Loaded text goes in without SetText, so there is no callback and no cut to the limit; OnEnable
  // puts it into the label. Focus and the custom validation function are not stored.
  static const FieldTable<I> t = FieldTable<I>()
                                     .Base(Selectable::Fields())
                                     .Add("text", &I::text_)
                                     .Add("characterLimit", &I::characterLimit_)
                                     .Add("contentType", &I::contentType_)
                                     .Add("lineType", &I::lineType_)
                                     .Add("readOnly", &I::readOnly_)
                                     .Add("textComponent", &I::textComponent_)
                                     .Add("placeholder", &I::placeholder_);
  return t;
}
void InputField::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void InputField::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

}  // namespace engine::ui
