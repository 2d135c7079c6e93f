/*
 * Pushes generated bodies through a BodyWriter in pieces of chosen sizes and compares the file and
 * its digest with the original bytes. WriteInPieces drives the writer, alternating between copied
 * and handed-over pieces, and Finish must come before the file is closed or the digest is read. A
 * second test writes to a device that is always full, to see that the error is kept and ends the
 * writing.
 */
#include "launcher/BodyWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "launcher/DownloadTestSupport.h"
#include "launcher/UncompressManager.h"
#include "support/FilesTestUtil.h"

using KivDownload::BodyWriter;
using KivDownload::Sha1Stream;

namespace {

// Writes `body` through a writer in pieces of `piece` bytes; answers Finish's result.
int WriteInPieces(const std::string& path, const std::string& body, size_t piece, std::string* digest) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return -1;
  Sha1Stream sha;
  int result = 0;
  {
    BodyWriter w(f, digest ? &sha : nullptr);
    // Pieces 0, 2, 4 and so on are copied and the odd ones handed over, so both ways must keep
    // their order in one stream. substr cuts the last piece to what remains.
    for (size_t at = 0, k = 0; at < body.size(); at += piece, ++k) {
      if (k % 2 == 0) {
        EXPECT_TRUE(w.Write(std::string_view(body).substr(at, piece)));
      } else {
        // Every other piece is handed over to be taken without a copy.
        std::string owned = body.substr(at, piece);
        EXPECT_TRUE(w.Take(owned));
        // The string must come back empty whatever its length, including pieces below kTakeBytes.
        EXPECT_TRUE(owned.empty());
      }
    }
    result = w.Finish();
    EXPECT_EQ(w.Finish(), result) << "a second Finish answers the same";
  }
  // The writer has left its scope by now, so nothing else uses the file or the digest when they
  // are closed and finished.
  std::fclose(f);
  if (digest) *digest = sha.Final();
  return result;
}

TEST(BodyWriterTest, BytesReachTheFileAndTheDigestWholeAndInOrder) {
  filestest::TempDir dir;
  const struct Case {
    const char* what;
    size_t size, piece;
  } cases[] = {
      {"nothing", 0, 1},
      {"shorter than a chunk", 1000, 7},
      {"exactly one chunk", BodyWriter::kChunkBytes, 4096},
      {"pieces across chunk ends", 3 * BodyWriter::kChunkBytes + 12345, 262144 + 3},
      {"more than the queue holds, in one piece", BodyWriter::kMaxQueuedBytes * 2 + 1,
       BodyWriter::kMaxQueuedBytes * 2 + 1},
      {"pieces taken whole between copied ones", 40 * BodyWriter::kTakeBytes + 5, BodyWriter::kTakeBytes * 3 + 1},
      {"pieces too short to be taken", 10 * BodyWriter::kTakeBytes, BodyWriter::kTakeBytes - 1},
      {"a piece longer than the queue holds, taken whole", 2 * (BodyWriter::kMaxQueuedBytes + 1),
       BodyWriter::kMaxQueuedBytes + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = mjtest::RandomBytes(c.size, static_cast<uint32_t>(c.size + 1));
    const std::string path = dir / "body.tmp";
    std::string digest;
    EXPECT_EQ(WriteInPieces(path, body, c.piece, &digest), 0);
    // The comparison sits inside EXPECT_TRUE so that a failure does not print megabytes of random
    // bytes.
    EXPECT_TRUE(mjtest::ReadFile(path) == body) << "the file differs from the body";
    EXPECT_EQ(digest, mjtest::DigestOf(body, dir / "d"));
  }
}

TEST(BodyWriterTest, AFailedWriteIsKeptAndStopsTheWriting) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  std::FILE* f = std::fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  const std::string body = mjtest::RandomBytes(3 * BodyWriter::kChunkBytes, 5);
  BodyWriter w(f, nullptr);
  bool refused = false;
  // Opening the device succeeds and only writing fails, so early rounds may be accepted before the
  // error is noticed. The limit of 20 rounds keeps the loop from running forever.
  for (int round = 0; round < 20 && !refused; ++round) refused = !w.Write(body);
  EXPECT_EQ(w.Finish(), ENOSPC);
  EXPECT_EQ(w.error(), ENOSPC);
  EXPECT_FALSE(w.Write("more")) << "nothing is taken after the writing ended";
  std::fclose(f);
}

}  // namespace
