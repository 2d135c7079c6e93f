/*
 * Checks gzip compression and decompression in memory: a round trip, several members in one
 * stream, and damaged input that must throw.
 */
#include "foundation/ZipClass.h"

#include <gtest/gtest.h>

using KivZip::ZipClass;
using Bytes = std::vector<uint8_t>;

TEST(GZip, CompressProducesRealGzipThatRoundTrips) {
  Bytes data;
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<uint8_t>(i * 7 % 251));
  Bytes gz = ZipClass::Compress(data);
  // Even an empty gzip member takes 18 bytes: a 10-byte header and an 8-byte trailer.
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(gz[0], 0x1F);
  EXPECT_EQ(gz[1], 0x8B);
  EXPECT_EQ(ZipClass::DeCompress(gz), data);
  EXPECT_EQ(ZipClass::DeCompress(ZipClass::Compress({})), Bytes{});
}

TEST(GZip, ConcatenatedMembersAreJoined) {
  Bytes a = ZipClass::Compress({'a', 'b'});
  Bytes b = ZipClass::Compress({'c'});
  a.insert(a.end(), b.begin(), b.end());
  EXPECT_EQ(ZipClass::DeCompress(a), (Bytes{'a', 'b', 'c'}));
}

TEST(GZip, InvalidOrTruncatedStreamsThrow) {
  Bytes gz = ZipClass::Compress(Bytes(1000, 'x'));
  Bytes truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
  EXPECT_THROW(ZipClass::DeCompress(truncated), std::runtime_error);
  EXPECT_THROW(ZipClass::DeCompress(Bytes{1, 2, 3, 4, 5}), std::runtime_error);
  Bytes badCrc = gz;
  // The trailer is a 4-byte CRC followed by a 4-byte length, so size - 6 falls inside the CRC.
  badCrc[badCrc.size() - 6] ^= 0xFF;
  EXPECT_THROW(ZipClass::DeCompress(badCrc), std::runtime_error);
}
