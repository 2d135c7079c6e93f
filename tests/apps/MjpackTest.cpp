// Runs the built mjpack tool as a process and checks what it writes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <zip.h>

#include "foundation/ByteArray.h"
#include "support/FilesTestUtil.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

// Only the exit code matters to the callers of this helper; the test that needs the output calls
// RunTool itself.
int RunMjpack(const std::string& args) { return mjtest::RunTool("mjpack", args).rc; }

// Reads a script archive independently of the library: header, path table, unscrambled bodies.
std::map<std::string, std::string> ReadArchive(const std::string& path) {
  // The layout is a 64-bit file size at offset 0, the 64-bit offset of the path table at 8, and
  // the table itself at the end of the file.
  const std::string raw = filestest::Read(path);
  // Reads eight bytes as a little-endian number: the loop starts at the highest byte and shifts it
  // up as the lower ones follow. raw.at throws past the end, so a truncated archive fails the test
  // instead of reading stray memory.
  auto i64 = [&](size_t at) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(raw.at(at + static_cast<size_t>(k)));
    return static_cast<int64_t>(v);
  };
  // Keeps the low four of eight bytes read, so eight bytes must exist at that offset. That holds
  // for the count if an entry follows it, and for a name length because 16 bytes follow the name.
  auto i32 = [&](size_t at) { return static_cast<int32_t>(static_cast<uint32_t>(i64(at) & 0xFFFFFFFFu)); };
  std::map<std::string, std::string> entries;
  EXPECT_EQ(i64(0), static_cast<int64_t>(raw.size()));
  size_t at = static_cast<size_t>(i64(8));
  const int32_t count = i32(at);
  at += 4;
  // An entry is a 32-bit name length, the name, then the 64-bit position and size of the body.
  // "empty.txt" has 9 characters, so its entry takes 4 + 9 + 16 = 29 bytes.
  for (int32_t n = 0; n < count; ++n) {
    const auto len = static_cast<size_t>(i32(at));
    std::string name = raw.substr(at + 4, len);
    at += 4 + len;
    const auto pos = static_cast<size_t>(i64(at));
    const auto size = static_cast<size_t>(i64(at + 8));
    at += 16;
    std::string body = raw.substr(pos, size);
    // Every stored byte is 0x6B higher than the original, modulo 256. 'p' (0x70) is stored as
    // 0xDB, and a stored 0x00 wraps round to 0x95.
    for (auto& c : body) c = static_cast<char>(static_cast<uint8_t>(c) - 0x6B);
    // emplace keeps the first of two equal names, so a duplicate in the table shows up as a
    // smaller map than expected.
    entries.emplace(name, body);
  }
  // The walk has to stop exactly at the end of the file: no bytes may follow the table, and no
  // entry may have been misread.
  EXPECT_EQ(at, raw.size());
  return entries;
}

}  // namespace

TEST(Mjpack, ArchiveRoundTripsAFolder) {
  filestest::TempDir dir;
  // The contents cover the edge cases: a zero byte in the middle, which needs the explicit length
  // 4 because the literal would otherwise end there, a body longer than 16 bits can count, and an
  // empty file.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Lua/Main.lua", "print('main')"},
      {"Lua/game/Table.lua", "return {}"},
      {"Proto/msg.pb", std::string("\x00\x01\xFF\x80", 4)},
      {"conf/ModelInfo.txt", std::string(70000, 'm')},
      {"empty.txt", ""},
  };
  for (const auto& [rel, content] : files) filestest::Write(dir / ("res/" + rel), content);
  // The root is given with a trailing slash here and without one in the second run; both forms
  // have to be accepted. The archive is placed inside the root on purpose.
  ASSERT_EQ(RunMjpack("archive '" + (dir / "res") + "/' '" + (dir / "res/scripts.pkg") + "'"), 0);
  // Run again: the archive inside the root is not packed into itself.
  ASSERT_EQ(RunMjpack("archive '" + (dir / "res") + "' '" + (dir / "res/scripts.pkg") + "'"), 0);

  auto entries = ReadArchive(dir / "res/scripts.pkg");
  // If the second run had packed scripts.pkg from the first, there would be one entry too many.
  EXPECT_EQ(entries.size(), files.size());
  for (const auto& [rel, content] : files) {
    SCOPED_TRACE(rel);
    std::string key = rel;
    // Names are stored in lower case, folders included: "Lua/Main.lua" becomes "lua/main.lua". The
    // cast to unsigned char is needed because tolower is undefined for negative values.
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Checked before the indexing below, since operator[] would insert an empty body for a missing
    // name and "empty.txt" would then match by accident.
    ASSERT_TRUE(entries.count(key));
    EXPECT_EQ(entries[key], content);
  }
}

TEST(Mjpack, BadUsageFails) {
  filestest::TempDir dir;
  // A command line that cannot be understood gives 2. A well-formed command that fails at its
  // work, such as the missing root below, gives 1 and leaves no archive.
  EXPECT_EQ(RunMjpack(""), 2);
  EXPECT_EQ(RunMjpack("nosuch"), 2);
  EXPECT_EQ(RunMjpack("archive onlyone"), 2);
  EXPECT_EQ(RunMjpack("archive '" + (dir / "missing") + "' '" + (dir / "o.pkg") + "'"), 1);
  EXPECT_FALSE(fs::exists(dir / "o.pkg"));
}

TEST(Mjpack, ArchiveSkipsLinksThatLeaveTheRootAndLinksThatLoop) {
  filestest::TempDir dir;
  filestest::Write(dir / "res/Lua/Main.lua", "print('main')");
  filestest::Write(dir / "res/Lua/sub/a.lua", "return 1");
  filestest::Write(dir / "outside/secret.txt", "secret");
  fs::create_directory_symlink(dir / "res", dir / "res/Lua/sub/loop");      // back to the root
  fs::create_directory_symlink("..", dir / "res/Lua/up");                   // back to the root, relative
  fs::create_directory_symlink(dir / "outside", dir / "res/ext");           // a folder outside
  fs::create_symlink("/etc/hostname", dir / "res/host.txt");                // a system file
  fs::create_symlink(dir / "res/missing", dir / "res/dangling.txt");        // nothing there
  fs::create_directory_symlink(dir / "res/Lua/sub", dir / "res/alias");     // inside, no loop
  fs::create_symlink(dir / "res/Lua/Main.lua", dir / "res/main_link.lua");  // a file inside

  // The error stream is joined to the normal output, so the notices about skipped links can all be
  // searched for in run.out. Skipped links do not make the run fail.
  const mjtest::ToolResult run =
      mjtest::RunTool("mjpack", "archive '" + (dir / "res") + "' '" + (dir / "out.pkg") + "'", mjtest::ToolErr::Join);
  ASSERT_EQ(run.rc, 0) << run.out;
  auto entries = ReadArchive(dir / "out.pkg");
  std::vector<std::string> names;
  for (const auto& [name, body] : entries) names.push_back(name);
  // The map iterates in sorted order, so the list does not depend on the order in the archive. A
  // link that stays inside the root is packed under its own name, which is why sub/a.lua appears a
  // second time as alias/a.lua.
  EXPECT_EQ(names, (std::vector<std::string>{"alias/a.lua", "lua/main.lua", "lua/sub/a.lua", "main_link.lua"}));
  EXPECT_EQ(entries["alias/a.lua"], "return 1");
  const std::string& out = run.out;
  // The notice names the link by its path under the root, not by its target.
  EXPECT_NE(out.find("skipped " + (dir / "res/Lua/sub/loop") + ": the link loops back to"), std::string::npos) << out;
  EXPECT_NE(out.find("skipped " + (dir / "res/Lua/up") + ": the link loops back to"), std::string::npos) << out;
  EXPECT_NE(out.find("skipped " + (dir / "res/ext") + ": the link leaves the root"), std::string::npos) << out;
  EXPECT_NE(out.find("skipped " + (dir / "res/host.txt") + ": the link leaves the root"), std::string::npos) << out;
  EXPECT_NE(out.find("skipped " + (dir / "res/dangling.txt") + ": the link's target does not exist"), std::string::npos)
      << out;
}

TEST(Mjpack, ManifestReadsOnlyTheBundlesDescription) {
  filestest::TempDir dir;
  // Writes a zip with the given entries in the given order, creating parent folders first so that
  // names such as "shader/common" work.
  auto makeZip = [&](const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(fs::path(path).parent_path());
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, body] : files) {
      zip_fileinfo info{};
      // Method 0 stores the bodies uncompressed. The test relies on this: it finds the marker text
      // in the raw zip file and changes it there.
      zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);  // stored
      zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size()));
      zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
  };
  const std::string marker = "THE-PAYLOAD-THAT-NOBODY-NEEDS";
  makeZip(dir / "b/one", {{"blob.bytes", marker}, {"__bundle__.json", R"({"dependencies":["Shader/Common"]})"}});
  // This bundle has no __bundle__.json at all, which is allowed: it is listed below with no
  // dependencies.
  makeZip(dir / "b/shader/common", {{"x.bytes", "x"}});
  // Break the payload's bytes: its CRC no longer matches, so reading it would fail.
  std::string raw = filestest::Read(dir / "b/one");
  size_t at = raw.find(marker);
  ASSERT_NE(at, std::string::npos);
  // One byte is replaced by another, so all sizes and offsets in the zip stay valid and only the
  // checksum of the payload is wrong.
  raw[at] = 'X';
  filestest::Write(dir / "b/one", raw);

  ASSERT_EQ(RunMjpack("manifest '" + (dir / "b") + "' '" + (dir / "res.mainfest") + "'"), 0);
  const std::string bytes = filestest::Read(dir / "res.mainfest");
  KivUtils::ByteArray in(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // The manifest is a 32-bit count followed by one JSON string per bundle.
  ASSERT_EQ(in.ReadInt(), 2);
  // The name is the path relative to the bundle folder. The dependency was written as
  // "Shader/Common" and comes out in lower case, matching the name of the bundle it refers to.
  EXPECT_EQ(in.ReadUTFString(), R"({"name":"one","Dependencies":["shader/common"]})");
  EXPECT_EQ(in.ReadUTFString(), R"({"name":"shader/common","Dependencies":[]})");

  // A description that does not read is still an error.
  makeZip(dir / "c/bad", {{"__bundle__.json", "not json"}});
  // Unlike an absent description, a broken one stops the run with 1, and no manifest is left
  // behind.
  EXPECT_EQ(RunMjpack("manifest '" + (dir / "c") + "' '" + (dir / "c.mainfest") + "'"), 1);
  EXPECT_FALSE(fs::exists(dir / "c.mainfest"));
}
