#pragma once
// The input manager on "_KivInput": turns the engine's touches, mouse and keys into the events
// scripts subscribe to (touch begin, move, hold and end, click, multi-touch hold, move and end,
// scale, key down, hold and up).
//
// Each event has an ordered handler list: adding appends (a handler added twice is called
// twice), removing takes out the most recently added equal handler (a script function equals
// itself however often it is handed over), raising calls the handlers in the order of adding.
// A handler that fails is logged and the rest of the list runs.
//
// Every frame the manager polls: on Android and iPhone the touches, elsewhere the left mouse
// button and the wheel (a desktop player reads touches too while it is given any, so scripted
// input can play phone gestures). Keys are read from the frame's key events, in order, in the GUI pass.
// Clicks are presses shorter than CLICK_GAP_TIME on the UI clock (KivUI::UISupport::GetNowTime).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Delegate.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"

namespace engine::ui {
class EventSystem;
}

namespace KivInput {

// One touch of a multi-touch frame: its position in that frame's touch array and its place.
struct MulTouchData {
  int32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
};

using OnTouchHandle = kiv::Delegate<void(float x, float y)>;
using OnMulTouchHandle = kiv::Delegate<void(int32_t num, const std::vector<MulTouchData>& datas)>;
using OnMulTouchEndHandle = kiv::Delegate<void()>;
using OnScaleHandle = kiv::Delegate<void(float delta)>;
using OnKeyHandle = kiv::Delegate<void(int32_t key)>;
using OnKeyHoldHandle = kiv::Delegate<void(int32_t keys)>;
using OnTouchDebugHandle = kiv::Delegate<void(const std::string& text)>;

// An ordered multicast list of one handler type.
template <class H>
class HandlerList {
 public:
  void Add(const H& h) {
    if (h) list_.push_back(h);
  }
  // Takes out the most recently added handler equal to `h`; nothing when there is none.
  void Remove(const H& h) {
    for (size_t i = list_.size(); i-- > 0;) {
      if (list_[i].Equivalent(h)) {
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  void clear() { list_.clear(); }
  // Calls every handler in order. The list is walked by position, so a handler that adds or
  // removes handlers changes what the rest of this raise calls only through the list itself.
  template <class... A>
  void Raise(const char* event, const A&... args) const;

 private:
  std::vector<H> list_;
};

class InputMgr : public engine::Behaviour {
 public:
  static constexpr const char* Tag = "_KivInput";
  static constexpr const char* kObjectName = Tag;
  static constexpr float CLICK_GAP_TIME = 200.0f;
  // Fingers moving apart by this many pixels make a scale delta of 1.
  static constexpr float kPinchDivisor = 50.0f;

  // The manager; Initilize makes it when there is none. Null once quit has begun.
  static InputMgr* Instance();
  // The manager, or null; never creates one.
  static InputMgr* Current() { return _instance.get(); }
  // Finds "_KivInput" or creates it, takes its InputMgr or adds one, keeps it across scene
  // loads. Once until Release.
  static void Initilize();
  // Destroys the manager's object when it exists and clears the instance and the init flag.
  static void Release();

  // Whether the pointer (on phones: any current touch) is over a UI object; false without a
  // UI event system.
  static bool IsClickUI();
  // The UI event system's drag threshold: 5 pixels when true, 0 when false.
  static void ActiveInput(bool isActive);

  static float MouseX();
  static float MouseY();
  static int32_t MulTouchLen();

  // ---- static listener pairs (the manager is made when needed) ----
  static void AddTouchBeginListener(const OnTouchHandle& h);
  static void RemoveTouchBeginListener(const OnTouchHandle& h);
  static void AddTouchMoveListener(const OnTouchHandle& h);
  static void RemoveTouchMoveListener(const OnTouchHandle& h);
  static void AddTouchHoldListener(const OnTouchHandle& h);
  static void RemoveTouchHoldListener(const OnTouchHandle& h);
  static void AddTouchEndListener(const OnTouchHandle& h);
  static void RemoveTouchEndListener(const OnTouchHandle& h);
  static void AddClickListener(const OnTouchHandle& h);
  static void RemoveClickListener(const OnTouchHandle& h);
  static void AddMulTouchBeginListener(const OnMulTouchHandle& h);
  static void RemoveMulTouchBeginListener(const OnMulTouchHandle& h);
  static void AddMulTouchHoldListener(const OnMulTouchHandle& h);
  static void RemoveMulTouchHoldListener(const OnMulTouchHandle& h);
  static void AddMulTouchMoveListener(const OnMulTouchHandle& h);
  static void RemoveMulTouchMoveListener(const OnMulTouchHandle& h);
  static void AddMulTouchEndListener(const OnMulTouchEndHandle& h);
  static void RemoveMulTouchEndListener(const OnMulTouchEndHandle& h);
  static void AddScaleListener(const OnScaleHandle& h);
  static void RemoveScaleListener(const OnScaleHandle& h);
  static void AddTouchDebugListener(const OnTouchDebugHandle& h);
  static void RemoveTouchDebugListener(const OnTouchDebugHandle& h);
  static void AddKeyUpListener(const OnKeyHandle& h);
  static void RemoveKeyUpListener(const OnKeyHandle& h);
  static void AddKeyHoldListener(const OnKeyHoldHandle& h);
  static void RemoveKeyHoldListener(const OnKeyHoldHandle& h);
  static void AddKeyDownListener(const OnKeyHandle& h);
  static void RemoveKeyDownListener(const OnKeyHandle& h);

  // ---- instance add / remove ----
  void AddTouchBeginHandle(const OnTouchHandle& h) { touchBeginHandle.Add(h); }
  void RemoveTouchBeginHandle(const OnTouchHandle& h) { touchBeginHandle.Remove(h); }
  void AddTouchMoveHandle(const OnTouchHandle& h) { touchMoveHandle.Add(h); }
  void RemoveTouchMoveHandle(const OnTouchHandle& h) { touchMoveHandle.Remove(h); }
  void AddTouchHoldHandle(const OnTouchHandle& h) { touchHoldHandle.Add(h); }
  void RemoveTouchHoldHandle(const OnTouchHandle& h) { touchHoldHandle.Remove(h); }
  void AddTouchEndHandle(const OnTouchHandle& h) { touchEndHandle.Add(h); }
  void RemoveTouchEndHandle(const OnTouchHandle& h) { touchEndHandle.Remove(h); }
  void AddClickHandle(const OnTouchHandle& h) { clickHandle.Add(h); }
  void RemoveClickHandle(const OnTouchHandle& h) { clickHandle.Remove(h); }
  void AddMulTouchBeginHandle(const OnMulTouchHandle& h) { mulTouchBeginHandle.Add(h); }
  void RemoveMulTouchBeginHandle(const OnMulTouchHandle& h) { mulTouchBeginHandle.Remove(h); }
  void AddMulTouchHoldHandle(const OnMulTouchHandle& h) { mulTouchHoldHandle.Add(h); }
  void RemoveMulTouchHoldHandle(const OnMulTouchHandle& h) { mulTouchHoldHandle.Remove(h); }
  void AddMulTouchMoveHandle(const OnMulTouchHandle& h) { mulTouchMoveHandle.Add(h); }
  void RemoveMulTouchMoveHandle(const OnMulTouchHandle& h) { mulTouchMoveHandle.Remove(h); }
  void AddMulTouchEndHandle(const OnMulTouchEndHandle& h) { mulTouchEndHandle.Add(h); }
  void RemoveMulTouchEndHandle(const OnMulTouchEndHandle& h) { mulTouchEndHandle.Remove(h); }
  void AddScaleHandle(const OnScaleHandle& h) { scaleHandle.Add(h); }
  void RemoveScaleHandle(const OnScaleHandle& h) { scaleHandle.Remove(h); }
  void AddTouchDebug(const OnTouchDebugHandle& h) { touchDebugHandle.Add(h); }
  void RemoveTouchDebug(const OnTouchDebugHandle& h) { touchDebugHandle.Remove(h); }
  void AddKeyUpHandle(const OnKeyHandle& h) { keyUpHandle.Add(h); }
  void RemoveKeyUpHandle(const OnKeyHandle& h) { keyUpHandle.Remove(h); }
  void AddKeyHoldHandle(const OnKeyHoldHandle& h) { keyHoldHandle.Add(h); }
  void RemoveKeyHoldHandle(const OnKeyHoldHandle& h) { keyHoldHandle.Remove(h); }
  void AddKeyDownHandle(const OnKeyHandle& h) { keyDownHandle.Add(h); }
  void RemoveKeyDownHandle(const OnKeyHandle& h) { keyDownHandle.Remove(h); }

  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;

  // The per-frame pointer poll and the key pass, callable on their own (the component's
  // Update and OnGUI call them).
  void PollPointers();
  void PollKeys();

  // State as the algorithms keep it.
  float _mouseX = 0.0f, _mouseY = 0.0f;
  float _lastX = 0.0f, _lastY = 0.0f;
  double mousetBeginTime = 0.0;
  int32_t _mulTouchLen = 0;
  std::vector<MulTouchData> mulDatas;
  float scaleValue = 0.0f;
  int32_t curKey = 0;
  std::vector<int32_t> curKeys;
  bool curKeysMade = false;
  std::string touchDebugStr;

  HandlerList<OnTouchHandle> touchBeginHandle, touchHoldHandle, touchMoveHandle, touchEndHandle, clickHandle;
  HandlerList<OnTouchDebugHandle> touchDebugHandle;
  HandlerList<OnMulTouchHandle> mulTouchBeginHandle, mulTouchHoldHandle, mulTouchMoveHandle;
  HandlerList<OnMulTouchEndHandle> mulTouchEndHandle;
  HandlerList<OnScaleHandle> scaleHandle;
  HandlerList<OnKeyHandle> keyUpHandle;
  HandlerList<OnKeyHoldHandle> keyHoldHandle;
  HandlerList<OnKeyHandle> keyDownHandle;

  static inline bool _IsInit = false;
  // The UI event system ActiveInput cached.
  static inline engine::Handle<engine::ui::EventSystem> current;

 private:
  void PollTouches();
  void PollMouse();
  void KeyEvent(bool down, int32_t key);

  // The new multi-touch list, kept between frames so a frame allocates nothing once warm.
  std::vector<MulTouchData> newDatas_;
  static inline engine::Handle<InputMgr> _instance;
};

// Logs a failing handler and goes on.
void LogHandlerFailure(const char* event, const char* what);

template <class H>
template <class... A>
void HandlerList<H>::Raise(const char* event, const A&... args) const {
  for (size_t i = 0; i < list_.size(); ++i) {
    H h = list_[i];
    try {
      h(args...);
    } catch (const std::exception& e) {
      LogHandlerFailure(event, e.what());
    } catch (...) {
      LogHandlerFailure(event, "unknown error");
    }
  }
}

}  // namespace KivInput

using KivInput::InputMgr;
ENGINE_COMPONENT(InputMgr)
