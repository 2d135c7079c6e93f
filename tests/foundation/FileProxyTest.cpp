/*
 * Checks how a file is looked up and decoded: a loose file on disk comes first, then the packaged
 * assets, then the script archive. Loose files, and Android assets in these tests, may be wrapped
 * as a length followed by gzip data and are inflated up to a limit, while archive entries are
 * returned untouched. The proxy is static: its handler depends on the platform, and its archive
 * and limit persist, so the fixture resets them around each test.
 */
#include "foundation/FileProxy.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "foundation/ByteArray.h"
#include "foundation/ZipClass.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "support/FilesTestUtil.h"

using filestest::TempDir;
using KivFile::FileProxy;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds the wrapped form: the size of the gzip data as a 4-byte little-endian int, then the data
// itself. The size is the compressed one, not that of the content.
Bytes Wrap(const Bytes& content) {
  Bytes gz = KivZip::ZipClass::Compress(content);
  KivCommon::Utils::ByteArray b;
  b.WriteInt(static_cast<int32_t>(gz.size()));
  b.WriteBytes(gz);
  return b.Buffer();
}

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The wrapper around a gzip stream of `size` zero bytes, compressed in pieces so that the test
// never holds the inflated form.
Bytes WrappedZeros(uint64_t size) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> zeros(1 << 20, 0), gz, chunk(1 << 16);
  uint64_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    left -= n;
    // The stream may be finished only with the last piece. For a size that is a multiple of 1 MiB
    // this is the piece that brings the rest to 0, so 64 MiB takes 64 rounds.
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(n);
    // A full output chunk means that more may be waiting, so deflate is called again until it
    // leaves room. Stopping earlier would lose compressed bytes.
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      gz.insert(gz.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  KivCommon::Utils::ByteArray b;
  b.WriteInt(static_cast<int32_t>(gz.size()));
  b.WriteBytes(gz);
  return b.Buffer();
}

}  // namespace

class FileProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleEcho(false);
    engine::Debug::SetMainThread();
    engine::Debug::ClearRecent();
    engine::Application::SetStreamingAssetsPath(dir / "packaged");
    // Makes the proxy choose its handler afresh. Tests that switch the platform have to repeat
    // this after the switch.
    FileProxy::ResetHandler();
  }
  void TearDown() override {
    // The limit is static, so a test that lowered it would otherwise make later tests refuse
    // larger files.
    FileProxy::MaxInflatedSize(FileProxy::kDefaultMaxInflatedSize);
    FileProxy::Release();
    FileProxy::ResetHandler();
    engine::AndroidJavaRegistry::Reset();
    engine::Application::Reset();
  }
  // Packs `files` (relative path -> content) into the script archive and opens it.
  void OpenArchive(const std::vector<std::pair<std::string, Bytes>>& files) {
    std::vector<std::string> paths;
    for (const auto& [rel, content] : files) {
      filestest::WriteBytes(dir / ("pack/" + rel), content);
      paths.push_back(dir / ("pack/" + rel));
    }
    auto w = MurFS::MurFSFileWriter::GetWriter(dir / "scripts.pkg");
    w->WriteFiles(dir / "pack", paths);
    // The writer is closed before the archive is opened for reading.
    w->Dispose();
    FileProxy::Initilize(dir / "scripts.pkg");
    // A fatal failure inside a helper leaves only the helper; the calling test would carry on
    // without an archive.
    ASSERT_NE(FileProxy::Archive(), nullptr);
  }
  TempDir dir;
};

// The sources are added from the weakest to the strongest, so each new one has to win over those
// already there. Removing the upper two again uncovers the archive.
TEST_F(FileProxyTest, LooseWinsOverPackagedWinsOverArchive) {
  OpenArchive({{"lua/a.lua", B("archive")}});
  EXPECT_EQ(FileProxy::LoadFile(dir / "root/lua/a.lua", "lua/a.lua"), "archive");
  filestest::Write(dir / "packaged/lua/a.lua", "packaged");
  EXPECT_EQ(FileProxy::LoadFile(dir / "root/lua/a.lua", "lua/a.lua"), "packaged");
  filestest::Write(dir / "root/lua/a.lua", "loose");
  EXPECT_EQ(FileProxy::LoadFile(dir / "root/lua/a.lua", "lua/a.lua"), "loose");
  std::filesystem::remove(dir / "root/lua/a.lua");
  std::filesystem::remove(dir / "packaged/lua/a.lua");
  EXPECT_EQ(*FileProxy::LoadFileBytes(dir / "root/lua/a.lua", "lua/a.lua"), B("archive"));
  // Only the archive still holds the file, and it finds the name regardless of case.
  EXPECT_TRUE(FileProxy::IsFileExists(dir / "root/lua/a.lua", "LUA/A.LUA"));
  FileProxy::Release();
  EXPECT_FALSE(FileProxy::IsFileExists(dir / "root/lua/a.lua", "lua/a.lua"));
  // A file found nowhere gives an empty text here but null from LoadFileBytes, so the text alone
  // cannot tell a missing file from an empty one.
  EXPECT_EQ(FileProxy::LoadFile(dir / "root/lua/a.lua", "lua/a.lua"), "");
  EXPECT_FALSE(FileProxy::LoadFileBytes(dir / "root/lua/a.lua", "lua/a.lua"));
}

TEST_F(FileProxyTest, WrapperIsRemovedFromLooseFilesOnly) {
  const Bytes wrapped = Wrap(B("wrapped text"));
  OpenArchive({{"in/archive.bin", wrapped}});
  filestest::WriteBytes(dir / "loose.bin", wrapped);
  EXPECT_EQ(*FileProxy::LoadFileBytes(dir / "loose.bin", "loose.bin"), B("wrapped text"));
  EXPECT_EQ(FileProxy::LoadFile(dir / "loose.bin", "loose.bin"), "wrapped text");
  // Archive entries are never gunzipped.
  EXPECT_EQ(*FileProxy::LoadFileBytes(dir / "none", "in/archive.bin"), wrapped);
}

TEST_F(FileProxyTest, FilesThatOnlyLookWrappedAreReturnedAsTheyAre) {
  struct Case {
    const char* name;
    Bytes content;
  };
  KivCommon::Utils::ByteArray str;
  // The text is 20 bytes long and its count says 20, so the length test passes. Only the missing
  // gzip mark shows that this is not a wrapper.
  str.WriteUTF("a byte-buffer string");
  const Case cases[] = {
      {"three bytes", {1, 2, 3}},
      {"length head, no gzip", str.Buffer()},
      {"four zero bytes", {0, 0, 0, 0}},
      {"head not matching", {9, 0, 0, 0, 0x1F, 0x8B}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filestest::WriteBytes(dir / "f.bin", c.content);
    EXPECT_EQ(*FileProxy::LoadFileBytes(dir / "f.bin", "f.bin"), c.content);
  }
  // Not being wrapped is a normal case and must not be logged as an error.
  EXPECT_FALSE(engine::Debug::RecentContains("Exception", engine::LogType::Error));
}

TEST_F(FileProxyTest, BrokenGzipBodyIsNullAndLogged) {
  // The length 6 matches the six bytes that follow, and these start with the gzip mark. The file
  // is therefore taken as wrapped, and a failure to inflate it gives null rather than the raw
  // bytes.
  Bytes bad = {6, 0, 0, 0, 0x1F, 0x8B, 8, 0, 0xFF, 0xFF};
  filestest::WriteBytes(dir / "bad.bin", bad);
  EXPECT_FALSE(FileProxy::LoadFileBytes(dir / "bad.bin", "cfg/bad.bin"));
  EXPECT_FALSE(FileProxy::LoadFile(dir / "bad.bin", "cfg/bad.bin"));
  EXPECT_TRUE(engine::Debug::RecentContains("absFile : cfg/bad.bin  Exception :", engine::LogType::Error));
}

TEST_F(FileProxyTest, WrappedFilesInflateOnlyUpToTheBound) {
  EXPECT_EQ(FileProxy::MaxInflatedSize(), FileProxy::kDefaultMaxInflatedSize);
  // The limit itself is still allowed: 100000 bytes pass and 100001 fail.
  FileProxy::MaxInflatedSize(100000);
  const Bytes under(100000, 'u');
  filestest::WriteBytes(dir / "under.lua", Wrap(under));
  EXPECT_EQ(FileProxy::LoadFileBytes(dir / "under.lua", "under.lua"), under);
  filestest::WriteBytes(dir / "over.lua", Wrap(Bytes(100001, 'o')));
  EXPECT_FALSE(FileProxy::LoadFileBytes(dir / "over.lua", "over.lua"));
  EXPECT_FALSE(FileProxy::LoadFile(dir / "over.lua", "over.lua"));
  EXPECT_TRUE(engine::Debug::RecentContains(
      "absFile : over.lua  Exception :gzip: the data inflates to more than 100000 bytes", engine::LogType::Error));
  // A small file crafted to inflate to 64 MiB stops at the bound.
  FileProxy::MaxInflatedSize(1 << 20);
  const Bytes bomb = WrappedZeros(64ull << 20);
  // Shows that the file is small on disk, so the refusal must come from the inflated size.
  ASSERT_LT(bomb.size(), 200000u);
  filestest::WriteBytes(dir / "main.lua", bomb);
  EXPECT_FALSE(FileProxy::LoadFileBytes(dir / "main.lua", "main.lua"));
  FileProxy::MaxInflatedSize(FileProxy::kDefaultMaxInflatedSize);
  // The default leaves room for any real script or table.
  const Bytes big(8 << 20, 's');
  filestest::WriteBytes(dir / "big.lua", Wrap(big));
  EXPECT_EQ(FileProxy::LoadFileBytes(dir / "big.lua", "big.lua")->size(), big.size());
}

TEST_F(FileProxyTest, TextKeepsTheByteOrderMarkAndReplacesInvalidBytes) {
  // The proxy keeps the mark as part of the text and replaces the invalid byte by the three-byte
  // replacement character.
  filestest::Write(dir / "t.txt", "\xEF\xBB\xBFx\xFF");
  EXPECT_EQ(FileProxy::LoadFile(dir / "t.txt", "t.txt"), "\xEF\xBB\xBFx\xEF\xBF\xBD");
  // The handler's own text read drops the mark.
  EXPECT_EQ(FileProxy::handler().LoadFile(dir / "t.txt", "t.txt"), "x\xEF\xBF\xBD");
  // It recognises UTF-16 marks of either byte order too.
  filestest::Write(dir / "le.txt", std::string("\xFF\xFEx\0\xE9\0", 6));
  EXPECT_EQ(FileProxy::handler().LoadFile(dir / "le.txt", "le.txt"), "x\xC3\xA9");
  filestest::Write(dir / "be.txt", std::string("\xFE\xFF\0x\0\xE9", 6));
  EXPECT_EQ(FileProxy::handler().LoadFile(dir / "be.txt", "be.txt"), "x\xC3\xA9");
}

// On the desktop, packaged files are read straight from the streaming assets folder.
TEST_F(FileProxyTest, DesktopPackagedFolder) {
  filestest::Write(dir / "packaged/cfg/p.txt", "p");
  EXPECT_TRUE(FileProxy::IsFileInSide("cfg/p.txt"));
  EXPECT_EQ(*FileProxy::LoadInSideBytes("cfg/p.txt"), B("p"));
  EXPECT_FALSE(FileProxy::IsFileInSide("cfg/none.txt"));
  EXPECT_FALSE(FileProxy::LoadInSideBytes("cfg/none.txt"));
}

TEST_F(FileProxyTest, AndroidReadsPackagedAssetsThroughTheApplicationClass) {
  engine::Application::SetPlatform(engine::Platform::Android);
  FileProxy::ResetHandler();
  int calls = 0;
  // The size also answers whether an asset exists: 0 is an empty asset, -1 a missing one. The
  // counter shows how many bridge calls one lookup costs.
  engine::AndroidJavaRegistry::RegisterStatic(KivFile::AndroidFileHandler::kApplicationClass, "getFileSize",
                                              [&](const engine::JavaArgs& a) {
                                                ++calls;
                                                const auto& p = std::get<std::string>(a[0]);
                                                if (p == "empty.txt") return engine::JavaValue(int64_t{0});
                                                if (p == "cfg/w.bin") return engine::JavaValue(int64_t{100});
                                                return engine::JavaValue(int64_t{-1});
                                              });
  engine::AndroidJavaRegistry::RegisterStatic(KivFile::AndroidFileHandler::kApplicationClass,
                                              "getNativeStreamFromAssets", [&](const engine::JavaArgs&) {
                                                ++calls;
                                                // The bytes are wrapped, and the plain text is
                                                // expected back, so packaged assets are unwrapped
                                                // here as well.
                                                return engine::JavaValue(Wrap(B("from apk")));
                                              });
  EXPECT_EQ(*FileProxy::LoadFileBytes(dir / "none", "cfg/w.bin"), B("from apk"));
  EXPECT_EQ(calls, 3);  // existence test, then size and bytes
  // An empty asset: inside, but absent for lookups, which go on to the archive.
  OpenArchive({{"empty.txt", B("archived")}});
  EXPECT_TRUE(FileProxy::IsFileInSide("empty.txt"));
  // The direct read of packaged files returns empty content for an empty asset and null for a
  // missing one, while the general lookup treats both as not found.
  EXPECT_EQ(*FileProxy::LoadInSideBytes("empty.txt"), Bytes{});
  EXPECT_EQ(FileProxy::LoadFile(dir / "none", "empty.txt"), "archived");
  EXPECT_FALSE(FileProxy::IsFileInSide("missing.txt"));
  EXPECT_FALSE(FileProxy::LoadInSideBytes("missing.txt"));
  // A loose copy still wins.
  filestest::Write(dir / "loose.txt", "loose");
  EXPECT_EQ(FileProxy::LoadFile(dir / "loose.txt", "cfg/w.bin"), "loose");
}

TEST_F(FileProxyTest, AndroidDefaultApplicationClassServesTheStreamingAssets) {
  engine::Application::SetPlatform(engine::Platform::Android);
  FileProxy::ResetHandler();
  // Nothing is registered here, so the class that is present by default has to find this file in
  // the streaming assets folder.
  filestest::Write(dir / "packaged/cfg/real.txt", "real");
  EXPECT_TRUE(FileProxy::IsFileExists(dir / "none", "cfg/real.txt"));
  EXPECT_EQ(FileProxy::LoadFile(dir / "none", "cfg/real.txt"), "real");
  EXPECT_FALSE(FileProxy::IsFileExists(dir / "none", "cfg/other.txt"));
}

TEST_F(FileProxyTest, AndroidBridgeFailureIsLoggedAndNull) {
  engine::Application::SetPlatform(engine::Platform::Android);
  FileProxy::ResetHandler();
  // With the class gone, the bridge call fails. The failure has to end up in the log and as a null
  // result, not as an exception in the caller.
  engine::AndroidJavaRegistry::RemoveClass(KivFile::AndroidFileHandler::kApplicationClass);
  EXPECT_FALSE(FileProxy::LoadFileBytes(dir / "none", "x.txt"));
  EXPECT_TRUE(engine::Debug::RecentContains("ClassNotFoundException", engine::LogType::Error));
}
