/*
 * Helpers on top of the engine layer: attaching and finding objects in a transform tree, turning
 * comma-separated text into colours, and reading the wall clock. Both colour parsers work in two
 * stages: FourParts cuts the text into views, then each part is parsed in turn, and the first bad
 * one ends the call through BadPart with an exception. The functions keep no state between calls.
 */
#include "core/GameUtilCore.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/NumberText.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"

namespace {

// The first four comma-separated parts; throws when the text has fewer.
std::array<std::string_view, 4> FourParts(std::string_view text, const char* what) {
  // These are views into the caller's text, not copies, so they must be used while that text is
  // alive.
  std::array<std::string_view, 4> parts;
  size_t begin = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // "1,2,3" (size 5) leaves begin at 6 after the third part and throws. "1,2,3," (size 6) leaves
    // it at 6 too, which passes and yields an empty fourth part for the number parser to judge.
    if (begin > text.size()) {
      throw std::invalid_argument(std::string(what) + ": \"" + std::string(text) +
                                  "\" does not have four comma-separated parts");
    }
    const size_t comma = text.find(',', begin);
    const size_t end = comma == std::string_view::npos ? text.size() : comma;
    parts[i] = text.substr(begin, end - begin);
    begin = end + 1;  // past the end of the text when there was no comma
  }
  return parts;
}

// Because this never returns, callers may dereference the parsed value straight after their check.
[[noreturn]] void BadPart(const char* what, std::string_view text, std::string_view part, const char* expected) {
  throw std::invalid_argument(std::string(what) + ": \"" + std::string(part) + "\" in \"" + std::string(text) +
                              "\" is not " + expected);
}

}  // namespace

engine::GameObject* GameUtilCore::SetChild(engine::GameObject* parent, engine::GameObject* child) {
  if (!engine::IsAlive(parent) || !engine::IsAlive(child)) return child;
  engine::Transform* t = child->transform();
  t->SetParent(parent->transform(), false);
  t->localPosition(engine::Vector3::zero());
  t->localRotation(engine::Quaternion::identity());
  t->localScale(engine::Vector3::one());
  child->layer(parent->layer());
  return child;
}

engine::Transform* GameUtilCore::findChildsByName(engine::Transform* root, std::string_view name) {
  if (!engine::IsAlive(root)) return nullptr;
  // An explicit stack, so that a very deep tree cannot overflow the call stack. Children are
  // pushed last to first so that the first child comes off first.
  std::vector<engine::Transform*> pending{root};
  // With children A and B under the root, B is pushed before A, so A and its whole subtree are
  // popped before B.
  while (!pending.empty()) {
    engine::Transform* t = pending.back();
    pending.pop_back();
    engine::GameObject* go = t->gameObject();
    if (go != nullptr && go->name() == name) return t;
    for (int32_t i = t->childCount() - 1; i >= 0; --i) {
      engine::Transform* child = t->GetChild(i);
      if (engine::IsAlive(child)) pending.push_back(child);
    }
  }
  return nullptr;
}

engine::Color32 GameUtilCore::StringToColor32(std::string_view strColor) {
  if (strColor.empty()) return engine::Color32(255, 255, 255, 255);
  static constexpr const char* kWhat = "StringToColor32";
  const auto parts = FourParts(strColor, kWhat);
  std::array<uint8_t, 4> bytes{};
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto v = NumberText::ParseInt64(parts[i]);
    // The range is tested before the cast, since 256 would otherwise wrap to 0 in a uint8_t.
    if (!v || *v < 0 || *v > 255) BadPart(kWhat, strColor, parts[i], "an integer from 0 to 255");
    bytes[i] = static_cast<uint8_t>(*v);
  }
  return engine::Color32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

engine::Color GameUtilCore::StringToColor(std::string_view strColor) {
  if (strColor.empty()) return engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
  static constexpr const char* kWhat = "StringToColor";
  const auto parts = FourParts(strColor, kWhat);
  std::array<float, 4> channels{};
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto v = NumberText::ParseDouble(parts[i]);
    // Only parsing is checked, not range: "2,0,0,1" gives a red of 2.
    if (!v) BadPart(kWhat, strColor, parts[i], "a number");
    channels[i] = static_cast<float>(*v);
  }
  return engine::Color(channels[0], channels[1], channels[2], channels[3]);
}

int64_t GameUtilCore::CurrentTimeMillis() { return engine::Clock::Instance().UtcWallClockMs(); }
