#pragma once
// Typing text out over time: the text shown grows by whole characters (UTF-8 sequences are
// never cut). With rich text, markup tags (<b>, </color>, ...) are not counted as characters
// and are all kept, so the markup of the part shown stays balanced.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Object.h"
#include "platform/tween/Tweener.h"

namespace tween {

// The part of `text` shown at `fraction` (0 to 1) of the typing.
std::string TypedPrefix(std::string_view text, float fraction, bool richText = true);
// Number of characters that typing counts in `text`.
int CountTypedCharacters(std::string_view text, bool richText = true);

// Hands the growing text to `setter` over `duration`. With a target, the tween has that target
// (a null or destroyed target gives an empty handle).
FunctionTweenerPtr DOText(engine::Object* target, std::function<void(const std::string&)> setter, std::string text,
                          float duration, bool richText = true);

}  // namespace tween
