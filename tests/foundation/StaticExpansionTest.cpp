// Ids, hashes, compressed text, time, colour and number texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "foundation/StaticExpansion.h"
#include "platform/engine/Color.h"

using KivUtils::LocalDateTime;
using KivUtils::ObjectUtils;
using KivUtils::StaticExpansion;

namespace {

TEST(StaticExpansion, UniqueIdsUseAll32BitsAndAreNeverZero) {
  // 2,000 ids of 32 random bits repeat with a chance of about 1 in 2,000; ids made of four hex
  // characters (65,536 values) would repeat almost surely.
  std::set<int32_t> seen;
  bool outsideHexText = false, negative = false;
  for (int i = 0; i < 2000; ++i) {
    int32_t id = StaticExpansion::UniqueID();
    EXPECT_NE(id, 0);
    // The bounds are 0x30303030 and 0x66666666, the characters "0000" and "ffff" read as numbers.
    // An id made of four hex characters would lie between them and be positive, so both flags
    // would stay false.
    outsideHexText = outsideHexText || id < 808464432 || id > 1717986918;
    negative = negative || id < 0;
    seen.insert(id);
  }
  // One repeat is tolerated, so a rare chance collision does not fail the run.
  EXPECT_GE(seen.size(), 1999u);
  EXPECT_TRUE(outsideHexText);
  EXPECT_TRUE(negative);
}

TEST(StaticExpansion, LongIdsAndGuidTexts) {
  int64_t lid = ObjectUtils::UniqueLID();
  for (int b = 0; b < 8; ++b) {
    // The number is eight ASCII characters packed into 64 bits; the shift and mask take out byte
    // b, which must be a lowercase hex digit.
    char c = static_cast<char>((lid >> (8 * b)) & 0xFF);
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  }
  std::string g = StaticExpansion::NewGuidText();
  ASSERT_EQ(g.size(), 36u);
  EXPECT_EQ(g[8], '-');
  // Index 14 opens the third group, after 8 + 1 + 4 + 1 characters; a 4 there marks a random
  // (version 4) GUID.
  EXPECT_EQ(g[14], '4');
}

TEST(StaticExpansion, Md5AndItsNumber) {
  EXPECT_EQ(StaticExpansion::MD5(""), "D4-1D-8C-D9-8F-00-B2-04-E9-80-09-98-EC-F8-42-7E");
  EXPECT_EQ(StaticExpansion::MD5("abc"), "90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72");
  uint64_t expect;
  // The number is made from the first eight characters of the dashed text, dashes included, not
  // from the digest's bytes.
  std::memcpy(&expect, "90-01-50", 8);
  EXPECT_EQ(StaticExpansion::StringToUInt64("abc"), expect);
}

TEST(StaticExpansion, CompressedTextRoundTripsAndRefusesBadInput) {
  std::string text = "2026-01-01 10:00:00[Info]:\xE9\xBA\xBB\xE5\xB0\x86 error line\n";
  std::string packed = StaticExpansion::CompressText(text);
  std::vector<uint8_t> gz = StaticExpansion::Base64Decode(packed);
  ASSERT_GE(gz.size(), 2u);
  EXPECT_EQ(gz[0], 0x1F);  // a gzip stream
  EXPECT_EQ(gz[1], 0x8B);
  EXPECT_EQ(StaticExpansion::DecompressText(packed), text);
  EXPECT_EQ(StaticExpansion::DecompressText(StaticExpansion::CompressText("")), "");
  EXPECT_EQ(StaticExpansion::Base64Encode(reinterpret_cast<const uint8_t*>("ab"), 2), "YWI=");
  // In turn: a length that is no multiple of four, a space inside, padding before the end, and
  // valid Base64 of "abc" that is no gzip stream.
  for (const char* bad : {"abc", "YW I=", "Y=WI", "YWJj"})
    EXPECT_THROW(StaticExpansion::DecompressText(bad), std::invalid_argument) << bad;
  // A gzip stream ends in eight bytes of checksum and length. Dropping six leaves the compressed
  // data whole but the trailer short, which must still be refused.
  std::string cut = StaticExpansion::Base64Encode(gz.data(), gz.size() - 6);
  EXPECT_THROW(StaticExpansion::DecompressText(cut), std::invalid_argument);
}

TEST(StaticExpansion, FilesAsTextAndStream) {
  std::string path = ::testing::TempDir() + "se_file.txt";
  { std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFhi\xFF"; }
  // Text reading drops the three-byte mark and turns the invalid 0xFF into U+FFFD, while the
  // stream keeps the raw bytes: 3 + 2 + 1 = 6.
  EXPECT_EQ(StaticExpansion::ReadFileString(path), "hi\xEF\xBF\xBD");
  auto stream = StaticExpansion::ReadFileStream(path);
  EXPECT_EQ(stream.str().size(), 6u);
  try {
    StaticExpansion::ReadFileString(path + ".missing");
    ADD_FAILURE();
  } catch (const std::ios_base::failure& e) {
    EXPECT_STREQ(e.what(), "This is not a file format string !");
  }
}

class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer from getenv. had_ tells an unset TZ from
    // an empty one, so TearDown can restore either.
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
    setenv("TZ", "CST-8", 1);  // a fixed UTC+8 zone without tz data files
    tzset();
  }
  void TearDown() override {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(LocalZone, TimeConversions) {
  using namespace std::chrono;
  // A LocalDateTime counts local wall-clock time from the epoch, so ToUtc has to take the zone's
  // eight hours off again.
  LocalDateTime t = StaticExpansion::Utc2DateTime(0);
  EXPECT_EQ(duration_cast<hours>(t.time_since_epoch()).count(), 8);  // 1970-01-01 08:00 local
  EXPECT_DOUBLE_EQ(StaticExpansion::ToUtc(t), 0.0);
  LocalDateTime f = StaticExpansion::Utc2Date(1700000000.25);
  EXPECT_DOUBLE_EQ(StaticExpansion::ToUtc(f), 1700000000.25);
  int64_t then = 1700000000;
  LocalDateTime base = StaticExpansion::Utc2DateTime(static_cast<int32_t>(then));
  // The first argument is local time, the second UTC seconds. Units are cut, not rounded: 27 hours
  // give 1 day, 5.5 hours give 5 and 30 minutes give 0.
  EXPECT_EQ(StaticExpansion::TimeToNow(base + hours(27), then), "1天前");
  EXPECT_EQ(StaticExpansion::TimeToNow(base + hours(5) + minutes(30), then), "5小时前");
  EXPECT_EQ(StaticExpansion::TimeToNow(base + minutes(30), then), "0小时前");
  EXPECT_EQ(StaticExpansion::TimeToNow(base - hours(3), then), "-3小时前");
}

TEST(StaticExpansion, ColourTexts) {
  engine::Color red(1, 0, 0, 1);
  EXPECT_EQ(StaticExpansion::ToRGB(red, false), "FF0000");
  EXPECT_EQ(StaticExpansion::ToRGB(red, true), "#FF0000");
  // Channels are clamped, scaled by 255 and cut: 0.5 gives 127.5, hence 7F, while 2 gives FF and
  // -1 gives 00.
  EXPECT_EQ(StaticExpansion::ToRGBA(engine::Color(0.5f, 2, -1, 0.5f), false), "7FFF007F");
  engine::Color c(0.2f, 0.4f, 0.6f, 0.5f);
  engine::Color white = StaticExpansion::ChangeColorBrightness(c, 1);
  EXPECT_FLOAT_EQ(white.r, 1);
  EXPECT_FLOAT_EQ(white.b, 1);
  // Brightening leaves alpha alone, but alpha passes through a byte, so 0.5 returns as 127 / 255.
  EXPECT_FLOAT_EQ(white.a, 127 / 255.0f);
  engine::Color black = StaticExpansion::ChangeColorBrightness(c, -5);
  EXPECT_FLOAT_EQ(black.g, 0);
  EXPECT_FLOAT_EQ(black.a, 127 / 255.0f);
}

TEST(StaticExpansion, NumberAndCharacterTexts) {
  // Digits are spelled one by one, without words for hundreds or tens.
  EXPECT_EQ(StaticExpansion::ToSuperNum(205), "二零五");
  EXPECT_EQ(StaticExpansion::ToSuperNum(0), "零");
  EXPECT_THROW(StaticExpansion::ToSuperNum(-1), std::invalid_argument);
  // INT32_MIN is here because its positive counterpart does not fit in int32_t, so plain negation
  // would overflow.
  struct {
    int32_t n;
    const char* text;
  } money[] = {{0, "0"},          {999, "999"},
               {1000, "1,000"},   {1234567, "1,234,567"},
               {-1234, "-1,234"}, {INT32_MIN, "-2,147,483,648"}};
  for (const auto& m : money) EXPECT_EQ(StaticExpansion::ToMoney(m.n), m.text);
  EXPECT_EQ(StaticExpansion::ChineseLength("a1"), 2);
  EXPECT_EQ(StaticExpansion::ChineseLength("\xE9\xBA\xBB\xE5\xB0\x86"), 4);
  EXPECT_EQ(StaticExpansion::ChineseLength("?"), 2);
  EXPECT_EQ(StaticExpansion::ChineseLength(""), 0);
  EXPECT_EQ(StaticExpansion::RandomChineseCharacters(0), "");
  std::string r = StaticExpansion::RandomChineseCharacters(5);
  ASSERT_EQ(r.size(), 15u);
  EXPECT_EQ(StaticExpansion::ChineseLength(r), 10);
  // The extension must stand at the very end, after a dot, in either case.
  struct {
    const char* name;
    bool bundle;
  } names[] = {{"ui/panel.asset", true}, {"ROLE.OBJECT", true}, {"tiles.unity3d", true},
               {"a.txt", false},         {"asset", false},      {"x.asset.bak", false}};
  for (const auto& n : names) EXPECT_EQ(StaticExpansion::IsAssetBundle(n.name), n.bundle) << n.name;
  EXPECT_TRUE(StaticExpansion::isURL("see HTTPS://x.cn"));
  EXPECT_TRUE(StaticExpansion::isURL("ftp://a"));
  EXPECT_FALSE(StaticExpansion::isURL("http:/x"));
}

}  // namespace
