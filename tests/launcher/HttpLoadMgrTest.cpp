/*
 * Runs the download manager against a scripted loopback server and checks what ends up on disk,
 * which result code arrives and what the callbacks report. A download is written to its name plus
 * ".tmp", checked if it is a package, and then promoted to its name or handed to a worker that
 * unpacks it. Results reach the test only while frames are pumped, because both the HTTP client
 * and the worker deliver on the main thread. The manager is a singleton, so the fixture points it
 * at a new folder and server for each test, and an Outcome collects the callbacks for later
 * checks.
 */
#include "launcher/HttpLoadMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "launcher/DownloadTestSupport.h"
#include "platform/engine/Debug.h"

using KivCommon::HTTP::HttpLoadCode;
using KivCommon::HTTP::HttpLoadMgr;
using KivCommon::HTTP::IAsyncTask;
using mjtest::FileServer;
namespace fs = std::filesystem;

namespace {

// Records callbacks in arrival order. Entry i of codes, ids and errors belongs to the same
// finished download, so a second call for one download would show up as an extra entry.
struct Outcome {
  std::vector<HttpLoadCode> codes;
  std::vector<std::string> ids;
  std::vector<std::string> errors;
  std::vector<std::tuple<int, int, float>> progress;
  std::vector<std::pair<int64_t, int64_t>> saved;

  // The returned callback holds a pointer to this Outcome, so the Outcome has to outlive the
  // downloads it is given to. The id and error are copied out during the call, so the checks don't
  // depend on the task still existing later.
  KivCommon::HTTP::OnFinishCallback finish() {
    return [this](IAsyncTask& t, HttpLoadCode c) {
      codes.push_back(c);
      ids.push_back(t.CustomID());
      errors.push_back(t.LastError());
    };
  }
  KivCommon::HTTP::OnProgressCallback onProgress() {
    return [this](int s, int tip, float f) { progress.emplace_back(s, tip, f); };
  }
  KivCommon::HTTP::OnSaveFileCallback onSaved() {
    return [this](int64_t a, int64_t b) { saved.emplace_back(a, b); };
  }
};

class HttpLoadMgrTest : public ::testing::Test {
 protected:
  // Console echo is turned off because many tests provoke errors on purpose. Initialize replaces
  // the folder and base address that the previous test left in the singleton.
  void SetUp() override {
    engine::Debug::SetConsoleEcho(false);
    mgr().Initialize(storage_.str(), server_.base());
  }
  // Runs before the fixture's members are destroyed, so the client's requests are dropped while
  // the server and the folders still exist.
  void TearDown() override { engine::WebRequestManager::Reset(); }

  static HttpLoadMgr& mgr() { return HttpLoadMgr::Instance(); }

  // Pumps frames (client and worker delivery) until `n` results arrived, then a few more so
  // that a second call back would show.
  bool RunUntil(const Outcome& o, size_t n) {
    // Each round also runs OnUpdate, since a result from the worker is delivered there and not by
    // the HTTP client. The wait gives up after 20 seconds, and callers assert on the returned
    // flag. The count in `n` is cumulative, so a test that reuses an Outcome asks for 2 on its
    // second download.
    bool ok = mjtest::PumpUntil([&] { return o.codes.size() >= n; }, 20.0, [] { mgr().OnUpdate(); });
    for (int i = 0; i < 3; ++i) {
      engine::WebRequestManager::Pump();
      mgr().OnUpdate();
    }
    return ok;
  }

  // The one name serves as both relative address and target, so "sub/file.bin" is asked for as
  // "/sub/file.bin" and stored under the same path. By default no length or digest is expected and
  // no unpack folder is given.
  void Large(const std::string& name, Outcome& o, int64_t len = 0, const std::string& crc = "",
             const std::string& unzip = "", const std::string& id = "id") {
    mgr().DownloadLarge(name, name, id, o.finish(), o.onProgress(), o.onSaved(), unzip, len, crc);
  }

  fs::path At(const std::string& name) const { return storage_.path() / name; }

  // Members are destroyed in reverse order, so the server stops before the folders are deleted.
  mjtest::TempFolder storage_{"dl"};
  mjtest::TempFolder scratch_{"dlscratch"};
  FileServer server_;
};

TEST_F(HttpLoadMgrTest, LargeDownloadLandsUnderItsNameWithProgressAndSavedSizes) {
  const std::string body = mjtest::RandomBytes(700 * 1024, 1);
  server_.SetFile("/sub/file.bin", body);
  Outcome o;
  Large("sub/file.bin", o, 0, "", "", "custom-7");
  ASSERT_TRUE(RunUntil(o, 1));
  ASSERT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(o.ids[0], "custom-7");
  EXPECT_TRUE(mjtest::ReadFile(At("sub/file.bin")) == body);
  EXPECT_FALSE(fs::exists(At("sub/file.bin.tmp")));
  ASSERT_FALSE(o.progress.empty());
  for (auto& [s, tip, f] : o.progress) {
    // A plain file has no unpack stage, so every report carries the transfer's tip and the scale
    // runs all the way to 1 instead of stopping at one half as it does for a package that is
    // unpacked.
    EXPECT_EQ(s, 2);
    EXPECT_EQ(tip, 20000);
  }
  EXPECT_FLOAT_EQ(std::get<2>(o.progress.back()), 1.0f);
  ASSERT_FALSE(o.saved.empty());
  // Both numbers reach the full 716800 bytes at the end. The sort check below compares pairs by
  // their first number, so it proves that the saved count never goes backwards.
  EXPECT_EQ(o.saved.back(), (std::pair<int64_t, int64_t>(body.size(), body.size())));
  EXPECT_TRUE(std::is_sorted(o.saved.begin(), o.saved.end()));
}

TEST_F(HttpLoadMgrTest, UrlsAreJoinedToTheBaseUnlessComplete) {
  server_.SetFile("/a.bin", "A");
  Outcome o;
  // Relative: appended character for character.
  mgr().DownloadSmall("a.bin", "one.bin", "1", o.finish(), nullptr, nullptr, "", 0, "");
  // Complete plain address: as given.
  mgr().DownloadSmall(server_.base() + "a.bin", "two.bin", "2", o.finish(), nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(o, 2));
  EXPECT_EQ(o.codes, (std::vector<HttpLoadCode>{HttpLoadCode::eOK, HttpLoadCode::eOK}));
  EXPECT_EQ(mjtest::ReadFile(At("one.bin")), "A");
  EXPECT_EQ(mjtest::ReadFile(At("two.bin")), "A");
  // A secure address is used as given too, not glued to the base: the base server sees nothing.
  const size_t before = server_.requests().size();
  // A new Outcome starts its count at zero, so waiting for one result means this download's own.
  Outcome s;
  // Nothing listens on that port, so the connection fails. Had the address been appended to the
  // base, the file server would have logged a request and its count would have grown.
  mgr().DownloadSmall("https://127.0.0.1:" + std::to_string(mjtest::ClosedPort()) + "/a.bin", "three.bin", "3",
                      s.finish(), nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(s, 1));
  EXPECT_EQ(s.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
  EXPECT_EQ(server_.requests().size(), before);
}

TEST_F(HttpLoadMgrTest, ZipNamesAreCaseSensitiveAndOnlyZipsGetChecks) {
  server_.SetFile("/pack.ZIP", "not really a zip");
  Outcome o;
  // The body has 16 bytes, so a check against 99999 or against the made-up digest would fail if it
  // were applied.
  Large("pack.ZIP", o, 99999, "bogusdigest");  // length and digest are ignored for non-zips
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(At("pack.ZIP")), "not really a zip");
  // The text after the last dot decides, compared exactly. A name without a dot is compared whole,
  // which is why "zip" alone counts while "a.zip.bin" doesn't.
  EXPECT_TRUE(HttpLoadMgr::IsZipFile("zip", "zip"));
  EXPECT_TRUE(HttpLoadMgr::IsZipFile("a.b.zip", "zip"));
  EXPECT_FALSE(HttpLoadMgr::IsZipFile("a.zip.bin", "zip"));
  EXPECT_FALSE(HttpLoadMgr::IsZipFile("pack.ZIP", "zip"));
}

TEST_F(HttpLoadMgrTest, VerifiedPackageIsUnpackedAndItsZipRemoved) {
  const std::string zip =
      mjtest::MakeZip({{"res/", ""}, {"res/a.txt", "alpha"}, {"b.txt", "beta"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  server_.SetFile("/p1.zip", zip);
  Outcome o;
  const std::string out = (storage_.path() / "unpacked").string();
  // Length and digest both match, so the package passes its checks and goes on to the worker. Its
  // files go to the given folder and not to the storage root.
  Large("p1.zip", o, static_cast<int64_t>(zip.size()), crc, out);
  ASSERT_TRUE(RunUntil(o, 1));
  ASSERT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(storage_.path() / "unpacked/res/a.txt"), "alpha");
  EXPECT_EQ(mjtest::ReadFile(storage_.path() / "unpacked/b.txt"), "beta");
  EXPECT_FALSE(fs::exists(At("p1.zip")));
  EXPECT_FALSE(fs::exists(At("p1.zip.tmp")));
  // Transfer fills 0 to 0.5; the worker's reports run from 0.5 to 1.
  bool sawUnzip = false;
  // Reports must come in two blocks. Once a worker report is seen, a later transfer report fails
  // the test. The value 0.5 is allowed on both sides because it ends one stage and begins the
  // other.
  for (auto& [s, tip, f] : o.progress) {
    if (tip == 20000) {
      EXPECT_FALSE(sawUnzip);
      EXPECT_LE(f, 0.5f);
    } else {
      EXPECT_EQ(tip, 20001);
      EXPECT_GE(f, 0.5f);
      EXPECT_LE(f, 1.0f);
      sawUnzip = true;
    }
  }
}

TEST_F(HttpLoadMgrTest, CorruptedPackageIsRefusedWithTheDigestCodeAndNothingPromoted) {
  const std::string zip = mjtest::MakeZip({{"x.txt", std::string(5000, 'x')}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  std::string bad = zip;
  // Changing one byte in the middle keeps the size the same, so the length check passes and only
  // the digest can refuse the file.
  bad[bad.size() / 2] ^= 0x5A;
  server_.SetFile("/p2.zip", bad);
  Outcome o;
  Large("p2.zip", o, static_cast<int64_t>(zip.size()), crc);
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eCRCError});
  // The partial file has to go as well. It is already full length, so if it stayed, the next
  // attempt would check the same bad bytes again without asking the server.
  EXPECT_FALSE(fs::exists(At("p2.zip.tmp")));
  EXPECT_FALSE(fs::exists(At("p2.zip")));
  // With no unpack folder given, contents land in the storage root, so a file here would mean the
  // package was unpacked despite its digest.
  EXPECT_FALSE(fs::exists(At("x.txt")));
}

TEST_F(HttpLoadMgrTest, DigestDifferingOnlyInLetterCaseIsRefused) {
  const std::string zip = mjtest::MakeZip({{"y.txt", "y"}}, scratch_.path() / "z");
  std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  // Swaps the case of each letter and leaves other characters alone. The digest is compared as
  // exact text, so this spelling must count as a different one.
  for (auto& c : crc) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
  server_.SetFile("/p3.zip", zip);
  Outcome o;
  Large("p3.zip", o, static_cast<int64_t>(zip.size()), crc);
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eCRCError});
}

TEST_F(HttpLoadMgrTest, WrongLengthDeletesThePartialFileSoTheRetryStartsFromZero) {
  const std::string zip = mjtest::MakeZip({{"z.txt", "z"}}, scratch_.path() / "z");
  server_.SetFile("/p4.zip", zip);
  Outcome o;
  // Expects one byte more than the server has. No digest is given, so the length alone causes the
  // refusal.
  Large("p4.zip", o, static_cast<int64_t>(zip.size()) + 1);
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eFileLengthError});
  EXPECT_FALSE(fs::exists(At("p4.zip.tmp")));
  // The same name with the true length now succeeds, which shows that the failed attempt left
  // nothing behind to block it. The Outcome is reused, so the next wait is for the second result.
  Large("p4.zip", o, static_cast<int64_t>(zip.size()));
  ASSERT_TRUE(RunUntil(o, 2));
  EXPECT_EQ(o.codes.back(), HttpLoadCode::eOK);
  EXPECT_EQ(server_.requests().back().range, "");
}

// A body that is too long must be cut off while it streams, whether or not its headers announce
// the size. Waiting for the end would let a wrong file of any size fill the disk.
TEST_F(HttpLoadMgrTest, ABodyRunningPastTheExpectedLengthIsStoppedThere) {
  // The package should be 100000 bytes; the server has 32 MiB under its name.
  const int64_t expected = 100000;
  server_.SetVirtualFile("/big.zip", 32LL * 1024 * 1024);
  const struct Case {
    const char* what;
    bool announced;
    int64_t partial;  // bytes already in the partial file
  } cases[] = {
      {"announced", true, 0},
      {"unannounced", false, 0},
      {"announced, resumed", true, 60000},
      {"unannounced, resumed", false, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.SetNoLength(!c.announced);
    if (c.partial > 0) {
      std::string head(static_cast<size_t>(c.partial), '\0');
      // The partial file holds the same bytes the server would send for those offsets, so the
      // resume is accepted and the length is the only thing wrong.
      for (int64_t i = 0; i < c.partial; ++i) head[static_cast<size_t>(i)] = FileServer::VirtualByte(i);
      mjtest::WriteFile(At("big.zip.tmp"), head);
    }
    Outcome o;
    // The digest is wrong too, yet the expected code is the length error, so the length is judged
    // first.
    Large("big.zip", o, expected, "AAAA");
    int64_t largest = 0;
    // The pump is driven directly here so that the partial file's size can be sampled on every
    // round. Its largest size seen is kept, because the file is gone by the time the result
    // arrives.
    const bool done = mjtest::PumpUntil([&] { return !o.codes.empty(); }, 20.0,
                                        [&] {
                                          mgr().OnUpdate();
                                          std::error_code ec;
                                          const auto size = fs::file_size(At("big.zip.tmp"), ec);
                                          // The file may not exist yet or may already be deleted.
                                          // The error code keeps that from throwing, and such a
                                          // sample is skipped.
                                          if (!ec) largest = std::max(largest, static_cast<int64_t>(size));
                                        });
    ASSERT_TRUE(done);
    EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eFileLengthError});
    EXPECT_NE(o.errors[0].find("past the expected length of 100000"), std::string::npos) << o.errors[0];
    EXPECT_LE(largest, expected) << "nothing beyond the expected length reached the disk";
    EXPECT_FALSE(fs::exists(At("big.zip.tmp")));
    // The saved count covers this request only, so the bytes already on disk are added. With 60000
    // present, at most 40000 more may be reported before the limit of 100000.
    for (const auto& [savedBytes, total] : o.saved) EXPECT_LE(savedBytes + c.partial, expected);
  }
  server_.SetNoLength(false);
}

TEST_F(HttpLoadMgrTest, PartialFileIsResumedWithARangeAndAppended) {
  const std::string body = mjtest::RandomBytes(5000, 2);
  server_.SetFile("/r.zip", body);
  mjtest::WriteFile(At("r.zip.tmp"), body.substr(0, 1000));
  Outcome o;
  // No unpack wanted here: check the bytes through the digest alone.
  const std::string crc = mjtest::DigestOf(body, scratch_.path() / "d");
  auto& m = mgr();
  // The partial file has 1000 of the 5000 bytes, so the request asks for the remaining 4000 and
  // the file on disk grows to the expected length before the digest is taken over all of it.
  m.Download("r.zip", "r.zip", "r", o.finish(), nullptr, nullptr, "", 5000, crc, HttpLoadMgr::STREAM_FRAGMENT, true);
  ASSERT_TRUE(RunUntil(o, 1));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].range, "bytes=1000-");
  // The digest matched, so the bytes are exact; as a zip name it was then unpacked, which
  // fails on these random bytes and keeps the complete partial file.
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eUncompressError});
  EXPECT_TRUE(mjtest::ReadFile(At("r.zip.tmp")) == body);
}

TEST_F(HttpLoadMgrTest, RefusedOrIgnoredRangesRestartCleanly) {
  const std::string body = mjtest::RandomBytes(5000, 3);
  // Three ways a resume can fail. In "ignored" the server answers 200 with the whole file. In
  // "beyond" the partial file has 6000 bytes of a 5000-byte file, so the server answers 416. In
  // "none" it sends a proper 206 but also says it doesn't take ranges. Each has its own error text
  // but the same result code.
  struct Case {
    const char* name;
    bool honour;
    bool none;
    size_t partial;
    const char* error;
  } cases[] = {
      {"ignored", false, false, 1000,
       "Partial content doesn't supported by the server, content can be downloaded as a whole."},
      {"beyond", true, false, 6000, "Requested range not satisfiable"},
      {"none", true, true, 1000, "Server doesn't supports the 'Range' header! The file can't be downloaded in parts."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".bin";
    server_.SetFile("/" + name, body);
    server_.SetHonourRange(c.honour);
    server_.SetAcceptRangesNone(c.none);
    // The filler differs from the real content, so any of it surviving into the retry would break
    // the final comparison.
    mjtest::WriteFile(At(name + ".tmp"), std::string(c.partial, 'p'));
    Outcome o;
    Large(name, o);
    ASSERT_TRUE(RunUntil(o, 1));
    EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eDontSupportResume});
    EXPECT_EQ(o.errors[0], c.error);
    EXPECT_FALSE(fs::exists(At(name + ".tmp")));
    EXPECT_FALSE(fs::exists(At(name)));
    // The next attempt asks for the whole file and gets exactly it.
    server_.SetAcceptRangesNone(false);
    // The retry works even while the server still ignores ranges, because the deleted partial file
    // leaves no offset to resume from and the request carries no Range header.
    Large(name, o);
    ASSERT_TRUE(RunUntil(o, 2));
    EXPECT_EQ(o.codes.back(), HttpLoadCode::eOK);
    EXPECT_EQ(server_.requests().back().range, "");
    EXPECT_TRUE(mjtest::ReadFile(At(name)) == body);
  }
}

TEST_F(HttpLoadMgrTest, CompletePartialFileIsCheckedWithoutARequest) {
  const std::string zip = mjtest::MakeZip({{"done.txt", "done"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  mjtest::WriteFile(At("c1.zip.tmp"), zip);
  mjtest::WriteFile(At("c2.zip.tmp"), zip);
  // Each download gets its own Outcome, so the checks don't depend on which of the two finishes
  // first.
  Outcome good, bad;
  // The partial file is already as long as expected, so nothing is left to fetch and the download
  // goes straight to the check. That also covers a program that stopped between the last byte and
  // the unpacking.
  Large("c1.zip", good, static_cast<int64_t>(zip.size()), crc);
  // Same bytes, wrong digest. Being complete doesn't spare a partial file the check, and failing
  // it deletes the file.
  Large("c2.zip", bad, static_cast<int64_t>(zip.size()), "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  ASSERT_TRUE(RunUntil(good, 1));
  ASSERT_TRUE(RunUntil(bad, 1));
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(good.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(At("done.txt")), "done");
  EXPECT_EQ(bad.codes, std::vector<HttpLoadCode>{HttpLoadCode::eCRCError});
  EXPECT_FALSE(fs::exists(At("c2.zip.tmp")));
}

// The status is judged before the body is written. The server's error page would otherwise be
// appended to the partial file, and a later resume would continue after it.
TEST_F(HttpLoadMgrTest, ErrorStatusReportsOnceAndItsBodyNeverReachesThePartialFile) {
  server_.SetStatus(404);
  mjtest::WriteFile(At("e.bin.tmp"), "keep");
  Outcome o;
  Large("e.bin", o);
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
  EXPECT_EQ(o.errors[0], "response.StatusCode Code:404");
  // Unlike a refused range, an error status leaves the partial file alone, so its 4 bytes can
  // still be resumed once the server answers normally.
  EXPECT_EQ(mjtest::ReadFile(At("e.bin.tmp")), "keep");
  EXPECT_FALSE(fs::exists(At("e.bin")));
}

TEST_F(HttpLoadMgrTest, ClosedPortIsARequestError) {
  Outcome o;
  mgr().DownloadLarge("http://127.0.0.1:" + std::to_string(mjtest::ClosedPort()) + "/x.bin", "x.bin", "x", o.finish(),
                      nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
  // A search that may only match at position 0 is a test for the beginning of the text. What
  // follows the prefix is left open because it depends on the system.
  EXPECT_EQ(o.errors[0].rfind("Request Finished with Error! ", 0), 0u) << o.errors[0];
}

TEST_F(HttpLoadMgrTest, NamesLeavingTheStorageFolderAreRefused) {
  server_.SetFile("/x.bin", "x");
  const fs::path outside = storage_.path().parent_path() / ("escaped_" + std::to_string(::getpid()) + ".bin");
  // The names climb with "..", give an absolute path, go down one folder and up two, use a
  // backslash as separator, and are empty. The server does have the file, so only the target name
  // can cause the refusal.
  const std::vector<std::string> names = {"../" + outside.filename().string(), outside.string(), "a/../../b.bin",
                                          "..\\b.bin", ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Outcome o;
    mgr().DownloadSmall("x.bin", name, "bad", o.finish(), nullptr, nullptr, "", 0, "");
    // The refusal arrives through the finish callback with the caller's id, so callers handle it
    // like any other failure.
    ASSERT_TRUE(RunUntil(o, 1));
    EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
    EXPECT_EQ(o.ids[0], "bad");
  }
  EXPECT_FALSE(fs::exists(outside));
  // The name is checked before a request is made, so nothing is fetched for a target that can't be
  // written.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpLoadMgrTest, FileInTheWayOfAFolderInsideTheStorageIsDeleted) {
  // A download whose folder is taken by a file.
  server_.SetFile("/f.bin", "f");
  // A plain file sits where the target needs a folder. It is deleted to make room, since the
  // folder can't be created otherwise.
  mjtest::WriteFile(At("blocker"), "old file");
  Outcome o;
  mgr().DownloadSmall("f.bin", "blocker/f.bin", "f", o.finish(), nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(At("blocker/f.bin")), "f");
  // A patch that turns a file into a folder installs.
  const std::string zip = mjtest::MakeZip({{"res/", ""}, {"res/ui/a.txt", "alpha"}}, scratch_.path() / "z");
  server_.SetFile("/turn.zip", zip);
  // The same clash, but met while unpacking: the package holds a folder "res/" where the storage
  // has a file of that name.
  mjtest::WriteFile(At("res"), "a file");
  Outcome p;
  Large("turn.zip", p, static_cast<int64_t>(zip.size()));
  ASSERT_TRUE(RunUntil(p, 1));
  EXPECT_EQ(p.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(At("res/ui/a.txt")), "alpha");
}

TEST_F(HttpLoadMgrTest, SmallDownloadReplacesTheTargetWithFullScaleProgress) {
  server_.SetFile("/s.txt", "new content");
  mjtest::WriteFile(At("s.txt"), "old");
  // A small download doesn't resume. It starts from nothing even with a partial file present, so
  // these bytes must neither lead to a Range header nor end up in the result.
  mjtest::WriteFile(At("s.txt.tmp"), "stale partial bytes that must not survive");
  Outcome o;
  mgr().DownloadSmall("s.txt", "s.txt", "s", o.finish(), o.onProgress(), nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(At("s.txt")), "new content");
  ASSERT_FALSE(o.progress.empty());
  EXPECT_FLOAT_EQ(std::get<2>(o.progress.back()), 1.0f);
  EXPECT_EQ(server_.requests().back().range, "");
}

// Each cut leaves a longer partial file for the next attempt to continue from, so one byte lost or
// repeated at any of the twenty joins would change the final digest.
TEST_F(HttpLoadMgrTest, InterruptedTwentyTimesAndResumedEndsWithTheExactBytes) {
  const std::string body = mjtest::RandomBytes(3 * 1024 * 1024 + 17, 4);
  server_.SetFile("/big.bin", body);
  // The fixed seed gives the same cuts on every run, so a failure can be repeated.
  std::mt19937 rng(20240601);
  std::set<int64_t> cuts;
  while (cuts.size() < 20) cuts.insert(1 + static_cast<int64_t>(rng() % (body.size() - 1)));
  // The set keeps the cuts distinct and in rising order. Both matter, since the server closes
  // early only when the cut lies beyond the offset it starts from. Cuts range from 1 to the size
  // minus 1, so an attempt neither starts empty nor finishes.
  Outcome o;
  size_t attempts = 0;
  for (int64_t cut : cuts) {
    server_.SetCutAt(cut);
    Large("big.bin", o);
    ++attempts;
    ASSERT_TRUE(RunUntil(o, attempts));
    ASSERT_EQ(o.codes.size(), attempts);
    EXPECT_EQ(o.codes.back(), HttpLoadCode::eError) << "cut at " << cut;
    EXPECT_FALSE(fs::exists(At("big.bin")));
    // The partial file must hold exactly the bytes sent before the cut. Bytes received but not
    // written would move the next resume offset.
    EXPECT_EQ(fs::file_size(At("big.bin.tmp")), static_cast<uintmax_t>(cut));
  }
  server_.SetCutAt(-1);
  Large("big.bin", o);
  ++attempts;
  ASSERT_TRUE(RunUntil(o, attempts));
  EXPECT_EQ(o.codes.size(), attempts);
  EXPECT_EQ(o.codes.back(), HttpLoadCode::eOK);
  EXPECT_EQ(KivDownload::CrcVerify::Instance().GenHash(At("big.bin").string()),
            mjtest::DigestOf(body, scratch_.path() / "d"));
  const auto reqs = server_.requests();
  ASSERT_EQ(reqs.size(), attempts);
  EXPECT_EQ(reqs[0].range, "");
  auto it = cuts.begin();
  // Request i continues where cut i-1 ended, so the iterator trails the index by one. Twenty cuts
  // and the final run make 21 requests, and the first has no range.
  for (size_t i = 1; i < reqs.size(); ++i, ++it) EXPECT_EQ(reqs[i].range, "bytes=" + std::to_string(*it) + "-");
}

// The offset lies above 4294967296, so a 32-bit value would wrap to 705032704 and ask for the
// wrong part of the file.
TEST_F(HttpLoadMgrTest, ResumeBeyondFourGigabytesUsesSixtyFourBitOffsets) {
  const int64_t offset = 5'000'000'000LL;  // a sparse partial file: no disk space used
  const int64_t size = offset + 4096;
  server_.SetVirtualFile("/huge.bin", size);
  { std::ofstream f(At("huge.bin.tmp"), std::ios::binary); }
  // Growing the empty file leaves a hole that reads as zeros. No digest is expected for this name,
  // so those zeros are not checked.
  fs::resize_file(At("huge.bin.tmp"), static_cast<uintmax_t>(offset));
  Outcome o;
  Large("huge.bin", o);
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(server_.requests().at(0).range, "bytes=5000000000-");
  ASSERT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(At("huge.bin"))), size);
  std::ifstream in(At("huge.bin"), std::ios::binary);
  // Only the last 4096 bytes came from the server, so only they are compared, each with the byte
  // that belongs to its full 64-bit offset.
  in.seekg(offset);
  std::string tail(4096, '\0');
  in.read(tail.data(), 4096);
  for (int64_t i = 0; i < 4096; ++i) ASSERT_EQ(tail[static_cast<size_t>(i)], FileServer::VirtualByte(offset + i));
  // Saved and total both count this request alone, not the five billion bytes that were there
  // before.
  EXPECT_EQ(o.saved.back(), (std::pair<int64_t, int64_t>(4096, 4096)));
}

TEST_F(HttpLoadMgrTest, FinishCallbackMayStartAnotherDownload) {
  server_.SetFile("/one.bin", "1");
  server_.SetFile("/two.bin", "2");
  Outcome o;
  // Taken in advance so that the inner download gets its own callback. It reports into the same
  // Outcome, which lets one list show the order of both.
  auto second = o.finish();
  mgr().DownloadSmall(
      "one.bin", "one.bin", "1",
      [&](IAsyncTask& t, HttpLoadCode c) {
        o.finish()(t, c);
        // Starts a download while the manager is still delivering a result, so the manager must
        // cope with its own state changing during a callback.
        mgr().DownloadSmall("two.bin", "two.bin", "2", second, nullptr, nullptr, "", 0, "");
      },
      nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(o, 2));
  EXPECT_EQ(o.ids, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(o.codes, (std::vector<HttpLoadCode>{HttpLoadCode::eOK, HttpLoadCode::eOK}));
}

// Waits (without frames) until the worker holds `n` undelivered results.
bool WorkerHolds(size_t n) {
  // The deadline turns a stuck worker into a failed assertion instead of an endless loop. No frame
  // is pumped here, since OnUpdate would deliver the results that are being counted.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (HttpLoadMgr::Instance().UncompressMgr->finishedCount() < n && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  // Exactly `n` is required, so leaving the loop at the deadline or with too many results both
  // give false.
  return HttpLoadMgr::Instance().UncompressMgr->finishedCount() == n;
}

TEST_F(HttpLoadMgrTest, AThrowingFinishCallbackCostsNoOtherDownloadItsResult) {
  const std::string zip = mjtest::MakeZip({{"t.txt", "t"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  const auto len = static_cast<int64_t>(zip.size());
  Outcome o;
  // The result is recorded before the exception is thrown, so a download with a failing handler
  // still counts as delivered.
  auto throwing = [&](IAsyncTask& t, HttpLoadCode c) {
    o.finish()(t, c);
    throw std::runtime_error("script error in the finish handler");
  };
  // Three checked unpacks whose results reach the main thread in one batch.
  for (const char* name : {"t0.zip", "t1.zip", "t2.zip"}) mjtest::WriteFile(At(std::string(name) + ".tmp"), zip);
  // The partial files are already complete, so these three skip the network and go straight to the
  // worker, each with its own unpack folder.
  mgr().DownloadLarge("t0.zip", "t0.zip", "0", throwing, nullptr, nullptr, At("out0").string(), len, crc);
  Large("t1.zip", o, len, crc, At("out1").string(), "1");
  mgr().DownloadLarge("t2.zip", "t2.zip", "2", throwing, nullptr, nullptr, At("out2").string(), len, crc);
  ASSERT_TRUE(WorkerHolds(3));
  // One update delivers all three. The first handler throws, and the second and third results must
  // still arrive in this same call, with nothing escaping to the caller.
  EXPECT_NO_THROW(mgr().OnUpdate());
  EXPECT_EQ(o.ids, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(o.codes, (std::vector<HttpLoadCode>(3, HttpLoadCode::eOK)));
  EXPECT_EQ(mjtest::ReadFile(At("out1/t.txt")), "t");
  // The exception is not swallowed silently: its text has to reach the log as an exception entry.
  EXPECT_TRUE(engine::Debug::RecentContains("script error in the finish handler", engine::LogType::Exception));

  // The same for results that come straight from the HTTP client.
  server_.SetFile("/a.txt", "a");
  server_.SetFile("/b.txt", "b");
  Outcome h;
  mgr().DownloadSmall(
      "a.txt", "a.txt", "a",
      [&](IAsyncTask& t, HttpLoadCode c) {
        h.finish()(t, c);
        throw std::runtime_error("another script error");
      },
      nullptr, nullptr, "", 0, "");
  mgr().DownloadSmall("b.txt", "b.txt", "b", h.finish(), nullptr, nullptr, "", 0, "");
  bool ok = false;
  // The exception must not leave the pump either, because that would stop the frame loop before
  // the second download is delivered. The flag is set inside the macro and checked afterwards.
  EXPECT_NO_THROW(ok = RunUntil(h, 2));
  EXPECT_TRUE(ok);
  EXPECT_EQ(h.codes, (std::vector<HttpLoadCode>(2, HttpLoadCode::eOK)));
  EXPECT_EQ(mjtest::ReadFile(At("b.txt")), "b");
}

TEST_F(HttpLoadMgrTest, PartialContentFromAnotherOffsetRestartsTheFileCleanly) {
  const std::string body = mjtest::RandomBytes(5000, 5);
  // The partial file has 1000 bytes, so only a reply that states a start at byte 1000 may be
  // appended. A start at 0 or 500 would repeat bytes and one at 1500 would leave a gap of 500. In
  // the last two cases the data does begin at 1000, but the header doesn't say so, and that alone
  // is enough to refuse it.
  const struct Case {
    const char* name;
    int64_t start;                      // where the server's 206 really starts
    std::optional<std::string> header;  // the Content-Range it sends (nullopt: the true one)
  } cases[] = {
      {"from the start", 0, std::nullopt}, {"further on", 1500, std::nullopt},         {"earlier", 500, std::nullopt},
      {"without Content-Range", 1000, ""}, {"unsatisfied form", 1000, "bytes */5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is built from the case's index, since the descriptions contain spaces that don't
    // belong in an address.
    const std::string name = std::string("range-") + std::to_string(&c - cases) + ".bin";
    server_.SetFile("/" + name, body);
    server_.SetRangeStartOverride(c.start);
    server_.SetRangeHeader(c.header);
    mjtest::WriteFile(At(name + ".tmp"), body.substr(0, 1000));
    Outcome o;
    Large(name, o);
    ASSERT_TRUE(RunUntil(o, 1));
    EXPECT_EQ(server_.requests().back().range, "bytes=1000-");
    // A 206 status by itself is not taken as proof of a good resume. The result is the same as for
    // a server without ranges: the partial file is dropped and the next attempt starts over.
    EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eDontSupportResume});
    EXPECT_NE(o.errors[0].find("doesn't start at byte 1000"), std::string::npos) << o.errors[0];
    EXPECT_FALSE(fs::exists(At(name + ".tmp")));
    EXPECT_FALSE(fs::exists(At(name)));
    // The next attempt fetches the whole file and gets exactly it.
    server_.SetRangeStartOverride(-1);
    server_.SetRangeHeader(std::nullopt);
    Large(name, o);
    ASSERT_TRUE(RunUntil(o, 2));
    EXPECT_EQ(o.codes.back(), HttpLoadCode::eOK);
    EXPECT_EQ(server_.requests().back().range, "");
    EXPECT_TRUE(mjtest::ReadFile(At(name)) == body);
  }
}

TEST_F(HttpLoadMgrTest, TwoDownloadsOfOneNameTakeTurnsAtItsPartialFile) {
  const std::string body = mjtest::RandomBytes(700 * 1024, 6);
  server_.SetFile("/same.bin", body);
  // The server logs a request before it waits, so the test can count requests while every reply is
  // still held back.
  server_.Hold();
  Outcome first, second;
  Large("same.bin", first, 0, "", "", "first");
  Large("same.bin", second, 0, "", "", "second");
  // The first request is on its way; the second waits for it instead of sharing its file.
  ASSERT_TRUE(mjtest::PumpUntil([&] { return server_.requests().size() == 1; }));
  // Twenty rounds give a second request ample chance to go out. One that did would be logged even
  // though its reply is held.
  for (int i = 0; i < 20; ++i) {
    engine::WebRequestManager::Pump();
    engine::WebRequestManager::Wait(1);
  }
  EXPECT_EQ(server_.requests().size(), 1u);
  server_.Release();
  // The second download can only start after the first has finished and promoted its file. If they
  // ran side by side, both would write to one partial file and mix their bytes.
  ASSERT_TRUE(RunUntil(first, 1));
  ASSERT_TRUE(RunUntil(second, 1));
  EXPECT_EQ(first.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(second.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_TRUE(mjtest::ReadFile(At("same.bin")) == body);
  EXPECT_FALSE(fs::exists(At("same.bin.tmp")));
  const auto reqs = server_.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].range, "");  // the first promoted its file, so the second starts afresh

  // Two checked packages of one name: each is verified and unpacked on its own bytes.
  const std::string zip = mjtest::MakeZip({{"pk/p.txt", "p"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  server_.SetFile("/pk.zip", zip);
  Outcome a, b;
  Large("pk.zip", a, static_cast<int64_t>(zip.size()), crc);
  // The first package removes its zip once unpacked, so the second has to fetch and check its own
  // copy. Both therefore report success.
  Large("pk.zip", b, static_cast<int64_t>(zip.size()), crc);
  ASSERT_TRUE(RunUntil(a, 1));
  ASSERT_TRUE(RunUntil(b, 1));
  EXPECT_EQ(a.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(b.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(At("pk/p.txt")), "p");
}

TEST_F(HttpLoadMgrTest, AFailedWriteIsWhatLastErrorNames) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  const std::string body = mjtest::RandomBytes(700 * 1024, 7);
  server_.SetFile("/full.bin", body);
  for (const bool streamed : {true, false}) {
    SCOPED_TRACE(streamed ? "streamed" : "in one piece");
    fs::remove(At("full.bin.tmp"));
    // The link stands where the partial file would be, so opening it works and the failure comes
    // only when data is written. Both the streamed and the one-piece path must notice that.
    fs::create_symlink("/dev/full", At("full.bin.tmp"));  // every write fails: no space left
    Outcome o;
    if (streamed) {
      Large("full.bin", o);
    } else {
      mgr().DownloadSmall("full.bin", "full.bin", "s", o.finish(), nullptr, nullptr, "", 0, "");
    }
    ASSERT_TRUE(RunUntil(o, 1));
    EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
    // The message has to name the partial file and the system's reason. A general transfer error
    // would hide that the disk is full.
    EXPECT_EQ(o.errors[0].rfind("Cannot write " + At("full.bin.tmp").string() + ": ", 0), 0u) << o.errors[0];
    EXPECT_NE(o.errors[0].find(std::strerror(ENOSPC)), std::string::npos) << o.errors[0];
    EXPECT_FALSE(fs::exists(At("full.bin")));
  }
}

TEST_F(HttpLoadMgrTest, DownloadSmallRefusesBodiesBeyondItsBound) {
  // The bound belongs to the shared singleton, so it has to be put back even when an assertion
  // leaves the test early. A destructor does that on every way out.
  struct RestoreBound {
    ~RestoreBound() { mgr().SmallDownloadMaxBytes = HttpLoadMgr::DEFAULT_SMALL_DOWNLOAD_MAX_BYTES; }
  } restore;
  mgr().SmallDownloadMaxBytes = 100000;
  // The bound itself still fits and one byte more doesn't. With an announced length the headers
  // are enough to refuse. Without one, the received bytes have to be counted as they arrive.
  const struct Case {
    const char* what;
    size_t size;
    bool announced;  // the reply carries Content-Length
    bool fits;
  } cases[] = {
      {"at the bound", 100000, true, true},
      {"one byte over", 100001, true, false},
      {"at the bound, length unannounced", 100000, false, true},
      {"over, length unannounced", 300001, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "small-" + std::to_string(&c - cases) + ".bin";
    const std::string body = mjtest::RandomBytes(c.size, 8);
    server_.SetFile("/" + name, body);
    server_.SetNoLength(!c.announced);
    Outcome o;
    mgr().DownloadSmall(name, name, "s", o.finish(), nullptr, nullptr, "", 0, "");
    ASSERT_TRUE(RunUntil(o, 1));
    if (c.fits) {
      EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
      EXPECT_TRUE(mjtest::ReadFile(At(name)) == body);
    } else {
      EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
      EXPECT_NE(o.errors[0].find("exceeds the limit of 100000 bytes"), std::string::npos) << o.errors[0];
      EXPECT_FALSE(fs::exists(At(name)));
    }
    // Holds for both outcomes: a body that fits has been promoted and a refused one leaves nothing
    // to resume from.
    EXPECT_FALSE(fs::exists(At(name + ".tmp")));
  }
  server_.SetNoLength(false);

  // With the default bound a 500 MB body is refused from its headers, before any of it is kept.
  mgr().SmallDownloadMaxBytes = HttpLoadMgr::DEFAULT_SMALL_DOWNLOAD_MAX_BYTES;
  // The server computes these bytes from their offset and makes them only as it sends, so the size
  // costs no memory.
  server_.SetVirtualFile("/huge.bin", 500LL * 1000 * 1000);
  Outcome o;
  mgr().DownloadSmall("huge.bin", "huge.bin", "h", o.finish(), nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(RunUntil(o, 1));
  EXPECT_EQ(o.codes, std::vector<HttpLoadCode>{HttpLoadCode::eError});
  EXPECT_NE(o.errors[0].find("500000000 bytes exceeds the limit"), std::string::npos) << o.errors[0];
  EXPECT_FALSE(fs::exists(At("huge.bin")));
}

}  // namespace

// Downloading and unpacking are two separate steps here. The first ends with the checked zip under
// its own name, and the second runs only when asked for.
TEST_F(HttpLoadMgrTest, APackageIsCheckedAndLeftUnderItsNameThenUnpackedOnItsOwn) {
  const std::string zip =
      mjtest::MakeZip({{"res/", ""}, {"res/a.txt", "alpha"}, {"b.txt", "beta"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  server_.SetFile("/pk.zip", zip);
  Outcome got;
  mgr().DownloadPackage("pk.zip", "pk.zip", "pk", got.finish(), got.onProgress(), nullptr,
                        static_cast<int64_t>(zip.size()), crc);
  ASSERT_TRUE(RunUntil(got, 1));
  ASSERT_EQ(got.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_TRUE(mjtest::ReadFile(At("pk.zip")) == zip);
  EXPECT_FALSE(fs::exists(At("pk.zip.tmp")));
  EXPECT_FALSE(fs::exists(At("b.txt")));  // not unpacked
  ASSERT_FALSE(got.progress.empty());
  for (auto& [s, tip, f] : got.progress) EXPECT_EQ(tip, 20000);
  // No unpacking follows within this call, so the transfer fills the whole scale although the file
  // is a zip.
  EXPECT_FLOAT_EQ(std::get<2>(got.progress.back()), 1.0f);

  Outcome unpacked;
  // The empty folder argument means the storage root, which is where the two files are looked for
  // below.
  mgr().UnpackPackage(At("pk.zip").string(), "", "pk", unpacked.finish(), unpacked.onProgress());
  EXPECT_TRUE(unpacked.codes.empty());  // the worker answers in a later frame
  ASSERT_TRUE(RunUntil(unpacked, 1));
  ASSERT_EQ(unpacked.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(unpacked.ids[0], "pk");
  EXPECT_EQ(mjtest::ReadFile(At("res/a.txt")), "alpha");
  EXPECT_EQ(mjtest::ReadFile(At("b.txt")), "beta");
  EXPECT_TRUE(fs::exists(At("pk.zip")));  // the caller decides when it goes
  for (auto& [s, tip, f] : unpacked.progress) {
    EXPECT_EQ(tip, 20001);
    EXPECT_LE(f, 1.0f);
  }

  // A damaged package fails to unpack and leaves the folder as it was.
  mjtest::WriteFile(At("bad.zip"), zip.substr(0, zip.size() / 2));
  Outcome bad;
  // A zip keeps its directory at the end, so the first half alone can't be opened. The failure
  // comes before any entry is written to the target folder.
  mgr().UnpackPackage(At("bad.zip").string(), (storage_.path() / "other").string(), "bad", bad.finish(), nullptr);
  ASSERT_TRUE(RunUntil(bad, 1));
  EXPECT_EQ(bad.codes, std::vector<HttpLoadCode>{HttpLoadCode::eUncompressError});
  EXPECT_NE(bad.errors[0].find("Cannot unpack"), std::string::npos) << bad.errors[0];
  EXPECT_FALSE(fs::exists(storage_.path() / "other/b.txt"));
}

TEST_F(HttpLoadMgrTest, APackageFromTheFirstByteIsCheckedAsItStreamsIn) {
  const std::string zip = mjtest::MakeZip({{"s.bin", mjtest::RandomBytes(600 * 1024, 5)}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  std::string bad = zip;
  // One changed byte keeps the length right, so again only the digest tells the two packages
  // apart.
  bad[bad.size() / 3] ^= 0x21;
  server_.SetFile("/s.zip", zip);
  server_.SetFile("/bad.zip", bad);
  // No worker runs: only a digest taken on the way in can check these.
  mgr().OnQuit();
  Outcome o;
  // Both transfers begin without a partial file, so the digest can be built up from the arriving
  // bytes and is ready when the last one is in.
  mgr().DownloadPackage("s.zip", "s.zip", "s", o.finish(), nullptr, nullptr, static_cast<int64_t>(zip.size()), crc);
  mgr().DownloadPackage("bad.zip", "bad.zip", "bad", o.finish(), nullptr, nullptr, static_cast<int64_t>(zip.size()),
                        crc);
  ASSERT_TRUE(RunUntil(o, 2));
  // The two downloads may finish in either order, so the codes are looked up by id and not by
  // position.
  std::map<std::string, HttpLoadCode> codes;
  for (size_t i = 0; i < o.codes.size(); ++i) codes[o.ids[i]] = o.codes[i];
  EXPECT_EQ(codes["s"], HttpLoadCode::eOK);
  EXPECT_EQ(codes["bad"], HttpLoadCode::eCRCError);
  EXPECT_TRUE(mjtest::ReadFile(At("s.zip")) == zip);
  EXPECT_FALSE(fs::exists(At("bad.zip")));
  EXPECT_FALSE(fs::exists(At("bad.zip.tmp")));
  // A resumed package was not seen whole on the way in: the worker reads it for the check.
  mgr().Initialize(storage_.str(), server_.base());
  // The first 1000 bytes are on disk before the transfer starts, so a digest of the incoming bytes
  // would cover only the rest. The check needs the whole file, and so it needs the worker that was
  // started again above.
  mjtest::WriteFile(At("s2.zip.tmp"), zip.substr(0, 1000));
  server_.SetFile("/s2.zip", zip);
  Outcome r;
  mgr().DownloadPackage("s2.zip", "s2.zip", "s2", r.finish(), nullptr, nullptr, static_cast<int64_t>(zip.size()), crc);
  ASSERT_TRUE(RunUntil(r, 1));
  EXPECT_EQ(r.codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(server_.requests().back().range, "bytes=1000-");
  EXPECT_TRUE(mjtest::ReadFile(At("s2.zip")) == zip);
}
