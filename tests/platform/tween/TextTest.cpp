/*
 * Checks typing text out by a fraction, first as a pure function on strings and then as a tween
 * that hands each prefix to a setter. The tween part also shows that a destroyed target stops the
 * typing.
 */
#include <gtest/gtest.h>

#include "TweenTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/tween/Text.h"

using namespace tween;

namespace {

TEST(TextTyping, PrefixesCountCharactersNotBytesOrTags) {
  struct Case {
    const char* text;
    float f;
    bool rich;
    const char* want;
  };
  // The fraction applies to the visible character count and rounds down. "<b>ab</b>cd" has 4, so
  // 0.25 shows one, and the open tag is closed to keep the markup balanced. With rich text off,
  // "<b>ab</b>" has 9 characters and 4.5 becomes 4.
  const Case cases[] = {
      {"hello", 0.0f, true, ""},
      {"hello", 0.4f, true, "he"},
      {"hello", 1.0f, true, "hello"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", 0.5f, true, "\xE4\xBD\xA0"},  // two CJK characters
      {"<b>ab</b>cd", 0.5f, true, "<b>ab</b>"},
      {"<b>ab</b>cd", 0.25f, true, "<b>a</b>"},
      {"<b>ab</b>", 0.5f, false, "<b>a"},  // tags counted as text
      {"a<b", 1.0f, true, "a<b"},          // an unclosed '<' is text
      {"", 0.5f, true, ""},
      {"abc", 7.0f, true, "abc"},
      {"abc", -1.0f, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedPrefix(c.text, c.f, c.rich), c.want) << c.text << " " << c.f;
  EXPECT_EQ(CountTypedCharacters("<color=#fff>\xE4\xBD\xA0x</color>"), 2);
}

class TextTweenTest : public TweenFixture {};

TEST_F(TextTweenTest, TypesOutOverTheDurationAndStopsWithItsTarget) {
  Tweens::UseEngineDriver(false);
  std::string shown;
  // A null target is allowed: the tween then has no object whose destruction could stop it.
  auto t = DOText(
      nullptr, [&](const std::string& s) { shown = s; }, "abcd", 1.0f);
  t->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_EQ(shown, "ab");
  Run(0.5f);
  EXPECT_EQ(shown, "abcd");

  auto* go = engine::GameObject::Create("label");
  shown.clear();
  auto t2 = DOText(
      go, [&](const std::string& s) { shown = s; }, "abcd", 1.0f);
  t2->SetEase(Ease::Linear);
  Run(0.25f);
  // At 0.25 s one of four characters is shown. The setter must not be called again after this, so
  // the text stays "a".
  engine::Object::DestroyImmediate(go);
  Run(0.5f);
  EXPECT_EQ(shown, "a");
  EXPECT_FALSE(t2->IsActive());
}

}  // namespace
