#pragma once
// Names that scripts supply for the stored settings' files (store ids, the login server and the
// user name) become parts of file paths. A part that could leave the stores' folder is refused.
#include <string>
#include <string_view>

namespace UserStorePaths {

// Why `part` cannot be one path part ("" when it can): it must not hold "/", "\\" or a zero
// byte, nor be "." or ".."; an empty part is refused only when `allowEmpty` is false.
std::string Problem(std::string_view part, bool allowEmpty);

// `folder` and `rest` joined by exactly one "/" ("" folder: `rest` alone).
std::string Join(const std::string& folder, const std::string& rest);

}  // namespace UserStorePaths
