// The single-value codec, the XML and binary record forms, the general conversion, and the
// JSON helpers of StaticExpansion.
#include <gtest/gtest.h>

#include "foundation/StaticExpansion.h"

using KivUtils::StaticExpansion;

namespace serialtest {
struct Part {
  int32_t Id = 0;
  std::string tag;
};
MJ_RECORD(Part, Id, tag)

enum class Mode { Off, On };
MJ_ENUM(Mode, Off, On)

struct Vec3 {
  // No MJ_RECORD names these fields, yet the single-value codec writes them as three 4-byte
  // floats, and the record forms carry the struct inside Settings.
  float x = 0, y = 0, z = 0;
};

// Has one field of each kind the record forms must carry: text, numbers, flag, enum, lists, map,
// optional record and plain struct. A new kind belongs here, in Sample and in ExpectSame.
struct Settings {
  std::string name = "default";
  int32_t level = 0;
  double ratio = 0;
  bool sound = true;
  uint64_t big = 0;
  Mode mode = Mode::Off;
  std::vector<int32_t> ids;
  std::map<std::string, std::string> texts;
  std::vector<Part> parts;
  std::optional<Part> extra;
  Vec3 pos;
};
MJ_RECORD(Settings, name, level, ratio, sound, big, mode, ids, texts, parts, extra, pos)

enum class Color2 { Red, Green };
MJ_ENUM(Color2, Red, Green)
enum class Color3 { Green, Red, Blue };
// The shared names have different values, Red being 0 in Color2 and 1 in Color3, so pairing the
// two enums by value instead of by name would show. Blue has no partner in Color2.
MJ_ENUM(Color3, Green, Red, Blue)
inline std::string_view MjEnumDescription(Color2*, Color2 v) { return v == Color2::Red ? "红" : ""; }
}  // namespace serialtest

namespace {
using serialtest::Settings;

// Picks values that are easily damaged: XML special characters in the name, the largest uint64_t,
// a fraction with no exact binary form, and an empty tag.
Settings Sample() {
  Settings s;
  s.name = "a<b&\"c\"";
  s.level = -3;
  s.ratio = 0.1;
  s.big = 18446744073709551615u;
  s.mode = serialtest::Mode::On;
  s.ids = {1, 2};
  s.texts = {{"k", "v"}};
  s.parts = {{1, "x"}, {2, ""}};
  s.extra = serialtest::Part{9, "e"};
  s.pos = {1, 2.5f, -3};
  return s;
}

// Compares with exact equality, floating-point fields included. It reads parts[0] once the sizes
// agree, so both sides need at least one part. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void ExpectSame(const Settings& a, const Settings& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.ratio, b.ratio);
  EXPECT_EQ(a.sound, b.sound);
  EXPECT_EQ(a.big, b.big);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.ids, b.ids);
  EXPECT_EQ(a.texts, b.texts);
  ASSERT_EQ(a.parts.size(), b.parts.size());
  EXPECT_EQ(a.parts[0].tag, b.parts[0].tag);
  ASSERT_EQ(a.extra.has_value(), b.extra.has_value());
  if (a.extra) {
    EXPECT_EQ(a.extra->Id, b.extra->Id);
  }
  EXPECT_EQ(a.pos.y, b.pos.y);
}

TEST(Serial, SingleValueCodec) {
  // A string has a two-byte length in front, low byte first, so 65535 bytes is the limit and 65536
  // throws below.
  EXPECT_EQ(StaticExpansion::encode(std::string("ab")), (std::vector<uint8_t>{2, 0, 'a', 'b'}));
  EXPECT_EQ(StaticExpansion::encode(int32_t{1}), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(StaticExpansion::encode(true), (std::vector<uint8_t>{1}));
  EXPECT_EQ(StaticExpansion::encode(1.0f), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(StaticExpansion::encode(serialtest::Vec3{1, 0, 0}).size(), 12u);
  // A list has a one-byte count: 1 + 2 * 12 = 25 bytes, and 256 elements no longer fit.
  EXPECT_EQ(StaticExpansion::encode(std::vector<serialtest::Vec3>(2)).size(), 25u);
  EXPECT_TRUE(StaticExpansion::encode(serialtest::Part{}).empty());  // not a codec type
  EXPECT_THROW(StaticExpansion::encode(std::string(65536, 'x')), std::overflow_error);
  EXPECT_THROW(StaticExpansion::encode(std::vector<serialtest::Vec3>(256)), std::overflow_error);

  std::vector<uint8_t> buf = {2, 0, 'a', 'b'};
  std::string s;
  // The result is the offset just after the value, 0 + 2 + 2 = 4, ready to be passed to the next
  // decode. A null target consumes nothing and gives the offset back.
  EXPECT_EQ(StaticExpansion::decode(buf, 0, s), 4);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(StaticExpansion::decode(buf, 1, nullptr), 1);
  int32_t i = 7;
  // Four bytes from offset 1 would end at 5 in a buffer of 4. The throw must come before the
  // target is written, so i keeps its 7.
  EXPECT_THROW(StaticExpansion::decode(buf, 1, i), std::out_of_range);
  EXPECT_EQ(i, 7);
  EXPECT_THROW(StaticExpansion::decode(std::vector<uint8_t>{5, 0, 'a'}, 0, s), std::out_of_range);
  EXPECT_THROW(StaticExpansion::decode(buf, -1, i), std::out_of_range);
  std::vector<uint8_t> vecs = StaticExpansion::encode(std::vector<serialtest::Vec3>{{1, 2, 3}, {4, 5, 6}});
  std::vector<serialtest::Vec3> back;
  EXPECT_EQ(StaticExpansion::decode(vecs, 0, back), 25);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].z, 6);
  double d = 0;
  std::vector<uint8_t> db = StaticExpansion::encode(-2.5);
  EXPECT_EQ(StaticExpansion::decode(db, 0, d), 8);
  EXPECT_EQ(d, -2.5);
}

TEST(Serial, BinaryFormRoundTripsAndRefusesOtherData) {
  Settings s = Sample();
  std::vector<uint8_t> bytes = StaticExpansion::BinarySerialize(s);
  ExpectSame(StaticExpansion::BinaryDeSerialize<Settings>(bytes), s);
  EXPECT_THROW(StaticExpansion::BinaryDeSerialize<serialtest::Part>(bytes), std::runtime_error);
  // Cuts at 0, 7, 14 and so on, always short of the full length. Truncated data has to end in a
  // runtime_error wherever it breaks off, not in a half-filled record.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_THROW(StaticExpansion::BinaryDeSerialize<Settings>(part), std::runtime_error) << cut;
  }
}

TEST(Serial, XmlFormRoundTrips) {
  Settings s = Sample();
  std::string xml = StaticExpansion::XmlSerialize(s);
  // rfind with position 0 tests for a prefix, so the declaration, the root element and the escaped
  // name are fixed here and the remaining fields are left to the round trip.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-16\"?><Settings><name>a&lt;b&amp;&quot;c&quot;</name>", 0),
            0u)
      << xml;
  EXPECT_EQ(xml.find('\n'), std::string::npos);
  auto back = StaticExpansion::XmlDeserialize<Settings>(xml);
  ASSERT_TRUE(back);
  ExpectSame(*back, s);
  // Empty text counts as no value and gives an empty result; a wrong root element or a number that
  // does not parse throws.
  EXPECT_FALSE(StaticExpansion::XmlDeserialize<Settings>(""));
  EXPECT_THROW(StaticExpansion::XmlDeserialize<Settings>("<Other/>"), std::runtime_error);
  EXPECT_THROW(StaticExpansion::XmlDeserialize<Settings>("<Settings><level>x</level></Settings>"), std::runtime_error);
  EXPECT_EQ(StaticExpansion::XmlSerialize(std::optional<Settings>{}), "");
}

TEST(Serial, JsonHelpers) {
  EXPECT_EQ(StaticExpansion::JsonSerialize(std::optional<int>{}), "");
  EXPECT_EQ(StaticExpansion::JsonSerialize(std::string("\xC3\xA9")), "\"\xC3\xA9\"");
  EXPECT_FALSE(StaticExpansion::JsonDeserialize(""));
  EXPECT_FALSE(StaticExpansion::JsonDeserialize("[1,"));
  EXPECT_EQ(StaticExpansion::JsonDeserialize("{\"a\":1}")["a"].ToInt(), 1);
  Settings in = Sample();
  // This is 2^53 + 1, which a double cannot hold, so the comparison also shows that the integer
  // does not pass through one.
  in.big = 9007199254740993u;  // beyond int64 the JSON reader gives 0, as it does for any integer
  auto s = StaticExpansion::JsonDataDeserialize<Settings>(StaticExpansion::JsonSerialize(in));
  ASSERT_TRUE(s);
  ExpectSame(*s, in);
  EXPECT_FALSE(StaticExpansion::JsonDataDeserialize<Settings>(""));
}

TEST(Serial, GeneralConversion) {
  EXPECT_EQ(StaticExpansion::ChangeType<int32_t>(2.5), 2);  // halves to even
  EXPECT_EQ(StaticExpansion::ChangeType<int32_t>(3.5), 4);
  EXPECT_EQ(StaticExpansion::ChangeType<int32_t>(std::string(" 42 ")), 42);
  EXPECT_EQ(StaticExpansion::ChangeType<double>(std::string("1.5e3")), 1500);
  EXPECT_EQ(StaticExpansion::ChangeType<std::string>(true), "True");
  EXPECT_EQ(StaticExpansion::ChangeType<std::string>(0.1), "0.1");
  // Text that is no number gives invalid_argument, while a number too large for the target gives
  // out_of_range, as with 300 for a uint8_t.
  EXPECT_THROW(StaticExpansion::ChangeType<int32_t>(std::string("")), std::invalid_argument);
  EXPECT_THROW(StaticExpansion::ChangeType<uint8_t>(300), std::out_of_range);
  EXPECT_THROW(StaticExpansion::ChangeType<int32_t>(1e10), std::out_of_range);
}

TEST(Serial, EnumTables) {
  using serialtest::Color2;
  using serialtest::Color3;
  // The first function makes the key and the second the value, once for each enumerator.
  auto d = StaticExpansion::_enumToDictionary<std::string, int, Color3>(
      [](Color3 c) { return std::string(mj::reflect::EnumName(c)); }, [](Color3 c) { return static_cast<int>(c); });
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d["Blue"], 2);
  // The keys are of the first enum and the texts come from the second, matched by name. Green has
  // an empty description, so its name is used instead.
  auto desc = StaticExpansion::EnumToDescript<Color3, Color2>();
  EXPECT_EQ(desc[Color3::Red], "红");
  EXPECT_EQ(desc[Color3::Green], "Green");
  // Each name of the second enum must exist in the first, and Color2 has no Blue.
  EXPECT_THROW((StaticExpansion::EnumToDescript<Color2, Color3>()), std::invalid_argument);  // Blue
}

}  // namespace
