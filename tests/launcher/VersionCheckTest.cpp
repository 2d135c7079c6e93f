// Version numbers, reply cleaning and the list address of the version check.
#include <gtest/gtest.h>

#include "foundation/KivCommonJson.h"
#include "launcher/MurUpdateAgent.h"
#include "launcher/MurUpdateCode.h"
#include "launcher/VersionHelper.h"

using KivLauncher::Version::MurUpdateAgent;
using KivLauncher::Version::Utils::MurUpdateCode;
using KivLauncher::Version::Utils::VersionHelper;
using KivLauncher::Version::Utils::VersionNumber;

namespace {

// A malformed literal throws and fails the test, so a typing mistake in the table cannot pass as a
// comparison.
VersionNumber V(const char* s) { return VersionNumber::ParseOrThrow(s); }

TEST(VersionNumberTest, ComparesPartByPartAsIntegersOfAnySize) {
  // Missing parts count as zero and leading zeros are ignored, so 1.2 equals 1.2.0 and 01.02
  // equals 1.2. The part with twenty nines is larger than a 64-bit integer can hold, so parts
  // cannot be stored in one without losing the order.
  struct Case {
    const char* a;
    const char* b;
    int order;  // -1 a older, 0 equal, 1 a newer
  } cases[] = {
      {"1.2", "1.2.0", 0},     {"1.2.1000", "1.2.999", 1},
      {"1.2.1000", "1.3", -1}, {"01.02", "1.2", 0},
      {"", "0.0", 0},          {"1.0.0", "0.9.9", 1},
      {"0.9.1", "0.10", -1},   {"99999999999999999999.1", "99999999999999999999", 1},
      {"2", "10", -1},         {"1.0.5", "1.0.8", -1},
  };
  for (const auto& c : cases) {
    const auto order = V(c.a) <=> V(c.b);
    const int got = order < 0 ? -1 : (order > 0 ? 1 : 0);
    EXPECT_EQ(got, c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(V(c.a) == V(c.b), c.order == 0) << c.a << " vs " << c.b;
  }
  // Versions that compare equal must share one key, even when written with different zeros.
  EXPECT_EQ(V("1.2.0").Key(), V("1.02").Key());
  // An empty part, a letter, a sign or a space makes the whole text invalid; nothing is skipped or
  // read halfway.
  for (const char* bad : {"1..2", "1.a", "-1", ".1", "1.", "1 .2"}) {
    EXPECT_FALSE(VersionNumber::Parse(bad).has_value()) << bad;
  }
}

TEST(VersionNumberTest, TheNumericFormKeepsItsBase1000Layout) {
  // The parts are digits in base 1000: 1 * 1000000 + 2 * 1000 + 3 = 1002003. Missing parts are not
  // filled in, so "1.2" gives 1 * 1000 + 2 = 1002, and numbers are comparable only between
  // versions with equally many parts.
  EXPECT_EQ(VersionHelper::strToVersion("1.2.3"), 1002003);
  EXPECT_EQ(VersionHelper::strToVersion("1.2"), 1002);
  EXPECT_EQ(VersionHelper::strToVersion(""), 0);
  EXPECT_EQ(VersionHelper::intToStrVersion(1002003), "1.2.3");
  EXPECT_EQ(VersionHelper::intToStrVersion(1000000), "1.0.0");
  EXPECT_EQ(VersionHelper::intToStrVersion(0), "");
  EXPECT_THROW(VersionHelper::strToVersion("1.x"), std::invalid_argument);
}

TEST(ReplyCleaningTest, EscapedSlashesAndLineBreaksGoWhileOtherEscapesStayReadable) {
  // In this raw text the line break is the four characters \r\n, not real control characters.
  // Cleaning drops them, so c\r\nd becomes cd, while the escaped quotes and the double backslash
  // stay and keep the text valid JSON.
  const std::string reply = R"({"info": {"resourceUrl": "http:\/\/h\/p", "note": "a \"q\" b\\c\r\nd"}})";
  const std::string cleaned = MurUpdateAgent::CleanReply(reply);
  EXPECT_EQ(cleaned, R"({"info": {"resourceUrl": "http://h/p", "note": "a \"q\" b\\cd"}})");
  auto node = KivCommon::Json::Json::ToObject(cleaned);
  ASSERT_TRUE(node);
  EXPECT_EQ(node.Get("info").Get("resourceUrl").ToString(), "http://h/p");
  EXPECT_EQ(node.Get("info").Get("note").ToString(), "a \"q\" b\\cd");
  // An escaped backslash before "/" is a backslash and a slash, not an escaped slash.
  EXPECT_EQ(MurUpdateAgent::CleanReply(R"("a\\/b")"), R"("a\\/b")");
}

TEST(ReplyCleaningTest, TheListAddressJoinsItsTimeToAnExistingQuery) {
  // The time follows "?" when the address has no query yet and "&" when it has one. A whole number
  // is written without decimals.
  EXPECT_EQ(MurUpdateAgent::ListUrl("http://h/list.json", 1500.5), "http://h/list.json?time=1500.5");
  EXPECT_EQ(MurUpdateAgent::ListUrl("http://h/list.php?app=mj", 7), "http://h/list.php?app=mj&time=7");
}

TEST(MurUpdateCodeTest, TextsAndTheirFallback) {
  EXPECT_EQ(MurUpdateCode::GetDownloadError(13), "网络不稳定,下载的文件不对 ?_?");
  EXPECT_EQ(MurUpdateCode::GetHttpError(MurUpdateCode::TimedOut), "当前网络超级不稳定>_<");
  // A code without a text comes back as its own digits here, while the download lookup below
  // answers 20000 for code 0.
  EXPECT_EQ(MurUpdateCode::GetHttpError(100003), "100003");
  EXPECT_EQ(MurUpdateCode::GetDownloadError(0), "20000");
}

}  // namespace
