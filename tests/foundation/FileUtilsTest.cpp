/*
 * Exercises file saving, loading, deleting, listing, copying and path-string helpers of two
 * FileUtils classes, aliased GameFiles and LauncherFiles. Tests that touch the disk build a small
 * tree under the fixture's TempDir with the filestest helpers, call the code, then look at the
 * result through std::filesystem or filestest, so a fault in one helper is not hidden by another.
 * The platform set in engine::Application decides the line end that a text save writes and
 * outlives a single test, which is why the fixture resets it. Where the two classes differ, as in
 * searchAllFiles, both run on the same tree.
 */
#include "foundation/FileUtils.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/MurFS.h"
#include "foundation/ZipClass.h"
#include "platform/engine/Application.h"
#include "support/FilesTestUtil.h"

using filestest::TempDir;
using GameFiles = KivUtils::FileUtils;
using LauncherFiles = KivCommon::Utils::FileUtils;
namespace fs = std::filesystem;

// GoogleTest creates a new fixture object for each test, so no test shares its dir object with
// another.
class FileUtilsTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a platform chosen in one test cannot change the line
  // ends expected in the next.
  void TearDown() override { engine::Application::Reset(); }
  TempDir dir;
};

TEST_F(FileUtilsTest, SaveFileWritesTextAndOneLineEnd) {
  // Must come before the save, because the line end follows the current platform: "\n" here,
  // "\r\n" once WindowsPlayer is set below.
  engine::Application::SetPlatform(engine::Platform::Android);
  GameFiles::SaveFile(dir / "a/b/c.txt", "abc");  // missing folders are created
  EXPECT_EQ(filestest::Read(dir / "a/b/c.txt"), "abc\n");
  GameFiles::SaveFile(dir / "a/b/c.txt", "x");  // replaces the content
  EXPECT_EQ(filestest::Read(dir / "a/b/c.txt"), "x\n");
  engine::Application::SetPlatform(engine::Platform::WindowsPlayer);
  LauncherFiles::SaveFile(dir / "w.txt", "x");
  EXPECT_EQ(filestest::Read(dir / "w.txt"), "x\r\n");
}

TEST_F(FileUtilsTest, SaveFileOfABareNameWritesTheFile) {
  // A bare name has no folder part, so the step that creates missing parents has nothing to work
  // on. Moving into dir makes the relative names land there.
  const auto cwd = fs::current_path();
  fs::current_path(dir.path());
  GameFiles::SaveFile("bare.txt", "abc");
  GameFiles::SaveFile("bare.bin", GameFiles::Bytes{1, 2});
  LauncherFiles::WriteAllBytes("bare2.bin", {3});
  // The working directory belongs to the whole process, so later tests would inherit the change if
  // it were not put back.
  fs::current_path(cwd);
  EXPECT_EQ(filestest::Read(dir / "bare.txt"), "abc\n");
  EXPECT_EQ(filestest::ReadBytes(dir / "bare.bin"), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(filestest::ReadBytes(dir / "bare2.bin"), (std::vector<uint8_t>{3}));
}

TEST_F(FileUtilsTest, FailedSaveLeavesWhatWasThere) {
  // Saving over a folder fails and leaves the folder and its content.
  filestest::Write(dir / "folder/inside.txt", "in");
  // A folder that holds a file cannot be replaced by a file. The exception type is left open; what
  // matters is that the failure is reported and not swallowed.
  EXPECT_ANY_THROW(GameFiles::SaveFile(dir / "folder", "x"));
  EXPECT_EQ(filestest::Read(dir / "folder/inside.txt"), "in");
  // No temporary file is left beside it.
  int entries = 0;
  // The iterator does not descend, so inside.txt is not counted, and the folder itself is no
  // regular file. The expected count is therefore 0, and a leftover temporary file would make it
  // 1.
  for (auto& e : fs::directory_iterator(dir.path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 0);
}

TEST_F(FileUtilsTest, EverySaveTakesTheLongestLegalNames) {
  // 83 CJK characters: 249 bytes, within the 255 a file name may have.
  std::string name;
  // Each round adds one character of three UTF-8 bytes, which leaves 255 - 249 = 6 bytes. A save
  // that built its temporary name by adding a longer suffix to the target name would fail here.
  for (int i = 0; i < 83; ++i) name += "\xE9\xBA\xBB";
  filestest::Write(dir / "src.txt", "source");
  // Pairs a label for failure messages with a callable, so savers with different signatures pass
  // through the same checks. The lambdas that capture by reference run only inside this test,
  // while dir is still alive.
  const struct {
    const char* what;
    std::function<void(const std::string&)> save;
  } saves[] = {
      {"SaveFile text", [](const std::string& p) { GameFiles::SaveFile(p, "t"); }},
      {"SaveFile bytes", [](const std::string& p) { GameFiles::SaveFile(p, GameFiles::Bytes{1}); }},
      {"SaveFileByByte", [](const std::string& p) { GameFiles::SaveFileByByte(p, GameFiles::Bytes{1}); }},
      {"WriteAllBytes", [](const std::string& p) { LauncherFiles::WriteAllBytes(p, {1}); }},
      {"ListSaveFile",
       [](const std::string& p) {
         GameFiles::ListSaveFile(p, {"a", "b"});
       }},
      {"ZipFile", [&](const std::string& p) { KivZip::ZipClass().ZipFile(dir / "src.txt", p, 5, 1024); }},
      {"ZipFileFromDirectory",
       [&](const std::string& p) {
         // The source tree lies beside the saves folder, not in it, so it does not disturb the
         // entry count taken below.
         filestest::Write(dir / "tree/a.txt", "a");
         KivZip::ZipClass().ZipFileFromDirectory({KivZip::ZipData(dir / "tree")}, p, 5);
       }},
      {"archive writer",
       [&](const std::string& p) {
         auto w = MurFS::MurFSFileWriter::GetWriter(p);
         w->WriteFiles(dir.path(), {dir / "src.txt"});
         w->Dispose();
       }},
  };
  for (const auto& s : saves) {
    SCOPED_TRACE(s.what);
    // Emptying the folder for each saver ties the final count to that saver alone.
    fs::remove_all(dir / "saves");
    fs::create_directories(dir / "saves");
    const std::string target = dir / "saves/" + name;
    ASSERT_NO_THROW(s.save(target));
    EXPECT_TRUE(fs::is_regular_file(target));
    // Saving again replaces the file; no temporary file stays beside it.
    if (std::string(s.what) != "ListSaveFile") {
      // ListSaveFile is left out because it does not touch an existing file, so a second call
      // would show nothing about replacing.
      ASSERT_NO_THROW(s.save(target));
    }
    // Counts entries of every kind, so 1 means the target stands alone in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "saves"), fs::directory_iterator{}), 1);
  }
}

TEST_F(FileUtilsTest, LoadFileDropsTheByteOrderMark) {
  filestest::Write(dir / "bom.txt", "\xEF\xBB\xBFhi");
  EXPECT_EQ(GameFiles::LoadFile(dir / "bom.txt"), "hi");
  // UTF-16 in either byte order is recognised by its mark and read as UTF-8.
  filestest::Write(dir / "le.txt", std::string("\xFF\xFEh\0\xE9\0=\xD8\0\xDE", 10));
  // The explicit length 10 keeps the embedded zero bytes. After the mark come 0x0068, 0x00E9 and
  // the surrogate pair D83D DE00, which must join into the single code point U+1F600, four bytes
  // in UTF-8.
  EXPECT_EQ(GameFiles::LoadFile(dir / "le.txt"), "h\xC3\xA9\xF0\x9F\x98\x80");
  filestest::Write(dir / "be.txt", std::string("\xFE\xFF\0h\0\xE9", 6));
  // The same decoding with the high byte first: 00 68 gives "h" and 00 E9 gives the two bytes C3
  // A9.
  EXPECT_EQ(GameFiles::LoadFile(dir / "be.txt"), "h\xC3\xA9");
  filestest::Write(dir / "plain.txt", "h\xFF");
  // 0xFF cannot occur in UTF-8. It is read as U+FFFD, bytes EF BF BD, and loading does not fail.
  EXPECT_EQ(GameFiles::LoadFile(dir / "plain.txt"), "h\xEF\xBF\xBD");
  // Text loading gives the same empty string for a missing file as for an empty one. A caller who
  // must tell them apart needs LoadByteFile, whose result tests false when the file is missing.
  EXPECT_EQ(GameFiles::LoadFile(dir / "missing.txt"), "");
  EXPECT_FALSE(GameFiles::LoadByteFile(dir / "missing.txt"));
  // Byte loading keeps the mark: 3 bytes of mark and 2 of text make 5.
  EXPECT_EQ(GameFiles::LoadByteFile(dir / "bom.txt")->size(), 5u);
}

TEST_F(FileUtilsTest, RecursionCreateFolderReplacesAFile) {
  filestest::Write(dir / "x", "file");
  // The file standing in the way is removed with its content, and an empty folder takes its name.
  GameFiles::RecursionCreateFolder(dir / "x/");
  EXPECT_TRUE(fs::is_directory(dir / "x"));
  EXPECT_TRUE(fs::is_empty(dir / "x"));
  // Backslashes count as separators, so the part before the last one becomes the nested folders p
  // and q.
  GameFiles::CheckFileSavePath(dir / "p\\q\\f.txt");
  EXPECT_TRUE(fs::is_directory(dir / "p/q"));
}

TEST_F(FileUtilsTest, DeleteFilesSparesBootAndDollarFolders) {
  filestest::Write(dir / "t/a.txt", "a");
  filestest::Write(dir / "t/sub/b.txt", "b");
  filestest::Write(dir / "t/Boot/c.txt", "c");
  filestest::Write(dir / "t/$x/d.txt", "d");
  // False means the folder itself could not go because something in it was spared. It does not
  // mean that nothing happened: a.txt and sub are deleted all the same.
  EXPECT_FALSE(GameFiles::DeleteFiles(dir / "t"));
  EXPECT_FALSE(fs::exists(dir / "t/a.txt"));
  EXPECT_FALSE(fs::exists(dir / "t/sub"));
  EXPECT_TRUE(fs::exists(dir / "t/Boot/c.txt"));
  EXPECT_TRUE(fs::exists(dir / "t/$x/d.txt"));

  filestest::Write(dir / "u/sub/deep/e.txt", "e");
  EXPECT_TRUE(LauncherFiles::DeleteFiles(dir / "u"));
  EXPECT_FALSE(fs::exists(dir / "u"));
  // A folder that is already gone also gives false, so the result alone does not tell a spared
  // folder from a missing one.
  EXPECT_FALSE(LauncherFiles::DeleteFiles(dir / "u"));
}

TEST_F(FileUtilsTest, ListSaveFileWritesOnlyNewFiles) {
  // An empty list creates no file at all, not an empty one.
  GameFiles::ListSaveFile(dir / "l.txt", {});
  EXPECT_FALSE(fs::exists(dir / "l.txt"));
  GameFiles::ListSaveFile(dir / "l.txt", {"a", "b"});
  EXPECT_EQ(filestest::Read(dir / "l.txt"), "a\nb\n");
  // An existing file is neither replaced nor extended; the new line is dropped without an
  // exception.
  GameFiles::ListSaveFile(dir / "l.txt", {"c"});
  EXPECT_EQ(filestest::Read(dir / "l.txt"), "a\nb\n");
}

TEST_F(FileUtilsTest, NameHelpers) {
  // nullopt in fileName or exName means that the helper found no match, which differs from an
  // empty string. exName is checked through LauncherFiles, the other two through GameFiles.
  struct Case {
    std::string in;
    std::optional<std::string> fileName, exName;
    std::string removed;
  };
  // Without a separator there is neither file name nor extension, even for file.txt. For c.tar.gz,
  // RemoveExName cuts at the first dot and leaves c, while GetExName takes what follows the last
  // dot, gz. A name without a dot still gives GetExName some text, so its result does not prove
  // that an extension exists.
  const Case cases[] = {
      {"dir/file.txt", "file.txt", "txt", "dir/file"},
      {"file.txt", std::nullopt, std::nullopt, "file"},
      {"a/b/name", "name", "name", "a/b/name"},
      {"a.b.c", std::nullopt, std::nullopt, "a"},
      {".hidden", std::nullopt, std::nullopt, ".hidden"},
      {"c:\\dir\\file.txt", "file.txt", "txt", "c:\\dir\\file"},
      {"x\\dir/sub\\deep", "sub\\deep", "b\\deep", "x\\dir/sub\\deep"},  // leftmost match wins
      {"a/b/c.tar.gz", "c.tar.gz", "gz", "a/b/c"},
      {"a/name", "name", "me", "a/name"},  // the look-behind needs a character between
      {"dir/", std::nullopt, std::nullopt, "dir/"},
      {"d/\xC3\xA9t\xC3\xA9.l\xC3\xBC", "\xC3\xA9t\xC3\xA9.l\xC3\xBC", "l\xC3\xBC", "d/\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(GameFiles::GetFileName(c.in), c.fileName);
    EXPECT_EQ(LauncherFiles::GetExName(c.in), c.exName);
    EXPECT_EQ(GameFiles::RemoveExName(c.in), c.removed);
  }
  // Both separators: the longer tail of the two alternatives' first match.
  EXPECT_EQ(GameFiles::GetFileName("a\\b/c"), "b/c");
}

TEST_F(FileUtilsTest, PathHelpers) {
  EXPECT_EQ(GameFiles::GetImageName("http://host/img/abc123.png"), "abc123.png");
  EXPECT_EQ(GameFiles::GetImageName("/a/b/c/d/e/f/g/h/i"), std::nullopt);
  EXPECT_EQ(GameFiles::GetDirectoryName("a/b/c.txt"), "a/b");
  // GetDirectoryName throws when there is no folder part, while getFilePath below returns such a
  // name unchanged. They are not interchangeable for bare names.
  EXPECT_THROW(GameFiles::GetDirectoryName("c.txt"), std::invalid_argument);
  EXPECT_EQ(GameFiles::getFilePath("a\\b\\c.txt"), "a/b");
  EXPECT_EQ(GameFiles::getFilePath("c.txt"), "c.txt");
  EXPECT_EQ(GameFiles::GetFullPath("root", "a\\b"), "root/a/b");
  // An absolute second path drops the root instead of being appended to it.
  EXPECT_EQ(GameFiles::GetFullPath("root/", "/abs"), "/abs");
  EXPECT_EQ(GameFiles::GetFirstMatch("abc123", "[0-9]+"), "123");
  EXPECT_EQ(GameFiles::GetFirstMatch("abc", "[0-9]*"), std::nullopt);  // empty match
  // The unclosed group must surface as std::invalid_argument. A std::regex_error would not pass,
  // since it derives from std::runtime_error.
  EXPECT_THROW(GameFiles::GetFirstMatch("abc", "("), std::invalid_argument);
}

TEST_F(FileUtilsTest, ListingsAndSearches) {
  // The upper-case extension separates searches that ignore case from those that do not.
  filestest::Write(dir / "s/a.TXT", "");
  filestest::Write(dir / "s/b.lua", "");
  filestest::Write(dir / "s/sub/c.txt", "");
  fs::create_directories(dir / "s/empty");
  EXPECT_FALSE(GameFiles::GetSubFolders(dir / "none"));
  EXPECT_EQ(GameFiles::GetSubFolders(dir / "s")->size(), 2u);
  EXPECT_EQ(*GameFiles::GetDirectoryFilesByEx(dir / "s", "lua"), std::vector<std::string>{dir / "s/b.lua"});
  EXPECT_EQ(GameFiles::GetDirectoryFiles(dir / "s", "lua")->size(), 1u);
  // A missing folder throws here, whereas GetSubFolders above gives a result that tests false.
  EXPECT_THROW(GameFiles::GetSubFilesExcept(dir / "none", "x"), std::runtime_error);
  // Counts a.TXT and sub/c.txt, so the search descends into subfolders and leaves out only b.lua.
  EXPECT_EQ(GameFiles::GetAllFilesExcept(dir / "s", "lua")->size(), 2u);

  const std::vector<std::string> include{".txt"};
  std::vector<std::string> game, launcher;
  GameFiles::searchAllFiles(dir / "s", game, &include);
  LauncherFiles::searchAllFiles(dir / "s", launcher, &include);
  EXPECT_EQ(game, (std::vector<std::string>{dir / "s/sub/c.txt", dir / "s/a.TXT"}));  // subfolders first
  // The launcher search compares case exactly, so a.TXT is absent although the game search finds
  // it with the same list.
  EXPECT_EQ(launcher, std::vector<std::string>{dir / "s/sub/c.txt"});
  std::vector<std::string> none;
  const std::vector<std::string> emptyInclude;
  // An include list that is present but empty matches nothing; it does not mean "no restriction".
  GameFiles::searchAllFiles(dir / "s", none, &emptyInclude);
  EXPECT_TRUE(none.empty());

  std::vector<std::string> files, empties;
  const std::vector<std::string> filter{".lua"};
  GameFiles::getAllFiles(dir / "s", files, &empties, &filter);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(empties, std::vector<std::string>{dir / "s/empty"});
}

TEST_F(FileUtilsTest, CopiesKeepTheTreeAndLowerCaseOnRequest) {
  filestest::Write(dir / "src/Lua/Main.lua", "m");
  filestest::Write(dir / "src/x.meta", "skip");
  fs::create_directories(dir / "src/Empty");
  // For the copies this list names what to skip, so x.meta must not arrive.
  const std::vector<std::string> filter{".meta"};
  GameFiles::CopyFiles(dir / "src/", dir / "dst/", &filter);
  EXPECT_EQ(filestest::Read(dir / "dst/Lua/Main.lua"), "m");
  EXPECT_FALSE(fs::exists(dir / "dst/x.meta"));
  EXPECT_TRUE(fs::is_directory(dir / "dst/Empty"));
  GameFiles::CopyFilesToLower(dir / "src/", dir / "low/", &filter);
  // Folder and file names are both lowered, Lua/Main.lua to lua/main.lua, while the content stays
  // as it was.
  EXPECT_EQ(filestest::Read(dir / "low/lua/main.lua"), "m");
  EXPECT_TRUE(fs::is_directory(dir / "low/empty"));

  // No filter is passed, so x.meta is copied too, and the check after CutFolder depends on that.
  GameFiles::CopyFolder(dir / "src/", dir / "copy/");
  EXPECT_EQ(filestest::Read(dir / "copy/Lua/Main.lua"), "m");
  GameFiles::CutFolder(dir / "copy/", dir / "cut/");
  EXPECT_EQ(filestest::Read(dir / "cut/x.meta"), "skip");
  EXPECT_FALSE(fs::exists(dir / "copy/Lua/Main.lua"));
  // Cutting moves the files but leaves the source's folders standing, so a caller cannot take the
  // source tree as gone.
  EXPECT_TRUE(fs::is_directory(dir / "copy/Lua"));
}
