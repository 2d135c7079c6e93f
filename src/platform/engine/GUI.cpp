/*
 * Records immediate-mode GUI calls as draw commands for the current frame instead of painting
 * them. One process-wide state holds the commands, colours, layout groups, nested origins, window
 * drags and a simulated click; the first drawing or setting call of a new frame empties the list
 * and resets the pass. Layout calls reserve a rectangle in the innermost group and hand it to the
 * plain calls, which shift it by the innermost origin and record it. Begin and End calls must pair
 * up in nesting order.
 */
#include "platform/engine/GUI.h"

#include <algorithm>
#include <map>

#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"

namespace engine {
namespace {

enum class GroupKind { Root, Area, Vertical, Horizontal };

// Positions are relative to the innermost window or scroll view, because Record adds that origin
// later. Only a Horizontal group advances along x; the other kinds stack downwards.
struct Group {
  GroupKind kind = GroupKind::Root;
  float originX = 0.0f, originY = 0.0f;  // where the group's first element goes
  float cursorX = 0.0f, cursorY = 0.0f;  // where the next element goes
  float usedW = 0.0f, usedH = 0.0f;      // room taken so far, from the origin
  bool any = false;                      // an element was placed (spacing goes between elements)

  bool horizontal() const { return kind == GroupKind::Horizontal; }
};

// At most one click waits at a time. `frame` is the only frame in which it can hit a button.
struct Click {
  Vector2 point;
  int32_t frame = -1;
  bool pending = false;
};

// A window being dragged: the mouse point the last move started from.
struct Drag {
  Vector2 last;
  int32_t frame = -1;  // the frame that last moved it (one move a frame, however often drawn)
};

struct GUIState {
  int32_t frame = -1;  // the frame whose draw list `list` holds
  std::vector<GUIDrawCommand> list;
  Color color = Color::white();
  Color content = Color::white();
  Color background = Color::white();
  bool enabled = true;
  std::vector<Group> groups;
  Click click;
  // Origins of the open windows and scroll views, innermost last (screen coordinates).
  std::vector<Vector2> origins;
  // Keyed by window id and kept across frames, unlike the pass state, because a drag lasts while
  // the button is held.
  std::map<int32_t, Drag> drags;
};

GUIState& S() {
  static GUIState state;
  return state;
}

const std::vector<GUIDrawCommand>& EmptyList() {
  static const std::vector<GUIDrawCommand> empty;
  return empty;
}

// Leaves the draw list, the click and the drags alone, so a second pass in the same frame adds to
// what the first one recorded.
void ResetPass(GUIState& s) {
  s.color = s.content = s.background = Color::white();
  s.enabled = true;
  s.groups.clear();
  s.groups.push_back(Group{});
  s.origins.clear();
}

Vector2 Origin(const GUIState& s) { return s.origins.empty() ? Vector2(0.0f, 0.0f) : s.origins.back(); }

// Starts a fresh draw list (and pass) when a new frame has begun since the last drawing.
GUIState& LiveState() {
  GUIState& s = S();
  int32_t now = Time::frameCount();
  if (s.frame != now) {
    s.frame = now;
    s.list.clear();
    ResetPass(s);
    // A click simulated in frame 7 is meant for frame 8: it survives the first call of frame 8 and
    // is dropped at the first call of frame 9.
    if (s.click.pending && s.click.frame < now) s.click.pending = false;
  }
  // The layout code takes groups.back() without a check, so a root group has to exist from here
  // on.
  if (s.groups.empty()) ResetPass(s);
  return s;
}

// The returned reference points into the draw list and is good only until the next command is
// recorded, which may move the storage.
GUIDrawCommand& Record(GUIDrawKind kind, const Rect& rect, std::string_view text) {
  GUIState& s = LiveState();
  GUIDrawCommand cmd;
  cmd.kind = kind;
  const Vector2 o = Origin(s);
  cmd.rect = Rect(rect.x + o.x, rect.y + o.y, rect.width, rect.height);
  cmd.text = std::string(text);
  cmd.textColor = s.color * s.content;
  cmd.backgroundColor = s.color * s.background;
  cmd.enabled = s.enabled;
  s.list.push_back(std::move(cmd));
  return s.list.back();
}

size_t CodePoints(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9
    // count as one character.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

Vector2 Padded(std::string_view text) {
  Vector2 size = GUI::CalcSize(text);
  return {size.x + 2 * GUI::kPadding, size.y + 2 * GUI::kPadding};
}

bool EndGroup(GroupKind kind, const char* what) {
  GUIState& s = LiveState();
  // The root group is not closable, hence the minimum of two. On a mismatch the stack stays as it
  // is.
  if (s.groups.size() < 2 || s.groups.back().kind != kind) {
    Debug::LogError(std::string("GUILayout: ") + what + " without a matching Begin");
    return false;
  }
  // Copied before the pop, because GetRect must see the parent as the innermost group. An area was
  // placed at a fixed position and so takes no room in its parent.
  Group done = s.groups.back();
  s.groups.pop_back();
  if (kind != GroupKind::Area) {
    // The closed group takes the room its elements used inside its parent.
    GUILayout::GetRect({done.usedW, done.usedH});
  }
  return true;
}

// The group starts where the parent's next element would go, but the parent's cursor does not move
// yet. When the group ends, GetRect adds the same spacing and reserves the room from this same
// corner.
void BeginGroup(GroupKind kind) {
  GUIState& s = LiveState();
  Group& parent = s.groups.back();
  float x = parent.cursorX, y = parent.cursorY;
  if (parent.any) {
    if (parent.horizontal())
      x += GUI::kSpacing;
    else
      y += GUI::kSpacing;
  }
  Group g;
  g.kind = kind;
  g.originX = g.cursorX = x;
  g.originY = g.cursorY = y;
  s.groups.push_back(g);
}

}  // namespace

const char* GUIDrawKindName(GUIDrawKind kind) {
  switch (kind) {
    case GUIDrawKind::Box: return "Box";
    case GUIDrawKind::Label: return "Label";
    case GUIDrawKind::Button: return "Button";
    case GUIDrawKind::Window: return "Window";
    case GUIDrawKind::ScrollView: return "ScrollView";
    case GUIDrawKind::TextArea: return "TextArea";
  }
  return "Label";
}

Color GUI::color() { return LiveState().color; }
void GUI::color(const Color& value) { LiveState().color = value; }
Color GUI::contentColor() { return LiveState().content; }
void GUI::contentColor(const Color& value) { LiveState().content = value; }
Color GUI::backgroundColor() { return LiveState().background; }
void GUI::backgroundColor(const Color& value) { LiveState().background = value; }
bool GUI::enabled() { return LiveState().enabled; }
void GUI::enabled(bool value) { LiveState().enabled = value; }

void GUI::Box(const Rect& position, std::string_view text) { Record(GUIDrawKind::Box, position, text); }

void GUI::Label(const Rect& position, std::string_view text) { Record(GUIDrawKind::Label, position, text); }

bool GUI::Button(const Rect& position, std::string_view text) {
  GUIDrawCommand& cmd = Record(GUIDrawKind::Button, position, text);
  GUIState& s = S();
  // A disabled button neither reports nor uses up the click, so an enabled one drawn later at the
  // same point can still take it.
  if (!cmd.enabled || !s.click.pending || s.click.frame != s.frame) return false;
  if (!cmd.rect.Contains(s.click.point)) return false;
  // Used up by the first button that contains the point, so overlapping buttons do not both report
  // it.
  s.click.pending = false;
  cmd.clicked = true;
  return true;
}

// No typing is handled: the caller gets its own text back.
std::string GUI::TextArea(const Rect& position, std::string_view text) {
  Record(GUIDrawKind::TextArea, position, text);
  return std::string(text);
}

Vector2 GUI::MouseGUIPosition() {
  Vector3 m = Input::mousePosition();
  // Input measures y from the bottom and the GUI from the top: with a screen height of 600, a
  // mouse y of 100 becomes 500.
  return {m.x, static_cast<float>(Screen::height()) - m.y};
}

Rect GUI::Window(int32_t id, const Rect& clientRect, const std::function<void(int32_t)>& func, std::string_view text) {
  GUIState& s = LiveState();
  Rect rect = clientRect;
  const Vector2 o = Origin(s);
  const Vector2 mouse = MouseGUIPosition();
  auto it = s.drags.find(id);
  if (it == s.drags.end()) {
    const Rect title(rect.x + o.x, rect.y + o.y, rect.width, kLineHeight);
    // The press only stores the starting point; the window first moves in a later frame.
    if (s.enabled && Input::GetMouseButtonDown(0) && title.Contains(mouse)) s.drags[id] = Drag{mouse, s.frame};
  } else if (!Input::GetMouseButton(0)) {
    s.drags.erase(it);
  } else if (it->second.frame != s.frame) {
    // Moves by the mouse's travel since the last move: with x at 100, a last point of 150 and the
    // mouse at 160, the result is 110. The caller has to pass the returned rectangle in again next
    // frame, or the window falls back to its old place.
    rect.x += mouse.x - it->second.last.x;
    rect.y += mouse.y - it->second.last.y;
    it->second.last = mouse;
    it->second.frame = s.frame;
  }
  Record(GUIDrawKind::Window, rect, text);
  // The contents: their own origin and a fresh layout at the window's corner.
  s.origins.push_back(Vector2(rect.x + o.x, rect.y + o.y));
  Group area;
  area.kind = GroupKind::Area;
  s.groups.push_back(area);
  const size_t depth = s.groups.size();
  const size_t origins = s.origins.size();
  if (func) func(id);
  GUIState& after = LiveState();
  // Cuts off groups and origins that `func` left open, along with the window's own. The size
  // checks cover a callback that reset the pass, where the stacks are already shorter and resizing
  // would add entries.
  if (after.groups.size() >= depth) after.groups.resize(depth - 1);
  if (after.origins.size() >= origins) after.origins.resize(origins - 1);
  return rect;
}

Vector2 GUI::BeginScrollView(const Rect& position, const Vector2& scrollPosition, const Rect& viewRect) {
  GUIState& s = LiveState();
  const Vector2 o = Origin(s);
  Record(GUIDrawKind::ScrollView, position, "");
  Vector2 scroll = scrollPosition;
  const Rect onScreen(position.x + o.x, position.y + o.y, position.width, position.height);
  const Vector2 wheel = Input::mouseScrollDelta();
  if ((wheel.x != 0.0f || wheel.y != 0.0f) && onScreen.Contains(MouseGUIPosition())) {
    scroll.x += wheel.x * kLineHeight;
    // A positive wheel y scrolls towards the top, since the offset grows downwards.
    scroll.y -= wheel.y * kLineHeight;
  }
  // Content 500 wide in a 200 wide view scrolls from 0 to 300. The inner maximum keeps the upper
  // bound at 0 for content smaller than the view, as std::clamp needs ordered bounds.
  scroll.x = std::clamp(scroll.x, 0.0f, std::max(0.0f, viewRect.width - position.width));
  scroll.y = std::clamp(scroll.y, 0.0f, std::max(0.0f, viewRect.height - position.height));
  // Puts the scrolled-to content point at the view's corner: with the view at y 50, content
  // starting at 0 and a scroll of 30, the origin is 20, so an element at y 30 appears at 50. No
  // layout group is opened, so layout calls continue from the current group's cursor.
  s.origins.push_back(Vector2(onScreen.x - viewRect.x - scroll.x, onScreen.y - viewRect.y - scroll.y));
  return scroll;
}

void GUI::EndScrollView() {
  GUIState& s = LiveState();
  if (s.origins.empty()) {
    Debug::LogError("GUI: EndScrollView without a matching BeginScrollView");
    return;
  }
  s.origins.pop_back();
}

void GUI::BeginPass() { ResetPass(LiveState()); }

// Empty text still measures one line, and a trailing newline adds another. "ab\nabcd" is four
// characters wide and two lines high; a carriage return before the newline is not counted.
Vector2 GUI::CalcSize(std::string_view text) {
  size_t widest = 0, lines = 1;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    widest = std::max(widest, CodePoints(line));
    if (end == std::string_view::npos) break;
    ++lines;
    start = end + 1;
  }
  return {static_cast<float>(widest) * kCharWidth, static_cast<float>(lines) * kLineHeight};
}

const std::vector<GUIDrawCommand>& GUI::DrawList() {
  GUIState& s = S();
  // Reads the state directly, so that looking at the list does not start a new frame. A list left
  // from an earlier frame is reported as empty.
  return s.frame == Time::frameCount() ? s.list : EmptyList();
}

std::vector<std::string> GUI::DrawnTexts(GUIDrawKind kind) {
  std::vector<std::string> out;
  for (const auto& cmd : DrawList()) {
    if (cmd.kind == kind) out.push_back(cmd.text);
  }
  return out;
}

void GUI::ClearDrawList() { S().list.clear(); }

void GUI::SimulateClick(const Vector2& point) {
  GUIState& s = S();
  s.click.point = point;
  // Aimed at the next frame, so buttons still to be drawn in the current one do not take it. A
  // second call before then replaces the first.
  s.click.frame = Time::frameCount() + 1;
  s.click.pending = true;
}

void GUI::Reset() { S() = GUIState{}; }

void GUILayout::Label(std::string_view text) { GUI::Label(GetRect(GUI::CalcSize(text)), text); }

void GUILayout::Box(std::string_view text) { GUI::Box(GetRect(Padded(text)), text); }

bool GUILayout::Button(std::string_view text) { return GUI::Button(GetRect(Padded(text)), text); }

// Does not count as an element, so a leading space brings no extra spacing. Between elements the
// usual spacing is added on top: after one 20 high, Space(10) puts the next at 30 plus kSpacing.
void GUILayout::Space(float pixels) {
  GUIState& s = LiveState();
  Group& g = s.groups.back();
  if (g.horizontal()) {
    g.cursorX += pixels;
    g.usedW = std::max(g.usedW, g.cursorX - g.originX);
  } else {
    g.cursorY += pixels;
    g.usedH = std::max(g.usedH, g.cursorY - g.originY);
  }
}

void GUILayout::BeginVertical() { BeginGroup(GroupKind::Vertical); }
void GUILayout::EndVertical() { EndGroup(GroupKind::Vertical, "EndVertical"); }
void GUILayout::BeginHorizontal() { BeginGroup(GroupKind::Horizontal); }
void GUILayout::EndHorizontal() { EndGroup(GroupKind::Horizontal, "EndHorizontal"); }

// Only the corner of the rectangle is used; its width and height neither clip nor wrap the
// contents. The parent's cursor stays where it was.
void GUILayout::BeginArea(const Rect& screenRect) {
  GUIState& s = LiveState();
  Group g;
  g.kind = GroupKind::Area;
  g.originX = g.cursorX = screenRect.x;
  g.originY = g.cursorY = screenRect.y;
  s.groups.push_back(g);
}

void GUILayout::EndArea() { EndGroup(GroupKind::Area, "EndArea"); }

// Reserves the next slot and advances the cursor along the group's direction. In a horizontal
// group, elements 30 and 50 wide start at 0 and 30 plus kSpacing, giving a used width of 80 plus
// kSpacing and the height of the taller one.
Rect GUILayout::GetRect(const Vector2& size) {
  GUIState& s = LiveState();
  Group& g = s.groups.back();
  float x = g.cursorX, y = g.cursorY;
  if (g.any) {
    if (g.horizontal())
      x += GUI::kSpacing;
    else
      y += GUI::kSpacing;
  }
  Rect r(x, y, size.x, size.y);
  if (g.horizontal())
    g.cursorX = x + size.x;
  else
    g.cursorY = y + size.y;
  g.usedW = std::max(g.usedW, x + size.x - g.originX);
  g.usedH = std::max(g.usedH, y + size.y - g.originY);
  g.any = true;
  return r;
}

}  // namespace engine
