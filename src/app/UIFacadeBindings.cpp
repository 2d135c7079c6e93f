// AppUIExtend as scripts see it.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppBindings.h"
#include "app/AppUIExtend.h"
// Object templates name the UI gradient; including it here keeps its registration in the app.
#include "effects/GradientEffect.h"
#include "platform/lua/Stack.h"

namespace {

// The text form of a script value in a placeholder list; nothing for values without one.
std::optional<std::string> TextForm(const lua::Any& v) {
  // Covers text, booleans and the four number types; a nil, table or other value ends at the
  // nullopt below.
  const auto& s = v.storage();
  if (const std::string* t = std::get_if<std::string>(&s)) return *t;
  if (const bool* b = std::get_if<bool>(&s)) return std::string(*b ? "True" : "False");
  if (std::holds_alternative<double>(s) || std::holds_alternative<float>(s) || std::holds_alternative<int32_t>(s) ||
      std::holds_alternative<int64_t>(s)) {
    // All four number types go through double, so an int and a float of the same value read alike.
    const double d = v.number();
    char buf[64];
    // The range test comes first because casting a double outside the long long range is
    // undefined; NaN fails it as well. Whole numbers print without a fraction: 3.0 gives "3", 2.5
    // takes the other branch and gives "2.5", and 1e15 is just out of range and gives "1e+15".
    if (d > -1e15 && d < 1e15 && d == static_cast<double>(static_cast<long long>(d)))
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    else
      std::snprintf(buf, sizeof buf, "%.15g", d);
    return std::string(buf);
  }
  return std::nullopt;
}

// A component as the most specific class scripts know: a transform of any kind as a transform
// (so a rect transform is one even where its own class is not registered), else as itself.
constexpr const char* kGridArgs = "invalid arguments to method: AppUIExtend.SetGridHeight";

// The text checks and operations read a nil text as the empty text.
using Text = std::optional<std::string>;
// The result refers either to the string inside s or to the static empty one, so it must not be
// kept longer than s.
const std::string& Or(const Text& s) {
  static const std::string kEmpty;
  return s ? *s : kEmpty;
}

// The cast picks which pointer type is wrapped, and with it the class scripts see. A null
// component fails the cast and is wrapped as a plain component pointer.
lua::Any Found(engine::Component* c) {
  if (auto* t = dynamic_cast<engine::Transform*>(c)) return lua::Any(t);
  return lua::Any(c);
}

}  // namespace

// Member pointers are bound directly where the signature already suits scripts; lambdas adapt the
// rest, turning nil text into empty text or narrowing a component. SetGridHeight is registered
// three times: the two-argument form, whose height defaults to 0, does the work, while the forms
// with none and three only throw kGridArgs.
void RegisterUIFacadeBindings(lua::Binder& b) {
  b.cls<AppUIExtend>("AppUIExtend")
      .ctor<>()
      .fn("Release", &AppUIExtend::Release)
      .fn("GetComponent",
          [](engine::GameObject* go, const std::string& type) { return Found(AppUIExtend::GetComponent(go, type)); })
      .fn("GetComponentInChildren",
          [](engine::GameObject* go, const std::string& type) {
            return Found(AppUIExtend::GetComponentInChildren(go, type));
          })
      .fn("GetTransAlpha", &AppUIExtend::GetTransAlpha)
      .fn("setTransAlpha", &AppUIExtend::setTransAlpha)
      .fn("AddChild", &AppUIExtend::AddChild)
      .fn("SetChild", &AppUIExtend::SetChild)
      .fn("SetMainCameraEnable", &AppUIExtend::SetMainCameraEnable)
      .fn(
          "SetGridHeight",
          [](engine::Component* grid, int32_t addH) {
            // Scripts hand over a plain component, so the cast finds the grid; any other kind of
            // component reaches SetGridHeight as null.
            AppUIExtend::SetGridHeight(dynamic_cast<engine::ui::GridLayoutGroup*>(grid), addH);
          },
          int32_t{0})
      // Argument lists of another length get the method's own error text.
      .fn("SetGridHeight", []() { throw std::invalid_argument(kGridArgs); })
      .fn("SetGridHeight", [](lua::Any, lua::Any, lua::Any) { throw std::invalid_argument(kGridArgs); })
      .fn("getScenePrefix", &AppUIExtend::getScenePrefix)
      .fn("getFixPosition", &AppUIExtend::getFixPosition)
      .fn("getFixPosotionAuto", &AppUIExtend::getFixPosotionAuto)
      .fn("V3Multiplication", &AppUIExtend::V3Multiplication)
      .fn("CleanChildGo", &AppUIExtend::CleanChildGo)
      .fn("ColorToHex", [](engine::Color c) { return AppUIExtend::ColorToHex(engine::Color32(c)); })
      .fn("HexToColor", &AppUIExtend::HexToColor)
      .fn("findChildsByName", &AppUIExtend::findChildsByName)
      .fn("getChildText", [](engine::Transform* t) -> engine::Component* { return AppUIExtend::getChildText(t); })
      .fn("ChangeLayer", &AppUIExtend::ChangeLayer)
      .fn("PropsReplace",
          [](const Text& str, lua::Table values) {
            // An invalid table leaves the list empty, so PropsReplace still runs on the text.
            std::vector<std::optional<std::string>> list;
            if (values.valid()) {
              // Script arrays start at 1 and the walk stops at the first nil, so {"a", nil, "b"}
              // yields one entry.
              for (int i = 1;; ++i) {
                lua::Any v = values.Get<lua::Any>(i);
                if (v.isNil()) break;
                // A value without a text form still takes its place as an empty optional. Skipping
                // it would shift the later values: {"a", {}, 5} becomes "a", nothing, "5".
                list.push_back(TextForm(v));
              }
            }
            return AppUIExtend::PropsReplace(Or(str), list);
          })
      .fn("hasFaceCount", [](const Text& s) { return AppUIExtend::hasFaceCount(Or(s)); })
      .fn("IsHasFace", [](const Text& s) { return AppUIExtend::IsHasFace(Or(s)); })
      .fn("IsHasUILink", [](const Text& s) { return AppUIExtend::IsHasUILink(Or(s)); })
      .fn("IsHasVoice", [](const Text& s) { return AppUIExtend::IsHasVoice(Or(s)); })
      .fn("isRedPacket", [](const Text& s) { return AppUIExtend::isRedPacket(Or(s)); })
      .fn("IsFullFace", [](const Text& s) { return AppUIExtend::IsFullFace(Or(s)); })
      .fn("IsFullPorps", [](const Text& s, int32_t limit) { return AppUIExtend::IsFullPorps(Or(s), limit); })
      .fn("IsHasNewline", [](const Text& s) { return AppUIExtend::IsHasNewline(Or(s)); })
      .fn("getStrLen", [](const Text& s) { return AppUIExtend::getStrLen(Or(s)); })
      .fn("getSubstring", [](const Text& s, int32_t startIndex,
                             int32_t length) { return AppUIExtend::getSubstring(Or(s), startIndex, length); })
      .fn("getVoiceStr", [](const Text& s) { return AppUIExtend::getVoiceStr(Or(s)); })
      .fn("insertTextReturnFlag",
          [](engine::Component* text, int32_t faceSize, int32_t lineWidth, const Text& str) {
            // A component that is not a Text arrives as null, while a nil string arrives as "".
            return AppUIExtend::insertTextReturnFlag(dynamic_cast<engine::ui::Text*>(text), faceSize, lineWidth,
                                                     Or(str));
          })
      .fn("insertReturnFlag",
          [](engine::Component* input, int32_t faceSize, int32_t lineWidth) {
            // Takes no string argument, unlike insertTextReturnFlag; a component that is not an
            // InputField is passed on as null.
            return AppUIExtend::insertReturnFlag(dynamic_cast<engine::ui::InputField*>(input), faceSize, lineWidth);
          })
      .fn("FormatText", [](engine::Component* text, int32_t faceSize, int32_t lineWidth, const Text& str) {
        // Same narrowing as insertTextReturnFlag: null for a component of another kind, "" for nil
        // text.
        return AppUIExtend::FormatText(dynamic_cast<engine::ui::Text*>(text), faceSize, lineWidth, Or(str));
      });
}
