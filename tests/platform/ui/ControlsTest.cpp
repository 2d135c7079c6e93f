/*
 * Drives buttons, toggles, sliders, scrollbars and input fields through simulated pointer calls
 * and direct setters, then checks state, notifications and the rects they move. Make places a
 * control in screen pixels from the lower-left corner, so a test can aim a press by plain
 * arithmetic; the press goes through the canvas's raycaster to the control. The calls take effect
 * at once, with no frame stepped between an action and its check. Listeners write into locals of
 * the test body, which shows how often and in what order values were reported.
 */
#include "platform/ui/Selectable.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ControlsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // Pointer and selection state sits behind static calls, so it is cleared before a new canvas
    // is built.
    EventSystem::Reset();
    canvas_ = uitest::MakeCanvas();
    canvas_->gameObject()->AddComponent<GraphicRaycaster>();
  }
  // A control's object: a rect at (x, y) from the screen's lower-left corner with an image.
  template <class C>
  C* Make(float x, float y, float w, float h) {
    RectTransform* rt = uitest::MakeRect(canvas_->transform(), "control", w, h);
    // With anchors and pivot in the lower-left corner, anchoredPosition is the place of the
    // control's own lower-left corner: Make(100, 100, 200, 80) covers x 100 to 300 and y 100 to
    // 180.
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(x, y));
    // The image goes on before the control: tests read targetGraphic() without having set it.
    rt->gameObject()->AddComponent<Image>();
    return rt->gameObject()->AddComponent<C>();
  }
  Canvas* canvas_ = nullptr;
};

TEST_F(ControlsTest, ButtonClicksOnlyWhenPressedAndReleasedOverItAndInteractable) {
  auto* button = Make<Button>(100, 100, 200, 80);
  int clicks = 0;
  int id = button->onClick().AddListener([&] { ++clicks; });
  EventSystem::Click(Vector2(150, 120));
  EXPECT_EQ(clicks, 1);
  // Pressed over it, released elsewhere: no click.
  EventSystem::PointerDown(Vector2(150, 120));
  EventSystem::PointerUp(Vector2(600, 900));
  EXPECT_EQ(clicks, 1);
  // The secondary button does not click.
  EventSystem::Click(Vector2(150, 120), 1);
  EXPECT_EQ(clicks, 1);
  button->interactable(false);
  EventSystem::Click(Vector2(150, 120));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
  EXPECT_FLOAT_EQ(button->targetGraphic()->tint().a, button->colors().disabledColor.a);
  button->interactable(true);
  // The button's own flag is on again here, so the group alone holds the click back.
  button->gameObject()->AddComponent<CanvasGroup>()->interactable(false);
  EventSystem::Click(Vector2(150, 120));
  EXPECT_EQ(clicks, 1);
  button->GetComponent<CanvasGroup>()->interactable(true);
  button->onClick().RemoveListener(id);
  EventSystem::Click(Vector2(150, 120));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ButtonTintFollowsPressState) {
  auto* button = Make<Button>(0, 0, 100, 100);
  EventSystem::PointerDown(Vector2(50, 50));
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_FLOAT_EQ(button->targetGraphic()->tint().r, button->colors().pressedColor.r);
  EventSystem::PointerUp(Vector2(50, 50));
  // The press also selected the button, so letting go leads to Selected rather than back to a
  // normal state.
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Selected);
}

TEST_F(ControlsTest, TogglesInAGroupKeepOneOn) {
  auto* group = canvas_->gameObject()->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::vector<bool>> seen(3);
  for (int i = 0; i < 3; ++i) {
    Toggle* t = Make<Toggle>(10 + 110.0f * i, 10, 100, 100);
    // The state is set before the toggle joins the group and gets its listener, so the group
    // starts with exactly one on and seen holds later changes alone.
    t->SetIsOnWithoutNotify(i == 0);
    t->group(group);
    t->onValueChanged().AddListener([&seen, i](bool on) { seen[i].push_back(on); });
    toggles.push_back(t);
  }
  EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[0]});
  // The toggles start at x = 10, 120 and 230 and are 100 wide, so 240 falls in the third.
  EventSystem::Click(Vector2(240, 50));  // the third
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_EQ(seen[0], std::vector<bool>{false});
  EXPECT_EQ(seen[2], std::vector<bool>{true});
  // Clicking the one that is on leaves it on: the group may not be empty.
  EventSystem::Click(Vector2(240, 50));
  EXPECT_TRUE(toggles[2]->isOn());
  group->allowSwitchOff(true);
  EventSystem::Click(Vector2(240, 50));
  EXPECT_FALSE(group->AnyTogglesOn());
  // Without a group a toggle just flips; its checkmark shows its state.
  Toggle* loose = Make<Toggle>(400, 400, 50, 50);
  auto* check = uitest::MakeRect(loose->transform(), "check")->gameObject()->AddComponent<Image>();
  loose->graphic(check);
  EXPECT_FLOAT_EQ(check->tint().a, 1);
  loose->Press();
  EXPECT_FALSE(loose->isOn());
  EXPECT_FLOAT_EQ(check->tint().a, 0);
}

TEST_F(ControlsTest, SliderClampsRoundsAndPlacesFillAndHandle) {
  auto* slider = Make<Slider>(100, 100, 200, 20);
  RectTransform* fillArea = uitest::MakeRect(slider->transform(), "fillArea", 0, 0);
  fillArea->anchorMin(Vector2(0, 0));
  fillArea->anchorMax(Vector2(1, 1));
  fillArea->sizeDelta(Vector2(0, 0));
  RectTransform* fill = uitest::MakeRect(fillArea, "fill", 0, 0);
  // With no size of its own the fill's width comes from its anchors: 0.5 of the 200 wide area is
  // 100.
  fill->sizeDelta(Vector2(0, 0));
  RectTransform* handle = uitest::MakeRect(fillArea, "handle", 10, 20);
  slider->fillRect(fill);
  slider->handleRect(handle);
  slider->minValue(10);
  slider->maxValue(20);
  std::vector<float> values;
  slider->onValueChanged().AddListener([&](float v) { values.push_back(v); });
  slider->value(15);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  EXPECT_FLOAT_EQ(fill->rect().width, 100);
  EXPECT_EQ(handle->anchorMin(), Vector2(0.5f, 0.5f));
  slider->value(99);
  EXPECT_FLOAT_EQ(slider->value(), 20);
  slider->wholeNumbers(true);
  slider->value(12.6f);
  EXPECT_FLOAT_EQ(slider->value(), 13);
  // This 11 is absent from the reported values, as are the 99 before it was clamped and the 12.6
  // before it was rounded.
  slider->SetValueWithoutNotify(11);
  EXPECT_EQ(values, (std::vector<float>{15, 20, 13}));
  // A press at a quarter of the track sets a quarter of the range.
  EventSystem::PointerDown(Vector2(150, 110));
  EXPECT_FLOAT_EQ(slider->value(), 13);  // 12.5 rounded
  // (280 - 100) / 200 = 0.9 of the track, and 10 + 0.9 * 10 = 19.
  EventSystem::PointerMove(Vector2(280, 110));
  EventSystem::PointerUp(Vector2(280, 110));
  EXPECT_FLOAT_EQ(slider->value(), 19);
  slider->direction(Slider::Direction::RightToLeft);
  slider->value(10);
  EXPECT_EQ(handle->anchorMin().x, 1);
}

TEST_F(ControlsTest, ScrollbarHandleSpansItsSizeAndSteps) {
  auto* bar = Make<Scrollbar>(0, 0, 20, 300);
  bar->direction(Scrollbar::Direction::BottomToTop);
  RectTransform* handle = uitest::MakeRect(bar->transform(), "handle", 0, 0);
  handle->sizeDelta(Vector2(0, 0));
  bar->handleRect(handle);
  bar->size(0.25f);
  bar->value(1);
  // The handle covers 0.25 of the track and travels over the other 0.75, so value 1 puts its lower
  // edge at 0.75; 0.25 * 300 = 75 is its height.
  EXPECT_FLOAT_EQ(handle->anchorMin().y, 0.75f);
  EXPECT_FLOAT_EQ(handle->anchorMax().y, 1.0f);
  EXPECT_FLOAT_EQ(handle->rect().height, 75);
  bar->numberOfSteps(3);
  // Three steps allow 0, 0.5 and 1, and 0.3 is nearest to 0.5.
  bar->value(0.3f);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

TEST_F(ControlsTest, InputFieldTypesValidatesAndSubmits) {
  auto* field = Make<InputField>(0, 0, 300, 60);
  auto* label = uitest::MakeRect(field->transform(), "text")->gameObject()->AddComponent<Text>();
  auto* hint = uitest::MakeRect(field->transform(), "placeholder")->gameObject()->AddComponent<Text>();
  field->textComponent(label);
  field->placeholder(hint);
  std::vector<std::string> changes, ends, submits;
  field->onValueChanged().AddListener([&](const std::string& s) { changes.push_back(s); });
  field->onEndEdit().AddListener([&](const std::string& s) { ends.push_back(s); });
  field->onSubmit().AddListener([&](const std::string& s) { submits.push_back(s); });
  EXPECT_TRUE(hint->enabled());
  field->TypeText("ignored");  // not focused
  EXPECT_EQ(field->text(), "");
  EventSystem::Click(Vector2(10, 10));
  EXPECT_TRUE(field->isFocused());
  field->TypeText("麻将ab");
  EXPECT_EQ(field->text(), "麻将ab");
  EXPECT_EQ(label->text(), "麻将ab");
  EXPECT_FALSE(hint->enabled());
  field->Backspace();
  EXPECT_EQ(field->text(), "麻将a");
  // In a single-line field the newline submits and ends the edit, and the characters after it are
  // dropped because the field has lost focus.
  field->TypeText("c\nnot typed");
  EXPECT_EQ(field->text(), "麻将ac");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"麻将ac"});
  EXPECT_EQ(submits, std::vector<std::string>{"麻将ac"});
  EXPECT_EQ(changes.size(), 6u);  // 麻, 将, a, b, backspace, c
}

TEST_F(ControlsTest, InputFieldContentTypesAndLimits) {
  auto* field = Make<InputField>(0, 0, 300, 60);
  auto* label = uitest::MakeRect(field->transform(), "text")->gameObject()->AddComponent<Text>();
  field->textComponent(label);
  struct Case {
    InputField::ContentType type;
    int limit;
    std::string typed, want;
  };
  // A limit of 0 means no limit. Limits count characters, not bytes: three of the four Chinese
  // ones stay. A minus sign is kept in front only, and a second dot or @ is dropped.
  const Case cases[] = {
      {InputField::ContentType::IntegerNumber, 0, "-12-3a4", "-1234"},
      {InputField::ContentType::DecimalNumber, 0, "3.1.4", "3.14"},
      {InputField::ContentType::Pin, 4, "12345", "1234"},
      {InputField::ContentType::Alphanumeric, 0, "a b_9", "ab9"},
      {InputField::ContentType::EmailAddress, 0, "a@b@c.d", "a@bc.d"},
      {InputField::ContentType::Standard, 3, "麻将胡牌", "麻将胡"},
  };
  for (const Case& c : cases) {
    field->contentType(c.type);
    field->characterLimit(c.limit);
    field->text("");
    field->ActivateInputField();
    field->TypeText(c.typed);
    EXPECT_EQ(field->text(), c.want) << c.typed;
    field->DeactivateInputField();
  }
  // The last case left a limit of 3, too short for what follows.
  field->characterLimit(0);
  field->contentType(InputField::ContentType::Password);
  field->text("secret");
  EXPECT_EQ(label->text(), "******");
  field->contentType(InputField::ContentType::Standard);
  field->lineType(InputField::LineType::MultiLineNewline);
  field->text("");
  field->ActivateInputField();
  // Here the newline is text and the focus stays, unlike in the single-line field.
  field->TypeText("a\nb");
  EXPECT_EQ(field->text(), "a\nb");
  EXPECT_TRUE(field->isFocused());
}

}  // namespace
