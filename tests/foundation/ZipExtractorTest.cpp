// The one zip extractor: its confinement rule (lexical and through links that exist), what
// stands in the way of a folder, cancellation, progress, the declared-size check, long names,
// and extraction on several threads.
#include "foundation/ZipExtractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <map>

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

// Counts direct children of any kind, hidden ones included, without descending. It throws when the
// folder does not exist.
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
  // This folder is never created, so the table exercises the rules on names alone, with no links
  // on disk to resolve.
  const std::string root = dir / "root";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = KivZip::ConfinedPath(root, c.name);
    if (c.expect) {
      ASSERT_TRUE(got.has_value());
      // The result is the folded path: backslashes count as separators, and empty and "." parts
      // vanish. A ".." may cancel a part before it but may not climb above the root, so "a/../b"
      // gives root/b while "a/../../x" is refused.
      EXPECT_EQ(*got, dir.path() + "/" + c.expect);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
  // The explicit length of 10 keeps the bytes after the zero. Without it the name would be just
  // "a", which is acceptable, and the case would prove nothing.
  EXPECT_FALSE(KivZip::ConfinedPath(root, std::string("a\0/../../x", 10)).has_value());
}

TEST(ConfinedPath, LinksThatLeaveTheFolderAreResolved) {
  TempDir dir;
  fs::create_directories(dir / "root/in");
  fs::create_directories(dir / "outside");
  filestest::Write(dir / "outside/secret", "s");
  // Three kinds of link are set up: a folder link that leaves, a folder link that stays inside,
  // and a file link that leaves. By name alone each of them lies under root, so the answer has to
  // come from the link targets.
  fs::create_directory_symlink(dir / "outside", dir / "root/out-link");
  fs::create_directory_symlink(dir / "root/in", dir / "root/in-link");
  fs::create_symlink(dir / "outside/secret", dir / "root/file-link");
  const std::string root = dir / "root";
  EXPECT_FALSE(KivZip::ConfinedPath(root, "out-link/x").has_value());
  // The link's own name is refused, not just paths beneath it, because writing there could follow
  // it out of the root.
  EXPECT_FALSE(KivZip::ConfinedPath(root, "out-link").has_value());
  EXPECT_FALSE(KivZip::ConfinedPath(root, "file-link").has_value());
  EXPECT_TRUE(KivZip::ConfinedPath(root, "in-link/x").has_value());
  // A root that is itself reached through a link is resolved the same way.
  fs::create_directory_symlink(dir / "root", dir / "root-link");
  EXPECT_TRUE(KivZip::ConfinedPath(dir / "root-link", "in/x").has_value());
  EXPECT_TRUE(KivZip::LiesInside(dir / "root-link", dir / "root/in/x"));
  // "root" is a prefix of "root2" as text but not as a folder, so the comparison must respect
  // whole path components.
  EXPECT_FALSE(KivZip::LiesInside(dir / "root", dir / "root2/x"));
}

TEST(ZipExtractor, ALinkInTheFolderIsNeverWrittenThrough) {
  TempDir dir;
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "out");
  filestest::Write(dir / "outside/victim.txt", "keep");
  fs::create_directory_symlink(dir / "outside", dir / "out/dirlink");
  fs::create_symlink(dir / "outside/victim.txt", dir / "out/filelink");
  // The entries cover a new file behind a folder link, an existing file behind it, a link at the
  // entry's own name, and a folder to be made behind the link.
  for (const char* entry : {"dirlink/x.txt", "dirlink/victim.txt", "filelink", "dirlink/sub/"}) {
    SCOPED_TRACE(entry);
    filestest::MakeZip(dir / "s.zip", {{entry, "evil"}});
    // Permission to clear obstacles must not change the outcome: a link that leaves is refused,
    // not treated as something to delete and replace.
    for (bool replace : {false, true}) {
      ExtractOptions o;
      o.replaceObstacles = replace;
      const auto r = ExtractZip(dir / "s.zip", dir / "out", o);
      EXPECT_EQ(r.status, ExtractStatus::Unsafe);
      EXPECT_EQ(filestest::Read(dir / "outside/victim.txt"), "keep");
      // The victim is the sole file outside, so a count above one would mean that an entry had got
      // through.
      EXPECT_EQ(Count(dir / "outside"), 1u);
    }
  }
  // The link is still a link, so it was neither followed nor swapped for a regular file.
  EXPECT_TRUE(fs::is_symlink(dir / "out/filelink"));
}

TEST(ZipExtractor, AFileWhereAFolderMustBeIsDeletedOnlyWhenAsked) {
  TempDir dir;
  // The folder res is named by an entry of its own, while lua is merely implied by the path of
  // main.lua. Both ways of needing a folder meet a file in its place.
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
  // The list holds the files written, in zip order; the folder entry res/ is not in it.
  EXPECT_EQ(replaced.files, (std::vector<std::string>{dir / "out/res/ui/a.txt", dir / "out/lua/main.lua"}));

  // The folder itself is never replaced: a file standing there fails the extraction and stays.
  filestest::Write(dir / "file-root", "stays");
  // The option o still allows replacing here, which shows that the permission covers what is
  // inside the target folder and not the target itself.
  EXPECT_EQ(ExtractZip(dir / "p.zip", dir / "file-root", o).status, ExtractStatus::Failed);
  EXPECT_EQ(filestest::Read(dir / "file-root"), "stays");
}

TEST(ZipExtractor, CancelStopsBetweenChunksAndWritesNothingMore) {
  TempDir dir;
  filestest::MakeZip(dir / "c.zip", {{"first.bin", std::string(100000, 'a')}, {"second.bin", "b"}});
  filestest::Write(dir / "out/first.bin", "previous");
  std::atomic<bool> cancel{false};
  ExtractOptions o;
  // 100000 bytes in chunks of 1000 would make 100 progress calls for the first entry alone, so the
  // cancel at the third call falls well inside it.
  o.chunkSize = 1000;
  o.cancel = &cancel;
  int chunks = 0;
  o.onBytes = [&](uint64_t, uint64_t) {
    if (++chunks == 3) cancel = true;
  };
  const auto r = ExtractZip(dir / "c.zip", dir / "out", o);
  EXPECT_EQ(r.status, ExtractStatus::Cancelled);
  // Had another chunk been handled after the flag went up, its progress call would have raised
  // this count.
  EXPECT_EQ(chunks, 3);
  // The old content survives a cancel in the middle of the entry, so the new bytes must not go
  // straight into the file of that name.
  EXPECT_EQ(filestest::Read(dir / "out/first.bin"), "previous");
  EXPECT_FALSE(fs::exists(dir / "out/second.bin"));
  EXPECT_EQ(Count(dir / "out"), 1u);  // no temporary file left
}

TEST(ZipExtractor, ProgressByEntriesAndByBytes) {
  TempDir dir;
  // The nameless entry counts neither as an entry nor in bytes: 3 entries remain of 4, and the
  // total is 3000 + 2 = 3002. The folder counts as an entry but brings no bytes.
  filestest::MakeZip(dir / "p.zip", {{"d/", ""}, {"d/1", std::string(3000, '1')}, {"", "nameless"}, {"2", "22"}});
  std::vector<std::pair<int64_t, int64_t>> entries;
  std::vector<std::pair<uint64_t, uint64_t>> bytes;
  ExtractOptions o;
  o.chunkSize = 1024;
  o.onEntry = [&](int64_t d, int64_t t) { entries.emplace_back(d, t); };
  o.onBytes = [&](uint64_t d, uint64_t t) { bytes.emplace_back(d, t); };
  ASSERT_TRUE(ExtractZip(dir / "p.zip", dir / "out", o).ok());
  EXPECT_EQ(entries, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, 3}, {3, 3}}));
  // The first file arrives as 1024, 1024 and a rest of 952. The count then runs on across entries,
  // so the second file takes it from 3000 to 3002.
  EXPECT_EQ(bytes,
            (std::vector<std::pair<uint64_t, uint64_t>>{{1024, 3002}, {2048, 3002}, {3000, 3002}, {3002, 3002}}));
}

TEST(ZipExtractor, MissingUnreadableAndLoggedFailures) {
  TempDir dir;
  EXPECT_EQ(ExtractZip(dir / "none.zip", dir / "out").status, ExtractStatus::Missing);
  // A missing zip is noticed before the target folder is created.
  EXPECT_FALSE(fs::exists(dir / "out"));
  filestest::Write(dir / "junk.zip", "PK\x03\x04 not a zip");
  // Recent messages outlive a single call, so they are cleared before each half; otherwise the
  // message of the first would spoil the check that the second logs nothing.
  engine::Debug::ClearRecent();
  ExtractOptions o;
  o.logErrors = true;
  EXPECT_EQ(ExtractZip(dir / "junk.zip", dir / "out", o).status, ExtractStatus::Unreadable);
  EXPECT_TRUE(engine::Debug::RecentContains("UnZip " + (dir / "junk.zip") + " failed", engine::LogType::Error));
  engine::Debug::ClearRecent();
  // The same failure without options: the status is the same, but logging has to be asked for.
  EXPECT_EQ(ExtractZip(dir / "junk.zip", dir / "out").status, ExtractStatus::Unreadable);
  EXPECT_FALSE(engine::Debug::RecentContains("junk.zip", engine::LogType::Error));
}

TEST(ZipExtractor, EntriesWithTheLongestLegalNamesAreExtracted) {
  TempDir dir;
  // Common file systems limit a name to 255 bytes, which leaves 6 beyond these 249. A temporary
  // file named by adding a longer suffix to the entry's name could not be created, so extraction
  // must get by without that.
  const std::string name = LongName();
  ASSERT_EQ(name.size(), 249u);
  filestest::Write(dir / "out/res/" + name, "previous");
  // The long name is used once as a file over an existing one, and once as both folder and file.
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
  // The two are a.txt and the folder sub; a backup or temporary file would make it three.
  EXPECT_EQ(Count(dir / "out"), 2u);
  EXPECT_EQ(Count(dir / "out/sub"), 1u);
}

namespace {

// Every regular file under `folder`, as relative path -> content.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    // Keys are relative to the folder so that they can be compared directly with entry names.
    // Folders are skipped, so an empty one leaves no trace here.
    if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = filestest::Read(it->path());
  }
  return files;
}

// A package as patches hold them: folders, nested files of many sizes (some of several chunks),
// an empty file and a nameless entry.
std::vector<filestest::ZipEntry> Package() {
  std::vector<filestest::ZipEntry> entries{{"res/", ""}, {"", "nameless"}, {"empty.txt", ""}};
  for (int i = 0; i < 30; ++i) {
    std::string data;
    // Sizes run from 3 bytes for f0 to 29 * 701 + 3 = 20332 for f29. The first byte of each file
    // equals i, so contents swapped between two files would be noticed.
    for (int k = 0; k < i * 701 + 3; ++k) data += static_cast<char>((k * 31 + i) % 251);
    // The remainder by 4 spreads neighbouring entries over four folders, so threads working side
    // by side both share folders and need different ones. These entries start at index 3, after
    // the three fixed ones.
    entries.push_back({"res/" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".bin", data});
  }
  return entries;
}

}  // namespace

TEST(ZipExtractor, SeveralThreadsWriteWhatOneThreadWrites) {
  TempDir dir;
  const auto entries = Package();
  filestest::MakeZip(dir / "p.zip", entries);
  std::map<std::string, std::string> expected;
  for (const auto& e : entries) {
    if (!e.name.empty() && e.name.back() != '/') expected[e.name] = e.data;
  }
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    // A folder for each thread count keeps the files of one round from hiding what the next fails
    // to write.
    const std::string out = dir / ("out" + std::to_string(threads));
    std::vector<std::pair<int64_t, int64_t>> starts;
    std::vector<uint64_t> bytes;
    uint64_t bytesTotal = 0;
    ExtractOptions o;
    o.threads = threads;
    o.chunkSize = 1024;
    // The callbacks fill plain vectors without a lock, which relies on the extractor making its
    // progress calls one at a time even with several threads.
    o.onEntry = [&](int64_t d, int64_t t) { starts.emplace_back(d, t); };
    o.onBytes = [&](uint64_t d, uint64_t t) {
      bytes.push_back(d);
      bytesTotal = t;
    };
    const auto r = ExtractZip(dir / "p.zip", out, o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Tree(out), expected);
    EXPECT_TRUE(fs::is_directory(out + "/res"));
    // The files written, in zip order.
    std::vector<std::string> written;
    for (const auto& e : entries) {
      if (!e.name.empty() && e.name.back() != '/') written.push_back(out + "/" + e.name);
    }
    EXPECT_EQ(r.files, written);
    // Progress comes one call at a time with counts that only grow and end at the totals.
    ASSERT_EQ(starts.size(), entries.size() - 1);
    for (size_t i = 0; i < starts.size(); ++i) {
      EXPECT_EQ(starts[i], (std::pair<int64_t, int64_t>(static_cast<int64_t>(i) + 1, entries.size() - 1)));
    }
    ASSERT_FALSE(bytes.empty());
    // Equal neighbours would pass as well; what may not happen is a smaller count reported after a
    // larger one.
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
    EXPECT_EQ(bytes.back(), bytesTotal);
  }
}

TEST(ZipExtractor, WithThreadsAnEscapingEntryAnywhereWritesNothing) {
  TempDir dir;
  for (const char* evil : {"../evil.txt", "res/../../evil.txt", "/tmp/evil.txt"}) {
    SCOPED_TRACE(evil);
    auto entries = Package();
    // The bad entry goes in at index 16, with good entries on both sides. Finding nothing written
    // therefore means that names are checked before the first file is put in place.
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2), {evil, "evil"});
    filestest::MakeZip(dir / "e.zip", entries);
    ExtractOptions o;
    o.threads = 4;
    // The target lies one level down, so a "../evil.txt" that got through would land in box, where
    // the tree check below would find it.
    const auto r = ExtractZip(dir / "e.zip", dir / "box/out", o);
    EXPECT_EQ(r.status, ExtractStatus::Unsafe);
    EXPECT_TRUE(r.files.empty());
    // The check concerns regular files, so a target folder already created does not fail it.
    EXPECT_TRUE(Tree(dir / "box").empty());
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
  }
}

TEST(ZipExtractor, WithThreadsLinksAreResolvedForEveryEntryOfAFolder) {
  // The plan of several threads resolves each folder once: entries beside one another in a
  // folder that stays inside pass, and a link at an entry's own name, or a folder link that
  // leaves, is still refused wherever it stands among them.
  TempDir dir;
  fs::create_directories(dir / "outside");
  filestest::Write(dir / "outside/victim.txt", "keep");
  // The tested entry is placed between good neighbours, some in the same folder. An answer
  // remembered for res must therefore not be reused for a link standing at res/file-link.
  const struct Case {
    const char* entry;
    bool inside;
  } cases[] = {
      {"in-link/x.txt", true},   {"res/in/y.txt", true},        {"res/file-link", false},
      {"out-link/x.txt", false}, {"res/out-link/x.txt", false}, {"out-link/", false},
  };
  for (const bool whole : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.entry) + (whole ? ", whole or nothing" : ""));
      // Cases that succeed write into box, so folders and links are built afresh for each one.
      fs::remove_all(dir / "box");
      fs::create_directories(dir / "box/res/in");
      fs::create_directory_symlink(dir / "outside", dir / "box/out-link");
      fs::create_directory_symlink(dir / "outside", dir / "box/res/out-link");
      fs::create_directory_symlink(dir / "box/res/in", dir / "box/in-link");
      fs::create_symlink(dir / "outside/victim.txt", dir / "box/res/file-link");
      filestest::MakeZip(dir / "l.zip",
                         {{"res/a.txt", "a"}, {"res/in/b.txt", "b"}, {c.entry, "evil"}, {"res/c.txt", "c"}});
      ExtractOptions o;
      o.threads = 4;
      o.wholeOrNothing = whole;
      const auto r = ExtractZip(dir / "l.zip", dir / "box", o);
      EXPECT_EQ(r.status, c.inside ? ExtractStatus::Ok : ExtractStatus::Unsafe) << r.error;
      EXPECT_EQ(filestest::Read(dir / "outside/victim.txt"), "keep");
      EXPECT_EQ(Count(dir / "outside"), 1u);
      // a.txt comes before the tested entry in the zip, yet it must be absent when that entry is
      // refused, with or without wholeOrNothing.
      EXPECT_EQ(fs::exists(dir / "box/res/a.txt"), c.inside);
    }
  }
}

TEST(ZipExtractor, ZipsWhoseOutcomeDependsOnTheOrderAreExtractedInZipOrder) {
  const struct {
    const char* what;
    std::vector<filestest::ZipEntry> entries;
    std::map<std::string, std::string> expect;
  } cases[] = {
      {"a name given twice: the later entry wins",
       {{"a.txt", "one"}, {"b.txt", "b"}, {"a.txt", "two"}},
       {{"a.txt", "two"}, {"b.txt", "b"}}},
      {"a file, then a folder of the same name", {{"x", "file"}, {"x/y.txt", "y"}}, {{"x/y.txt", "y"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    filestest::MakeZip(dir / "o.zip", c.entries);
    ExtractOptions o;
    // Four threads are asked for, but the result must match entry after entry. If the two a.txt
    // entries raced, "one" could come out last.
    o.threads = 4;
    // The second case needs this: x is first written as a file and must then make way for the
    // folder that x/y.txt requires.
    o.replaceObstacles = true;
    const auto r = ExtractZip(dir / "o.zip", dir / "out", o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Tree(dir / "out"), c.expect);
  }
}

TEST(ZipExtractor, WithThreadsADamagedEntryFailsKeepsItsOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  auto entries = Package();
  // Index 20 is the file with i = 17, so this is res/1/f17.bin with 17 * 701 + 3 = 11920 bytes.
  const std::string damaged = entries[20].name;
  filestest::MakeZip(dir / "d.zip", entries);
  std::string zip = filestest::Read(dir / "d.zip");
  // The zip now declares 11921 bytes while the data still yields 11920. A zip states the size in
  // an entry's local header and again in the central directory, which fits the 2 expected here.
  ASSERT_EQ(filestest::SetDeclaredSize(zip, damaged, static_cast<uint32_t>(entries[20].data.size() + 1)), 2);
  filestest::Write(dir / "d.zip", zip);
  filestest::Write(dir / "out" + "/" + damaged, "previous");
  ExtractOptions o;
  o.threads = 4;
  o.chunkSize = 1024;
  const auto r = ExtractZip(dir / "d.zip", dir / "out", o);
  EXPECT_EQ(r.status, ExtractStatus::Failed);
  EXPECT_EQ(r.error, "cannot extract entry " + damaged);
  EXPECT_EQ(filestest::Read(dir / "out" + "/" + damaged), "previous");
  // What is there is either the old file or an entry written whole.
  for (const auto& [name, data] : Tree(dir / "out")) {
    // The old content under this name was checked above and matches no entry.
    if (name == damaged) continue;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&name = name](const auto& e) { return e.name == name; });
    // A temporary file left behind would have a name that no entry has, and fail here.
    ASSERT_NE(it, entries.end()) << name;
    EXPECT_TRUE(it->data == data) << name;
  }
}

TEST(ZipExtractor, WithThreadsCancelStopsEveryThread) {
  TempDir dir;
  filestest::MakeZip(dir / "c.zip", Package());
  std::atomic<bool> cancel{false};
  int chunks = 0;
  ExtractOptions o;
  o.threads = 4;
  o.chunkSize = 512;
  o.cancel = &cancel;
  o.onBytes = [&](uint64_t, uint64_t) {
    // The counter is a plain int because progress calls do not overlap; the flag is atomic because
    // the other threads read it meanwhile.
    if (++chunks == 5) cancel = true;
  };
  const auto r = ExtractZip(dir / "c.zip", dir / "out", o);
  EXPECT_EQ(r.status, ExtractStatus::Cancelled);
  // Each thread stops within its chunk: at most one more chunk each once the flag is up.
  EXPECT_LE(chunks, 5 + 4);
  const auto entries = Package();
  // How many files were finished before the cancel depends on timing, so the test does not count
  // them. It asks that each one present belongs to the package and is complete.
  for (const auto& [name, data] : Tree(dir / "out")) {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&name = name](const auto& e) { return e.name == name; });
    ASSERT_NE(it, entries.end()) << name;
    EXPECT_TRUE(it->data == data) << name;
  }
}

namespace {

// Every entry under `folder` (files with their contents, folders marked "/").
std::map<std::string, std::string> Everything(const std::string& folder) {
  std::map<std::string, std::string> all;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), folder).string();
    // Unlike Tree, this records folders too, so that an empty folder left behind or removed
    // changes the map.
    all[rel] = it->is_directory() ? "/" : filestest::Read(it->path());
  }
  return all;
}

}  // namespace

TEST(ZipExtractor, WholeOrNothingChangesNothingUntilEveryEntryIsWritten) {
  auto entries = Package();
  entries.push_back({"lua/main.lua", "new main"});
  const struct {
    const char* what;
    // Works on the raw bytes of the finished zip; left null when the case needs no damage.
    std::function<void(std::string& zip)> damage;
    int cancelAtChunk;  // 0: no cancel
    ExtractStatus status;
  } cases[] = {
      {"a damaged entry", [](std::string& z) { filestest::SetDeclaredSize(z, "res/2/f22.bin", 3); }, 0,
       ExtractStatus::Failed},
      {"an escaping entry", nullptr, 0, ExtractStatus::Unsafe},
      {"a cancel while the entries are written", nullptr, 4, ExtractStatus::Cancelled},
  };
  for (const auto& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      TempDir dir;
      auto list = entries;
      // Appended last, so that every good entry comes before the one that must stop the
      // extraction.
      if (c.status == ExtractStatus::Unsafe) list.push_back({"../evil.txt", "evil"});
      filestest::MakeZip(dir / "w.zip", list);
      if (c.damage) {
        std::string zip = filestest::Read(dir / "w.zip");
        c.damage(zip);
        filestest::Write(dir / "w.zip", zip);
      }
      // What the folder holds before: an older file of the package, a file where the package
      // needs a folder, a folder where it puts a file.
      filestest::Write(dir / "out/lua/main.lua", "old main");
      filestest::Write(dir / "out/res", "a file where a folder goes");
      fs::create_directories(dir / "out/empty.txt/inside");
      // Taken after the obstacles are in place, since they belong to what must survive.
      const auto before = Everything(dir / "out");
      std::atomic<bool> cancel{false};
      int chunks = 0;
      ExtractOptions o;
      o.threads = threads;
      o.wholeOrNothing = true;
      // Replacing is allowed on purpose: the file at res and the folder at empty.txt may be
      // removed by a successful run, so finding them again shows that removal waits until the
      // writing has succeeded.
      o.replaceObstacles = true;
      o.chunkSize = 1024;
      o.cancel = &cancel;
      o.onBytes = [&](uint64_t, uint64_t) {
        // The count is raised before it is compared, so it starts at 1 and a cancelAtChunk of 0
        // never matches.
        if (++chunks == c.cancelAtChunk) cancel = true;
      };
      const auto r = ExtractZip(dir / "w.zip", dir / "out", o);
      EXPECT_EQ(r.status, c.status) << r.error;
      // Files that had been written before the failure are not reported, because none of them was
      // put in place.
      EXPECT_TRUE(r.files.empty());
      EXPECT_EQ(Everything(dir / "out"), before);  // no temporary file, folder or change left
      EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
  }
}

TEST(ZipExtractor, WholeOrNothingPlacesEntriesInZipOrderReplacingWhatStandsInTheWay) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    TempDir dir;
    // The order decides the outcome. a.txt ends as "two", res/x is a file until res/x/y.txt turns
    // it into a folder, and dir.txt replaces a folder that is not even empty.
    filestest::MakeZip(dir / "w.zip", {{"a.txt", "one"},
                                       {"res/", ""},
                                       {"res/x", "file"},
                                       {"res/x/y.txt", "y"},
                                       {"a.txt", "two"},
                                       {"dir.txt", "was a folder"},
                                       {"new/", ""}});
    filestest::Write(dir / "out/res", "a file where a folder goes");
    fs::create_directories(dir / "out/dir.txt/inside");
    // No entry mentions this file, so it must remain: entries are merged into the folder, which is
    // not swapped as a whole.
    filestest::Write(dir / "out/kept.txt", "kept");
    std::vector<std::pair<int64_t, int64_t>> starts;
    ExtractOptions o;
    o.threads = threads;
    o.wholeOrNothing = true;
    o.replaceObstacles = true;
    o.onEntry = [&](int64_t d, int64_t t) { starts.emplace_back(d, t); };
    const auto r = ExtractZip(dir / "w.zip", dir / "out", o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Everything(dir / "out"), (std::map<std::string, std::string>{{"a.txt", "two"},
                                                                           {"dir.txt", "was a folder"},
                                                                           {"kept.txt", "kept"},
                                                                           {"new", "/"},
                                                                           {"res", "/"},
                                                                           {"res/x", "/"},
                                                                           {"res/x/y.txt", "y"}}));
    // Five of the seven entries are files. a.txt is listed twice and res/x is listed although a
    // folder has since taken its place, so the list follows entries, not what is on disk at the
    // end.
    EXPECT_EQ(r.files.size(), 5u);
    EXPECT_EQ(starts.size(), 7u);
    EXPECT_EQ(starts.back(), (std::pair<int64_t, int64_t>(7, 7)));
  }
}

// Entries past the size inflated in one piece stream through zlib, with the same checks.
TEST(ZipExtractor, LargeEntriesStreamWithTheSameChecks) {
  std::string big(1536 * 1024, '\0');
  // Without the i / 4093 term the bytes would repeat every 256, and a block written at a wrong
  // offset could go unnoticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "declares one byte more" : "intact");
    TempDir dir;
    filestest::MakeZip(dir / "b.zip", {{"small.txt", "small"}, {"res/big.bin", big}});
    if (damaged) {
      std::string zip = filestest::Read(dir / "b.zip");
      // One byte more than the data holds, so the mismatch shows only once the stream has ended,
      // after all 1572864 bytes have come out.
      ASSERT_EQ(filestest::SetDeclaredSize(zip, "res/big.bin", static_cast<uint32_t>(big.size() + 1)), 2);
      filestest::Write(dir / "b.zip", zip);
    }
    filestest::Write(dir / "out/res/big.bin", "previous");
    ExtractOptions o;
    o.threads = 2;
    o.wholeOrNothing = true;
    const auto r = ExtractZip(dir / "b.zip", dir / "out", o);
    if (damaged) {
      EXPECT_EQ(r.status, ExtractStatus::Failed);
      // small.txt is intact and comes first in the zip, yet it is missing as well, because one bad
      // entry holds back the whole package.
      EXPECT_EQ(Everything(dir / "out"),
                (std::map<std::string, std::string>{{"res", "/"}, {"res/big.bin", "previous"}}));
    } else {
      ASSERT_TRUE(r.ok()) << r.error;
      // Compared inside EXPECT_TRUE so that a failure does not print both strings of 1.5 MB.
      EXPECT_TRUE(filestest::Read(dir / "out/res/big.bin") == big);
      EXPECT_EQ(filestest::Read(dir / "out/small.txt"), "small");
    }
  }
}
