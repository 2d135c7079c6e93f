/*
 * Gives list tests a scene, touches to feed it and a record of what a list shows. SetUp makes the
 * canvas and event system, MakeList adds a list with its content, template and cache, and Track
 * hooks the list's callbacks so that Shown can turn the content's children back into data indices.
 * MakeList has to come before Track and Shown, and a second call points content_ and cache_ at the
 * new list. Each touch is queued and played in a frame of its own.
 */
#pragma once
// A canvas with an event system and a vertical or horizontal loop-grid list in a view of
// 400 x 500 (vertical) or 500 x 400 (horizontal) at the screen's lower-left corner plus (100,
// 100), with items of 100 along the list axis, and a plug-in factory that finds the lists.
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Events.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "support/PlayerFixture.h"
#include "ui/IUIPluginFactory.h"
#include "ui/LoopScrollRect.h"
#include "ui/UIPluginFactory.h"

namespace looptest {

// Passes both lookups on to MurLoopGridPlugin, so that once it is registered, KivUI code can reach
// the loop-grid lists through the interface alone.
class ListFactory : public KivUI::IUIPluginFactory {
 public:
  KivUI::ILoopScrollRect* GetVSLoopScrollRect(engine::Object* obj) override {
    return Ext::UI::LoopGrid::MurLoopGridPlugin::GetVSLoopScrollRect(obj);
  }
  KivUI::ILoopScrollRect* GetHSLoopScrollRect(engine::Object* obj) override {
    return Ext::UI::LoopGrid::MurLoopGridPlugin::GetHSLoopScrollRect(obj);
  }
};

// `size` is the real size only while the anchors coincide; on a stretched axis it is added to the
// span between the anchors. A null parent leaves the object at the root.
inline engine::RectTransform* Rect(engine::Transform* parent, const char* name, engine::Vector2 size) {
  auto* go = engine::GameObject::Create(name);
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->sizeDelta(size);
  if (parent != nullptr) rt->SetParent(parent, false);
  return rt;
}

class LoopListFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::ui::EventSystem::Reset();
    KivUI::UIPluginFactory::Register(std::make_shared<ListFactory>());
    auto* cgo = engine::GameObject::Create("Canvas");
    cgo->AddComponent<engine::RectTransform>();
    canvas_ = cgo->AddComponent<engine::Canvas>();
    cgo->AddComponent<engine::ui::GraphicRaycaster>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
  }
  void TearDown() override {
    KivUI::UIPluginFactory::Register(nullptr);
    engine::ui::EventSystem::Reset();
    PlayerFixture::TearDown();
  }

  // Builds the list; `columns` > 1 makes the content a grid of that many columns (rows for a
  // horizontal list).
  template <class L>
  L* MakeList(bool vertical, int columns = 1, float spacing = 0) {
    using engine::Vector2;
    engine::RectTransform* view = Rect(canvas_->transform(), "list", vertical ? Vector2(400, 500) : Vector2(500, 400));
    view->anchorMin(Vector2(0, 0));
    view->anchorMax(Vector2(0, 0));
    view->pivot(Vector2(0, 0));
    // A vertical view thus covers x 100 to 500 and y 100 to 600, a horizontal one x 100 to 600 and
    // y 100 to 500. Touches have to start inside that area to drag the list.
    view->anchoredPosition(Vector2(100, 100));
    // The image makes the whole view a raycast target, even where no item lies.
    view->gameObject()->AddComponent<engine::ui::Image>();
    content_ = Rect(view, "content", Vector2(0, 0));
    if (vertical) {
      // The content hangs from the view's top edge at full width. Position y is 0 at the start of
      // the list and grows as it scrolls on.
      content_->anchorMin(Vector2(0, 1));
      content_->anchorMax(Vector2(1, 1));
      content_->pivot(Vector2(0.5f, 1));
    } else {
      // The content starts at the left edge at full height, so scrolling on makes position x
      // negative.
      content_->anchorMin(Vector2(0, 0));
      content_->anchorMax(Vector2(0, 1));
      content_->pivot(Vector2(0, 0.5f));
    }
    content_->sizeDelta(Vector2(0, 0));
    auto* fitter = content_->gameObject()->AddComponent<engine::ui::ContentSizeFitter>();
    if (columns > 1) {
      auto* grid = content_->gameObject()->AddComponent<engine::ui::GridLayoutGroup>();
      // The cells share out the 400 across the list: four columns are 100 wide each. Spacing is
      // not taken off, so it comes on top.
      grid->cellSize(vertical ? Vector2(400.0f / columns, 100) : Vector2(100, 400.0f / columns));
      grid->spacing(Vector2(spacing, spacing));
      grid->constraint(vertical ? engine::ui::GridLayoutGroup::Constraint::FixedColumnCount
                                : engine::ui::GridLayoutGroup::Constraint::FixedRowCount);
      grid->constraintCount(columns);
      // Filling along the vertical axis first puts consecutive indices in one column, so a
      // horizontal grid grows to the right.
      if (!vertical) grid->startAxis(engine::ui::GridLayoutGroup::Axis::Vertical);
    } else if (vertical) {
      auto* lg = content_->gameObject()->AddComponent<engine::ui::VerticalLayoutGroup>();
      // Items keep their own 100 along the list. The fitter then sees n items as n x 100 plus n -
      // 1 spacings plus any padding.
      lg->childControlHeight(false);
      lg->childForceExpandHeight(false);
      lg->spacing(spacing);
    } else {
      auto* lg = content_->gameObject()->AddComponent<engine::ui::HorizontalLayoutGroup>();
      lg->childControlWidth(false);
      lg->childForceExpandWidth(false);
      lg->spacing(spacing);
    }
    if (vertical) {
      fitter->verticalFit(engine::ui::ContentSizeFitter::FitMode::PreferredSize);
    } else {
      fitter->horizontalFit(engine::ui::ContentSizeFitter::FitMode::PreferredSize);
    }
    cache_ = Rect(canvas_->transform(), "cache", Vector2(0, 0));
    engine::RectTransform* item = Rect(cache_, "item", vertical ? Vector2(400, 100) : Vector2(100, 400));
    item->gameObject()->AddComponent<engine::ui::Image>();
    item->gameObject()->SetActive(false);
    L* list = view->gameObject()->AddComponent<L>();
    list->itemTemplate = item->gameObject();
    list->m_cachePool = cache_;
    list->content(content_);
    list->horizontal(!vertical);
    list->vertical(vertical);
    // InitLoopRect is left to the test, which can still change the padding, the template's size or
    // the grid constraint first.
    return list;
  }

  // Records the scripts' view: hash -> index and every render in order.
  void Track(KivUI::ILoopScrollRect* list) {
    // The hash has to equal the object's instance ID, because Shown looks children up by that ID.
    // Both callbacks capture the fixture, so the list must not call them after it is gone.
    list->SetInstanceFunc([this](engine::GameObject* go, int32_t hash) {
      instances_.push_back(hash);
      objects_[hash] = go;
    });
    list->SetRenderFunc([this](int32_t hash, int32_t index) {
      // A recycled object overwrites its old index here, while renders_ keeps every render,
      // repeats included.
      shown_[hash] = index;
      renders_.push_back(index);
    });
  }
  // The indices the content's children show, in child order.
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < content_->childCount(); ++i) {
      auto it = shown_.find(content_->GetChild(i)->gameObject()->GetInstanceID());
      // A child that was never rendered reads -999, which no data index can equal, so range and
      // run checks fail on it.
      out.push_back(it == shown_.end() ? -999 : it->second);
    }
    return out;
  }
  static void Touch(engine::TouchPhase phase, float x, float y) {
    engine::InputSimulator::Enqueue(engine::InputFrame().Touch(0, phase, x, y));
    engine::Player::Step();
  }
  // A drag along the list axis from `from` by `by` pixels in `steps` frames.
  static void DragY(float x, float from, float by, int steps, bool release = true) {
    // DragY(300, 150, 400, 8) presses at 150, moves to 200, 250 and so on up to 550, and lets go
    // there. With `release` false the pointer stays down and the caller has to end the touch.
    Touch(engine::TouchPhase::Began, x, from);
    for (int i = 1; i <= steps; ++i) Touch(engine::TouchPhase::Moved, x, from + by * i / steps);
    if (release) Touch(engine::TouchPhase::Ended, x, from + by);
  }
  // The fixed coordinate comes first, here y. DragX(300, 500, -300, 6) moves x from 500 to 450,
  // 400 and on down to 200, then lets go.
  static void DragX(float y, float from, float by, int steps) {
    Touch(engine::TouchPhase::Began, from, y);
    for (int i = 1; i <= steps; ++i) Touch(engine::TouchPhase::Moved, from + by * i / steps, y);
    Touch(engine::TouchPhase::Ended, from + by, y);
  }

  engine::Canvas* canvas_ = nullptr;
  engine::RectTransform* content_ = nullptr;
  engine::RectTransform* cache_ = nullptr;
  std::vector<int32_t> instances_;
  std::vector<int32_t> renders_;
  std::map<int32_t, int32_t> shown_;
  std::map<int32_t, engine::GameObject*> objects_;
};

}  // namespace looptest
