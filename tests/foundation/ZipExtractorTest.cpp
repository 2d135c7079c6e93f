// The one zip extractor: its confinement rule (lexical and through links that exist), what
// stands in the way of a folder, cancellation, progress, the declared-size check, long names.
#include "foundation/ZipExtractor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>

#include "platform/engine/Debug.h"
#include "support/FilesTestUtil.h"
#include "support/ZipTestUtil.h"

using filestest::TempDir;
using KivZip::ExtractOptions;
using KivZip::ExtractStatus;
using KivZip::ExtractZip;
namespace fs = std::filesystem;

namespace {

// A legal name of 249 bytes: 83 CJK characters of 3 bytes each.
std::string LongName() {
  std::string s;
  for (int i = 0; i < 83; ++i) s += "\xE7\x89\x8C";
  return s;
}

size_t Count(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

}  // namespace

TEST(ConfinedPath, FoldsNamesAndRefusesThoseThatLeave) {
  const struct {
    const char* name;
    const char* expect;  // nullptr: refused
  } cases[] = {
      {"a/b.txt", "root/a/b.txt"},
      {"a\\b\\c.txt", "root/a/b/c.txt"},
      {"./a//b", "root/a/b"},
      {"a/../b", "root/b"},
      {"dir/", "root/dir"},
      {"./", "root"},
      {"..", nullptr},
      {"../x", nullptr},
      {"a/../../x", nullptr},
      {"..\\x", nullptr},
      {"/etc/passwd", nullptr},
      {"\\x", nullptr},
      {"C:/x", nullptr},
      {"c:x", nullptr},
      {"", nullptr},
      {"a/..", nullptr},
  };
  TempDir dir;
  const std::string root = dir / "root";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = KivZip::ConfinedPath(root, c.name);
    if (c.expect) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, dir.path() + "/" + c.expect);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
  EXPECT_FALSE(KivZip::ConfinedPath(root, std::string("a\0/../../x", 10)).has_value());
}

TEST(ConfinedPath, LinksThatLeaveTheFolderAreResolved) {
  TempDir dir;
  fs::create_directories(dir / "root/in");
  fs::create_directories(dir / "outside");
  filestest::Write(dir / "outside/secret", "s");
  fs::create_directory_symlink(dir / "outside", dir / "root/out-link");
  fs::create_directory_symlink(dir / "root/in", dir / "root/in-link");
  fs::create_symlink(dir / "outside/secret", dir / "root/file-link");
  const std::string root = dir / "root";
  EXPECT_FALSE(KivZip::ConfinedPath(root, "out-link/x").has_value());
  EXPECT_FALSE(KivZip::ConfinedPath(root, "out-link").has_value());
  EXPECT_FALSE(KivZip::ConfinedPath(root, "file-link").has_value());
  EXPECT_TRUE(KivZip::ConfinedPath(root, "in-link/x").has_value());
  // A root that is itself reached through a link is resolved the same way.
  fs::create_directory_symlink(dir / "root", dir / "root-link");
  EXPECT_TRUE(KivZip::ConfinedPath(dir / "root-link", "in/x").has_value());
  EXPECT_TRUE(KivZip::LiesInside(dir / "root-link", dir / "root/in/x"));
  EXPECT_FALSE(KivZip::LiesInside(dir / "root", dir / "root2/x"));
}

TEST(ZipExtractor, ALinkInTheFolderIsNeverWrittenThrough) {
  TempDir dir;
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "out");
  filestest::Write(dir / "outside/victim.txt", "keep");
  fs::create_directory_symlink(dir / "outside", dir / "out/dirlink");
  fs::create_symlink(dir / "outside/victim.txt", dir / "out/filelink");
  for (const char* entry : {"dirlink/x.txt", "dirlink/victim.txt", "filelink", "dirlink/sub/"}) {
    SCOPED_TRACE(entry);
    filestest::MakeZip(dir / "s.zip", {{entry, "evil"}});
    for (bool replace : {false, true}) {
      ExtractOptions o;
      o.replaceObstacles = replace;
      const auto r = ExtractZip(dir / "s.zip", dir / "out", o);
      EXPECT_EQ(r.status, ExtractStatus::Unsafe);
      EXPECT_EQ(filestest::Read(dir / "outside/victim.txt"), "keep");
      EXPECT_EQ(Count(dir / "outside"), 1u);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir / "out/filelink"));
}

TEST(ZipExtractor, AFileWhereAFolderMustBeIsDeletedOnlyWhenAsked) {
  TempDir dir;
  filestest::MakeZip(dir / "p.zip", {{"res/", ""}, {"res/ui/a.txt", "a"}, {"lua/main.lua", "m"}});
  filestest::Write(dir / "out/res", "a file");
  filestest::Write(dir / "out/lua", "another file");

  const auto kept = ExtractZip(dir / "p.zip", dir / "out");
  EXPECT_EQ(kept.status, ExtractStatus::Failed);
  EXPECT_NE(kept.error.find("a file stands where the folder"), std::string::npos) << kept.error;
  EXPECT_EQ(filestest::Read(dir / "out/res"), "a file");

  ExtractOptions o;
  o.replaceObstacles = true;
  const auto replaced = ExtractZip(dir / "p.zip", dir / "out", o);
  ASSERT_TRUE(replaced.ok()) << replaced.error;
  EXPECT_EQ(filestest::Read(dir / "out/res/ui/a.txt"), "a");
  EXPECT_EQ(filestest::Read(dir / "out/lua/main.lua"), "m");
  EXPECT_EQ(replaced.files, (std::vector<std::string>{dir / "out/res/ui/a.txt", dir / "out/lua/main.lua"}));

  // The folder itself is never replaced: a file standing there fails the extraction and stays.
  filestest::Write(dir / "file-root", "stays");
  EXPECT_EQ(ExtractZip(dir / "p.zip", dir / "file-root", o).status, ExtractStatus::Failed);
  EXPECT_EQ(filestest::Read(dir / "file-root"), "stays");
}

TEST(ZipExtractor, CancelStopsBetweenChunksAndWritesNothingMore) {
  TempDir dir;
  filestest::MakeZip(dir / "c.zip", {{"first.bin", std::string(100000, 'a')}, {"second.bin", "b"}});
  filestest::Write(dir / "out/first.bin", "previous");
  std::atomic<bool> cancel{false};
  ExtractOptions o;
  o.chunkSize = 1000;
  o.cancel = &cancel;
  int chunks = 0;
  o.onBytes = [&](uint64_t, uint64_t) {
    if (++chunks == 3) cancel = true;
  };
  const auto r = ExtractZip(dir / "c.zip", dir / "out", o);
  EXPECT_EQ(r.status, ExtractStatus::Cancelled);
  EXPECT_EQ(chunks, 3);
  EXPECT_EQ(filestest::Read(dir / "out/first.bin"), "previous");
  EXPECT_FALSE(fs::exists(dir / "out/second.bin"));
  EXPECT_EQ(Count(dir / "out"), 1u);  // no temporary file left
}

TEST(ZipExtractor, ProgressByEntriesAndByBytes) {
  TempDir dir;
  filestest::MakeZip(dir / "p.zip", {{"d/", ""}, {"d/1", std::string(3000, '1')}, {"", "nameless"}, {"2", "22"}});
  std::vector<std::pair<int64_t, int64_t>> entries;
  std::vector<std::pair<uint64_t, uint64_t>> bytes;
  ExtractOptions o;
  o.chunkSize = 1024;
  o.onEntry = [&](int64_t d, int64_t t) { entries.emplace_back(d, t); };
  o.onBytes = [&](uint64_t d, uint64_t t) { bytes.emplace_back(d, t); };
  ASSERT_TRUE(ExtractZip(dir / "p.zip", dir / "out", o).ok());
  EXPECT_EQ(entries, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(bytes,
            (std::vector<std::pair<uint64_t, uint64_t>>{{1024, 3002}, {2048, 3002}, {3000, 3002}, {3002, 3002}}));
}

TEST(ZipExtractor, MissingUnreadableAndLoggedFailures) {
  TempDir dir;
  EXPECT_EQ(ExtractZip(dir / "none.zip", dir / "out").status, ExtractStatus::Missing);
  EXPECT_FALSE(fs::exists(dir / "out"));
  filestest::Write(dir / "junk.zip", "PK\x03\x04 not a zip");
  engine::Debug::ClearRecent();
  ExtractOptions o;
  o.logErrors = true;
  EXPECT_EQ(ExtractZip(dir / "junk.zip", dir / "out", o).status, ExtractStatus::Unreadable);
  EXPECT_TRUE(engine::Debug::RecentContains("UnZip " + (dir / "junk.zip") + " failed", engine::LogType::Error));
  engine::Debug::ClearRecent();
  EXPECT_EQ(ExtractZip(dir / "junk.zip", dir / "out").status, ExtractStatus::Unreadable);
  EXPECT_FALSE(engine::Debug::RecentContains("junk.zip", engine::LogType::Error));
}

TEST(ZipExtractor, EntriesWithTheLongestLegalNamesAreExtracted) {
  TempDir dir;
  const std::string name = LongName();
  ASSERT_EQ(name.size(), 249u);
  filestest::Write(dir / "out/res/" + name, "previous");
  filestest::MakeZip(dir / "l.zip", {{"res/" + name, "long"}, {name + "/" + name, "deep"}});
  const auto r = ExtractZip(dir / "l.zip", dir / "out");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(filestest::Read(dir / "out/res/" + name), "long");
  EXPECT_EQ(filestest::Read(dir / "out/" + name + "/" + name), "deep");
  EXPECT_EQ(Count(dir / "out/res"), 1u);
}

TEST(ZipExtractor, ReplacedFilesLeaveNothingBesideThem) {
  TempDir dir;
  filestest::MakeZip(dir / "r.zip", {{"a.txt", "new a"}, {"sub/b.txt", "new b"}});
  filestest::Write(dir / "out/a.txt", "old a");
  filestest::Write(dir / "out/sub/b.txt", "old b");

  const auto r = ExtractZip(dir / "r.zip", dir / "out");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(filestest::Read(dir / "out/a.txt"), "new a");
  EXPECT_EQ(filestest::Read(dir / "out/sub/b.txt"), "new b");
  EXPECT_EQ(Count(dir / "out"), 2u);
  EXPECT_EQ(Count(dir / "out/sub"), 1u);
}
