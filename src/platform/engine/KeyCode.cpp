/*
 * Turns key codes into names and back by scanning one table, built on first use from the
 * ENGINE_KEY_CODES list; a number counts as a key code when that scan finds it.
 */
#include "platform/engine/KeyCode.h"

#include "platform/engine/AsciiCase.h"

namespace engine {

const std::vector<KeyCodeEntry>& KeyCodes() {
  static const std::vector<KeyCodeEntry> table = {
#define ENGINE_KEY_ENTRY(name, value) {#name, KeyCode::name},
      ENGINE_KEY_CODES(ENGINE_KEY_ENTRY)
#undef ENGINE_KEY_ENTRY
  };
  return table;
}

const char* KeyCodeName(KeyCode code) {
  // When entries share a code, the first listed gives the name.
  for (const auto& e : KeyCodes()) {
    if (e.code == code) return e.name;
  }
  return nullptr;
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  for (const auto& e : KeyCodes()) {
    if (AsciiEqualsIgnoreCase(name, e.name)) return e.code;
  }
  return std::nullopt;
}

bool IsKeyCode(int32_t value) { return KeyCodeName(static_cast<KeyCode>(value)) != nullptr; }

}  // namespace engine
