#pragma once
// The engine's immediate-mode GUI, headless. Components draw from OnGUI with GUI (explicit
// rectangles) and GUILayout (automatic layout); nothing is rasterised. Instead every element
// drawn in a frame is appended to that frame's draw list, which tests and tools read back with
// GUI::DrawList() after the frame has run.
//
//   void OnGUI() override {
//     engine::GUI::BeginPass();                 // fresh colours, layout at the top-left
//     engine::GUI::contentColor(engine::Color::green());
//     engine::GUILayout::Label("hello");        // stacked below the previous layout element
//     engine::GUI::Box({10, 0, 300, 150}, "EventSystem");
//   }
//
// Text is measured with fixed metrics (kCharWidth per code point, kLineHeight per line), so
// layout positions are exact and predictable. Colours follow the usual rule: text is tinted by
// color * contentColor, backgrounds by color * backgroundColor.
//
// Buttons react to clicks queued with SimulateClick: a click applies to the next frame's GUI
// pass and is taken by the first enabled button whose rectangle contains it.
//
// Windows, scroll views and text areas place what they hold in their own coordinates: a
// window's contents are relative to its top-left corner, a scroll view's to its view rectangle
// moved by the scroll position. The draw list holds screen rectangles throughout. A window is
// dragged by its title bar with the (simulated) left mouse button; a scroll view scrolls with
// the mouse wheel while the pointer is over it.
//
// All of this runs on the main thread, like OnGUI itself.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace engine {

enum class GUIDrawKind { Box, Label, Button, Window, ScrollView, TextArea };

const char* GUIDrawKindName(GUIDrawKind kind);

struct GUIDrawCommand {
  GUIDrawKind kind = GUIDrawKind::Label;
  Rect rect;
  std::string text;
  Color textColor;        // color * contentColor when drawn
  Color backgroundColor;  // color * backgroundColor when drawn (boxes and buttons)
  bool enabled = true;
  bool clicked = false;  // buttons: the frame's click landed on it
};

class GUI {
 public:
  static constexpr float kCharWidth = 8.0f;
  static constexpr float kLineHeight = 20.0f;
  // Inner padding of boxes and buttons on every side, and the gap between layout elements.
  static constexpr float kPadding = 4.0f;
  static constexpr float kSpacing = 2.0f;

  // Tints; white at the start of every pass.
  static Color color();
  static void color(const Color& value);
  static Color contentColor();
  static void contentColor(const Color& value);
  static Color backgroundColor();
  static void backgroundColor(const Color& value);
  // Disabled elements are drawn (recorded) but buttons do not react.
  static bool enabled();
  static void enabled(bool value);

  static void Box(const Rect& position, std::string_view text);
  static void Label(const Rect& position, std::string_view text);
  // True when this frame's click lands inside `position` (and no earlier button took it).
  static bool Button(const Rect& position, std::string_view text);
  // A multi-line text field; answers the text (typing is not simulated, so it is unchanged).
  static std::string TextArea(const Rect& position, std::string_view text);

  // A window: records its frame and title, then runs `func(id)` with the window's top-left
  // corner as the origin. Answers the rectangle moved by a drag: a left-button press on the
  // title bar (the top kLineHeight pixels) starts a drag that follows the mouse until release.
  static Rect Window(int32_t id, const Rect& clientRect, const std::function<void(int32_t)>& func,
                     std::string_view text);
  // A scrolled region: `position` on screen shows `viewRect` from `scrollPosition` on. Answers
  // the scroll position, moved by the wheel (kLineHeight pixels a notch, kept inside the view).
  // Every Begin needs its EndScrollView.
  static Vector2 BeginScrollView(const Rect& position, const Vector2& scrollPosition, const Rect& viewRect);
  static void EndScrollView();

  // The mouse position in GUI coordinates (origin top-left, y down).
  static Vector2 MouseGUIPosition();

  // Starts one component's GUI pass: tints back to white, enabled, and the automatic layout
  // back at the top-left corner of the screen with no open groups. A new frame does the same
  // by itself.
  static void BeginPass();

  // The size a text needs: the widest line in code points times kCharWidth, and the number of
  // lines (separated by LF; a CR before it is ignored) times kLineHeight. "" is one empty line.
  static Vector2 CalcSize(std::string_view text);

  // What the latest frame drew, in drawing order; empty when the current frame drew nothing.
  static const std::vector<GUIDrawCommand>& DrawList();
  // The texts of the draw list's elements of one kind, in order.
  static std::vector<std::string> DrawnTexts(GUIDrawKind kind);
  static void ClearDrawList();

  // Queues a click at a screen point (GUI coordinates: origin at the top-left, y down) for the
  // next frame's GUI pass.
  static void SimulateClick(const Vector2& point);

  // Everything back to the start-up state; used between tests.
  static void Reset();
};

// Automatic layout: elements are placed one after another inside the current group, starting
// at the top-left of the screen (or of the current area). Vertical groups stack downwards,
// horizontal groups run to the right; a group takes the room its elements used.
class GUILayout {
 public:
  static void Label(std::string_view text);
  static void Box(std::string_view text);
  static bool Button(std::string_view text);
  // Empty room along the current group's direction.
  static void Space(float pixels);

  static void BeginVertical();
  static void EndVertical();
  static void BeginHorizontal();
  static void EndHorizontal();
  // A fixed region of the screen in which layout starts afresh at its top-left corner.
  static void BeginArea(const Rect& screenRect);
  static void EndArea();

  // The rectangle the next element of this size would take, reserving it.
  static Rect GetRect(const Vector2& size);
};

}  // namespace engine
