// The control and layout wrappers on real canvases: button enabling with its image and pointer
// listener, toggles in a group, sliders with bounds set before and after Create, scrollbars,
// layout elements driving a vertical group, box colliders found by area, and the grid wrapper
// collapsing and opening its cells (also when asked before it wakes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Physics2D.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTestSupport.h"
#include "support/PlayerFixture.h"
#include "ui/KivControls.h"

using namespace KivUI;
using engine::ui::Image;
using engine::ui::Text;

namespace {

// Stands for the framework's pointer listener, found by its type name.
class EventListener : public engine::Behaviour {};

// Gives each test a fresh canvas. The tests build plain engine components on it, wrap them with
// the static Create functions, and then compare what the wrapper reports with the component's own
// state.
class KivControlsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    canvas = uitest::MakeCanvas();
  }
  void TearDown() override {
    // Tweens hold on to the objects they animate, and the grid wrapper starts some, so they are
    // stopped before the player and its objects go away.
    tween::Tweens::KillAll();
    PlayerFixture::TearDown();
  }
  // Makes a direct child of the canvas without any component, so a test decides what the wrapper
  // will find.
  engine::GameObject* Node(const char* name, float w = 100, float h = 100) {
    return uitest::MakeRect(canvas->transform(), name, w, h)->gameObject();
  }
  engine::Canvas* canvas = nullptr;
};

TEST_F(KivControlsTest, TryBtnEnableSwitchesImageButtonAndListener) {
  auto* go = Node("btn");
  auto* img = go->AddComponent<Image>();
  auto* btn = go->AddComponent<engine::ui::Button>();
  // Added before Create, like the image and the button, so that all three are there when the
  // wrapper looks for them.
  auto* listener = go->AddComponent<EventListener>();
  KivButton* w = KivButton::Create(go);
  w->tryBtnEnable(false);
  EXPECT_EQ(img->color(), engine::Color::black());
  EXPECT_FALSE(btn->enabled());
  EXPECT_FALSE(listener->enabled());
  w->tryBtnEnable(true);
  EXPECT_EQ(img->color(), engine::Color::white());
  EXPECT_TRUE(btn->enabled());
  EXPECT_TRUE(listener->enabled());
  w->drawType(1);
  EXPECT_EQ(img->type(), Image::Type::Sliced);
  // A number outside the known types is ignored, so the image keeps Sliced from the call before.
  w->drawType(7);  // no such type
  EXPECT_EQ(img->type(), Image::Type::Sliced);
  w->Dispose();
  // Dispose drops the references and leaves the button as it was. It was last enabled, and this
  // call no longer reaches it.
  w->tryBtnEnable(false);
  EXPECT_TRUE(btn->enabled()) << "forgotten";
}

TEST_F(KivControlsTest, TogglesInAGroupReportToTheScriptAndDisposeKeepsOthersListeners) {
  auto* groupGo = Node("group");
  auto* group = groupGo->AddComponent<engine::ui::ToggleGroup>();
  std::vector<KivToggle*> ws;
  std::vector<std::string> seen;
  int templateCalls = 0;
  for (int i = 0; i < 2; ++i) {
    auto* go = uitest::MakeRect(groupGo->transform(), i == 0 ? "t0" : "t1")->gameObject();
    auto* check = uitest::MakeRect(go->transform(), "check")->gameObject()->AddComponent<Image>();
    auto* label = uitest::MakeRect(go->transform(), "label")->gameObject()->AddComponent<Text>();
    label->text(i == 0 ? "东" : "南");
    auto* t = go->AddComponent<engine::ui::Toggle>();
    t->graphic(check);
    t->isOn(i == 0);
    t->group(group);
    // Stands for a listener the template brought along. Dispose must remove only what was added
    // through the wrapper, so these calls are counted separately.
    t->onValueChanged().AddListener([&](bool) { ++templateCalls; });
    KivToggle* w = KivToggle::Create(go);
    // The index is copied because the callback outlives the loop variable, while the log is shared
    // by reference between both toggles.
    w->addValueChanged([&seen, i](bool on) { seen.push_back(std::to_string(i) + (on ? "on" : "off")); });
    ws.push_back(w);
  }
  templateCalls = 0;
  // The group allows one toggle to be on, so switching t1 on turns t0 off. The off report of t0
  // arrives before the on report of t1.
  ws[1]->isOn(true);
  EXPECT_FALSE(ws[0]->isOn());
  EXPECT_EQ(seen, (std::vector<std::string>{"0off", "1on"}));
  EXPECT_EQ(ws[1]->getTextComponent()->text(), "南");
  EXPECT_EQ(ws[1]->getGraphicGo()->name(), "check");
  ws[1]->color(engine::Color::red());
  EXPECT_EQ(ws[1]->getTextComponent()->color(), engine::Color::red());
  ws[0]->Dispose();
  ws[1]->Dispose();
  seen.clear();
  templateCalls = 0;
  ws[0]->isOn(true);  // forgotten: nothing
  ws[0]->toggle();
  // The wrappers no longer reach their toggles, so the component is fetched from the hierarchy.
  // Child 0 is t0, the first one created.
  auto* t0 = groupGo->transform()->GetChild(0)->gameObject()->GetComponent<engine::ui::Toggle>();
  // Turns t0 on and, through the group, t1 off. That makes two calls of the template's listener,
  // one for each toggle, and none of the wrappers' callbacks.
  t0->isOn(true);
  EXPECT_TRUE(seen.empty()) << "the widgets' listeners are gone";
  EXPECT_EQ(templateCalls, 2) << "the template's listeners stay";
}

// A toggle may lack both label and graphic. The getters then return null and the colour falls back
// to white, so callers must check the pointers but can always read a colour.
TEST_F(KivControlsTest, AToggleWithoutALabelReadsWhite) {
  auto* go = Node("bare");
  go->AddComponent<engine::ui::Toggle>();
  KivToggle* w = KivToggle::Create(go);
  EXPECT_EQ(w->color(), engine::Color::white());
  EXPECT_EQ(w->getTextComponent(), nullptr);
  EXPECT_EQ(w->getGraphicGo(), nullptr);
}

// Create may run again on the same object. The second call finds the slider added in between and
// applies the bounds remembered by the wrapper, and w stays valid throughout.
TEST_F(KivControlsTest, SliderBoundsSetBeforeTheSliderExistAreAppliedByCreate) {
  auto* go = Node("slider", 200, 20);
  KivSlider* w = KivSlider::Create(go);
  // With no slider to write to, the value is only remembered. The getter reads the slider itself
  // and so returns 0 until one exists.
  w->setMax(10);
  EXPECT_EQ(w->getMax(), 0.0f) << "no slider yet";
  auto* fill = uitest::MakeRect(go->transform(), "Fill", 0, 0);
  fill->gameObject()->AddComponent<Image>();
  auto* s = go->AddComponent<engine::ui::Slider>();
  s->fillRect(fill);
  KivSlider::Create(go);
  EXPECT_FLOAT_EQ(s->maxValue(), 10.0f);
  EXPECT_FLOAT_EQ(s->minValue(), 0.0f) << "an unset bound keeps the template's";
  std::vector<float> values;
  w->addValueChanged([&](float v) { values.push_back(v); });
  // 12 lies above the maximum of 10, so the slider clamps it. The callback runs once, with the
  // clamped 10 and not the requested 12.
  w->Value(12);
  EXPECT_FLOAT_EQ(w->Value(), 10.0f);
  EXPECT_EQ(values, (std::vector<float>{10.0f}));
  EXPECT_NE(w->findNode("Fill"), nullptr);
  EXPECT_EQ(w->findNode("Nope"), nullptr);
  w->activeNode("Fill", false);
  EXPECT_FALSE(fill->gameObject()->activeSelf());
  w->Dispose();
  // Changes the slider directly, past the disposed wrapper. The log keeps its single entry because
  // Dispose removed the callback.
  s->value(3);
  EXPECT_EQ(values.size(), 1u);
}

// An unset bound must be told apart from a bound of zero. Otherwise Create would overwrite the
// template's range of 2 to 5.
TEST_F(KivControlsTest, ASliderCreatedWithUnsetBoundsKeepsItsTemplateBounds) {
  auto* go = Node("slider", 200, 20);
  auto* s = go->AddComponent<engine::ui::Slider>();
  s->minValue(2);
  s->maxValue(5);
  KivSlider* w = KivSlider::Create(go);
  EXPECT_FLOAT_EQ(w->getMin(), 2);
  EXPECT_FLOAT_EQ(w->getMax(), 5);
}

TEST_F(KivControlsTest, ScrollbarForwardsAndStepsValues) {
  auto* go = Node("bar", 20, 200);
  auto* sb = go->AddComponent<engine::ui::Scrollbar>();
  KivScrollbar* w = KivScrollbar::Create(go);
  std::vector<float> values;
  w->addValueChanged([&](float v) { values.push_back(v); });
  w->NumberOfSteps(5);
  w->Size(0.3f);
  // Five steps lie 1/4 apart. 0.6 x 4 = 2.4 rounds to step 2, and 2/4 gives 0.5.
  w->Value(0.6f);
  EXPECT_EQ(sb->numberOfSteps(), 5);
  EXPECT_FLOAT_EQ(w->Size(), 0.3f);
  EXPECT_FLOAT_EQ(w->Value(), 0.5f) << "five steps: 0, 0.25, 0.5, 0.75, 1";
  w->setInteractable(false);
  EXPECT_FALSE(sb->interactable());
  w->Dispose();
  // Without a scrollbar the getter falls back to zero instead of failing, although the bar itself
  // still stands at 0.5.
  EXPECT_FLOAT_EQ(w->Value(), 0.0f);
}

TEST_F(KivControlsTest, LayoutElementDrivesAVerticalGroup) {
  auto* list = Node("list", 200, 400);
  auto* group = list->AddComponent<engine::ui::VerticalLayoutGroup>();
  // Without this the group would share its spare height of 400 among the rows, and the first row
  // would not stay at its preferred 80.
  group->childForceExpandHeight(false);
  group->spacing(10);
  std::vector<engine::RectTransform*> rows;
  for (const char* n : {"r0", "r1"}) {
    auto* row = uitest::MakeRect(list->transform(), n, 50, 50);
    row->gameObject()->AddComponent<engine::ui::LayoutElement>();
    rows.push_back(row);
  }
  KivLayoutElement* w = KivLayoutElement::Create(rows[0]->gameObject());
  w->preferredHeight(80);
  w->minHeight(20);
  // Runs the layout at once. Until then the rows still have the sizes and places they were created
  // with.
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(rows[0]->rect().height, 80);
  EXPECT_FLOAT_EQ(rows[0]->rect().width, 200) << "stretched across the group";
  // Positions run downwards from the top as negative y and refer to the middle of the row. The
  // second row starts below 80 of the first and 10 of spacing, and half its own height is added.
  EXPECT_FLOAT_EQ(rows[1]->anchoredPosition().y, -(80 + 10) - rows[1]->rect().height / 2);
  // An ignored row gives up its height and also the spacing after it, so the second row moves up
  // by the full 90.
  w->ignoreLayout(true);
  engine::Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(rows[1]->anchoredPosition().y, -rows[1]->rect().height / 2) << "r1 moves up to the top";
  EXPECT_TRUE(w->ignoreLayout());
  // The list has a group but no layout element, so the wrapper has nothing to read and answers 0.
  KivLayoutElement* none = KivLayoutElement::Create(list);
  EXPECT_FLOAT_EQ(none->preferredWidth(), 0.0f);
}

TEST_F(KivControlsTest, BoxColliderOffsetAndSizeAreFoundByArea) {
  auto* go = Node("hit");
  auto* box = go->AddComponent<engine::BoxCollider2D>();
  KivBoxCollider2D* w = KivBoxCollider2D::Create(go);
  w->setSize(40, 20);
  // A size of 40 x 20 moved by 100 covers 80 to 120 across and -10 to 10 up and down from the
  // object. The area searched below lies inside that, but would miss a collider still centred on
  // the object.
  w->setOffSet(100, 0);
  EXPECT_EQ(w->getSize(), engine::Vector2(40, 20));
  EXPECT_EQ(w->getOffSet(), engine::Vector2(100, 0));
  const engine::Vector3 p = go->transform()->position();
  auto hits =
      engine::Physics2D::OverlapAreaAll(engine::Vector2(p.x + 90, p.y - 5), engine::Vector2(p.x + 110, p.y + 5));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], box);
  // A disabled collider drops out of area searches, so the same search now finds nothing.
  w->colliderEnabled(false);
  EXPECT_TRUE(engine::Physics2D::OverlapAreaAll(engine::Vector2(p.x + 90, p.y - 5), engine::Vector2(p.x + 110, p.y + 5))
                  .empty());
  KivBoxCollider2D* none = KivBoxCollider2D::Create(Node("plain"));
  EXPECT_EQ(none->getSize(), engine::Vector2(0, 0));
  EXPECT_FALSE(none->colliderEnabled());
}

TEST_F(KivControlsTest, GridCollapsesAndOpensByCellHeight) {
  auto* go = Node("grid", 300, 300);
  auto* grid = go->AddComponent<engine::ui::GridLayoutGroup>();
  grid->cellSize(engine::Vector2(100, 40));
  auto* w = go->AddComponent<KivGridLayoutGroup>();
  // Collapsing takes the cell height to zero and keeps the width at 100. The change goes through a
  // tween, so it shows only after a frame has run.
  w->setMin(1);
  EXPECT_EQ(grid->cellSize(), engine::Vector2(100, 40)) << "lands on the tweening library's next update";
  StepFrames(1);
  EXPECT_EQ(grid->cellSize(), engine::Vector2(100, 0));
  // The argument does not alter the size reached: 27 here and 1 in the next test both open the
  // cells to their full height of 40.
  w->setMax(27);
  StepFrames(1);
  EXPECT_EQ(grid->cellSize(), engine::Vector2(100, 40));
}

TEST_F(KivControlsTest, GridRequestsBeforeWakeKeepTheirValues) {
  auto* go = Node("grid", 300, 300);
  // An inactive object keeps components added to it from waking, which lets the test make requests
  // before the wrapper has looked up its grid.
  go->SetActive(false);
  auto* grid = go->AddComponent<engine::ui::GridLayoutGroup>();
  grid->cellSize(engine::Vector2(100, 40));
  auto* w = go->AddComponent<KivGridLayoutGroup>();
  w->setMin(1);
  EXPECT_EQ(w->grid(), nullptr) << "no grid is looked up before the wrapper wakes";
  go->SetActive(true);
  // The original size is taken on waking and before the stored collapse is carried out. Taken
  // afterwards it would be (100, 0), and the cells could never open again.
  EXPECT_EQ(w->originalCellSize(), engine::Vector2(100, 40));
  StepFrames(1);
  EXPECT_EQ(grid->cellSize(), engine::Vector2(100, 0));
  w->setMax(1);
  StepFrames(1);
  EXPECT_EQ(grid->cellSize(), engine::Vector2(100, 40)) << "the size the grid had when the wrapper woke";

  auto* other = Node("grid2", 300, 300);
  other->SetActive(false);
  auto* g2 = other->AddComponent<engine::ui::GridLayoutGroup>();
  g2->cellSize(engine::Vector2(80, 30));
  auto* w2 = other->AddComponent<KivGridLayoutGroup>();
  w2->setMin(1);
  w2->setMax(1);  // the later request wins
  other->SetActive(true);
  // The second frame gives an earlier collapse request time to show, should it have been carried
  // out as well.
  StepFrames(2);
  EXPECT_EQ(g2->cellSize(), engine::Vector2(80, 30));
}

}  // namespace
