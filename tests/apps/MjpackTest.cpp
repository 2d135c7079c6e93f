// Runs the built mjpack tool as a process and checks what it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/FilesTestUtil.h"

namespace fs = std::filesystem;

namespace {

int RunMjpack(const std::string& args) {
  const std::string cmd = std::string(MJ_BIN_DIR) + "/apps/mjpack/mjpack " + args + " >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Reads a script archive independently of the library: header, path table, unscrambled bodies.
std::map<std::string, std::string> ReadArchive(const std::string& path) {
  const std::string raw = filestest::Read(path);
  auto i64 = [&](size_t at) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(raw.at(at + static_cast<size_t>(k)));
    return static_cast<int64_t>(v);
  };
  auto i32 = [&](size_t at) { return static_cast<int32_t>(static_cast<uint32_t>(i64(at) & 0xFFFFFFFFu)); };
  std::map<std::string, std::string> entries;
  EXPECT_EQ(i64(0), static_cast<int64_t>(raw.size()));
  size_t at = static_cast<size_t>(i64(8));
  const int32_t count = i32(at);
  at += 4;
  for (int32_t n = 0; n < count; ++n) {
    const auto len = static_cast<size_t>(i32(at));
    std::string name = raw.substr(at + 4, len);
    at += 4 + len;
    const auto pos = static_cast<size_t>(i64(at));
    const auto size = static_cast<size_t>(i64(at + 8));
    at += 16;
    std::string body = raw.substr(pos, size);
    for (auto& c : body) c = static_cast<char>(static_cast<uint8_t>(c) - 0x6B);
    entries.emplace(name, body);
  }
  EXPECT_EQ(at, raw.size());
  return entries;
}

}  // namespace

TEST(Mjpack, ArchiveRoundTripsAFolder) {
  filestest::TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Lua/Main.lua", "print('main')"},
      {"Lua/game/Table.lua", "return {}"},
      {"Proto/msg.pb", std::string("\x00\x01\xFF\x80", 4)},
      {"conf/ModelInfo.txt", std::string(70000, 'm')},
      {"empty.txt", ""},
  };
  for (const auto& [rel, content] : files) filestest::Write(dir / ("res/" + rel), content);
  ASSERT_EQ(RunMjpack("archive '" + (dir / "res") + "/' '" + (dir / "res/scripts.pkg") + "'"), 0);
  // Run again: the archive inside the root is not packed into itself.
  ASSERT_EQ(RunMjpack("archive '" + (dir / "res") + "' '" + (dir / "res/scripts.pkg") + "'"), 0);

  auto entries = ReadArchive(dir / "res/scripts.pkg");
  EXPECT_EQ(entries.size(), files.size());
  for (const auto& [rel, content] : files) {
    SCOPED_TRACE(rel);
    std::string key = rel;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(entries.count(key));
    EXPECT_EQ(entries[key], content);
  }
}

TEST(Mjpack, BadUsageFails) {
  filestest::TempDir dir;
  EXPECT_EQ(RunMjpack(""), 2);
  EXPECT_EQ(RunMjpack("nosuch"), 2);
  EXPECT_EQ(RunMjpack("archive onlyone"), 2);
  EXPECT_EQ(RunMjpack("archive '" + (dir / "missing") + "' '" + (dir / "o.pkg") + "'"), 1);
  EXPECT_FALSE(fs::exists(dir / "o.pkg"));
}
