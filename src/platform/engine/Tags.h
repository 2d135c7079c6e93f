#pragma once
// The project's tag list: the engine's built-in tags and the game's own. Objects may carry any
// tag text (object templates name their own); this list is what the project declares, for tools
// and scripts that ask whether a tag is known.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Tags {
 public:
  static constexpr const char* Untagged = "Untagged";
  static const std::vector<std::string>& All();
  static bool IsDefined(std::string_view tag);
};

}  // namespace engine
