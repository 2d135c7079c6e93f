// The pointer listeners and lists as scripts drive them, with touches the scripts queue.
#include <gtest/gtest.h>

#include "LoopListTestSupport.h"
#include "support/EngineLuaFixture.h"
#include "ui/EventListener.h"
#include "ui/LuaBindings.h"

using namespace engine;

namespace {

// Scripts reach the scene through globals set on `state`. `es` is a bare object, so a test that
// needs an event system adds that component from Lua.
class ListLuaTest : public EngineLuaFixture {
 protected:
  void SetUp() override {
    EngineLuaFixture::SetUp();
    lua::Binder b(*state);
    RegisterUIBindings(b);
    ui::EventSystem::Reset();
    KivUI::UIPluginFactory::Register(std::make_shared<looptest::ListFactory>());
    auto* cgo = GameObject::Create("Canvas");
    cgo->AddComponent<RectTransform>();
    canvas_ = cgo->AddComponent<Canvas>();
    cgo->AddComponent<ui::GraphicRaycaster>();
    state->Set("es", GameObject::Create("EventSystem"));
  }
  void TearDown() override {
    // Registering null takes out the factory from SetUp, which would otherwise stay registered
    // after the test.
    KivUI::UIPluginFactory::Register(nullptr);
    ui::EventSystem::Reset();
    EngineLuaFixture::TearDown();
  }
  // With anchors and pivot at zero, anchoredPosition is the offset of the box's lower-left corner
  // from the canvas's, so an unmoved box of 200 covers 0 to 200 on both axes. The image gives the
  // raycaster something to hit.
  RectTransform* Box(const char* name, Vector2 size) {
    RectTransform* rt = looptest::Rect(canvas_->transform(), name, size);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->gameObject()->AddComponent<ui::Image>();
    return rt;
  }
  Canvas* canvas_ = nullptr;
};

TEST_F(ListLuaTest, ScriptListenerHearsQueuedTouchesAndAFailingOneIsLogged) {
  state->Set("btn", Box("btn", Vector2(200, 200))->gameObject());
  state->Set("bad", Box("bad", Vector2(200, 200))->gameObject());
  // Moves "bad" to x 300 to 500, so the touches at 350 reach it alone and those at 50 reach only
  // "btn".
  dynamic_cast<RectTransform*>(state->Get<GameObject*>("bad")->transform())->anchoredPosition(Vector2(300, 0));
  // The script only queues the touches; the handlers run later, while StepFrames plays them back.
  // The 5 passed to Get comes back as who.intValue, so one click makes `clicks` 5 and a second
  // would make it 10.
  Run(R"(
    es:AddComponent("EventSystem")
    clicks, downAt = 0, nil
    local l = KivUI.EventListener.Get(btn, 5, 0.5, "five")
    l.onClick = function(who) clicks = clicks + who.intValue end
    l.onDown = function(e) downAt = e.position.x end
    KivUI.EventListener.Get(bad).onClick = function() error("boom") end
    InputSimulator.Wait(1)
    InputSimulator.Touch(0, TouchPhase.Began, 50, 60)
    InputSimulator.Touch(0, TouchPhase.Ended, 50, 60)
    InputSimulator.Touch(0, TouchPhase.Began, 350, 60)
    InputSimulator.Touch(0, TouchPhase.Ended, 350, 60)
  )");
  StepFrames(6);
  EXPECT_EQ(state->Get<int64_t>("clicks"), 5);
  EXPECT_FLOAT_EQ(state->Get<float>("downAt"), 50);
  EXPECT_TRUE(Debug::RecentContains("EventListener.onClick error", LogType::Error));
  Run(R"(
    threshold = EventSystem.current.pixelDragThreshold
    over = EventSystem.current:IsPointerOverGameObject(0)
  )");
  EXPECT_EQ(state->Get<int32_t>("threshold"), 10);
  // Pointer 0 was lifted by the last queued touch, so it is over nothing although that touch lay
  // on "bad".
  EXPECT_FALSE(state->Get<bool>("over"));
}

TEST_F(ListLuaTest, LoopListFromScriptsRendersZeroBasedIndices) {
  RectTransform* view = Box("list", Vector2(400, 500));
  RectTransform* content = looptest::Rect(view, "content", Vector2(0, 0));
  content->anchorMin(Vector2(0, 1));
  content->anchorMax(Vector2(1, 1));
  content->pivot(Vector2(0.5f, 1));
  auto* lg = content->gameObject()->AddComponent<ui::VerticalLayoutGroup>();
  // Rows keep their own height of 100, and the fitter then sizes the content to their sum.
  lg->childControlHeight(false);
  lg->childForceExpandHeight(false);
  content->gameObject()->AddComponent<ui::ContentSizeFitter>()->verticalFit(
      ui::ContentSizeFitter::FitMode::PreferredSize);
  RectTransform* cache = looptest::Rect(canvas_->transform(), "cache", Vector2(0, 0));
  RectTransform* item = looptest::Rect(cache, "row", Vector2(400, 100));
  item->gameObject()->SetActive(false);
  view->gameObject()->AddComponent<Ext::UI::LoopGrid::LoopVerticalScrollRect>();
  state->Set("view", view->gameObject());
  state->Set("content", static_cast<Transform*>(content));
  state->Set("cache", static_cast<Transform*>(cache));
  state->Set("row", item->gameObject());
  Run(R"(
    local list = view:GetComponent("LoopVerticalScrollRect")
    list.content = content
    list.cachePool = cache
    list.itemTemplate = row
    list.horizontal = false
    made, shown = 0, {}
    w = KivUI.KivLoopVScrollRect.Create(view)
    w:Initilize(function(obj, hash) made = made + 1 end, function(hash, index) shown[#shown + 1] = index end)
    w:UpdateItemCount(30)
    w:Fill(0)
  )");
  StepFrames(8);
  // `first` and `count` are read before MoveEnd renders more; afterwards the last entry of `shown`
  // is the row MoveEnd rendered last. `w` is a global so that this second script can still use it.
  Run(R"(
    first, count = shown[1], #shown
    w:MoveEnd()
    last = shown[#shown]
    isEnd = w:IsEnd()
    w:Dispose()
  )");
  EXPECT_GE(state->Get<int32_t>("made"), 2);
  EXPECT_EQ(state->Get<int32_t>("first"), 0);
  EXPECT_GE(state->Get<int32_t>("count"), 5);
  // Rows 29, 28, 27, 26 and 25, at 100 each, cover the view's 500.
  EXPECT_EQ(state->Get<int32_t>("last"), 25) << "the end fills backwards from 29 until the view is full";
  EXPECT_TRUE(state->Get<bool>("isEnd"));
}

}  // namespace
