// The JSON reader and writer: the tree, the lenient reading rules, the writer's text, and the
// failure results for malformed input.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "foundation/KivCommonJson.h"
#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"

using KivJson::Json;
using KivJson::JsonData;
using KivJson::Kind;

namespace {

std::string RoundTrip(std::string_view text, bool unicode = false) {
  JsonData d = Json::ToObject(text);
  if (!d) return "<nothing>";
  return Json::ToJson(d, unicode);
}

TEST(KivJsonRead, TextsAndTheirTreesWrittenBack) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"{\"b\":1,\"a\":2}", "{\"b\":1,\"a\":2}"},  // member order kept
      {" { \"b\" : 1 ,\n\t\"a\" : [ 1 , 2 ] } ", "{\"b\":1,\"a\":[1,2]}"},
      {"{}", "null"},  // empty object: empty kind, written as null
      {"{\"a\":{}}", "{\"a\":null}"},
      {"[]", "[]"},
      {"{\"a\":1,\"a\":2}", "{\"a\":2}"},  // repeated name: last value, first place
      {"{\"a\":1,\"b\":0,\"a\":3}", "{\"a\":3,\"b\":0}"},
      {"[1,,2]", "[1,2]"},  // repeated commas
      {"[1 2]", "[1,2]"},   // no comma
      {"{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"},
      {"{a:1}", "<nothing>"},  // unquoted member name
      {"null", "\"null\""},    // a JSON null comes back as the text null
      {"[null,true,false]", "[\"null\",true,false]"},
      {"   ", "\"null\""},    // white space only: the null node
      {"", "<nothing>"},      // empty text: nothing
      {"[1,2", "<nothing>"},  // ends where a character is needed
      {"[1,2 ", "<nothing>"},
      {"{\"a\":1", "<nothing>"},
      {"[1] trailing", "[1]"},  // text after the first value is ignored
      {"\"a\\u00e9\\n\\/\"", "\"a\xC3\xA9\\n/\""},
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},  // surrogate pair joined
      {"\"\\ud83d x\"", "\"\xEF\xBF\xBD x\""},         // lone surrogate replaced
      {"\"ab\\qc\"", "\"abc\""},                       // unknown escape dropped
      {"\"cut", "\"cut\""},                            // cut-off string keeps what it read
      {"\"\\u12\"", "<nothing>"},                      // cut-off \u escape
      {"\"\\u12zz\"", "<nothing>"},                    // \u escape that is not hexadecimal
      {"[1:2]", "<nothing>"},                          // a colon breaks the array
      {"[[1:2],3]", "[null,2]"},                       // ...and reading goes on after the colon
      {"{\"a\":[1,:],\"b\":2}", "<nothing>"},
      {"[xyz]", "<nothing>"},  // a word that is no value breaks an array
      {"[}]", "[\"null\"]"},
      {"\xE3\x80\x80[\xC2\xA0"
       "1\xE2\x80\xA8]",
       "[1]"},  // Unicode white space
  };
  for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.in), c.out) << "input: " << c.in;
}

TEST(KivJsonRead, NumbersByTheirWord) {
  struct Case {
    const char* in;
    bool isInt;
    int64_t i;
    double d;
  } cases[] = {
      {"5", true, 5, 0},
      {"5.0", false, 0, 5},
      {"1e5", true, 0, 0},
      {"1.5e3", false, 0, 1500},
      {"-7", true, -7, 0},
      {"-", true, 0, 0},
      {"99999999999999999999", true, 0, 0},
      {"9223372036854775807", true, INT64_MAX, 0},
      {"-9223372036854775808", true, INT64_MIN, 0},
      {"1.2.3", false, 0, 0},
      {"12abc", true, 0, 0},
      {"0.1", false, 0, 0.1},
      {"-2.5E-3", false, 0, -0.0025},
  };
  for (const Case& c : cases) {
    JsonData d = Json::ToObject(c.in);
    ASSERT_TRUE(d) << c.in;
    EXPECT_EQ(d.Type(), "number") << c.in;
    auto* n = d.node();
    if (c.isInt) {
      ASSERT_EQ(n->content, KivJson::detail::Content::Int64) << c.in;
      EXPECT_EQ(n->v.i, c.i) << c.in;
    } else {
      ASSERT_EQ(n->content, KivJson::detail::Content::Double) << c.in;
      EXPECT_DOUBLE_EQ(n->v.d, c.d) << c.in;
    }
  }
}

// Decimals read to exactly the double the exact parse gives (same bits, sign of zero included):
// short and long mantissas, halfway cases, leading zeros, many decimals, and random texts of
// 16 to 20 significant digits.
TEST(KivJsonRead, DecimalsReadToTheExactDouble) {
  auto expectExact = [](const std::string& text) {
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    JsonData d = Json::ToObject(text);
    ASSERT_TRUE(d) << text;
    ASSERT_EQ(d.node()->content, KivJson::detail::Content::Double) << text;
    double got = d.node()->v.d;
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " read " << got << " want " << want;
  };
  const char* fixed[] = {
      "0.0",
      "-0.0",
      "1.",
      "-5.",
      "007.25",
      "0.30000000000000004",
      "116.39748312345678",
      "-33.868820000000006",
      "9007199254740993.0",
      "9007199254740993.5",
      "1.0000000000000002",
      "0.1000000000000000055511151231257827",
      "9999999999999999999.0",
      "0.9999999999999999999",
      "18446744073709551615.5",
      "0.000000000000000000000000001",
      "0.0000000000000000000000000012345678901234567",
      "123456789012345678.9",
      "2.2250738585072014",
      "4.9406564584124654",
      "1.7976931348623157",
      "0.5000000000000000277",
      "17976931348623157.0",
  };
  for (const char* t : fixed) expectExact(t);
  std::mt19937_64 rng(12);
  for (int i = 0; i < 200000; ++i) {
    int digits = 16 + static_cast<int>(rng() % 5);
    std::string t = std::to_string(rng() % 10000000000000000000u);
    while (static_cast<int>(t.size()) < digits) t += static_cast<char>('0' + rng() % 10);
    t.resize(static_cast<size_t>(digits));
    size_t at = 1 + rng() % (t.size() - 1);
    if (i % 3 == 0)
      t = "0." + std::string(rng() % 8, '0') + t;
    else
      t.insert(at, ".");
    if (i % 2) t = "-" + t;
    expectExact(t);
  }
}

TEST(KivJsonRead, DeepNestingIsRefusedNotOverflowed) {
  std::string ok(512, '[');
  ok += std::string(512, ']');
  EXPECT_TRUE(Json::ToObject(ok));
  std::string deep(513, '[');
  deep += std::string(513, ']');
  EXPECT_FALSE(Json::ToObject(deep));
  std::string huge(1000000, '{');
  EXPECT_FALSE(Json::ToObject(huge));
  EXPECT_TRUE(Json::Deserialize(huge).IsNothing());
}

TEST(KivJsonRead, LargeObjectsKeepFirstPlaceOfRepeatedNames) {
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k3\":-3,\"k150\":-150}";
  JsonData d = Json::ToObject(text);
  ASSERT_TRUE(d);
  auto keys = d.GetKeys();
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 200u);
  EXPECT_EQ((*keys)[3], "k3");
  EXPECT_EQ(d["k3"].ToInt(), -3);
  EXPECT_EQ(d["k150"].ToInt(), -150);
  EXPECT_EQ(d["k199"].ToInt(), 199);
  EXPECT_FALSE(d["k200"]);
}

TEST(KivJsonRead, AFailedReadLeavesNothingForTheNext) {
  // A large object (members looked up by hash) cut off mid-way, then another large object at
  // the same depth.
  std::string big = "{";
  for (int i = 0; i < 40; ++i) big += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  EXPECT_FALSE(Json::ToObject(big + "\"cut\":[1,"));
  std::string other = "{";
  for (int i = 0; i < 40; ++i) other += "\"n" + std::to_string(i) + "\":" + std::to_string(-i) + ",";
  other += "\"n0\":7}";
  JsonData d = Json::ToObject(other);
  ASSERT_TRUE(d);
  EXPECT_EQ(d.GetKeys()->size(), 40u);
  EXPECT_EQ(d["n0"].ToInt(), 7);
  EXPECT_EQ(d["n39"].ToInt(), -39);
}

TEST(KivJsonNode, ContentTextForms) {
  JsonData d = Json::ToObject("{\"t\":true,\"f\":false,\"n\":null,\"x\":3.0,\"y\":0.1,\"z\":1e20,\"w\":1.0e20}");
  ASSERT_TRUE(d);
  EXPECT_EQ(d["t"].ToString(), "True");
  EXPECT_EQ(d["f"].ToString(), "False");
  EXPECT_EQ(d["n"].ToString(), "null");
  EXPECT_EQ(d["n"].Type(), "string");
  EXPECT_TRUE(d["n"].IsJsonNull());
  EXPECT_EQ(d["x"].ToString(), "3");
  EXPECT_EQ(d["y"].ToString(), "0.1");
  EXPECT_EQ(d["z"].ToString(), "0");  // 1e20 has no "." and reads as the integer 0
  EXPECT_EQ(d["w"].ToString(), "1E+20");
  EXPECT_EQ(Json::ToJson(d["t"]), "true");
  EXPECT_EQ(d.ToString(), "");  // containers have no content
  EXPECT_EQ(d.Count(), 0);
  EXPECT_TRUE(d["t"].ToBool());
  EXPECT_FALSE(d["n"].ToBool());
  EXPECT_EQ(JsonData().ToInt(), 0);
  EXPECT_THROW(d["n"].ToInt(), std::invalid_argument);
  EXPECT_DOUBLE_EQ(d["y"].ToFloat(), 0.1);
}

TEST(KivJsonNode, BuildingATree) {
  JsonData root;
  EXPECT_EQ(root.Type(), "");
  JsonData os;
  os.SetValue("android");
  root.SetValue("os", os);
  EXPECT_EQ(root.Type(), "object");
  JsonData ver;
  ver.SetValue(int32_t{3});
  root.SetValue("ver", ver);
  JsonData list;
  JsonData a, b;
  a.SetValue(1.5);
  b.SetValue(true);
  list.SetValue(std::vector<JsonData>{a, b});
  root.SetValue("list", list);
  EXPECT_EQ(list.Count(), 2);
  // The child stays shared: a later change shows in the tree.
  os.SetValue("ios");
  EXPECT_EQ(Json::ToJson(root), "{\"os\":\"ios\",\"ver\":3,\"list\":[1.5,true]}");
  // Replacing keeps the first place; indexer writes stay out of keys and text.
  JsonData ver2;
  ver2.SetValue(int64_t{4});
  root.SetValue("os", ver2);
  root.Set("hidden", ver2);
  EXPECT_EQ(Json::ToJson(root), "{\"os\":4,\"ver\":3,\"list\":[1.5,true]}");
  EXPECT_TRUE(root.Get("hidden"));
  EXPECT_EQ(root.GetKeys()->size(), 3u);
  EXPECT_FALSE(list.GetKeys());
  EXPECT_FALSE(root.GetList());
  EXPECT_EQ(list.GetList()->size(), 2u);
  // Children outlive the handle of their root.
  JsonData kept = Json::ToObject("{\"a\":{\"b\":\"deep\"}}")["a"]["b"];
  EXPECT_EQ(kept.ToString(), "deep");
  // A tree that contains itself is refused by the writer, not recursed for ever.
  JsonData loop;
  loop.SetValue("self", loop);
  EXPECT_THROW(Json::ToJson(loop), std::length_error);
  loop.SetValue("self", nullptr);  // break the cycle so the arena is freed
  EXPECT_THROW(Json::ToJson(JsonData(nullptr)), std::invalid_argument);
}

TEST(KivJsonWrite, NumbersAndEscapes) {
  EXPECT_EQ(Json::Serialize(0.1), "0.1");
  EXPECT_EQ(Json::Serialize(2.0), "2");
  EXPECT_EQ(Json::Serialize(1e20), "1E+20");
  EXPECT_EQ(Json::Serialize(1e-5), "1E-05");
  EXPECT_EQ(Json::Serialize(0.0001), "0.0001");
  EXPECT_EQ(Json::Serialize(0.1f), "0.1");
  EXPECT_EQ(Json::Serialize(123456789012345.0), "123456789012345");
  EXPECT_EQ(Json::Serialize(1e15), "1E+15");
  EXPECT_EQ(Json::Serialize(0.30000000000000004), "0.30000000000000004");
  EXPECT_EQ(Json::Serialize(int64_t{-42}), "-42");
  EXPECT_EQ(Json::Serialize(uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(Json::Serialize(std::string("\xC3\xA9\t\"\\/")), "\"\xC3\xA9\\t\\\"\\\\/\"");
  EXPECT_EQ(Json::Serialize(std::string("\xC3\xA9\t"), true), "\"\\u00e9\\t\"");
  EXPECT_EQ(Json::Serialize(std::string("\xF0\x9F\x98\x80\x01"), true), "\"\\ud83d\\ude00\\u0001\"");
  EXPECT_EQ(Json::Serialize(nullptr), "null");
  EXPECT_EQ(Json::Serialize(JsonData()), "{}");
  EXPECT_EQ(Json::Serialize('x'), "\"x\"");
  EXPECT_EQ(Json::Serialize(std::vector<int>{1, 2}), "[1,2]");
  EXPECT_EQ(Json::Serialize(std::map<std::string, bool>{{"a", true}}), "{\"a\":true}");
}

// The significant digits of a number text ("-0.00120E+05" -> "12").
std::string Digits(const std::string& text) {
  std::string d;
  for (char ch : text.substr(0, text.find_first_of("Ee")))
    if (ch >= '0' && ch <= '9') d += ch;
  d.erase(0, std::min(d.find_first_not_of('0'), d.size()));
  while (!d.empty() && d.back() == '0') d.pop_back();
  return d;
}

// Doubles are written as their shortest round-trip text, in fixed form between 1e-4 and 1e15:
// values around the eight-decimal boundary, long coordinates, the ends of the fixed range, and
// random values of every magnitude read back to the same bits with the shortest digits.
TEST(KivJsonWrite, DoublesAsShortestText) {
  struct Case {
    double v;
    const char* out;
  } cases[] = {
      {116.39748312345678, "116.39748312345678"},
      {0.123456789, "0.123456789"},
      {0.12345678, "0.12345678"},
      {0.1234567891, "0.1234567891"},
      {999999999999999.9, "999999999999999.9"},
      {0.00012345678901234567, "0.00012345678901234567"},
      {-33.868820000000006, "-33.86882000000001"},
      {12345.678901234, "12345.678901234"},
      {100.000000001, "100.000000001"},
      {0.0001, "0.0001"},
      {0.00010000000000000002, "0.00010000000000000002"},
      {-0.30000000000000004, "-0.30000000000000004"},
      {4503599627370496.5, "4.503599627370496E+15"},
      {12.3456789012, "12.3456789012"},
      {1.5, "1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json::Serialize(c.v), c.out);
  std::mt19937_64 rng(21);
  for (int i = 0; i < 100000; ++i) {
    double v = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 24) - 6);
    if (i % 2) v = -v;
    std::string text = Json::Serialize(v);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(back, v) << text;
    char sci[40];
    char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    EXPECT_EQ(Digits(text), Digits(std::string(sci, end))) << text;
  }
}

TEST(KivJsonWrite, NumberTextIgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(Json::Serialize(1.5), "1.5");
  JsonData d = Json::ToObject("[2.25]");
  EXPECT_DOUBLE_EQ(d[0].ToFloat(), 2.25);
  EXPECT_EQ(d[0].ToString(), "2.25");
  std::setlocale(LC_ALL, saved.c_str());
}

// The escape the writer gives one byte of a text ("" for a byte written as it is).
std::string EscapeOf(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return "";
  }
}

// Texts are scanned and copied a block at a time: every length around the block sizes, with a
// byte that needs an escape (or a control byte that has none) at every place, is written byte
// for byte as one at a time would, and reads back to itself.
TEST(KivJsonWrite, TextsOfEveryLengthWithAnEscapeAtEveryPlace) {
  const unsigned char specials[] = {'"', '\\', '\n', '\t', 0x01, 0x1F, 0xC3};
  for (size_t len = 0; len <= 40; ++len) {
    for (size_t at = 0; at <= len; ++at) {
      for (unsigned char sp : specials) {
        std::string text(len, 'a');
        for (size_t i = 0; i < len; ++i) text[i] = static_cast<char>('a' + i % 26);
        if (at < len) text[at] = static_cast<char>(sp);
        std::string expected = "\"";
        for (char ch : text) {
          const std::string esc = EscapeOf(static_cast<unsigned char>(ch));
          expected += esc.empty() ? std::string(1, ch) : esc;
        }
        expected += '"';
        const std::string written = Json::Serialize(text);
        ASSERT_EQ(written, expected) << "length " << len << ", special at " << at;
        if (sp < 0x20 && sp != '\n' && sp != '\t') continue;  // a raw control byte does not read back
        JsonData d = Json::ToObject("[" + written + "]");
        ASSERT_TRUE(d) << written;
        EXPECT_EQ(d[0].StringView().value_or("<none>"), text) << written;
      }
    }
  }
}

// Texts read with more text after them (copied in whole blocks that run past the closing quote),
// and escaped texts between runs of elements that fill the arena's blocks (near a block's end
// they are sized by their closing quote first): each reads back as written.
TEST(KivJsonRead, TextsCopiedInBlocksAndAtArenaBlockEnds) {
  for (size_t len = 0; len <= 40; ++len) {
    for (size_t at = 0; at <= len; ++at) {
      std::string text(len, 'a');
      for (size_t i = 0; i < len; ++i) text[i] = static_cast<char>('a' + i % 26);
      if (at < len) text[at] = at % 2 ? '"' : '\n';
      const std::string written = Json::Serialize(text);
      JsonData d =
          Json::ToObject("[" + written + "," + written + ",\"after the texts, long enough for whole blocks\"]");
      ASSERT_EQ(d.Count(), 3) << written;
      EXPECT_EQ(d[0].StringView().value_or("<none>"), text) << written;
      EXPECT_EQ(d[1].StringView().value_or("<none>"), text) << written;
      EXPECT_EQ(d[2].StringView().value_or("<none>"), "after the texts, long enough for whole blocks");
      if (at != len / 2) continue;
      std::string doc = "[";
      for (int i = 0; i < 300; ++i) doc += written + ",1,1,1,1,1,1,1,1,1,";
      doc += "1]";
      JsonData crowded = Json::ToObject(doc);
      ASSERT_EQ(crowded.Count(), 3001) << written;
      for (int32_t i = 0; i < 3000; i += 10) {
        ASSERT_EQ(crowded[i].StringView().value_or("<none>"), text) << written << " at " << i;
        ASSERT_EQ(crowded[i + 1].ToString(), "1");
      }
    }
  }
}

// Runs of white space of every length between the tokens (indents are skipped a block at a time).
TEST(KivJsonRead, WhiteSpaceRunsOfEveryLength) {
  for (size_t n = 0; n <= 40; ++n) {
    const std::string ws = std::string(n / 2, ' ') + (n % 2 ? "\n" : "\t") + std::string(n - n / 2, ' ');
    const std::string text = "{" + ws + "\"k\"" + ws + ":" + ws + "[" + ws + "1" + ws + "," + ws + "\"v\"" + ws + "]" +
                             ws + "," + ws + "\"e\":" + ws + "true" + ws + "}" + ws;
    EXPECT_EQ(RoundTrip(text), "{\"k\":[1,\"v\"],\"e\":true}") << "run of " << n;
  }
}

// A text that ends at the end of readable memory: the block scans stop inside their page.
TEST(KivJsonRead, TextsEndingAtTheEndOfReadableMemory) {
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(mem) + page, static_cast<size_t>(page), PROT_NONE), 0);
  char* pageEnd = static_cast<char*>(mem) + page;
  for (const std::string& text : {std::string("[\"abc\"]"), std::string("\"abcdefghij"), std::string("[1,  \n  "),
                                  std::string("{\"name\":\"value\"}"), std::string("\"a\\n")}) {
    char* at = pageEnd - text.size();
    std::memcpy(at, text.data(), text.size());
    JsonData d = Json::ToObject(std::string_view(at, text.size()));
    if (d) Json::ToJson(d);
  }
  // The writer reads a text where it lies: texts ending at the page's end.
  for (size_t n : {1, 3, 15, 16, 17}) {
    std::memset(pageEnd - n, 'x', n);
    pageEnd[-1] = '"';
    EXPECT_EQ(Json::Serialize(std::string_view(pageEnd - n, n)), "\"" + std::string(n - 1, 'x') + "\\\"\"") << n;
  }
  munmap(mem, static_cast<size_t>(page) * 2);
}

TEST(KivJsonPlain, DeserializeGivesPlainValues) {
  auto v = Json::Deserialize("{\"a\":[1,2.5,\"x\",null,true],\"b\":{},\"a\":7}");
  const auto* obj = v.As<KivJson::JsonObject>();
  ASSERT_TRUE(obj);
  ASSERT_EQ(obj->size(), 2u);
  EXPECT_EQ(*v.Find("a")->As<int64_t>(), 7);
  EXPECT_TRUE(v.Find("b")->As<KivJson::JsonObject>());
  auto arr = Json::Deserialize("[1,2.5,\"x\",null,true]");
  const auto& a = *arr.As<KivJson::JsonArray>();
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(*a[0].As<int64_t>(), 1);
  EXPECT_EQ(*a[1].As<double>(), 2.5);
  EXPECT_EQ(*a[2].As<std::string>(), "x");
  EXPECT_TRUE(a[3].IsNothing());
  EXPECT_TRUE(*a[4].As<bool>());
  EXPECT_EQ(Json::Serialize(arr), "[1,2.5,\"x\",null,true]");
  EXPECT_TRUE(Json::Deserialize("").IsNothing());
}

TEST(KivJsonCommon, TheLauncherCopyLogsWhatDoesNotRead) {
  engine::Debug::SetConsoleEcho(false);
  engine::Debug::ClearRecent();
  EXPECT_FALSE(KivCommon::Json::Json::ToObject("[1,"));
  EXPECT_TRUE(engine::Debug::RecentContains("unexpected end of text", engine::LogType::Error));
  engine::Debug::ClearRecent();
  EXPECT_FALSE(KivJson::Json::ToObject("[1,"));
  EXPECT_FALSE(engine::Debug::RecentContains("unexpected end of text", engine::LogType::Error));
  EXPECT_EQ(KivCommon::Json::Json::ToJson(KivCommon::Json::Json::ToObject("{\"a\":\"\xC3\xA9\"}")),
            "{\"a\":\"\xC3\xA9\"}");
}

}  // namespace
