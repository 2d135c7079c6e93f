// The text, input and localisation widgets on a real canvas with the default CJK font:
// fallbacks without a label, input typing with listeners and validation, Dispose taking off
// only its own listeners, localisation on start, enable and language change, letter spacing
// over several lines, and no-break spaces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppEventDispatcher.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTestSupport.h"
#include "support/PlayerFixture.h"
#include "ui/KivText.h"
#include "ui/UIAltasMgr.h"
#include "ui/UISupport.h"

using engine::ui::InputField;
using engine::ui::Text;
using KivUI::KivInputText;
using KivUI::KivLocalize;
using KivUI::KivText;
using KivUI::UISupport;

namespace {

// Stands in for the game's localisation and keeps a log instead of translating. Each request
// becomes one "key@object" string, so a test can compare which label asked, with which key and in
// what order. It writes nothing to the label, so the label's text changes only when the test sets
// it.
class RecordingLocalization : public KivUI::ILocalization {
 public:
  std::vector<std::string> asked;
  std::string Get(const std::string& key) override { return key; }
  void TextLocalize(const std::string& key, engine::Transform* t) override {
    asked.push_back(key + "@" + (t ? t->gameObject()->name() : "null"));
  }
};

class KivTextTest : public PlayerFixture {
 protected:
  // The test keeps its own share of the recorder handed to UISupport, so it can read the requests
  // afterwards. A new recorder for each test means the log starts empty.
  void SetUp() override {
    PlayerFixture::SetUp();
    loc = std::make_shared<RecordingLocalization>();
    UISupport::initilize(loc, nullptr, "", nullptr);
    canvas = uitest::MakeCanvas();
  }
  // The dispatcher, the atlas manager and UISupport hold state outside the fixture. They are reset
  // here so that a listener or the recorder of one test can't answer in the next, and the base
  // fixture goes last, in reverse of SetUp.
  void TearDown() override {
    AppEventDispatcher::Release();
    KivUI::UIAltasMgr::Reset();
    UISupport::Reset();
    PlayerFixture::TearDown();
  }
  // The font size of 20 is relied on elsewhere: the width checks ask the font for glyph advances
  // at that same size. The text is in place before a widget is attached, which is what lets
  // KivLocalize find a key in it.
  Text* Label(const char* name, const std::string& text, float w = 300, float h = 60) {
    auto* rt = uitest::MakeRect(canvas->transform(), name, w, h);
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->fontSize(20);
    t->text(text);
    return t;
  }
  // Fires the language event directly, with no payload. Callers read the recorder straight
  // afterwards, without stepping a frame.
  static void LanguageChanged() {
    AppEventDispatcher::Instance()->Trigger().Get(AppEventDispatcher::App_LanguageChange)(
        KivEvent::TriggerEventArgs(AppEventDispatcher::App_LanguageChange, nullptr));
  }
  std::shared_ptr<RecordingLocalization> loc;
  engine::Canvas* canvas = nullptr;
};

// The object has a rectangle but no Text, so each getter has to answer from its own fallback and
// the setter has to accept a value without a target.
TEST_F(KivTextTest, WithoutALabelReadsAnswerTheFallbacks) {
  auto* go = uitest::MakeRect(canvas->transform(), "bare")->gameObject();
  KivText* w = KivText::Create(go);
  EXPECT_EQ(w->alignment(), 4);
  EXPECT_EQ(w->color(), engine::Color::white());
  EXPECT_EQ(w->text(), "");
  EXPECT_EQ(w->fontSize(), 0);
  EXPECT_EQ(w->font(), nullptr);
  w->text("x");  // nothing to write to
  EXPECT_EQ(w->getTextComponent(), nullptr);
}

TEST_F(KivTextTest, ForwardsToTheLabelAndMeasuresCjkText) {
  Text* label = Label("title", "");
  KivText* w = KivText::Create(label->gameObject());
  w->text("麻将");
  w->alignment(8);
  w->horizontalOverflow(1);
  EXPECT_EQ(label->text(), "麻将");
  EXPECT_EQ(label->alignment(), engine::ui::TextAnchor::LowerRight);
  EXPECT_EQ(label->horizontalOverflow(), engine::ui::HorizontalWrapMode::Overflow);
  engine::Font* f = engine::Font::Default().get();
  ASSERT_NE(f, nullptr);
  // The two code points are the characters written above, so the width must be the plain sum of
  // their advances, with nothing added between them.
  EXPECT_FLOAT_EQ(w->preferredWidth(), f->GetGlyph(0x9EBB, 20).advance + f->GetGlyph(0x5C06, 20).advance);
  // Anchors end at 8, the lower right corner. The value 9 is dropped rather than clamped or
  // wrapped, so the 8 set earlier is still read back.
  w->alignment(9);  // not an anchor
  EXPECT_EQ(w->alignment(), 8);
  w->Dispose();
  // After Dispose the widget answers with the same empty fallback as one that never had a label.
  EXPECT_EQ(w->text(), "");
}

TEST_F(KivTextTest, AFittedCjkLabelInAHorizontalGroupGrowsWithItsText) {
  // A bar stretched across the canvas top, its labels fitted to their text.
  auto* bar = uitest::MakeRect(canvas->transform(), "bar", 0, 80);
  bar->anchorMin(engine::Vector2(0, 1));
  bar->anchorMax(engine::Vector2(1, 1));
  bar->pivot(engine::Vector2(0.5f, 1));
  bar->anchoredPosition(engine::Vector2(0, 0));
  auto* group = bar->gameObject()->AddComponent<engine::ui::HorizontalLayoutGroup>();
  // The group takes over the width of its children, so the 300 given by Label no longer counts.
  // With forced expansion off, spare room in the bar isn't shared out and each label stays at its
  // preferred width.
  group->childControlWidth(true);
  group->childForceExpandWidth(false);
  group->spacing(8);
  Text* a = Label("a", "");
  Text* b = Label("b", "东风");
  a->transform()->SetParent(bar, false);
  b->transform()->SetParent(bar, false);
  KivText* w = KivText::Create(a->gameObject());
  w->text("麻将牌");
  // Layout is worked out in the canvas update, so the rectangles are read only after one has been
  // forced.
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(bar->rect().width, 720) << "stretched across the 720-wide screen";
  // One advance serves for all the characters used here, which relies on the CJK glyphs of the
  // default font being equally wide.
  const float han = engine::Font::Default()->GetGlyph(0x4E00, 20).advance;
  EXPECT_FLOAT_EQ(a->rectTransform()->rect().width, 3 * han);
  // Subtracting half the width turns the centre pivot into the left edge. With an advance of 20,
  // for example, the second label would start at 3 * 20 + 8 = 68.
  EXPECT_FLOAT_EQ(b->rectTransform()->anchoredPosition().x - b->rectTransform()->rect().width / 2, 3 * han + 8)
      << "the second label starts after the first and the spacing";
  // The same label must shrink as well as grow: from three characters to one.
  w->text("一");
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(a->rectTransform()->rect().width, han);

  // Here the label sits directly on the canvas and its own fitter sets the width, with no group
  // involved.
  auto* fitted = Label("fitted", "");
  auto* fit = fitted->gameObject()->AddComponent<engine::ui::ContentSizeFitter>();
  fit->horizontalFit(engine::ui::ContentSizeFitter::FitMode::PreferredSize);
  KivText::Create(fitted->gameObject())->text("四五六七");
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(fitted->rectTransform()->rect().width, 4 * han);
}

TEST_F(KivTextTest, InputTypingReachesTheScriptListenersAndValidation) {
  auto* rt = uitest::MakeRect(canvas->transform(), "field", 300, 40);
  auto* field = rt->gameObject()->AddComponent<InputField>();
  Text* label = Label("label", "");
  label->transform()->SetParent(rt, false);
  field->textComponent(label);
  KivInputText* w = KivInputText::Create(rt->gameObject());
  std::vector<std::string> changes, ends;
  w->addValueChange([&](const std::string& s) { changes.push_back(s); });
  w->addEndEdit([&](const std::string& s) { ends.push_back(s); });
  // Returning 0 rejects the character. The x therefore leaves no trace in the text and raises no
  // change, which is why four changes follow from five typed characters.
  w->setValidateInput([](const std::string&, int32_t, int32_t ch) { return ch == 'x' ? 0 : ch; });
  // The limit counts characters, not bytes: the expected text has exactly four characters but
  // takes eight bytes in UTF-8.
  w->characterLimit(4);
  w->Select();
  EXPECT_TRUE(w->isFocused());
  field->TypeText("axb麻将");
  EXPECT_EQ(w->getText(), "ab麻将");
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "ab麻", "ab麻将"}));
  // A newline ends the edit instead of joining the text, so the end listener gets the text
  // unchanged and the field loses focus.
  field->TypeText("\n");
  EXPECT_EQ(ends, (std::vector<std::string>{"ab麻将"}));
  EXPECT_FALSE(w->isFocused());
  w->setText("zz");
  EXPECT_EQ(label->text(), "zz");
  w->readOnly(true);
  EXPECT_TRUE(field->readOnly());
  w->setContentType(2);
  EXPECT_EQ(w->getContentType(), 2);
}

TEST_F(KivTextTest, DisposeTakesOffOnlyTheWidgetsOwnListeners) {
  auto* rt = uitest::MakeRect(canvas->transform(), "field", 300, 40);
  auto* field = rt->gameObject()->AddComponent<InputField>();
  int templateChanges = 0, templateEnds = 0;
  // These two listeners go on the field itself, before the widget exists, and stand for what a
  // template brings along.
  field->onValueChanged().AddListener([&](const std::string&) { ++templateChanges; });
  field->onEndEdit().AddListener([&](const std::string&) { ++templateEnds; });
  KivInputText* w = KivInputText::Create(rt->gameObject());
  int mine = 0;
  w->addValueChange([&](const std::string&) { ++mine; });
  w->addEndEdit([&](const std::string&) { ++mine; });
  w->setValidateInput([](const std::string&, int32_t, int32_t ch) { return ch; });
  w->Dispose();
  EXPECT_FALSE(static_cast<bool>(field->onValidateInput));
  // Setting the text raises one change, and submitting the activated field raises one end. Both
  // events really fire, so a count of 0 for the widget's listeners shows that they are gone.
  field->text("a");
  field->ActivateInputField();
  field->Submit();
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(templateChanges, 1) << "the template's listener stays";
  EXPECT_EQ(templateEnds, 1);

  // A validation callback set by other code after the widget's is not the widget's to remove.
  KivInputText* again = KivInputText::Create(rt->gameObject());
  again->setValidateInput([](const std::string&, int32_t, int32_t ch) { return ch; });
  // Replaces the widget's callback on the field directly, so Dispose has to notice that the
  // current one is no longer its own before clearing it.
  field->onValidateInput = [](const std::string&, int32_t, uint32_t ch) { return ch; };
  again->Dispose();
  EXPECT_TRUE(static_cast<bool>(field->onValidateInput));
  // The field still holds the "a" set above. The empty answer comes from the widget having let go
  // of the field.
  EXPECT_EQ(again->getText(), "") << "forgotten";
}

TEST_F(KivTextTest, ALabelWithoutAKeyUsesItsTemplateTextOnItsFirstFrame) {
  Text* label = Label("hello", "key_hello");
  KivLocalize* w = KivLocalize::Get(label->gameObject());
  EXPECT_TRUE(loc->asked.empty());
  StepFrames(1);
  EXPECT_TRUE(w->started());
  EXPECT_EQ(loc->asked, (std::vector<std::string>{"key_hello@hello"}));
  w->SetKey("key_other");
  StepFrames(1);
  EXPECT_EQ(loc->asked.size(), 1u) << "a new key waits for the next enable or language change";
  // Switching the object off and on asks again at once, with no frame stepped, and now with the
  // key stored by SetKey.
  label->gameObject()->SetActive(false);
  label->gameObject()->SetActive(true);
  EXPECT_EQ(loc->asked.back(), "key_other@hello");
  w->value("你好");
  EXPECT_EQ(label->text(), "你好");
  w->value("");
  EXPECT_EQ(label->text(), "你好") << "an empty text does nothing";
}

TEST_F(KivTextTest, AnotherLabelStillFollowsLanguageChangesAfterOneIsDestroyed) {
  Text* a = Label("a", "key_a");
  Text* b = Label("b", "key_b");
  KivLocalize::Get(a->gameObject());
  KivLocalize::Get(b->gameObject());
  StepFrames(1);
  // Drops the two requests made at start, so that only those caused by the language change are
  // compared.
  loc->asked.clear();
  // The object must be gone before the event fires. A subscription left behind by it would show up
  // as a second entry or reach a destroyed label.
  engine::Object::DestroyImmediate(a->gameObject());
  LanguageChanged();
  EXPECT_EQ(loc->asked, (std::vector<std::string>{"key_b@b"}));
}

// The label is the field's text component, so the value has to go through the field. Written to
// the label alone, it would leave the field's own text empty.
TEST_F(KivTextTest, AValueForTheLabelOfAnInputFieldSetsTheFieldsText) {
  auto* rt = uitest::MakeRect(canvas->transform(), "field", 300, 40);
  auto* field = rt->gameObject()->AddComponent<InputField>();
  Text* label = Label("label", "");
  label->transform()->SetParent(rt, false);
  field->textComponent(label);
  KivLocalize::Get(label->gameObject())->value("名字");
  EXPECT_EQ(field->text(), "名字");
}

TEST_F(KivTextTest, SpacingMovesEachGlyphByItsPlaceInItsLine) {
  Text* label = Label("spaced", "abc\nde", 400, 100);
  label->gameObject()->AddComponent<TextSpacing>();
  engine::Canvas::ForceUpdateCanvases();
  const auto& glyphs = label->cachedTextGenerator().glyphs();
  std::vector<float> lefts;  // each visible glyph's first vertex x, in mesh order
  const auto& verts = label->mesh().vertices();
  ASSERT_EQ(verts.size() % 4, 0u);
  // Each visible glyph has four vertices, so every fourth one starts a glyph. The line break draws
  // nothing, which leaves five glyphs from six characters.
  for (size_t i = 0; i < verts.size(); i += 4) lefts.push_back(verts[i].position.x);
  std::vector<float> plain;
  engine::ui::VertexHelper vh;
  engine::ui::TextGenerator gen;
  // A second generator lays out the same text with the same settings but without the spacing
  // component. Subtracting its positions leaves only the shift the spacing added.
  gen.Populate(label->text(), label->GetGenerationSettings(label->rectTransform()->rect()), &vh);
  for (size_t i = 0; i < vh.vertices().size(); i += 4) plain.push_back(vh.vertices()[i].position.x);
  ASSERT_EQ(lefts.size(), 5u);
  ASSERT_EQ(plain.size(), 5u);
  const float expected[] = {0, 1, 2, 0, 1};  // the second line starts again at 0
  for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(lefts[i] - plain[i], expected[i]) << "glyph " << i;
  (void)glyphs;
}

// Glyph g starts at 10 * g and moves by g, so vertex 6 goes from 10 to 11 and vertex 17 from 20 to
// 22. Vertex 5 is the telling one: grouped by four it would fall into the second glyph and move to
// 1.
TEST_F(KivTextTest, SpacingHandlesStreamsOfSixVerticesPerGlyph) {
  TextSpacing* spacing = Label("six", "")->gameObject()->AddComponent<TextSpacing>();
  engine::ui::VertexHelper vh;  // three glyphs of six vertices, no layout to go by
  for (int g = 0; g < 3; ++g)
    for (int v = 0; v < 6; ++v) vh.AddVert(engine::Vector3(10.0f * g, 0, 0), engine::Color32(), engine::Vector2());
  spacing->ModifyMesh(vh);
  EXPECT_FLOAT_EQ(vh.vertices()[0].position.x, 0);
  EXPECT_FLOAT_EQ(vh.vertices()[5].position.x, 0);
  EXPECT_FLOAT_EQ(vh.vertices()[6].position.x, 11);
  EXPECT_FLOAT_EQ(vh.vertices()[17].position.x, 22);
}

TEST_F(KivTextTest, SpacesBecomeNoBreakSpaces) {
  Text* label = Label("nbsp", "a b c");
  label->gameObject()->AddComponent<NonBreakingSpaceTextComponent>();
  // Adding the component changes the text already there. The literal is split because b and c are
  // hexadecimal digits and would otherwise be read as part of the escape before them.
  EXPECT_EQ(label->text(),
            "a\xC2\xA0"
            "b\xC2\xA0"
            "c");
  label->text("x y");
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_EQ(label->text(), "x\xC2\xA0y") << "a new text is changed before its vertices are built";
  EXPECT_EQ(label->cachedTextGenerator().lines().size(), 1u);
}

}  // namespace
