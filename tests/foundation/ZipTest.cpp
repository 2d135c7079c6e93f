/*
 * Builds small archives in a TempDir, unpacks them with the two UncompressUtils routines, the
 * worker thread and ZipClass, and checks the answer against what is left on disk. Most
 * UncompressUtils tests loop over kUnzippers, so both routines must meet the same expectations,
 * and SCOPED_TRACE tells which one failed. Many tests plant an older file, a link or an obstacle
 * in the target folder before unpacking, because what happens to it is the point. ZipClass reports
 * differently: it returns the list of unpacked files, ends that list quietly at an escaping entry,
 * and throws when an entry's data disagrees with its declared size.
 */
#include "foundation/UncompressUtils.h"
#include "foundation/ZipClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "support/FilesTestUtil.h"
#include "support/ZipTestUtil.h"

using filestest::SetDeclaredSize;
using filestest::TempDir;
using filestest::ZipEntry;
using KivUtils::UncompressUtils;
namespace fs = std::filesystem;

namespace {

using Unzipper = bool (*)(const std::string&, const std::string&, const UncompressUtils::ProgressHandler&);
// One function pointer type covers both routines, so a routine whose parameters change stops
// compiling here instead of slipping out of the loops.
const std::pair<const char*, Unzipper> kUnzippers[] = {{"UnZipFiles", &UncompressUtils::UnZipFiles},
                                                       {"UnZip", &UncompressUtils::UnZip}};

}  // namespace

TEST(UncompressUtils, ExtractsFilesFoldersAndUtf8Names) {
  for (const auto& [name, unzip] : kUnzippers) {
    SCOPED_TRACE(name);
    TempDir dir;
    filestest::MakeZip(dir / "a.zip", {{"lua/", ""},
                                       {"lua/main.lua", "print(1)"},
                                       {"\xE9\xBA\xBB\xE5\xB0\x86/\xE7\x89\x8C.txt", "tile"},
                                       {"big.bin", std::string(50000, 'z')},
                                       {"empty/", ""}});
    // The old file has 26 bytes and the new content 8, so writing over it without truncating would
    // leave a tail and fail the comparison below.
    filestest::Write(dir / "out/lua/main.lua", "old content that is longer");
    EXPECT_TRUE(unzip(dir / "a.zip", dir / "out", {}));
    EXPECT_EQ(filestest::Read(dir / "out/lua/main.lua"), "print(1)");
    EXPECT_EQ(filestest::Read(dir / "out/\xE9\xBA\xBB\xE5\xB0\x86/\xE7\x89\x8C.txt"), "tile");
    EXPECT_EQ(filestest::Read(dir / "out/big.bin"), std::string(50000, 'z'));
    EXPECT_TRUE(fs::is_directory(dir / "out/empty"));
  }
  // The rate is static and shared by all runs, so this sees only what the last run to set it left
  // behind.
  EXPECT_FLOAT_EQ(UncompressUtils::rate.load(), 1.0f);
}

// The target folder must stay absent, so an unzipper may not create it before the archive has been
// opened.
TEST(UncompressUtils, MissingZipFailsAndCreatesNothing) {
  for (const auto& [name, unzip] : kUnzippers) {
    SCOPED_TRACE(name);
    TempDir dir;
    EXPECT_FALSE(unzip(dir / "none.zip", dir / "out", {}));
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// No entry here carries data, so success must not depend on having written a file.
TEST(UncompressUtils, FolderOnlyZip) {
  for (const auto& [name, unzip] : kUnzippers) {
    SCOPED_TRACE(name);
    TempDir dir;
    filestest::MakeZip(dir / "f.zip", {{"a/", ""}, {"a/b/", ""}});
    EXPECT_TRUE(unzip(dir / "f.zip", dir / "out", {}));
    EXPECT_TRUE(fs::is_directory(dir / "out/a/b"));
  }
}

TEST(UncompressUtils, UnZipReportsEntryProgress) {
  TempDir dir;
  filestest::MakeZip(dir / "p.zip", {{"d/", ""}, {"d/1", "1"}, {"2", "2"}, {"3", "3"}});
  std::vector<float> seen;
  EXPECT_TRUE(UncompressUtils::UnZip(dir / "p.zip", dir / "out", [&](float p) { seen.push_back(p); }));
  // The handler is called once after each entry, and folders count too: four entries give 1/4,
  // 2/4, 3/4 and 4/4. These quarters are exact in a float, which is why plain equality works.
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST(UncompressUtils, EntriesEscapingTheFolderAreRefused) {
  // The target is out/in, so a name that climbs one level would land at out/x.txt, still inside
  // the TempDir where the test can look for it. In "a/../../x.txt" the first ".." only cancels "a"
  // and the second one leaves the folder. The backslash and drive letter forms must be refused
  // even on systems where they are ordinary file names.
  const std::vector<std::string> hostile = {"../x.txt", "a/../../x.txt", "/tmp/abs-mjfiles.txt", "..\\x.txt",
                                            "C:/x.txt"};
  for (const auto& [name, unzip] : kUnzippers) {
    for (const auto& entry : hostile) {
      SCOPED_TRACE(std::string(name) + " " + entry);
      TempDir dir;
      filestest::MakeZip(dir / "h.zip", {{"ok.txt", "ok"}, {entry, "evil"}});
      // The good entry comes first, so false here means that unpacking ended at the bad entry, not
      // that nothing was unpacked.
      EXPECT_FALSE(unzip(dir / "h.zip", dir / "out/in", {}));
      EXPECT_FALSE(fs::exists(dir / "out/x.txt"));
      EXPECT_FALSE(fs::exists("/tmp/abs-mjfiles.txt"));
      EXPECT_EQ(filestest::Read(dir / "out/in/ok.txt"), "ok");  // earlier entries stay
    }
  }
}

TEST(UncompressUtils, SymbolicLinkOutOfTheFolderIsNotFollowed) {
  for (const auto& [name, unzip] : kUnzippers) {
    SCOPED_TRACE(name);
    TempDir dir;
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "out");
    // By its text, link/x.txt lies inside the target. Only looking at what is on disk shows that
    // it leads to the outside folder, so a check of the name alone would let this entry through.
    fs::create_directory_symlink(dir / "outside", dir / "out/link");
    filestest::MakeZip(dir / "s.zip", {{"link/x.txt", "evil"}});
    EXPECT_FALSE(unzip(dir / "s.zip", dir / "out", {}));
    EXPECT_FALSE(fs::exists(dir / "outside/x.txt"));
  }
}

TEST(UncompressUtils, DamagedZipFailsWithoutPartialFiles) {
  TempDir dir;
  filestest::MakeZip(dir / "d.zip", {{"data.bin", std::string(20000, 'q') + std::string(20000, 'r')}});
  auto bytes = filestest::ReadBytes(dir / "d.zip");
  // Flip bytes in the middle of the compressed data.
  for (size_t i = 60; i < 80 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
  filestest::WriteBytes(dir / "d.zip", bytes);
  // The older file must survive both routines, so unpacked bytes may not go straight into the
  // target before the whole entry has proved good.
  filestest::Write(dir / "out/data.bin", "previous");
  for (const auto& [name, unzip] : kUnzippers) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(unzip(dir / "d.zip", dir / "out", {}));
    EXPECT_EQ(filestest::Read(dir / "out/data.bin"), "previous");
  }
  filestest::Write(dir / "junk.zip", "not a zip at all");
  EXPECT_FALSE(UncompressUtils::UnZip(dir / "junk.zip", dir / "out", {}));
}

TEST(UncompressUtils, EntryWhoseDataDisagreesWithItsDeclaredSizeFailsAndKeepsTheOldFile) {
  std::string data(12000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  // The entry really holds 12000 bytes. The cases declare 17000, 12001 and 7000, so data that runs
  // short and data that runs over are both covered, down to a difference of a single byte.
  const struct {
    const char* what;
    uint32_t declared;
  } cases[] = {{"declares more than its data", 12000 + 5000},
               {"declares one byte more", 12001},
               {"declares less than its data", 7000}};
  for (const auto& c : cases) {
    TempDir dir;
    filestest::MakeZip(dir / "t.zip", {{"res/data.bin", data}});
    auto bytes = filestest::ReadBytes(dir / "t.zip");
    // The test ends here unless the helper answers 2: an archive whose size was left correct would
    // unpack normally, and the failures expected below would mean nothing.
    ASSERT_EQ(SetDeclaredSize(bytes, "res/data.bin", c.declared), 2);
    filestest::WriteBytes(dir / "t.zip", bytes);
    filestest::Write(dir / "out/res/data.bin", "previous");
    for (const auto& [name, unzip] : kUnzippers) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      EXPECT_FALSE(unzip(dir / "t.zip", dir / "out", {}));
      EXPECT_EQ(filestest::Read(dir / "out/res/data.bin"), "previous");
    }
    SCOPED_TRACE(std::string("ZipClass: ") + c.what);
    KivZip::ZipClass zc;
    EXPECT_THROW(zc.UnZip(dir / "t.zip", dir / "out"), std::runtime_error);
    EXPECT_EQ(filestest::Read(dir / "out/res/data.bin"), "previous");
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out/res"), fs::directory_iterator{}), 1);
  }
}

TEST(UncompressUtils, WorkerThreadUnpacksAndPublishesProgress) {
  TempDir dir;
  filestest::MakeZip(dir / "w.zip", {{"a.bin", std::string(30000, 'a')}, {"b.bin", std::string(30000, 'b')}});
  KivUtils::UnzipWorker worker;
  // Start only tells that the work began. The outcome is read through Result, after Join.
  ASSERT_TRUE(worker.Start(dir / "w.zip", dir / "out"));
  worker.Join();
  EXPECT_TRUE(worker.IsDone());
  EXPECT_TRUE(worker.Result());
  EXPECT_FLOAT_EQ(worker.Progress(), 1.0f);
  EXPECT_EQ(fs::file_size(dir / "out/b.bin"), 30000u);
  // The same worker can be started again once joined. Start succeeds although the archive is
  // missing, so that failure shows only in Result.
  ASSERT_TRUE(worker.Start(dir / "missing.zip", dir / "out2"));
  worker.Join();
  EXPECT_FALSE(worker.Result());
}

TEST(ZipClass, UnZipStopsAtTheFirstEntryOfCompressedSizeZero) {
  TempDir dir;
  // The folder entry is deflated, and even empty deflated data takes a few bytes, so it does not
  // end the unpacking. The entry empty.txt is stored and has compressed size 0, so b.txt after it
  // is never reached. The returned list names files only, which leaves dir/ out.
  filestest::MakeZip(dir / "z.zip", {{"dir/", ""}, {"a.txt", "a"}, {"empty.txt", "", true}, {"b.txt", "b"}});
  KivZip::ZipClass zc;
  auto list = zc.UnZip(dir / "z.zip", dir / "out");
  EXPECT_EQ(list, std::vector<std::string>{dir / "out/a.txt"});
  EXPECT_EQ(filestest::Read(dir / "out/a.txt"), "a");
  EXPECT_FALSE(fs::exists(dir / "out/b.txt"));
}

TEST(ZipClass, UnZipStopsAtAnEscapingEntryAndReturnsWhatCameBefore) {
  for (const std::string bad : {"../evil.txt", "/tmp/mj-abs-evil.txt", "link/evil.txt"}) {
    SCOPED_TRACE(bad);
    TempDir dir;
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "out");
    fs::create_directory_symlink(dir / "elsewhere", dir / "out/link");
    // The bad entry stands between two good ones: a.txt shows that earlier work is kept and
    // listed, b.txt that nothing after the bad entry is unpacked.
    filestest::MakeZip(dir / "z.zip", {{"a.txt", "a"}, {bad, "x"}, {"b.txt", "b"}});
    KivZip::ZipClass zc;
    std::vector<std::string> list;
    ASSERT_NO_THROW(list = zc.UnZip(dir / "z.zip", dir / "out"));
    EXPECT_EQ(list, std::vector<std::string>{dir / "out/a.txt"});
    EXPECT_EQ(filestest::Read(dir / "out/a.txt"), "a");
    EXPECT_FALSE(fs::exists(dir / "out/b.txt"));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists("/tmp/mj-abs-evil.txt"));
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  }
}

// Linux file systems commonly limit a name to 255 bytes. With 249 in use, a temporary name made by
// adding 7 or more bytes to the target's name would be too long, and the entry would fail although
// its own name is legal.
TEST(UncompressUtils, EntriesWithTheLongestLegalNamesAreExtractedByEveryRoutine) {
  std::string name;  // 83 CJK characters: 249 bytes
  for (int i = 0; i < 83; ++i) name += "\xE7\x89\x8C";
  for (const auto& [what, unzip] : kUnzippers) {
    SCOPED_TRACE(what);
    TempDir dir;
    filestest::MakeZip(dir / "l.zip", {{"res/" + name, "long"}});
    filestest::Write(dir / "out/res/" + name, "previous");
    EXPECT_TRUE(unzip(dir / "l.zip", dir / "out", {}));
    EXPECT_EQ(filestest::Read(dir / "out/res/" + name), "long");
  }
  TempDir dir;
  filestest::MakeZip(dir / "l.zip", {{"res/" + name, "long"}});
  KivZip::ZipClass zc;
  EXPECT_EQ(zc.UnZip(dir / "l.zip", dir / "out"), std::vector<std::string>{dir / "out/res/" + name});
  EXPECT_EQ(filestest::Read(dir / "out/res/" + name), "long");
}

TEST(UncompressUtils, AFileInsideTheFolderWhereAnEntryNeedsAFolderIsReplaced) {
  for (const auto& [what, unzip] : kUnzippers) {
    SCOPED_TRACE(what);
    TempDir dir;
    filestest::MakeZip(dir / "p.zip", {{"res/a.txt", "a"}});
    // A plain file takes the name that the entry needs for its folder. It lies inside the target,
    // so it is replaced, unlike the link in the earlier test, which makes unpacking fail.
    filestest::Write(dir / "out/res", "a file");
    EXPECT_TRUE(unzip(dir / "p.zip", dir / "out", {}));
    EXPECT_EQ(filestest::Read(dir / "out/res/a.txt"), "a");
  }
}

TEST(UncompressUtils, ACancelledWorkerStopsWithinAChunk) {
  TempDir dir;
  // About 2000 chunks with a pause after each: seconds to unpack in full.
  filestest::MakeZip(dir / "w.zip", {{"big.bin", std::string(20 * 1024 * 1024, 'w')}, {"last.txt", "last"}});
  KivUtils::UnzipWorker worker;
  ASSERT_TRUE(worker.Start(dir / "w.zip", dir / "out"));
  // The cancel may arrive before the first chunk or in the middle of big.bin, so only the final
  // state is checked, which must be the same either way.
  worker.Cancel();
  worker.Join();
  EXPECT_TRUE(worker.IsDone());
  EXPECT_FALSE(worker.Result());
  EXPECT_FALSE(fs::exists(dir / "out/last.txt"));
  EXPECT_FALSE(fs::exists(dir / "out/big.bin"));
  // This also rules out a leftover temporary file. is_empty throws for a missing path, so the
  // target folder itself must exist even after an early cancel.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(ZipClass, ZipFileAndFolderTreesRoundTrip) {
  TempDir dir;
  filestest::Write(dir / "res/Lua/a.lua", "a");
  filestest::Write(dir / "res/x.meta", "meta");
  fs::create_directories(dir / "res/Empty");
  const std::vector<std::string> filter{".meta"};
  KivZip::ZipData data(dir / "res/", &filter);
  EXPECT_EQ(data.pathMark, dir.path() + "/");
  EXPECT_EQ(data.files, std::vector<std::string>{dir / "res/Lua/a.lua"});
  EXPECT_EQ(data.paths, std::vector<std::string>{dir / "res/Empty"});
  KivZip::ZipClass zc;
  zc.ZipFileFromDirectory({data}, dir / "tree.zip", 9);
  ASSERT_TRUE(UncompressUtils::UnZip(dir / "tree.zip", dir / "out", {}));
  EXPECT_EQ(filestest::Read(dir / "out/res/Lua/a.lua"), "a");
  EXPECT_TRUE(fs::is_directory(dir / "out/res/Empty"));
  EXPECT_FALSE(fs::exists(dir / "out/res/x.meta"));

  filestest::Write(dir / "one.txt", std::string(5000, 'o'));
  // The working directory belongs to the whole process, so it is put back before the checks and
  // before the TempDir goes away.
  const auto cwd = fs::current_path();
  fs::current_path(dir.path());
  zc.ZipFile("one.txt", "one.zip", 5, 333);  // the entry is named as the file was given
  fs::current_path(cwd);
  ASSERT_TRUE(UncompressUtils::UnZip(dir / "one.zip", dir / "out1", {}));
  EXPECT_EQ(filestest::Read(dir / "out1/one.txt"), std::string(5000, 'o'));
}

TEST(ZipClass, ZipFileOfAMissingFileNamesIt) {
  KivZip::ZipClass zc;
  try {
    zc.ZipFile("/no/such.txt", "/tmp/never.zip", 5, 1024);
    // Reached only when nothing was thrown; without it a silent success would pass the test.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The specified file /no/such.txt could not be found. Zipping aborderd");
  }
}
