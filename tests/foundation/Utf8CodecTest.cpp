/*
 * Compares the codec with byte strings written out by hand, in both directions: code points go to
 * UTF-8 through a raw buffer and through an appended string, and UTF-16 bytes of either order come
 * back as UTF-8, with U+FFFD in place of what does not pair up.
 */
#include "foundation/Utf8Codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Codec, EncodesEachLengthAtItsBoundaries) {
  struct Case {
    uint32_t cp;
    std::string utf8;
  };
  const Case cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Four bytes are enough for the longest form, and leave no room for a terminator, so the
    // returned length must bound the string.
    char buf[4];
    const size_t n = Utf8Codec::EncodeInto(c.cp, buf);
    EXPECT_EQ(std::string(buf, n), c.utf8) << std::hex << c.cp;
    std::string appended = "x";
    Utf8Codec::AppendUtf8(appended, c.cp);
    EXPECT_EQ(appended, "x" + c.utf8) << std::hex << c.cp;
  }
}

TEST(Utf8Codec, FromUtf16InBothByteOrders) {
  struct Case {
    std::string bytes;
    bool bigEndian;
    std::string utf8;
  };
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Inputs with a zero byte need an
  // explicit length, or the literal would end there.
  const Case cases[] = {
      {std::string("A\0", 2), false, "A"},
      {std::string("\0A", 2), true, "A"},
      {"\x60\x4F", false, "\xE4\xBD\xA0"},
      {std::string("\xD8\x3D\xDE\x00", 4), true, "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      {std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},
      {std::string("\x3D\xD8"
                   "A\0",
                   4),
       false,
       "\xEF\xBF\xBD"
       "A"},                                                // a lone high surrogate
      {std::string("\x00\xDE", 2), false, "\xEF\xBF\xBD"},  // a lone low surrogate
      {std::string("A\0B", 3), false, "A\xEF\xBF\xBD"},     // a stray last byte
      {"", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Codec::FromUtf16(c.bytes, c.bigEndian), c.utf8);
}

}  // namespace
