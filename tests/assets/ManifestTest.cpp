// The bundle manifest: frame slicing, progress to the loading listener, failures, duplicate
// and unknown names, and the recursive dependency walk.
#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "support/AssetsFixture.h"
#include "support/LoadingRecorder.h"

using KivBundle::MAssetBundleManifest;

namespace {
using Recorder = mjtest::LoadingRecorder;
}  // namespace

// Holds the outcome of one manifest read. The callback can run inside Read itself, as with a
// missing file, so a test that reads twice must clear both flags before the second call.
class ManifestTest : public AssetsFixture {
 protected:
  // Reads res_/m.mainfest; `done` and `ok` report the action.
  void Read() {
    MAssetBundleManifest::Initilize(res_, "m", [this](MAssetBundleManifest*, bool r) {
      done = true;
      ok = r;
    });
  }
  bool done = false, ok = false;
};

// 2500 entries take three frames: 1000, 1000 and 500. The callback comes with the last of them.
TEST_F(ManifestTest, ParsesAThousandEntriesPerEndOfFrameAndReportsEachToTheListener) {
  Entries entries;
  for (int i = 0; i < 2500; ++i) entries.push_back({"b" + std::to_string(i), {"dep"}});
  WriteFile(res_, "m.mainfest", ManifestBytes(entries));
  auto rec = std::make_shared<Recorder>();
  KivLauncher::KivLoadingAgent::Register(rec);
  KivLauncher::KivLoadingAgent::Register(std::make_shared<Recorder>());  // ignored: the first wins
  Read();
  auto* m = MAssetBundleManifest::Instance();
  EXPECT_EQ(m->count(), 0) << "nothing is parsed before the first end of frame";
  StepFrames(1);
  EXPECT_EQ(m->count(), 1000);
  EXPECT_FALSE(done);
  StepFrames(1);
  EXPECT_EQ(m->count(), 2000);
  StepFrames(1);
  EXPECT_EQ(m->count(), 2500);
  EXPECT_TRUE(done && ok);
  ASSERT_EQ(rec->calls.size(), 2500u);
  EXPECT_EQ(rec->calls.front().first, KivLauncher::KivLoadingAgent::STATE_MANIFEST);
  // Progress is entries parsed over entries announced: 1/2500 is 0.0004, and the second entry
  // doubles it.
  EXPECT_FLOAT_EQ(rec->calls.front().second, 0.0004f);
  EXPECT_FLOAT_EQ(rec->calls[1].second, 0.0008f);
  EXPECT_FLOAT_EQ(rec->calls.back().second, 1.0f);
  EXPECT_EQ(rec->lastTip, "Loading...");
}

// A count of zero is a valid table and succeeds, but still waits for the end of a frame. A file
// without any bytes fails inside the call instead.
TEST_F(ManifestTest, EmptyTableCompletesAtTheFirstEndOfFrame) {
  WriteFile(res_, "m.mainfest", ManifestBytes({}));
  Read();
  EXPECT_FALSE(done);
  StepFrames(1);
  EXPECT_TRUE(done && ok);
  EXPECT_EQ(MAssetBundleManifest::Instance()->count(), 0);
}

TEST_F(ManifestTest, MissingOrEmptyFileFailsAtOnceWithoutProgress) {
  auto rec = std::make_shared<Recorder>();
  KivLauncher::KivLoadingAgent::Register(rec);
  Read();
  EXPECT_TRUE(done);
  EXPECT_FALSE(ok);
  done = false;
  WriteFile(res_, "m.mainfest", "");
  Read();
  EXPECT_TRUE(done);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(rec->calls.empty());
  EXPECT_TRUE(engine::Debug::RecentContains("m.mainfest: the file is empty", engine::LogType::Error));
}

// Eight bytes: a count and one length that runs past the end. The read fails at once and says
// why, where it once read thousands of empty entries.
TEST_F(ManifestTest, ShortFileWithALargeCountFailsAndSaysWhy) {
  KivUtils::ByteArray b;
  // After this count just four bytes remain, which cannot hold 20000 entries, so the count is
  // refused before any entry is parsed.
  b.WriteInt(20000);
  b.WriteInt(1000);
  WriteFile(res_, "m.mainfest", std::string(b.View().begin(), b.View().end()));
  Read();
  StepFrames(1);
  EXPECT_TRUE(done);
  EXPECT_FALSE(ok);
  EXPECT_EQ(MAssetBundleManifest::Instance()->count(), 0);
  EXPECT_TRUE(engine::Debug::RecentContains("bad entry count", engine::LogType::Error));
}

// An unreadable entry fails the whole read, yet entries parsed before it remain and can be looked
// up.
TEST_F(ManifestTest, UnreadableEntriesEndTheReadKeepingWhatWasParsed) {
  const std::string good = ManifestBytes({{"a", {}}});
  // Swaps the first four bytes of the good manifest, its count, for the given one, keeps entry "a"
  // and appends the tail. With count 2 and an empty text as tail, the file holds "a" and one blank
  // entry.
  auto withTail = [&](int32_t count, const std::string& tail) {
    std::string bytes = good.substr(4);
    KivUtils::ByteArray b;
    b.WriteInt(count);
    std::string head(b.View().begin(), b.View().end());
    return head + bytes + tail;
  };
  // Gives a text in the form the manifest stores entries: a length followed by the bytes. The
  // tails written as raw bytes carry a length alone, 100 or 256, with too few bytes after it.
  auto utf = [](const std::string& text) {
    KivUtils::ByteArray b;
    b.WriteUTF(text);
    return std::string(b.View().begin(), b.View().end());
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"buffer ends early", withTail(3, utf(EntryJson("b", {}))), false},
      {"not JSON", withTail(2, utf("{\"name\":")), false},
      {"no name", withTail(2, utf("{\"Dependencies\":[]}")), false},
      {"dependencies not an array", withTail(2, utf("{\"name\":\"b\",\"Dependencies\":\"c\"}")), false},
      {"empty entry is skipped but counted", withTail(2, utf("")), true},
      {"white space alone reads as a text, which is no entry", withTail(2, utf(" \t\r\n ")), false},
      {"negative count", withTail(-1, ""), false},
      {"count past what the file holds", withTail(0x7fffffff, ""), false},
      {"entry length past the end", withTail(2, std::string("\x00\x00\x00\x64", 4)), false},
      {"entry length past the end, then padding",
       withTail(2, std::string("\x00\x00\x01\x00", 4) + std::string(40, '\0')), false},
  };
  for (const Case& c : cases) {
    // Without this, entry "a" of the case before could satisfy the lookup at the end of the loop.
    MAssetBundleManifest::Dispose();
    done = ok = false;
    WriteFile(res_, "m.mainfest", c.bytes);
    Read();
    StepFrames(2);
    EXPECT_TRUE(done) << c.what;
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!c.ok) EXPECT_TRUE(engine::Debug::RecentContains("manifest", engine::LogType::Error)) << c.what;
    engine::Debug::ClearRecent();
    // Cases with an empty tail are as long as the good manifest. They test a bad count, which is
    // refused before "a" is parsed, so the lookup is left out for them.
    if (c.bytes.size() > good.size()) {
      EXPECT_NE(MAssetBundleManifest::Instance()->getAllDependencies("a"), nullptr) << c.what;
    }
  }
}

// One table covers a repeated name, a shared dependency, a cycle between x and y, and an entry
// without dependencies.
TEST_F(ManifestTest, LookupsDuplicatesCaseAndRecursion) {
  WriteFile(res_, "m.mainfest",
            ManifestBytes({{"a", {"b", "c"}},
                           {"b", {"c", "d"}},
                           {"c", {"e"}},
                           {"a", {"zzz"}},
                           {"x", {"y"}},
                           {"y", {"x"}},
                           {"lonely", {}}}));
  Read();
  StepFrames(1);
  ASSERT_TRUE(done && ok);
  auto* m = MAssetBundleManifest::Instance();
  EXPECT_EQ(*m->getAllDependencies("a"), (std::vector<std::string>{"b", "c"})) << "the first entry wins";
  EXPECT_EQ(m->getAllDependencies("A"), nullptr) << "names are compared exactly";
  ASSERT_NE(m->getAllDependencies("lonely"), nullptr);
  EXPECT_TRUE(m->getAllDependencies("lonely")->empty());
  // The walk goes depth first and lists a name once, when first met: a leads to b, b to c, c to e,
  // then back in b to d. The c named directly by a is already listed.
  EXPECT_EQ(*MAssetBundleManifest::GetAllDependencies("a"), (std::vector<std::string>{"b", "c", "e", "d"}));
  // The starting name is not listed up front, so x appears when y leads back to it. The walk then
  // stops because y is already there.
  EXPECT_EQ(*MAssetBundleManifest::GetAllDependencies("x"), (std::vector<std::string>{"y", "x"}));
  EXPECT_FALSE(MAssetBundleManifest::GetAllDependencies("nope"));
}

// Reads a manifest made by the packing helper instead of by hand, so writer and reader have to
// agree on the format.
TEST_F(ManifestTest, MjpackManifestOfFixtureBundlesReadsBack) {
  for (const auto& b : assettest::FixtureBundles()) assettest::PackFixture(b, res_);
  assettest::WriteManifest(res_, "m");
  Read();
  StepFrames(1);
  ASSERT_TRUE(done && ok);
  EXPECT_EQ(*MAssetBundleManifest::Instance()->getAllDependencies("models/tile"),
            (std::vector<std::string>{"shader/common", "textures/face"}));
  EXPECT_EQ(MAssetBundleManifest::Instance()->count(), 5);
}
