/*
 * Lets scripts read and write labels and input fields, and adjusts label text in three ways:
 * translation, letter spacing and unbreakable spaces. The wrappers resolve their handle on each
 * call, so init has to run first, and again once another component takes the old one's place.
 * KivInputText also records which field its listeners sit on, and the methods that add, set and
 * forget callbacks share that record. Space replacement edits the string before vertices are
 * built, while letter spacing moves vertices that already exist.
 */
#include "ui/KivText.h"

#include <algorithm>
#include <utility>

#include "core/AppEventDispatcher.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "ui/UISupport.h"

namespace KivUI {

using engine::ui::InputField;
using engine::ui::Text;

// ---------------------------------------------------------------- KivText

KivText* KivText::Create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  KivText* w = obj->GetComponent<KivText>();
  if (w == nullptr) w = obj->AddComponent<KivText>();
  w->init();
  return w;
}

void KivText::init() { _mElement = GetComponent<Text>(); }

std::string KivText::text() const {
  Text* t = _mElement.get();
  return t != nullptr ? t->text() : std::string();
}
void KivText::text(const std::string& v) {
  if (Text* t = _mElement.get()) t->text(v);
}
int32_t KivText::fontSize() const {
  Text* t = _mElement.get();
  return t != nullptr ? t->fontSize() : 0;
}
void KivText::fontSize(int32_t v) {
  if (Text* t = _mElement.get()) t->fontSize(v);
}
bool KivText::supportRichText() const {
  Text* t = _mElement.get();
  return t != nullptr && t->supportRichText();
}
void KivText::supportRichText(bool v) {
  if (Text* t = _mElement.get()) t->supportRichText(v);
}
int32_t KivText::alignment() const {
  Text* t = _mElement.get();
  return t != nullptr ? static_cast<int32_t>(t->alignment())
                      : static_cast<int32_t>(engine::ui::TextAnchor::MiddleCenter);
}
// Numbers outside 0 to 8 leave the label as it is, so 8 is applied and 9 is dropped. The overflow
// setters below differ: there 1 selects Overflow and any other number selects Wrap or Truncate.
void KivText::alignment(int32_t v) {
  if (v < 0 || v > 8) return;  // not an anchor
  if (Text* t = _mElement.get()) t->alignment(static_cast<engine::ui::TextAnchor>(v));
}
std::shared_ptr<engine::Font> KivText::font() const {
  Text* t = _mElement.get();
  return t != nullptr ? t->sharedFont() : nullptr;
}
void KivText::font(std::shared_ptr<engine::Font> f) {
  if (Text* t = _mElement.get()) t->font(std::move(f));
}
float KivText::preferredWidth() const {
  Text* t = _mElement.get();
  return t != nullptr ? t->preferredWidth() : 0.0f;
}
float KivText::preferredHeight() const {
  Text* t = _mElement.get();
  return t != nullptr ? t->preferredHeight() : 0.0f;
}
int32_t KivText::horizontalOverflow() const {
  Text* t = _mElement.get();
  return t != nullptr ? static_cast<int32_t>(t->horizontalOverflow()) : 0;
}
void KivText::horizontalOverflow(int32_t v) {
  if (Text* t = _mElement.get())
    t->horizontalOverflow(v == 1 ? engine::ui::HorizontalWrapMode::Overflow : engine::ui::HorizontalWrapMode::Wrap);
}
int32_t KivText::verticalOverflow() const {
  Text* t = _mElement.get();
  return t != nullptr ? static_cast<int32_t>(t->verticalOverflow()) : 0;
}
void KivText::verticalOverflow(int32_t v) {
  if (Text* t = _mElement.get())
    t->verticalOverflow(v == 1 ? engine::ui::VerticalWrapMode::Overflow : engine::ui::VerticalWrapMode::Truncate);
}
engine::Color KivText::color() const {
  Text* t = _mElement.get();
  return t != nullptr ? t->color() : engine::Color::white();
}
void KivText::color(const engine::Color& c) {
  if (Text* t = _mElement.get()) t->color(c);
}

// ---------------------------------------------------------------- KivInputText

KivInputText* KivInputText::Create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  KivInputText* w = obj->GetComponent<KivInputText>();
  if (w == nullptr) w = obj->AddComponent<KivInputText>();
  w->init();
  return w;
}

void KivInputText::init() { _mInputText = GetComponent<InputField>(); }

std::string KivInputText::getText() const {
  InputField* f = _mInputText.get();
  return f != nullptr ? f->text() : std::string();
}
void KivInputText::setText(const std::string& text) {
  if (InputField* f = _mInputText.get()) f->text(text);
}
void KivInputText::setContentType(int32_t type) {
  if (type < 0 || type > static_cast<int32_t>(InputField::ContentType::Custom)) return;
  if (InputField* f = _mInputText.get()) f->contentType(static_cast<InputField::ContentType>(type));
}
int32_t KivInputText::getContentType() const {
  InputField* f = _mInputText.get();
  return f != nullptr ? static_cast<int32_t>(f->contentType()) : 0;
}
bool KivInputText::readOnly() const {
  InputField* f = _mInputText.get();
  return f != nullptr && f->readOnly();
}
void KivInputText::readOnly(bool v) {
  if (InputField* f = _mInputText.get()) f->readOnly(v);
}
int32_t KivInputText::characterLimit() const {
  InputField* f = _mInputText.get();
  return f != nullptr ? f->characterLimit() : 0;
}
void KivInputText::characterLimit(int32_t v) {
  if (InputField* f = _mInputText.get()) f->characterLimit(v);
}
void KivInputText::Select() {
  if (InputField* f = _mInputText.get()) {
    f->Select();
    f->ActivateInputField();
  }
}

// Listeners add up: a second call leaves the first one in place. An empty function or a missing
// field records no id.
void KivInputText::addEndEdit(TextListener func) {
  InputField* f = _mInputText.get();
  if (f == nullptr || !func) return;
  // Ids mean something only on the field that issued them. When init has bound another field,
  // everything this widget put on the old one, validator included, comes off before the record
  // moves.
  if (_listenedField.get() != f) ForgetListeners();
  _listenedField = f;
  _endEditIds.push_back(f->onEndEdit().AddListener(std::move(func)));
}

void KivInputText::addValueChange(TextListener func) {
  InputField* f = _mInputText.get();
  if (f == nullptr || !func) return;
  if (_listenedField.get() != f) ForgetListeners();
  _listenedField = f;
  _valueChangeIds.push_back(f->onValueChanged().AddListener(std::move(func)));
}

namespace {
// The validation callback a KivInputText puts on its field, marked with the widget's token.
struct WidgetValidator {
  KivInputText::Validator fn;
  // Function objects cannot be compared, so the address of this token identifies the widget; the
  // int it points to is never read.
  std::shared_ptr<int> token;
  uint32_t operator()(const std::string& text, int32_t pos, uint32_t ch) const {
    return static_cast<uint32_t>(fn(text, pos, static_cast<int32_t>(ch)));
  }
};
}  // namespace

void KivInputText::setValidateInput(Validator func) {
  InputField* f = _mInputText.get();
  if (f == nullptr) return;
  if (!func) {
    f->onValidateInput = nullptr;
    return;
  }
  if (_listenedField.get() != f) ForgetListeners();
  // Made once and reused, so the field's newest callback still carries the token that
  // ForgetListeners compares.
  if (!_validatorToken) _validatorToken = std::make_shared<int>(0);
  f->onValidateInput = WidgetValidator{std::move(func), _validatorToken};
  _listenedField = f;
}

bool KivInputText::isFocused() const {
  InputField* f = _mInputText.get();
  return f != nullptr && f->isFocused();
}

void KivInputText::interactable(bool isEnable) {
  if (InputField* f = _mInputText.get()) f->interactable(isEnable);
}

// Works on _listenedField rather than _mInputText, because init may have bound a different field
// since. If the field is gone, only the widget's own records are cleared.
void KivInputText::ForgetListeners() {
  if (InputField* f = _listenedField.get()) {
    for (int32_t id : _endEditIds) f->onEndEdit().RemoveListener(id);
    for (int32_t id : _valueChangeIds) f->onValueChanged().RemoveListener(id);
    // target gives null when the slot holds another kind of callable; the token then rules out a
    // validator that a different widget put there.
    const auto* mine = f->onValidateInput.target<WidgetValidator>();
    if (mine != nullptr && _validatorToken && mine->token == _validatorToken) f->onValidateInput = nullptr;
  }
  _endEditIds.clear();
  _valueChangeIds.clear();
  _listenedField = nullptr;
}

void KivInputText::Dispose() {
  ForgetListeners();
  _mInputText = nullptr;
}

// ---------------------------------------------------------------- KivLocalize

namespace {
// Only the address is used; it names the operation when a handler is looked up for removal.
const char kLanguageTag = 0;
}

KivLocalize* KivLocalize::Get(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  KivLocalize* w = obj->GetComponent<KivLocalize>();
  return w != nullptr ? w : obj->AddComponent<KivLocalize>();
}

void KivLocalize::Localize() {
  // The adopted text stays the key until another is set. A label reading Start with no key gets
  // the key Start; after its text is translated, the next language change still asks for Start and
  // not for the translation.
  if (key_.empty()) {
    if (Text* label = GetComponent<Text>()) key_ = label->text();
  }
  if (key_.empty()) return;
  UISupport::TextLocalize(key_, transform());
}

void KivLocalize::value(const std::string& text) {
  if (text.empty()) return;
  auto* label = dynamic_cast<Text*>(GetComponent<engine::ui::Graphic>());
  if (label == nullptr) return;
  InputField* field = UISupport::FindInParents<InputField>(label->gameObject());
  // An input field writes its own text component, so the text must go through the field. A
  // placeholder under the same field is not its textComponent and is written directly.
  if (field != nullptr && field->textComponent() == label) {
    field->text(text);
  } else {
    label->text(text);
  }
}

KivEvent::TriggerEventHandler KivLocalize::Handler() {
  engine::Handle<KivLocalize> self(this);
  // The widget itself is the handler's target: removing by owner and operation finds exactly
  // this label's handler and leaves the others.
  std::shared_ptr<const void> target(std::shared_ptr<void>(), this);
  // Start and OnDestroy each build their own handler; the same owner and tag make the two match.
  // target has an empty owner, so it carries the widget's address without keeping it alive, and
  // the handle turns a late event into a no-op.
  return KivEvent::TriggerCallable::FromTarget(target, this, &kLanguageTag, [self](const KivEvent::TriggerEventArgs&) {
    if (KivLocalize* w = self.get()) w->Localize();
  });
}

void KivLocalize::Start() {
  mStarted = true;
  Localize();
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance()) {
    bus->AddListener(AppEventDispatcher::App_LanguageChange, Handler());
    listening_ = true;
  }
}

// Does nothing until Start has run, so an enable that comes before Start does not ask for the text
// as well.
void KivLocalize::OnEnable() {
  if (mStarted) Localize();
}

void KivLocalize::OnDestroy() {
  // Removal is tried only after a listener was really added, and clearing the flag turns a
  // repeated call into a no-op.
  if (!listening_) return;
  listening_ = false;
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance()) {
    bus->RemoveListener(AppEventDispatcher::App_LanguageChange, Handler());
  }
}

void KivLocalize::OnSerialize(engine::FieldWriter& out) const { out.Write("key", key_); }
void KivLocalize::OnDeserialize(const engine::FieldReader& in) { in.Read("key", key_); }

}  // namespace KivUI

// ---------------------------------------------------------------- TextSpacing

void TextSpacing::ModifyMesh(engine::ui::VertexHelper& vh) {
  if (!IsActive()) return;
  const int32_t count = vh.currentVertCount();
  if (count == 0) return;
  auto* label = GetComponent<engine::ui::Text>();
  // The glyphs that have quads, in the order their vertices were written, with their lines.
  std::vector<int32_t> lineOf;
  if (label != nullptr) {
    for (const auto& g : label->cachedTextGenerator().glyphs()) {
      if (g.visible) lineOf.push_back(g.line);
    }
  }
  int32_t glyphs = static_cast<int32_t>(lineOf.size());
  // 40 vertices for 10 visible glyphs give 4 each. 45 do not divide evenly, so perGlyph is 0 and
  // the plain list of sixes takes over with 7 glyphs, leaving the last 3 vertices where they are.
  int32_t perGlyph = glyphs > 0 && count % glyphs == 0 ? count / glyphs : 0;
  if (perGlyph == 0) {
    // No layout to go by: a plain triangle list, six entries a glyph, all on one line.
    perGlyph = 6;
    glyphs = count / perGlyph;
    lineOf.assign(static_cast<size_t>(glyphs), 0);
  }
  auto& verts = vh.vertices();
  int32_t column = 0;
  for (int32_t g = 0; g < glyphs; ++g) {
    column = (g > 0 && lineOf[static_cast<size_t>(g)] == lineOf[static_cast<size_t>(g - 1)]) ? column + 1 : 0;
    const float dx = static_cast<float>(column) * _textSpacing;
    if (dx == 0.0f) continue;
    for (int32_t v = g * perGlyph; v < (g + 1) * perGlyph && v < count; ++v)
      verts[static_cast<size_t>(v)].position.x += dx;
  }
}

void TextSpacing::OnSerialize(engine::FieldWriter& out) const {
  out.Write("_textSpacing", static_cast<double>(_textSpacing));
}
void TextSpacing::OnDeserialize(const engine::FieldReader& in) { in.Read("_textSpacing", _textSpacing); }

// ---------------------------------------------------------------- NonBreakingSpaceTextComponent

void NonBreakingSpaceTextComponent::Awake() {
  text_ = GetComponent<engine::ui::Text>();
  engine::Handle<NonBreakingSpaceTextComponent> self(this);
  // The label's rebuild notice: the frame's UI pass starts with these hooks, before any dirty
  // vertices are rebuilt.
  hook_ = engine::ui::CanvasUpdateRegistry::AddPreUpdate([self] {
    if (NonBreakingSpaceTextComponent* c = self.get()) {
      if (c->text_.get() == nullptr) c->text_ = c->GetComponent<engine::ui::Text>();  // a label added later
      engine::ui::Text* t = c->text_.get();
      if (t != nullptr && t->verticesDirty()) c->OnTextChanged();
    }
  });
  OnTextChanged();
}

void NonBreakingSpaceTextComponent::OnDestroy() {
  if (hook_ != 0) engine::ui::CanvasUpdateRegistry::RemovePreUpdate(hook_);
  hook_ = 0;
}

void NonBreakingSpaceTextComponent::OnTextChanged() {
  engine::ui::Text* t = text_.get();
  if (t == nullptr) return;
  const std::string& s = t->text();
  // Text without plain spaces is left alone, so a label already converted is not written again on
  // the next notice.
  if (s.find(' ') == std::string::npos) return;
  std::string out;
  // Each replaced space grows the string by one byte: five bytes with two spaces become seven. The
  // extra 8 covers that many spaces before the string has to grow.
  out.reserve(s.size() + 8);
  // Going byte by byte is correct in UTF-8, since no byte of a multi-byte character equals a plain
  // space.
  for (char c : s) {
    if (c == ' ') {
      out += no_breaking_space;
    } else {
      out += c;
    }
  }
  t->text(std::move(out));
}
