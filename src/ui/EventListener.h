#pragma once
// Pointer listeners the scripts attach to UI objects (Get(obj, intValue, floatValue,
// stringValue) reuses the object's listener or adds one, and stores the payload the callbacks
// read back):
//
// - EventListener: click (primary button only, at least CLICK_GAP_TIME ms after the last
//   accepted click, measured on the monotonic click clock), press, release, enter, exit, a
//   press-scale animation, a click sound, and the script call onBtnClick (18) with the object's
//   transform, sent once per press-and-click (on the press when onDown is set, else on the
//   accepted click).
// - LongPressEventListener: click (none after a long press), long press after
//   durationThreshold seconds of holding (checked on frames whose count is a multiple of 10),
//   long-press end, press-move reports once the pointer is m_pressMoveDistance pixels from the
//   press point, and drag.
// - DragEventListener: begin-drag, drag, end-drag and drop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Events.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

class EventListener : public engine::ui::UIBehaviour,
                      public engine::ui::IPointerClickHandler,
                      public engine::ui::IPointerDownHandler,
                      public engine::ui::IPointerUpHandler,
                      public engine::ui::IPointerEnterHandler,
                      public engine::ui::IPointerExitHandler {
 public:
  using VoidDelegate = std::function<void(EventListener* go)>;
  using EventDelegate = std::function<void(engine::ui::PointerEventData& eventData)>;
  // How the click sound is played (name, volume); set by the audio layer. Without it no sound.
  using AudioPlayer = std::function<void(const std::string& audioName, float volume)>;
  static void SetAudioPlayer(AudioPlayer player);

  static EventListener* Get(engine::GameObject* obj, int64_t intValue = 0, float floatValue = 0,
                            std::string stringValue = {});
  // Sends the script call onBtnClick with the listener's transform while the object exists.
  static void SendBtnClick(engine::Component* listener);

  void setCooldown(float cooldown) { CLICK_GAP_TIME = cooldown; }
  void enableClickAni(bool isEnable);
  void setAudioName(std::string name, float volume) {
    audioName = std::move(name);
    audioVolume = volume;
  }
  void Dispose();
  void OnHoldDown(float x, float y);

  double mousetBeginTime = 0;
  float CLICK_GAP_TIME = 400;
  engine::Vector3 orgScale;
  engine::Vector3 clickScale;
  std::string audioName;
  float audioVolume = 1;
  VoidDelegate onClick;
  EventDelegate onDown, onEnter, onExit, onUp;
  VoidDelegate onRepeat;
  int64_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  std::optional<engine::ui::PointerEventData> eventData;
  bool _mIsEnable = false;
  bool m_isDispose = false;

  void OnPointerClick(engine::ui::PointerEventData& e) override;
  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;
  void OnPointerEnter(engine::ui::PointerEventData& e) override;
  void OnPointerExit(engine::ui::PointerEventData& e) override;
  void OnDisable() override { ReleaseAnimation(); }
  void OnDestroy() override { Dispose(); }

 private:
  void ReleaseAnimation();
  tween::TweenPtr m_twer;
  engine::Handle<engine::Transform> m_trans;
  // The press already sent the script call, so its click does not send it again.
  bool sentOnPress_ = false;
};

class LongPressEventListener : public engine::ui::UIBehaviour,
                               public engine::ui::IPointerClickHandler,
                               public engine::ui::IPointerDownHandler,
                               public engine::ui::IPointerUpHandler,
                               public engine::ui::IPointerEnterHandler,
                               public engine::ui::IPointerExitHandler,
                               public engine::ui::IDragHandler {
 public:
  using VoidDelegate = std::function<void(LongPressEventListener* go)>;
  using EventDelegate = std::function<void(engine::ui::PointerEventData& eventData)>;

  static LongPressEventListener* Get(engine::GameObject* obj, int64_t intValue = 0, float floatValue = 0,
                                     std::string stringValue = {});
  void setCooldown(float cooldown) { CLICK_GAP_TIME = cooldown; }
  void setPressMoveDistance(float dis) { m_pressMoveDistance = dis; }
  void enableClickAni(bool isEnable);

  EventDelegate onDrag;
  double mousetBeginTime = 0;
  float CLICK_GAP_TIME = 400;
  engine::Vector3 orgScale;
  engine::Vector3 clickScale;
  VoidDelegate onClick;
  EventDelegate onDown, onEnter, onExit, onUp;
  int64_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  std::optional<engine::ui::PointerEventData> eventData;
  bool _mIsEnable = false;
  engine::Vector2 m_firstPressPoint;
  engine::Vector2 m_pressPoint;
  float durationThreshold = 0.3f;
  EventDelegate onLongPress, onLongPressEnd, onLongPressMove;
  float m_pressMoveDistance = 0;
  bool isPointerDown = false;
  bool longPressTriggered = false;
  float timePressStarted = 0;

  void Update() override;
  void OnPointerClick(engine::ui::PointerEventData& e) override;
  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;
  void OnPointerEnter(engine::ui::PointerEventData& e) override;
  void OnPointerExit(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnDestroy() override;

 private:
  tween::TweenPtr m_twer;
  engine::Handle<engine::Transform> m_trans;
  // The press's own event, which a long press reports.
  std::optional<engine::ui::PointerEventData> pressData_;
};

class DragEventListener : public engine::ui::UIBehaviour,
                          public engine::ui::IBeginDragHandler,
                          public engine::ui::IDragHandler,
                          public engine::ui::IEndDragHandler,
                          public engine::ui::IDropHandler {
 public:
  using EventDelegate = EventListener::EventDelegate;
  static DragEventListener* Get(engine::GameObject* obj, int64_t intValue = 0, float floatValue = 0,
                                std::string stringValue = {});

  EventDelegate onDrag, onBeginDrag, onEndDrag, onDrop;
  int64_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;

  void OnBeginDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnEndDrag(engine::ui::PointerEventData& e) override;
  void OnDrop(engine::ui::PointerEventData& e) override;
  void OnDestroy() override;
};

ENGINE_COMPONENT(EventListener)
ENGINE_COMPONENT(LongPressEventListener)
ENGINE_COMPONENT(DragEventListener)

}  // namespace KivUI
