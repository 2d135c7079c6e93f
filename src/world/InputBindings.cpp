/*
 * Pairs script-side names with C++ members on one binder, so scripts can use the input manager,
 * its multi-touch record and a few developer tools. The record is a class scripts can construct,
 * while the manager and the tools are registered for reflection. Once this has run, scripts hand
 * handlers to the registered add functions, and the manager calls them back during its polls.
 * Registration itself neither creates the manager nor reads input.
 */
#include "world/InputBindings.h"

#include "core/DelegateLua.h"
#include "world/ExportTools.h"
#include "world/Fps.h"
#include "world/InputMgr.h"
#include "world/TraceFrame.h"

// The quoted names are what scripts look up, so the compiler can't catch a mismatch there.
// Renaming a C++ member leaves its script name unchanged, and odd spellings such as Initilize have
// to match on both sides.
void RegisterInputBindings(lua::Binder& b) {
  using KivInput::MulTouchData;
  // The id is an index and not a finger id, so it can mean another finger in the next frame. With
  // three touches of which the first has just ended, the two records have ids 1 and 2.
  b.cls<MulTouchData>("KivInput.MulTouchData")
      .ctor<>()
      .prop("id", &MulTouchData::id)
      .prop("x", &MulTouchData::x)
      .prop("y", &MulTouchData::y);

  // Scripts reach the listener pairs by name through the reflection module; the usual ones go
  // through LuaExtend.
  using M = InputMgr;
  // Each event has two pairs of functions. The static Listener pair goes through Instance, which
  // makes the manager if needed, while the instance pair works on a manager the script already
  // holds. Both reach the same list, so a handler added through one can be removed through the
  // other. MouseX, MouseY and MulTouchLen give 0 without a manager and never create one.
  b.reflect<InputMgr>("KivInput.InputMgr")
      .constant("Tag", std::string(M::Tag))
      .constant("CLICK_GAP_TIME", M::CLICK_GAP_TIME)
      .fn("Instance", &M::Instance)
      .fn("Initilize", &M::Initilize)
      .fn("Release", &M::Release)
      .fn("IsClickUI", &M::IsClickUI)
      .fn("ActiveInput", &M::ActiveInput)
      .sprop("MouseX", &M::MouseX)
      .sprop("MouseY", &M::MouseY)
      .sprop("MulTouchLen", &M::MulTouchLen)
      .fn("AddTouchBeginListener", &M::AddTouchBeginListener)
      .fn("RemoveTouchBeginListener", &M::RemoveTouchBeginListener)
      .fn("AddTouchMoveListener", &M::AddTouchMoveListener)
      .fn("RemoveTouchMoveListener", &M::RemoveTouchMoveListener)
      .fn("AddTouchHoldListener", &M::AddTouchHoldListener)
      .fn("RemoveTouchHoldListener", &M::RemoveTouchHoldListener)
      .fn("AddTouchEndListener", &M::AddTouchEndListener)
      .fn("RemoveTouchEndListener", &M::RemoveTouchEndListener)
      .fn("AddClickListener", &M::AddClickListener)
      .fn("RemoveClickListener", &M::RemoveClickListener)
      .fn("AddMulTouchBeginListener", &M::AddMulTouchBeginListener)
      .fn("RemoveMulTouchBeginListener", &M::RemoveMulTouchBeginListener)
      .fn("AddMulTouchHoldListener", &M::AddMulTouchHoldListener)
      .fn("RemoveMulTouchHoldListener", &M::RemoveMulTouchHoldListener)
      .fn("AddMulTouchMoveListener", &M::AddMulTouchMoveListener)
      .fn("RemoveMulTouchMoveListener", &M::RemoveMulTouchMoveListener)
      .fn("AddMulTouchEndListener", &M::AddMulTouchEndListener)
      .fn("RemoveMulTouchEndListener", &M::RemoveMulTouchEndListener)
      .fn("AddScaleListener", &M::AddScaleListener)
      .fn("RemoveScaleListener", &M::RemoveScaleListener)
      .fn("AddTouchDebugListener", &M::AddTouchDebugListener)
      .fn("RemoveTouchDebugListener", &M::RemoveTouchDebugListener)
      .fn("AddKeyUpListener", &M::AddKeyUpListener)
      .fn("RemoveKeyUpListener", &M::RemoveKeyUpListener)
      .fn("AddKeyHoldListener", &M::AddKeyHoldListener)
      .fn("RemoveKeyHoldListener", &M::RemoveKeyHoldListener)
      .fn("AddKeyDownListener", &M::AddKeyDownListener)
      .fn("RemoveKeyDownListener", &M::RemoveKeyDownListener)
      .fn("AddTouchBeginHandle", &M::AddTouchBeginHandle)
      .fn("RemoveTouchBeginHandle", &M::RemoveTouchBeginHandle)
      .fn("AddTouchMoveHandle", &M::AddTouchMoveHandle)
      .fn("RemoveTouchMoveHandle", &M::RemoveTouchMoveHandle)
      .fn("AddTouchHoldHandle", &M::AddTouchHoldHandle)
      .fn("RemoveTouchHoldHandle", &M::RemoveTouchHoldHandle)
      .fn("AddTouchEndHandle", &M::AddTouchEndHandle)
      .fn("RemoveTouchEndHandle", &M::RemoveTouchEndHandle)
      .fn("AddClickHandle", &M::AddClickHandle)
      .fn("RemoveClickHandle", &M::RemoveClickHandle)
      .fn("AddMulTouchBeginHandle", &M::AddMulTouchBeginHandle)
      .fn("RemoveMulTouchBeginHandle", &M::RemoveMulTouchBeginHandle)
      .fn("AddMulTouchHoldHandle", &M::AddMulTouchHoldHandle)
      .fn("RemoveMulTouchHoldHandle", &M::RemoveMulTouchHoldHandle)
      .fn("AddMulTouchMoveHandle", &M::AddMulTouchMoveHandle)
      .fn("RemoveMulTouchMoveHandle", &M::RemoveMulTouchMoveHandle)
      .fn("AddMulTouchEndHandle", &M::AddMulTouchEndHandle)
      .fn("RemoveMulTouchEndHandle", &M::RemoveMulTouchEndHandle)
      .fn("AddScaleHandle", &M::AddScaleHandle)
      .fn("RemoveScaleHandle", &M::RemoveScaleHandle)
      .fn("AddTouchDebug", &M::AddTouchDebug)
      .fn("RemoveTouchDebug", &M::RemoveTouchDebug)
      .fn("AddKeyUpHandle", &M::AddKeyUpHandle)
      .fn("RemoveKeyUpHandle", &M::RemoveKeyUpHandle)
      .fn("AddKeyHoldHandle", &M::AddKeyHoldHandle)
      .fn("RemoveKeyHoldHandle", &M::RemoveKeyHoldHandle)
      .fn("AddKeyDownHandle", &M::AddKeyDownHandle)
      .fn("RemoveKeyDownHandle", &M::RemoveKeyDownHandle);

  // The getter for stack is a lambda that returns by value, so each read hands over a copy of the
  // member as it is at that moment.
  b.reflect<TraceFrame>("TraceFrame")
      .field("Window_Width", &TraceFrame::Window_Width)
      .field("Window_Height", &TraceFrame::Window_Height)
      .field("Window_Title_Height", &TraceFrame::Window_Title_Height)
      .field("windowSwitch", &TraceFrame::windowSwitch)
      .sprop("stack", [] { return TraceFrame::stack; })
      .fn("LogCallback",
          [](const std::string& condition, const std::string& stackTrace, int32_t type) {
            // Scripts pass the log type as a plain integer. The cast checks no range, so the
            // number has to be one of engine::LogType's values.
            TraceFrame::LogCallback(condition, stackTrace, static_cast<engine::LogType>(type));
          })
      .fn("RemoveFirst", &TraceFrame::RemoveFirst)
      .fn("Clear", &TraceFrame::Clear);
  b.reflect<Fps>("Fps")
      .prop("updateInterval", &Fps::updateInterval)
      .prop("frames", &Fps::frames)
      .prop("currFPS", &Fps::currFPS);
  // The word export is reserved in C++, hence the trailing underscore on the member; scripts use
  // the plain name.
  b.reflect<ExportList>("ExportList").fn("export", &ExportList::export_);
  b.reflect<ExportObj>("ExportObj").fn("export", &ExportObj::export_);
}
