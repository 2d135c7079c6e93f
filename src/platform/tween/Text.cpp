/*
 * Shows a growing part of a text while a tween runs. DOText builds a function tween whose apply
 * step asks TypedPrefix for the cut at the eased fraction and hands it to the setter. Counting and
 * cutting both go through Walk, so they agree on what is a character and what is a tag.
 */
#include "platform/tween/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tween {
namespace {

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray continuation or bad byte counts as one character
}

// Length of the tag starting at text[i] (a '<'), or 0 when it is no tag.
size_t TagLength(std::string_view text, size_t i) {
  // An empty pair of angle brackets is no tag, and neither is a '<' that meets another '<' before
  // a '>'; it is then typed as an ordinary character.
  size_t close = text.find('>', i + 1);
  if (close == std::string_view::npos || close == i + 1) return 0;
  size_t open = text.find('<', i + 1);
  if (open != std::string_view::npos && open < close) return 0;
  return close - i + 1;
}

template <class Fn>
void Walk(std::string_view text, bool richText, Fn fn) {
  size_t i = 0;
  while (i < text.size()) {
    if (richText && text[i] == '<') {
      if (size_t n = TagLength(text, i)) {
        fn(text.substr(i, n), true);
        i += n;
        continue;
      }
    }
    // A sequence cut off by the end of the text is taken as the bytes that are left.
    size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    fn(text.substr(i, n), false);
    i += n;
  }
}

}  // namespace

int CountTypedCharacters(std::string_view text, bool richText) {
  int count = 0;
  Walk(text, richText, [&](std::string_view, bool tag) { count += tag ? 0 : 1; });
  return count;
}

std::string TypedPrefix(std::string_view text, float fraction, bool richText) {
  // The negated test also turns NaN into 0.
  if (!(fraction > 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  const int total = CountTypedCharacters(text, richText);
  // The small addend keeps a product that rounds to just under a whole number from losing a
  // character. For Hello at 0.5, floor(2.5001) shows 2 characters.
  const int shown = static_cast<int>(std::floor(fraction * static_cast<float>(total) + 1e-4f));
  std::string out;
  out.reserve(text.size());
  int seen = 0;
  Walk(text, richText, [&](std::string_view piece, bool tag) {
    if (tag) {
      out.append(piece);
    } else if (seen < shown) {
      out.append(piece);
      ++seen;
    }
  });
  return out;
}

FunctionTweenerPtr DOText(engine::Object* target, std::function<void(const std::string&)> setter, std::string text,
                          float duration, bool richText) {
  if (target != nullptr && target->destroyed()) return nullptr;
  auto shared = std::make_shared<std::string>(std::move(text));
  auto t = std::make_shared<FunctionTweener>(
      FunctionTweener::Startup_{},
      [shared, richText, setter = std::move(setter)](float e, int32_t) {
        if (setter) setter(TypedPrefix(*shared, e, richText));
      },
      duration);
  if (target != nullptr) t->SetTarget(target);
  Tweens::Register(t);
  return t;
}

}  // namespace tween
