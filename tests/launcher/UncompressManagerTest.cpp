/*
 * Exercises the background worker that checks digests and unpacks archives, along with the
 * hashing, unzip and file placing functions around it. A test task is queued with SendTask,
 * handled on the worker's thread, and answered when the test's own thread calls OnUpdate or End.
 * The worker accepts tasks only between Start and End, and it can be started again afterwards. The
 * digest and archive tests skip the worker and call the functions directly. All of them build
 * their input in a temporary folder, and the archive tests look both at the returned result and at
 * what is left on disk.
 */
#include "launcher/UncompressManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "launcher/DownloadTestSupport.h"
#include "launcher/HttpPathUtils.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Wakeup.h"
#include "platform/engine/WebRequest.h"

using filestest::SetDeclaredSize;
using KivDownload::HttpLoadCode;
using KivDownload::IUnCompressTask;
using KivDownload::UncompressManager;
namespace fs = std::filesystem;

namespace {

// Stands in for a download and records its answers. Results are kept in a vector and not in a
// single value, so a second answer to the same task shows up. Several tasks may share one log to
// reveal the order between them, and a null log is allowed.
class FakeTask : public IUnCompressTask {
 public:
  FakeTask(std::string zip, std::string dest, std::string crc, bool isZip, std::vector<std::string>* log,
           std::string name)
      : zip_(std::move(zip)),
        dest_(std::move(dest)),
        crc_(std::move(crc)),
        isZip_(isZip),
        log_(log),
        name_(std::move(name)) {}
  std::string getZipFileName() const override { return zip_; }
  std::string getDestFoldName() const override { return dest_; }
  std::string getFileCRC() const override { return crc_; }
  bool DigestChecked() const override { return checked; }
  bool IsZip() const override { return isZip_; }
  // The result is stored before the hook runs, because a hook may queue more work or end the
  // worker, and the answer must already be visible then.
  void OnFinishUnCompress(HttpLoadCode code) override {
    results.push_back(code);
    if (log_) log_->push_back(name_);
    if (onFinish) onFinish();
  }
  float Process() const override { return p_.load(); }
  void Process(float v) override { p_.store(v); }
  void OnUnZipProcess(float p) override { reported.push_back(p); }

  std::vector<HttpLoadCode> results;
  std::vector<float> reported;
  std::function<void()> onFinish;
  bool checked = false;

 private:
  std::string zip_, dest_, crc_;
  bool isZip_;
  std::vector<std::string>* log_;
  std::string name_;
  // Atomic because the worker writes the progress during an unpack while the test's thread polls
  // it.
  std::atomic<float> p_{0};
};

// Hands the stop flag on to the unpack. Without it End could not interrupt an archive that is
// already being unpacked.
UncompressManager::UnzipFunction Unzipper() {
  return [](const std::string& z, const std::string& f, const std::function<void(float)>& p,
            const std::atomic<bool>* c) { return KivDownload::UnZipInto(z, f, p, c, false); };
}

// Delivers on this (main) thread until `done` holds.
template <class F>
bool DeliverUntil(UncompressManager& m, F done) {
  // Answers are handed out inside OnUpdate, so waiting without calling it would never see one. The
  // limit is 15 seconds.
  return mjtest::PumpUntil(done, 15.0, [&] { m.OnUpdate(); });
}

class UncompressManagerTest : public ::testing::Test {
 protected:
  // Many tests provoke errors on purpose, so the console is kept quiet. The messages can still be
  // looked up with RecentContains.
  void SetUp() override { engine::Debug::SetConsoleEcho(false); }
  mjtest::TempFolder dir_{"unzip"};
  fs::path P(const std::string& rel) const { return dir_.path() / rel; }
};

TEST_F(UncompressManagerTest, DigestIsBase64OfSha1) {
  mjtest::WriteFile(P("abc"), "abc");
  // SHA-1 gives 20 bytes, which base64 writes as 28 characters with one "=" at the end. This is
  // the well-known digest of "abc".
  EXPECT_EQ(KivDownload::CrcVerify::Instance().GenHash(P("abc").string()), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // A file that cannot be read throws and yields no digest, so callers need to handle the
  // exception.
  EXPECT_THROW(KivDownload::CrcVerify::Instance().GenHash(P("missing").string()), std::runtime_error);
}

TEST_F(UncompressManagerTest, StreamedDigestIsTheFileDigestHoweverTheBytesArrive) {
  const std::string data = mjtest::RandomBytes(200000, 3);
  mjtest::WriteFile(P("d.bin"), data);
  const std::string expected = KivDownload::CrcVerify::Instance().GenHash(P("d.bin").string());
  const struct {
    const char* what;
    std::vector<size_t> pieces;  // sizes; the rest goes in one last piece
  } cases[] = {{"whole", {}},
               {"single bytes first", std::vector<size_t>(100, 1)},
               {"blocks of 65537", {65537, 65537, 65537}},
               {"empty pieces between", {0, 10, 0, 0, 5000, 0}}};
  // One object serves all cases, so each case also relies on Final having cleared the state of the
  // one before.
  KivDownload::Sha1Stream digest;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t at = 0;
    for (size_t n : c.pieces) {
      // A length of zero must leave the digest unchanged, which the last case checks at the start,
      // in the middle and at the end.
      digest.Update(data.data() + at, n);
      at += n;
    }
    digest.Update(data.data() + at, data.size() - at);
    EXPECT_EQ(digest.Final(), expected);
  }
  // Final starts the digest again: nothing since is the digest of no bytes.
  EXPECT_EQ(digest.Final(), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
}

TEST_F(UncompressManagerTest, ADigestAlreadyCheckedIsNotReadAgain) {
  mjtest::WriteFile(P("a.bin"), "abc");
  UncompressManager m(Unzipper());
  m.Start();
  // The expected digest is not the file's: only a check that reads the file can find out.
  auto checked =
      std::make_shared<FakeTask>(P("a.bin").string(), "", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", false, nullptr, "c");
  checked->checked = true;
  auto unchecked =
      std::make_shared<FakeTask>(P("a.bin").string(), "", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", false, nullptr, "u");
  m.SendTask(checked);
  m.SendTask(unchecked);
  // The unchecked task was queued second, and answers keep the queue order, so once it is answered
  // the other one is too.
  ASSERT_TRUE(DeliverUntil(m, [&] { return !unchecked->results.empty(); }));
  EXPECT_EQ(checked->results, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(unchecked->results, std::vector<HttpLoadCode>{HttpLoadCode::eCRCError});
  m.End();
}

// A loop waiting between frames sleeps while the worker has tasks and wakes when it posts the
// answer; with nothing under way it does not wait at all. (The bounds are far below the waits
// asked for: a lost wake-up would show as a wait of a minute.)
TEST_F(UncompressManagerTest, WaitsBetweenFramesEndWhenTheWorkerPostsItsAnswer) {
  using Clock = std::chrono::steady_clock;
  mjtest::WriteFile(P("a.bin"), "abc");
  EXPECT_FALSE(engine::Wakeup::workPending());
  UncompressManager m(Unzipper());
  m.Start();
  auto task = std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "t");
  m.SendTask(task);
  // Work counts as pending from SendTask on, even before the worker has picked the task up. A loop
  // that sleeps right after queueing therefore knows that an answer is coming.
  EXPECT_TRUE(engine::Wakeup::workPending());
  // Each wait may last 60 seconds and the limit is 30, so a passing run shows that the posted
  // answer ended the wait and not its timeout.
  const auto start = Clock::now();
  while (m.finishedCount() == 0) engine::WebRequestManager::Wait(60000);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(engine::Wakeup::workPending());  // until the answer is delivered
  m.OnUpdate();
  EXPECT_EQ(task->results, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  // The count drops on delivery. If it stayed up, the next wait would sleep for its full minute
  // although nothing could wake it.
  EXPECT_FALSE(engine::Wakeup::workPending());
  const auto idle = Clock::now();
  engine::WebRequestManager::Wait(60000);
  EXPECT_LT(Clock::now() - idle, std::chrono::seconds(30));
  // Tasks answered by End count as delivered too.
  for (int i = 0; i < 3; ++i) m.SendTask(std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "e"));
  m.End();
  EXPECT_FALSE(engine::Wakeup::workPending());
}

TEST_F(UncompressManagerTest, ResultsComeBackInQueueOrderWithTheirCodes) {
  mjtest::WriteFile(P("a.bin"), "abc");
  const std::string zip = mjtest::MakeZip({{"in/z.txt", "zz"}}, P("scratch"));
  mjtest::WriteFile(P("good.zip"), zip);
  UncompressManager m(Unzipper());
  m.Start();
  std::vector<std::string> order;
  auto digestOnly =
      std::make_shared<FakeTask>(P("a.bin").string(), "", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", false, &order, "digest");
  // The right digest in capitals only. Case carries meaning in base64, so a comparison that
  // ignores case would wrongly accept it.
  auto wrongCase =
      std::make_shared<FakeTask>(P("a.bin").string(), "", "QZK+NKCGGWQ6PIVXEFDCBJZQ2J0=", false, &order, "case");
  // Hashing an absent file throws. The worker has to turn that into a digest error for this task
  // and carry on with the queue.
  auto unreadable = std::make_shared<FakeTask>(P("nope.bin").string(), "", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", false,
                                               &order, "unreadable");
  auto unzip = std::make_shared<FakeTask>(P("good.zip").string(), P("out").string(), "", true, &order, "unzip");
  auto missingZip = std::make_shared<FakeTask>(P("none.zip").string(), P("out").string(), "", true, &order, "missing");
  // Failing tasks are mixed with good ones on purpose: the unzip queued after two failures must
  // still succeed.
  for (auto& t : {digestOnly, wrongCase, unreadable, unzip, missingZip}) m.SendTask(t);
  ASSERT_TRUE(DeliverUntil(m, [&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<std::string>{"digest", "case", "unreadable", "unzip", "missing"}));
  EXPECT_EQ(digestOnly->results, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(wrongCase->results, std::vector<HttpLoadCode>{HttpLoadCode::eCRCError});
  EXPECT_EQ(unreadable->results, std::vector<HttpLoadCode>{HttpLoadCode::eCRCError});
  EXPECT_EQ(unzip->results, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(missingZip->results, std::vector<HttpLoadCode>{HttpLoadCode::eUncompressError});
  EXPECT_EQ(mjtest::ReadFile(P("out/in/z.txt")), "zz");
  m.End();
}

TEST_F(UncompressManagerTest, CallbackMayQueueMoreOrEndTheWorker) {
  mjtest::WriteFile(P("a.bin"), "abc");
  UncompressManager m(Unzipper());
  m.Start();
  auto second = std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "2");
  auto third = std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "3");
  auto first = std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "1");
  // Queues from inside a delivery. If OnUpdate held the queue's lock while calling back, this call
  // would block on it.
  first->onFinish = [&] { m.SendTask(second); };
  second->onFinish = [&] {
    m.SendTask(third);
    m.End();  // from inside a delivery: no deadlock, and nothing more is delivered
  };
  m.SendTask(first);
  // Only the first task is queued here; it queues the second, whose callback queues the third and
  // ends the worker.
  ASSERT_TRUE(DeliverUntil(m, [&] { return !second->results.empty(); }));
  // The extra rounds would expose a second answer to the third task, or one delivered after End.
  for (int i = 0; i < 5; ++i) m.OnUpdate();
  // The task queued just before End gets one answer: its result when the worker was quicker
  // than End, else eAborted.
  EXPECT_EQ(third->results.size(), 1u);
  EXPECT_FALSE(m.running());
  auto late = std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "late");
  EXPECT_FALSE(m.SendTask(late));  // a stopped worker takes nothing: the caller answers it
  // A stopped worker starts again and serves new tasks.
  m.Start();
  // Uses a new task, so its result can only come from the restarted worker and not from something
  // left in the queue.
  auto fourth = std::make_shared<FakeTask>(P("a.bin").string(), "", "", false, nullptr, "4");
  m.SendTask(fourth);
  ASSERT_TRUE(DeliverUntil(m, [&] { return !fourth->results.empty(); }));
  m.End();
}

TEST_F(UncompressManagerTest, EndDuringAnUnpackStopsItAndAnswersAbortedOnce) {
  std::vector<std::pair<std::string, std::string>> entries;
  // With 200 entries the first progress report is 1/200 = 0.005, already above the zero the test
  // waits on and far from the finished value.
  for (int i = 0; i < 200; ++i) entries.emplace_back("f" + std::to_string(i), mjtest::RandomBytes(20000, i));
  mjtest::WriteFile(P("big.zip"), mjtest::MakeZip(entries, P("scratch")));
  // The unpack holds after its first entry until End raises the stop flag, so the stop always
  // lands mid-way, however the threads are scheduled (bounded, so a fault cannot hang the test).
  UncompressManager m(
      [](const std::string& z, const std::string& f, const std::function<void(float)>& p, const std::atomic<bool>* c) {
        // Progress is passed on before the hold begins, otherwise the test would never see the
        // unpack start. Holding p by reference is fine because the function is used only during
        // the UnZipInto call below.
        auto held = [&p, c](float done) {
          p(done);
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (c != nullptr && !c->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        };
        return KivDownload::UnZipInto(z, f, held, c, false);
      });
  m.Start();
  auto t = std::make_shared<FakeTask>(P("big.zip").string(), P("out").string(), "", true, nullptr, "big");
  m.SendTask(t);
  // Wait until the worker is inside the unpack, then stop it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (t->Process() == 0.0f && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // End returns with the task already answered: the result is checked on the next line without an
  // OnUpdate in between.
  m.End();
  EXPECT_EQ(t->results, std::vector<HttpLoadCode>{HttpLoadCode::eAborted});
  EXPECT_LT(t->Process(), 1.0f);  // stopped between entries
  // Later rounds must not hand out the same task again from a result queue that End has already
  // dealt with.
  for (int i = 0; i < 5; ++i) m.OnUpdate();
  EXPECT_EQ(t->results.size(), 1u);
}

TEST_F(UncompressManagerTest, UnzipCountsNamedEntriesAndReportsEachStart) {
  // Four entries, but the nameless one is not counted. Progress therefore runs in thirds, 1/3, 2/3
  // and 3/3, with the folder entry counting like a file.
  const std::string zip = mjtest::MakeZip({{"dir/", ""}, {"dir/a.txt", "a"}, {"", "nameless"}, {"b.txt", "b"}}, P("s"));
  mjtest::WriteFile(P("p.zip"), zip);
  std::vector<float> progress;
  ASSERT_TRUE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(),
                                                             [&](float f) { progress.push_back(f); }));
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_FLOAT_EQ(progress[0], 1.0f / 3);
  EXPECT_FLOAT_EQ(progress[1], 2.0f / 3);
  EXPECT_FLOAT_EQ(progress[2], 1.0f);
  EXPECT_EQ(mjtest::ReadFile(P("out/dir/a.txt")), "a");
  EXPECT_EQ(mjtest::ReadFile(P("out/b.txt")), "b");
}

TEST_F(UncompressManagerTest, BackslashNamesBecomeFolders) {
  // On Linux a backslash is an ordinary character in a file name. Without conversion this entry
  // would become a single file called x\y\z.txt.
  mjtest::WriteFile(P("p.zip"), mjtest::MakeZip({{"x\\y\\z.txt", "deep"}}, P("s")));
  ASSERT_TRUE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
  EXPECT_EQ(mjtest::ReadFile(P("out/x/y/z.txt")), "deep");
}

TEST_F(UncompressManagerTest, EntriesLeavingTheFolderFailTheUnpackAndWriteNothingOutside) {
  // Four ways out: straight up, an absolute path, down one folder and up two, and a backslash form
  // that climbs only once its separators are converted. A check made before that conversion would
  // miss the last.
  for (const std::string bad : {"../x.txt", "/abs.txt", "a/../../x.txt", "..\\x.txt"}) {
    SCOPED_TRACE(bad);
    // Clears the previous round, so that the check for ok.txt speaks about this archive alone.
    fs::remove_all(P("out"));
    mjtest::WriteFile(P("p.zip"), mjtest::MakeZip({{"ok.txt", "ok"}, {bad, "evil"}}, P("s")));
    EXPECT_FALSE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
    // All three relative names point at this one place, directly beside the unpack folder.
    EXPECT_FALSE(fs::exists(P("x.txt")));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists(P("out/ok.txt")));  // a package goes in whole or not at all
  }
  EXPECT_TRUE(engine::Debug::RecentContains("entry leads outside the folder", engine::LogType::Error));
}

TEST_F(UncompressManagerTest, FileWhereAFolderIsNeededInsideTheUnpackFolderIsDeleted) {
  mjtest::WriteFile(P("out/res"), "a file, not a folder");
  mjtest::WriteFile(P("out/lua/ui"), "another file");
  // Covers both forms of the conflict: "res" must become a folder because a file goes below it,
  // and "lua/ui" because the entry itself is a folder.
  mjtest::WriteFile(P("p.zip"), mjtest::MakeZip({{"res/a.txt", "a"}, {"lua/ui/", ""}}, P("s")));
  EXPECT_TRUE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
  EXPECT_EQ(mjtest::ReadFile(P("out/res/a.txt")), "a");
  EXPECT_TRUE(fs::is_directory(P("out/lua/ui")));
  // The unpack folder itself is not replaced, and a file outside any storage folder is kept.
  mjtest::WriteFile(P("file-root"), "kept");
  // Replacing stops at the unpack folder's own path: if that is a file, the unpack fails and the
  // file keeps its content.
  EXPECT_FALSE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("file-root").string(), nullptr));
  EXPECT_EQ(mjtest::ReadFile(P("file-root")), "kept");
  EXPECT_FALSE(KivCommon::HTTP::Utils::HttpUtils::RecursionCreateFolder(P("file-root").string()));
  // Backslashes separate folders here as well, so three nested folders are made and not one with
  // backslashes in its name.
  EXPECT_TRUE(KivCommon::HTTP::Utils::HttpUtils::RecursionCreateFolder(P("new\\nested\\dir").string()));
  EXPECT_TRUE(fs::is_directory(P("new/nested/dir")));
}

TEST_F(UncompressManagerTest, ALinkInTheUnpackFolderIsNotWrittenThrough) {
  fs::create_directories(P("outside"));
  fs::create_directories(P("out"));
  mjtest::WriteFile(P("outside/victim.txt"), "keep");
  // From here on a path below out/res looks as if it were inside the unpack folder, yet writing
  // there would land in "outside". Comparing path texts alone cannot tell the difference.
  fs::create_directory_symlink(P("outside"), P("out/res"));
  // The names try an existing file, a new file, and a detour through ".." that comes back to the
  // link.
  for (const std::string entry : {"res/victim.txt", "res/new.txt", "res/../res/x.txt"}) {
    SCOPED_TRACE(entry);
    mjtest::WriteFile(P("p.zip"), mjtest::MakeZip({{entry, "evil"}}, P("s")));
    EXPECT_FALSE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
    EXPECT_EQ(mjtest::ReadFile(P("outside/victim.txt")), "keep");
    EXPECT_FALSE(fs::exists(P("outside/new.txt")));
    EXPECT_FALSE(fs::exists(P("outside/x.txt")));
  }
  // Download names are held to the same rule.
  EXPECT_FALSE(KivDownload::JoinInside(P("out").string(), "res/file.zip").has_value());
  // A folder that does not exist yet is accepted: pkg is neither a link nor a way out.
  EXPECT_TRUE(KivDownload::JoinInside(P("out").string(), "pkg/file.zip").has_value());
}

TEST_F(UncompressManagerTest, EntriesWithTheLongestLegalNamesUnpack) {
  std::string name;  // 83 CJK characters: 249 bytes
  // Each character takes three bytes in UTF-8, so the name has 249 of the 255 bytes that common
  // Linux file systems allow. Appending a suffix such as ".unzip-part", 11 bytes, would make 260
  // and fail, so a temporary name cannot simply be the full name plus a suffix.
  for (int i = 0; i < 83; ++i) name += "\xE4\xB8\xAD";
  mjtest::WriteFile(P("out/res/" + name), "previous");
  mjtest::WriteFile(P("p.zip"), mjtest::MakeZip({{"res/" + name, "long"}}, P("s")));
  EXPECT_TRUE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
  EXPECT_EQ(mjtest::ReadFile(P("out/res/" + name)), "long");
}

TEST_F(UncompressManagerTest, EntryWhoseDataDisagreesWithItsDeclaredSizeFailsAndKeepsTheOldFile) {
  // Random data has a size and content that differ clearly from "previous", so a partly written
  // file could not pass for the earlier one.
  const std::string data = mjtest::RandomBytes(10000, 7);  // several read blocks
  const struct {
    const char* what;
    uint32_t declared;
  } cases[] = {{"declares more than its data", 10000 + 4096},
               {"declares one byte more", 10001},
               {"declares less than its data", 6000},
               {"declares nothing", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(P("out"));
    // Forgets the messages of earlier rounds, so the error looked for at the end must come from
    // this archive.
    engine::Debug::ClearRecent();
    std::string zip = mjtest::MakeZip({{"ok.txt", "ok"}, {"res/data.bin", data}}, P("s"));
    // Both statements of the size are changed together, so the headers agree with each other and
    // only the data itself can reveal the mismatch.
    ASSERT_EQ(SetDeclaredSize(zip, "res/data.bin", c.declared), 2);
    mjtest::WriteFile(P("p.zip"), zip);
    mjtest::WriteFile(P("out/res/data.bin"), "previous");
    EXPECT_FALSE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
    EXPECT_TRUE(mjtest::ReadFile(P("out/res/data.bin")) == "previous") << "the earlier file was replaced";
    EXPECT_FALSE(fs::exists(P("out/res/data.bin.unzip-part")));
    EXPECT_FALSE(fs::exists(P("out/ok.txt")));  // a package goes in whole or not at all
    EXPECT_TRUE(engine::Debug::RecentContains("cannot extract entry res/data.bin", engine::LogType::Error));
  }
  // The same archive with its true size still unpacks.
  std::string zip = mjtest::MakeZip({{"res/data.bin", data}}, P("s"));
  // Runs the same patching step with the true value, 10000. This shows that the failures above
  // come from the wrong sizes and not from editing the archive's bytes.
  ASSERT_EQ(SetDeclaredSize(zip, "res/data.bin", static_cast<uint32_t>(data.size())), 2);
  mjtest::WriteFile(P("p.zip"), zip);
  EXPECT_TRUE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("p.zip").string(), P("out").string(), nullptr));
  // Compared inside EXPECT_TRUE, so that a failure does not print 10000 random bytes.
  EXPECT_TRUE(mjtest::ReadFile(P("out/res/data.bin")) == data);
}

TEST_F(UncompressManagerTest, DamagedArchiveFails) {
  // Begins with the signature of a zip entry, so a look at the first four bytes is not enough to
  // refuse it.
  mjtest::WriteFile(P("junk.zip"), "PK\x03\x04 this is not a zip at all");
  EXPECT_FALSE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("junk.zip").string(), P("out").string(), nullptr));
  EXPECT_FALSE(KivCommon::HTTP::Utils::UncompressUtils::UnZip(P("absent.zip").string(), P("out").string(), nullptr));
}

}  // namespace

namespace {

// Placing an unpacked patch stops between two files once the stop flag is up: a quit waits for
// at most one file, not for all of them.
TEST_F(UncompressManagerTest, PlacingAPatchStopsBetweenFilesAtTheStopFlag) {
  for (int i = 0; i < 300; ++i) mjtest::WriteFile(P("staging/d/f" + std::to_string(i)), "x");
  // The flag is up before the call, so the expected count is exactly zero and does not depend on
  // timing.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(KivDownload::MoveIntoPlace(P("staging").string(), P("dest").string(), &stop, false, "p.zip"));
  int placed = 0;
  // The destination may not exist after a stopped run. With the error code the iterator then
  // reports the error and the loop is skipped, leaving the count at zero where the other overload
  // would throw.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(P("dest"), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    placed += it->is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(placed, 0);
  // A stopped run leaves the staged files where they are, which is what lets the second call below
  // place them from the same folder.
  EXPECT_TRUE(fs::exists(P("staging/d/f299")));
  // Without the flag every file is placed.
  stop = false;
  EXPECT_TRUE(KivDownload::MoveIntoPlace(P("staging").string(), P("dest").string(), &stop, false, "p.zip"));
  EXPECT_TRUE(fs::exists(P("dest/d/f0")));
  EXPECT_TRUE(fs::exists(P("dest/d/f299")));
}

}  // namespace
