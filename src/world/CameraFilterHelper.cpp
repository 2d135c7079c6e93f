/*
 * Sorts the presses of a frame into drag, zoom or nothing and picks the touch that drives a drag.
 * Filter must run before GetSceneTouchID, which reads the slots Filter has filled unless there is
 * exactly one touch.
 */
#include "world/CameraFilterHelper.h"

#include "platform/engine/Application.h"
#include "platform/ui/Events.h"

bool CameraFilterHelper::OverUI(int32_t pointer, bool mobile) {
  const engine::ui::EventSystem* es = engine::ui::EventSystem::current();
  // Without an event system there is no UI to hit, so the press counts as one on the scene.
  if (es == nullptr) return false;
  return mobile ? es->IsPointerOverGameObject(pointer) : es->IsPointerOverGameObject();
}

TouchType CameraFilterHelper::Filter() {
  const bool mobile = engine::Application::isMobilePlatform();
  const std::vector<engine::Touch>& touches = engine::Input::touches();
  for (int32_t i = 0; i < 2; ++i) {
    bool pressed = false;
    if (mobile) {
      for (const engine::Touch& t : touches) {
        if (t.fingerId == i) {
          pressed = true;
          break;
        }
      }
    } else if (i == 0) {
      pressed = engine::Input::GetMouseButton(0);
    }
    TouchItem& item = _touchs[i];
    if (!pressed) {
      item.Point = 0;
      item.Statu = 0;
    } else if (item.Statu == 0) {
      // The UI is asked in the first frame of a press, so a drag that later slides over a panel
      // stays a drag.
      item.Point = OverUI(i, mobile) ? 2 : 1;
      item.Statu = 1;
    }
  }
  // Zoom is tested first because two scene presses would also satisfy the drag test below.
  if (_touchs[0].Point == 1 && _touchs[1].Point == 1) return TouchType::Zoom;
  if ((_touchs[0].Point == 1 && _touchs[0].Statu == 1) || (_touchs[1].Point == 1 && _touchs[1].Statu == 1)) {
    return TouchType::Drag;
  }
  return TouchType::None;
}

TouchAdapter& CameraFilterHelper::GetSceneTouchID() {
  const int32_t count = engine::Input::touchCount();
  _adapter.isVauild = false;
  _adapter.touch = engine::Touch();
  if (count == 1) {
    const engine::Touch& t = engine::Input::touches()[0];
    if (!OverUI(t.fingerId, true)) {
      _adapter.isVauild = true;
      _adapter.touch = t;
    }
    return _adapter;
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (_touchs[i].Point == 1 && i < count) {
      _adapter.isVauild = true;
      _adapter.touch = engine::Input::touches()[i];
      return _adapter;
    }
  }
  return _adapter;
}
