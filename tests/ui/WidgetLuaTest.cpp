// The widgets as scripts drive them: images by table id, toggles, sliders and input fields with
// script listeners (a listener that raises an error is logged and the others still run), text
// labels, and window stacking.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UIServicesFake.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTestSupport.h"
#include "support/EngineLuaFixture.h"
#include "ui/KivImage.h"
#include "ui/LuaBindings.h"
#include "ui/UIAltasMgr.h"
#include "ui/UISupport.h"

namespace {

class WidgetLuaTest : public EngineLuaFixture {
 protected:
  // The bindings have to be registered before a script runs, and the services set before a widget
  // looks up an image. The table maps id 7 to sprite s7 in atlas/a. Sprites are answered at once,
  // so a script's setImageByName has its result by the time Run returns.
  void SetUp() override {
    EngineLuaFixture::SetUp();
    lua::Binder b(*state);
    RegisterUIBindings(b);
    res = std::make_shared<FakeResLoader>();
    res->files["altas.json"] = R"([{"id": "7", "spriteName": "s7", "abName": "atlas/a"}])";
    res->answerAtOnce = true;
    KivUI::UISupport::initilize(nullptr, nullptr, "altas.json", res);
    canvas = uitest::MakeCanvas();
  }
  void TearDown() override {
    KivUI::UIAltasMgr::Reset();
    KivUI::UISupport::Reset();
    EngineLuaFixture::TearDown();
  }
  // Nodes hang under the canvas and carry only a rect; each test adds the controls it needs, or
  // leaves them out to see how a widget copes without one.
  engine::GameObject* Node(const char* name) { return uitest::MakeRect(canvas->transform(), name)->gameObject(); }
  std::shared_ptr<FakeResLoader> res;
  engine::Canvas* canvas = nullptr;
};

TEST_F(WidgetLuaTest, AnImageShowsATableIdAndHidesThroughItsOwnEnabled) {
  auto* go = Node("icon");
  auto* img = go->AddComponent<engine::ui::Image>();
  state->Set("go", go);
  Run(R"(
    local w = KivUI.KivImage.Create(go)
    w:setImageByName("7")
    w:SetAlpha(0.5)
    w.fillAmount = 0.25
    shown = w.enabled
    w.enabled = false
    depth = w.depth
    ok, err = pcall(function() w:setColor("1,2", true) end)
    behaviourOn = go:GetComponent("KivImage") ~= nil
  )");
  ASSERT_NE(img->sprite(), nullptr);
  // The script asked for 7 and the image shows s7: the id went through the table, and the fake
  // named its sprite after the name it was asked for.
  EXPECT_EQ(img->sprite()->name(), "s7");
  EXPECT_TRUE(state->Get<bool>("shown"));
  EXPECT_FALSE(img->enabled()) << "enabled is the image's, not the widget's";
  EXPECT_TRUE(go->GetComponent<KivUI::KivImage>()->enabled());
  EXPECT_FLOAT_EQ(img->color().a, 0.5f);
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.25f);
  // The malformed colour raises a Lua error, which pcall turns into false and a message. The
  // message must name the method, so that a script author can find the call.
  EXPECT_FALSE(state->Get<bool>("ok"));
  EXPECT_NE(state->Get<std::string>("err").find("setColor"), std::string::npos);
}

TEST_F(WidgetLuaTest, ControlsReportToScriptListenersAndAFailingOneIsLogged) {
  auto* tgo = Node("toggle");
  auto* toggle = tgo->AddComponent<engine::ui::Toggle>();
  // Starting from off makes the script's assignment of true a real change, which is what calls the
  // listeners.
  toggle->isOn(false);
  // This node gets no Slider yet. The script sets a maximum of 20 on the widget before there is a
  // control to receive it.
  auto* sgo = Node("slider");
  auto* fgo = Node("field");
  auto* field = fgo->AddComponent<engine::ui::InputField>();
  state->Set("tgo", tgo);
  state->Set("sgo", sgo);
  state->Set("fgo", fgo);
  Run(R"(
    seen = {}
    local t = KivUI.KivToggle.Create(tgo)
    t:addValueChanged(function(on) error("boom") end)
    t:addValueChanged(function(on) seen[#seen + 1] = "toggle " .. tostring(on) end)
    t.isOn = true

    local s = KivUI.KivSlider.Create(sgo)
    s:setMax(20)
    slider = s
    local f = KivUI.KivInputText.Create(fgo)
    f:addValueChange(function(text) seen[#seen + 1] = "text " .. text end)
    f:setValidateInput(function(text, pos, ch) if ch == 65 then return 0 end return ch end)
    f:Select()
    focused = f.isFocused
    input = f
  )");
  // The validator returns 0 for code 65, the letter A, which drops the character. Typing a, A, b
  // therefore leaves ab.
  field->TypeText("aAb");
  Run(R"(text = input:getText())");
  EXPECT_EQ(state->Get<std::string>("text"), "ab");
  EXPECT_TRUE(state->Get<bool>("focused"));
  // The listener that raises was added first, so seeing the second one's entry proves the error
  // did not stop the round. The rejected A reports no change, which is why the entry after text a
  // is text ab.
  Run(R"(first, second, third = seen[1], seen[2], seen[3])");
  EXPECT_EQ(state->Get<std::string>("first"), "toggle true");
  EXPECT_EQ(state->Get<std::string>("second"), "text a");
  EXPECT_EQ(state->Get<std::string>("third"), "text ab");
  EXPECT_TRUE(toggle->isOn());

  // The control arrives late. Calling init again finds it and hands over the maximum that the
  // widget had remembered.
  auto* slider = sgo->AddComponent<engine::ui::Slider>();
  Run(R"(slider:init() max = slider:getMax())");
  EXPECT_FLOAT_EQ(slider->maxValue(), 20.0f);
  EXPECT_FLOAT_EQ(state->Get<float>("max"), 20.0f);
}

TEST_F(WidgetLuaTest, LabelsAndWindowStacking) {
  auto* lgo = Node("label");
  auto* label = lgo->AddComponent<engine::ui::Text>();
  auto* win = Node("win");
  // The nested canvas has to exist before the script calls UICanvas.Get, since that call also sets
  // the order of canvases inside the window.
  auto* inner = uitest::MakeRect(win->transform(), "inner")->gameObject()->AddComponent<engine::Canvas>();
  state->Set("lgo", lgo);
  state->Set("win", win);
  // This node has no Text component, so its label widget answers from defaults: alignment 4 and
  // empty text.
  state->Set("bare", Node("bare"));
  Run(R"(
    local t = KivUI.KivText.Create(lgo)
    t.text = "东南西北"
    t.fontSize = 24
    width = t.preferredWidth
    local b = KivUI.KivText.Create(bare)
    bareAlign = b.alignment
    bareText = b.text
    KivUI.UICanvas.Get(win, 200)
    order = KivUI.UICanvas.GetSortingOrder(win)
    none = KivUI.UICanvas.GetSortingOrder(nil)
    KivUI.UICanvasScaler.Get(win)
  )");
  EXPECT_EQ(label->text(), "东南西北");
  EXPECT_EQ(label->fontSize(), 24);
  EXPECT_GT(state->Get<float>("width"), 0.0f);
  EXPECT_EQ(state->Get<int32_t>("bareAlign"), 4);
  EXPECT_EQ(state->Get<std::string>("bareText"), "");
  EXPECT_EQ(state->Get<int32_t>("order"), 200);
  // A missing object gives -1 and raises no error in the script.
  EXPECT_EQ(state->Get<int32_t>("none"), -1);
  // The window was put at 200 and the canvas inside it lands one above, at 201, so it draws over
  // its window.
  EXPECT_EQ(inner->sortingOrder(), 201);
}

}  // namespace
