#pragma once
// The text, input and localisation widgets:
// - KivText: the scripts' handle on a text label; without a label reads answer fallbacks
//   ("" / 0 / false / middle centre / opaque white) and writes do nothing.
// - KivInputText: the scripts' handle on an input field. Dispose takes off only the listeners
//   and the validation callback that this widget put on the field; those of the object template
//   or of other code stay.
// - KivLocalize: asks the localisation service for its key's text when it starts, when it is
//   enabled again and whenever "App_LanguageChange" is raised; the text comes back through
//   `value`. A label with no key uses its own text as the key.
// - TextSpacing: a mesh effect that widens the letter spacing of a label by a fixed step per
//   glyph, counted from the start of each line.
// - NonBreakingSpaceTextComponent: keeps a label from breaking at spaces by turning every space
//   into U+00A0 whenever the label's vertices are about to be rebuilt.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KivEvent.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/ui/Font.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIBehaviour.h"
#include "platform/ui/VertexHelper.h"

namespace KivUI {

class KivText : public engine::ui::UIBehaviour {
 public:
  static KivText* Create(engine::GameObject* obj);
  virtual void init();

  std::string text() const;
  void text(const std::string& v);
  int32_t fontSize() const;
  void fontSize(int32_t v);
  bool supportRichText() const;
  void supportRichText(bool v);
  int32_t alignment() const;
  void alignment(int32_t v);
  std::shared_ptr<engine::Font> font() const;
  void font(std::shared_ptr<engine::Font> f);
  float preferredWidth() const;
  float preferredHeight() const;
  int32_t horizontalOverflow() const;
  void horizontalOverflow(int32_t v);
  int32_t verticalOverflow() const;
  void verticalOverflow(int32_t v);
  engine::Color color() const;
  void color(const engine::Color& c);
  engine::ui::Text* getTextComponent() const { return _mElement.get(); }
  void Dispose() { _mElement = nullptr; }
  void OnDestroy() override { Dispose(); }

 private:
  engine::Handle<engine::ui::Text> _mElement;
};
ENGINE_COMPONENT_NAMED(KivText, "KivText")

class KivInputText : public engine::ui::UIBehaviour {
 public:
  // (text)
  using TextListener = std::function<void(const std::string&)>;
  // (current text, insertion index, typed character) -> the character to insert (0 drops it)
  using Validator = std::function<int32_t(const std::string&, int32_t, int32_t)>;

  static KivInputText* Create(engine::GameObject* obj);
  virtual void init();

  std::string getText() const;
  void setText(const std::string& text);
  void setContentType(int32_t type);
  int32_t getContentType() const;
  bool readOnly() const;
  void readOnly(bool v);
  int32_t characterLimit() const;
  void characterLimit(int32_t v);
  void Select();
  void addEndEdit(TextListener func);
  void addValueChange(TextListener func);
  void setValidateInput(Validator func);
  bool isFocused() const;
  void interactable(bool isEnable);
  engine::ui::InputField* getTextComponent() const { return _mInputText.get(); }
  void Dispose();
  void OnDestroy() override { Dispose(); }

 private:
  // Takes this widget's listeners and validation callback off the field they are on.
  void ForgetListeners();

  engine::Handle<engine::ui::InputField> _mInputText;
  // What this widget put on the field, so that Dispose takes off exactly that.
  engine::Handle<engine::ui::InputField> _listenedField;
  std::vector<int32_t> _endEditIds;
  std::vector<int32_t> _valueChangeIds;
  // Tells this widget's validation callback apart from one set by other code.
  std::shared_ptr<int> _validatorToken;
};
ENGINE_COMPONENT_NAMED(KivInputText, "KivInputText")

class KivLocalize : public engine::ui::UIBehaviour {
 public:
  // The object's KivLocalize, added when missing (no other set-up). Null for a missing object.
  static KivLocalize* Get(engine::GameObject* obj);

  const std::string& key() const { return key_; }
  void key(std::string k) { key_ = std::move(k); }
  void SetKey(std::string k) { key_ = std::move(k); }
  // Puts a finished text on the label (or on the input field whose label it is).
  void value(const std::string& text);
  bool started() const { return mStarted; }

  // Asks the localisation service for the key's text now.
  void Localize();

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  KivEvent::TriggerEventHandler Handler();
  std::string key_;
  bool mStarted = false;
  bool listening_ = false;
};
ENGINE_COMPONENT_NAMED(KivLocalize, "KivLocalize")

}  // namespace KivUI

class TextSpacing : public engine::ui::BaseMeshEffect {
 public:
  float textSpacing() const { return _textSpacing; }
  void ModifyMesh(engine::ui::VertexHelper& vh) override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  float _textSpacing = 1.0f;
};
ENGINE_COMPONENT(TextSpacing)

class NonBreakingSpaceTextComponent : public engine::Behaviour {
 public:
  // U+00A0 in UTF-8.
  static inline const std::string no_breaking_space = "\xC2\xA0";

  void Awake() override;
  void OnDestroy() override;
  // Replaces the label's spaces now; what each rebuild notice does.
  void OnTextChanged();

 private:
  engine::Handle<engine::ui::Text> text_;
  int32_t hook_ = 0;
};
ENGINE_COMPONENT(NonBreakingSpaceTextComponent)
