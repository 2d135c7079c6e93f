/*
 * Packs small files into archives and reads them back, and feeds the reader damaged archives that
 * the writer would not produce. An archive is a 16-byte header (total size, then table position),
 * the scrambled bodies, and a table with a count followed by path, position and size for each
 * entry, the numbers in little-endian order. Pack goes through the real writer, while Table and
 * Handmade assemble the bytes themselves so that one field at a time can be wrong. Each archive
 * lives in a TempDir of its own test or case.
 */
#include "foundation/MurFS.h"

#include <gtest/gtest.h>

#include "foundation/ByteArray.h"
#include "support/FilesTestUtil.h"

using filestest::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Disposes the writer before it returns the path, so callers open a finished archive. Entry names
// come from the listed paths with root taken off the front, so root must be a prefix of them and
// must not be empty.
std::string Pack(const TempDir& dir, const std::string& root, const std::vector<std::string>& files,
                 const std::string& name = "out.pkg") {
  const std::string out = dir / name;
  auto w = MurFS::MurFSFileWriter::GetWriter(out);
  w->WriteFiles(root, files);
  w->Dispose();
  return out;
}

// An archive built by hand: header, the given body bytes, and a table written by the test.
std::string Handmade(const TempDir& dir, int64_t fileSizeDelta, int64_t headPosition, const Bytes& bodies,
                     const Bytes& table) {
  KivCommon::Utils::ByteArray b;
  // The true length is header plus bodies plus table, so a delta of 0 gives a matching size field.
  // headPosition is written unchecked; with three body bytes the right value is 16 + 3 = 19.
  const int64_t total = 16 + static_cast<int64_t>(bodies.size() + table.size());
  b.WriteLong(total + fileSizeDelta);
  b.WriteLong(headPosition);
  b.WriteBytes(bodies);
  b.WriteBytes(table);
  const std::string path = dir / "hand.pkg";
  filestest::WriteBytes(path, b.Buffer());
  return path;
}

// The count is written as given and not taken from the records, so a case can claim -1 or 1000000
// entries with none following.
Bytes Table(int32_t count, const std::vector<std::tuple<std::string, int64_t, int64_t>>& records) {
  KivCommon::Utils::ByteArray t;
  t.WriteInt(count);
  for (const auto& [path, pos, size] : records) {
    t.WriteUTF(path);
    t.WriteLong(pos);
    t.WriteLong(size);
  }
  return t.Buffer();
}

}  // namespace

TEST(MurFS, GoldenBytesOfAOneEntryArchive) {
  TempDir dir;
  filestest::Write(dir / "r/A.txt", "hi");
  const std::string out = Pack(dir, dir / "r", {dir / "r/A.txt"});
  // The total is 16 header bytes, 2 of body, 4 of count, 4 of path length, 5 of path and twice 8
  // for position and size: 47. The table starts at 16 + 2 = 18, and the body is found at 16,
  // counted from the start of the file.
  const Bytes golden = {
      47,
      0,
      0,
      0,
      0,
      0,
      0,
      0,  // FileSize
      18,
      0,
      0,
      0,
      0,
      0,
      0,
      0,  // HeadPoisition
      static_cast<uint8_t>('h' + 0x6B),
      static_cast<uint8_t>('i' + 0x6B),  // scrambled body
      1,
      0,
      0,
      0,  // count
      5,
      0,
      0,
      0,
      'a',
      '.',
      't',
      'x',
      't',  // lower-cased path
      16,
      0,
      0,
      0,
      0,
      0,
      0,
      0,  // position
      2,
      0,
      0,
      0,
      0,
      0,
      0,
      0,  // size
  };
  EXPECT_EQ(filestest::ReadBytes(out), golden);
  auto reader = KivFile::MurFSProxy::GetReader(out);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->LoadFile("A.TXT"), "hi");
}

TEST(MurFS, EmptyArchiveIsTwentyBytesAndMissesEverything) {
  TempDir dir;
  const std::string out = Pack(dir, "/root", {});
  // Sixteen header bytes and a zero count of four; with no bodies the table starts right at 16.
  EXPECT_EQ(filestest::ReadBytes(out), (Bytes{20, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  auto reader = KivFile::MurFSProxy::GetReader(out);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->IsFileExists("x"));
  EXPECT_FALSE(reader->LoadFileBytes("x"));
  // A miss gives an empty text here, so callers who must tell a missing entry from an empty one
  // need IsFileExists or LoadFileBytes.
  EXPECT_EQ(reader->LoadFile("x"), "");
}

TEST(MurFS, LookupsLowerCaseButDoNotNormaliseSeparators) {
  TempDir dir;
  filestest::Write(dir / "res/Lua/Main.lua", "print(1)");
  filestest::Write(dir / "res/data/\xC3\x84pfel.txt", "apple");  // "Äpfel"
  // The root with backslashes is turned into slashes before it is removed from each path.
  std::string root = dir / "res";
  std::string winRoot = root;
  std::replace(winRoot.begin(), winRoot.end(), '/', '\\');
  // The writer turns backslashes in the listed paths into slashes too, and skips the file that
  // does not exist, which leaves two entries of three.
  const std::string out =
      Pack(dir, winRoot, {root + "\\Lua\\Main.lua", root + "/data/\xC3\x84pfel.txt", root + "/missing.txt"});
  auto reader = KivFile::MurFSProxy::GetReader(out);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->EntryCount(), 2u);
  EXPECT_TRUE(reader->IsFileExists("Lua/Main.lua"));
  EXPECT_TRUE(reader->IsFileExists("lua/main.lua"));
  // The reader only lower-cases what it is asked for, so a backslash, a leading slash or a "./"
  // makes the lookup miss.
  EXPECT_FALSE(reader->IsFileExists("lua\\main.lua"));
  EXPECT_FALSE(reader->IsFileExists("/lua/main.lua"));
  EXPECT_FALSE(reader->IsFileExists("./lua/main.lua"));
  // Lower-casing reaches beyond ASCII: the capital letter C3 84 is stored as C3 A4.
  EXPECT_TRUE(reader->IsFileExists("data/\xC3\xA4pfel.txt"));
  EXPECT_EQ(reader->LoadFile("DATA/\xC3\x84PFEL.TXT"), "apple");
}

TEST(MurFS, DuplicatePathsServeTheFirstBody) {
  TempDir dir;
  filestest::Write(dir / "r/a.txt", "first");
  // Both names become a.txt in the table. The test needs a file system that keeps the two apart,
  // or this write would replace the first file.
  filestest::Write(dir / "r/A.txt", "second");
  const std::string out = Pack(dir, dir / "r", {dir / "r/a.txt", dir / "r/A.txt"});
  auto reader = KivFile::MurFSProxy::GetReader(out);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->EntryCount(), 1u);
  EXPECT_EQ(reader->LoadFile("a.txt"), "first");
}

TEST(MurFS, ScramblingRoundTripsEveryByte) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  KivCommon::Utils::MurFSFileCode code;
  Bytes scrambled = code.Encrypto(all);
  EXPECT_NE(scrambled, all);
  EXPECT_EQ(scrambled[0], 0x6B);
  // The addition wraps within a byte: 255 + 107 = 362, which leaves 106.
  EXPECT_EQ(scrambled[255], static_cast<uint8_t>(255 + 0x6B));
  EXPECT_EQ(code.Decrypto(scrambled), all);
  EXPECT_EQ(all[0], 0);  // the source is left as it is
}

TEST(MurFS, BadHeadersAndTablesGiveNoArchive) {
  const Bytes body = {1, 2, 3};
  struct Case {
    const char* name;
    int64_t sizeDelta;
    int64_t head;
    Bytes table;
  };
  // The three body bytes put the table at 19, and each row spoils one thing only. In the string
  // row the length claims 100 bytes where one is left. In the last row 16 + INT64_MAX overflows,
  // so a bounds check on the plain sum could let the record through.
  const Case cases[] = {
      {"file size differs", 1, 19, Table(0, {})},
      {"table offset past the end", 0, 500, Table(0, {})},
      {"table offset inside the header", 0, 4, Table(0, {})},
      {"negative count", 0, 19, Table(-1, {})},
      {"count larger than the table", 0, 19, Table(1000000, {})},
      {"string runs past the end", 0, 19, Bytes{1, 0, 0, 0, 100, 0, 0, 0, 'a'}},
      {"record past the end of the file", 0, 19, Table(1, {{"a", 16, 4000}})},
      {"negative position", 0, 19, Table(1, {{"a", -5, 1}})},
      {"negative size", 0, 19, Table(1, {{"a", 16, -1}})},
      {"size overflowing the position", 0, 19, Table(1, {{"a", 16, INT64_MAX}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EXPECT_FALSE(KivFile::MurFSProxy::GetReader(Handmade(dir, c.sizeDelta, c.head, body, c.table)));
  }
  TempDir dir;
  // The counterpart with nothing spoiled: the body runs from 16 to 19, exactly up to the table. It
  // shows that the rejections above come from the spoiled field and not from the way Handmade
  // builds the file.
  EXPECT_TRUE(KivFile::MurFSProxy::GetReader(Handmade(dir, 0, 19, body, Table(1, {{"a", 16, 3}}))));
  // Nine bytes cannot hold the 16-byte header.
  filestest::WriteBytes(dir / "short.pkg", Bytes{5, 0, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_FALSE(KivFile::MurFSProxy::GetReader(dir / "short.pkg"));
  EXPECT_FALSE(KivFile::MurFSProxy::GetReader(dir / "absent.pkg"));
}

TEST(MurFS, TruncatedArchiveIsRejectedAtOpening) {
  TempDir dir;
  filestest::Write(dir / "r/a.txt", std::string(100, 'x'));
  const std::string out = Pack(dir, dir / "r", {dir / "r/a.txt"});
  // The cut takes the last byte of the table and leaves the body whole, so the archive has to be
  // refused on opening and not when an entry is read.
  std::filesystem::resize_file(out, std::filesystem::file_size(out) - 1);
  EXPECT_FALSE(KivFile::MurFSProxy::GetReader(out));
}

TEST(MurFS, WriterReplacesTheOldArchiveOnlyWhenComplete) {
  TempDir dir;
  filestest::Write(dir / "r/a.txt", "new");
  filestest::Write(dir / "out.pkg", "old archive");
  {
    auto w = MurFS::MurFSFileWriter::GetWriter(dir / "out.pkg");
    w->Dispose();  // nothing written: the earlier file stays
  }
  EXPECT_EQ(filestest::Read(dir / "out.pkg"), "old archive");
  {
    auto w = MurFS::MurFSFileWriter::GetWriter(dir / "out.pkg");
    // An empty root is refused. The writer then goes out of scope without Dispose, and the old
    // archive must survive that as well.
    EXPECT_THROW(w->WriteFiles("", {dir / "r/a.txt"}), std::invalid_argument);
  }
  EXPECT_EQ(filestest::Read(dir / "out.pkg"), "old archive");
  Pack(dir, dir / "r", {dir / "r/a.txt"});
  auto reader = KivFile::MurFSProxy::GetReader(dir / "out.pkg");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->LoadFile("a.txt"), "new");
  // No temporary files are left behind.
  int entries = 0;
  // Looks at the top level only and counts regular files, so the directory r does not count and
  // out.pkg must be the single one.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

TEST(MurFS, EntryPathsDropTheRootAndOneLeadingSlash) {
  TempDir dir;
  filestest::Write(dir / "proj/res/Lua/Main.lua", "m");
  const std::string out = Pack(dir, dir / "proj/res", {dir / "proj/res/Lua/Main.lua"});
  auto reader = KivFile::MurFSProxy::GetReader(out);
  ASSERT_TRUE(reader);
  // Root and the slash after it are gone from the stored path. The first body follows the header
  // directly, hence position 16.
  const auto* info = reader->Find("lua/main.lua");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->FilePath(), "lua/main.lua");
  EXPECT_EQ(info->FilePosition(), 16);
  EXPECT_EQ(info->FileSize(), 1);
}

TEST(MurFS, WirteFileAppendsStampedLines) {
  TempDir dir;
  MurFS::MurFSFileReader::WirteFile(dir / "log.txt", "done");
  MurFS::MurFSFileReader::WirteFile(dir / "log.txt", "again");
  const std::string text = filestest::Read(dir / "log.txt");
  // Each line is a 19-character time stamp, the 7 characters of "[Info]:", the message and a line
  // feed. Only the stamp's length and two separators are checked, so the test does not depend on
  // the clock.
  ASSERT_EQ(text.size(), 2 * 19 + 7 + 4 + 1 + 7 + 5 + 1);
  EXPECT_EQ(text.substr(19, 12), "[Info]:done\n");
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[13], ':');
}
