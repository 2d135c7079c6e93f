/*
 * Pins down the byte format and the error rules of two binary buffers, the game's and the
 * launcher's, and of the separate MsgByteArray stream. The two ByteArray copies must write
 * identical bytes, but they differ on bad reads: the game copy can empty itself, while the
 * launcher copy throws and keeps its content. Reads and writes share one position, and values
 * carry no type marks, so they must be read back in the order they were written.
 */
#include "foundation/ByteArray.h"
#include "foundation/MsgByteArray.h"

#include <gtest/gtest.h>

#include <cmath>

using Bytes = std::vector<uint8_t>;
using GameBuf = KivUtils::ByteArray;
using LauncherBuf = KivCommon::Utils::ByteArray;

// Both copies write the same bytes for every value.
template <class B>
Bytes WriteEveryValue() {
  // The order of these calls is the order of the golden bytes and of the reads in the round-trip
  // test; a change here has to be made in all of them.
  B b;
  b.WriteBool(true);
  b.WriteByte(0xAB);
  b.WriteUShort(0x1234);
  b.WriteShort(-2);
  b.WriteUInt(0xDEADBEEF);
  b.WriteInt(-1000);
  b.WriteULong(0x0102030405060708ull);
  b.WriteLong(-1);
  b.WriteFloat(1.5f);
  // Vector components are stored as 16-bit hundredths with the rest cut off: 1.239 becomes 123 and
  // -1.239 becomes -123.
  b.WriteVector2(KivCommon::Utils::ByteVector2{1.239f, -1.239f});
  // 400 × 100 = 40000 does not fit into 16 bits and wraps to 40000 - 65536 = -25536.
  b.WriteVector3(KivCommon::Utils::ByteVector3{400.0f, 0.0f, -0.01f});
  b.WriteUTF("a\xC3\xA9");  // "aé": 3 UTF-8 bytes
  b.WriteBytes(Bytes{9, 8});
  return b.Buffer();
}

TEST(ByteArray, GoldenBytesOfEveryValueInBothCopies) {
  const Bytes golden = {
      0x01,                                            // bool
      0xAB,                                            // byte
      0x34, 0x12,                                      // ushort
      0xFE, 0xFF,                                      // short -2
      0xEF, 0xBE, 0xAD, 0xDE,                          // uint
      0x18, 0xFC, 0xFF, 0xFF,                          // int -1000
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // ulong
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // long -1
      0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
      0x7B, 0x00, 0x85, 0xFF,                          // vector2: 123, -123
      0x40, 0x9C, 0x00, 0x00, 0xFF, 0xFF,              // vector3: 400 -> -25536, 0, -1
      0x03, 0x00, 0x00, 0x00, 'a',  0xC3, 0xA9,        // UTF: byte count, not characters
      0x09, 0x08,                                      // raw bytes
  };
  EXPECT_EQ(WriteEveryValue<GameBuf>(), golden);
  EXPECT_EQ(WriteEveryValue<LauncherBuf>(), golden);
}

TEST(ByteArray, ReadsBackWhatWasWritten) {
  // A buffer built from bytes starts at position 0, so no rewind is needed before the first read.
  GameBuf b(WriteEveryValue<GameBuf>());
  EXPECT_TRUE(b.ReadBool());
  EXPECT_EQ(b.ReadByte(), 0xAB);
  EXPECT_EQ(b.ReadUShort(), 0x1234);
  EXPECT_EQ(b.ReadShort(), -2);
  EXPECT_EQ(b.ReadUInt(), 0xDEADBEEFu);
  EXPECT_EQ(b.ReadInt(), -1000);
  EXPECT_EQ(b.ReadULong(), 0x0102030405060708ull);
  EXPECT_EQ(b.ReadLong(), -1);
  EXPECT_EQ(b.ReadFloat(), 1.5f);
  auto v2 = b.ReadVector2();
  EXPECT_FLOAT_EQ(v2.x, 1.23f);
  EXPECT_FLOAT_EQ(v2.y, -1.23f);
  auto v3 = b.ReadVector3();
  // The wrapped component comes back as -25536 / 100, not as 400: values outside about ±327.67 are
  // lost without an error.
  EXPECT_FLOAT_EQ(v3.x, -255.36f);
  EXPECT_FLOAT_EQ(v3.z, -0.01f);
  EXPECT_EQ(b.ReadUTFString(), "a\xC3\xA9");
  EXPECT_EQ(b.ReadBytes(2), (Bytes{9, 8}));
  EXPECT_EQ(b.BytesAvailable(), 0);
}

TEST(ByteArray, NonZeroByteReadsAsTrue) {
  LauncherBuf b(Bytes{0x00, 0x07});
  EXPECT_FALSE(b.ReadBool());
  EXPECT_TRUE(b.ReadBool());
}

struct WriteCase {
  const char* name;
  Bytes start;
  // May lie beyond the end; the write then starts at the end and leaves no gap, so an int at
  // position 10 of 3 bytes finishes at 7.
  int32_t position;
  Bytes expected;
  int32_t expectedPosition;
};

// A write replaces the bytes from the position onwards and extends the buffer only by what does
// not fit. An int at 2 of 3 bytes replaces one byte and adds three.
TEST(ByteArray, WriteRuleOverwritesThenGrows) {
  const WriteCase cases[] = {
      {"int at 2 of 3 bytes", {1, 2, 3}, 2, {1, 2, 0x44, 0x33, 0x22, 0x11}, 6},
      {"int at 0 of 6 bytes", {1, 2, 3, 4, 5, 6}, 0, {0x44, 0x33, 0x22, 0x11, 5, 6}, 4},
      {"int beyond the end", {1, 2, 3}, 10, {1, 2, 3, 0x44, 0x33, 0x22, 0x11}, 7},
      {"int at the end", {1, 2, 3}, 3, {1, 2, 3, 0x44, 0x33, 0x22, 0x11}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameBuf b(c.start);
    b.Position(c.position);
    b.WriteInt(0x11223344);
    EXPECT_EQ(b.Buffer(), c.expected);
    EXPECT_EQ(b.Position(), c.expectedPosition);
  }
}

TEST(ByteArray, WriteByteInTheMiddleMovesToTheEnd) {
  LauncherBuf b(Bytes{1, 2, 3, 4});
  b.Position(1);
  b.WriteByte(9);
  EXPECT_EQ(b.Buffer(), (Bytes{1, 9, 3, 4}));
  // A single byte moves the position to the end of the buffer, not to 2 as a multi-byte write
  // would. A second WriteByte would therefore append.
  EXPECT_EQ(b.Position(), 4);
}

TEST(ByteArray, WriteByteArrayAlwaysAppends) {
  GameBuf a(Bytes{1, 2});
  LauncherBuf other(Bytes{7, 8, 9});
  // Both positions are set to values that would change the result if they were used: the whole
  // source is copied to the end of the target. The source here is the other copy's type.
  other.Position(2);
  a.Position(0);
  a.WriteByteArray(other);
  EXPECT_EQ(a.Buffer(), (Bytes{1, 2, 7, 8, 9}));
  EXPECT_EQ(a.Position(), 5);
}

TEST(ByteArray, EmptyStringIsFourZeroBytes) {
  LauncherBuf b;
  b.WriteUTF("");
  EXPECT_EQ(b.Buffer(), (Bytes{0, 0, 0, 0}));
  b.Position(0);
  EXPECT_EQ(b.ReadUTFString(), "");
  // A null pointer is refused, unlike the empty string, which is stored as a count of 0.
  EXPECT_THROW(b.WriteUTF(static_cast<const char*>(nullptr)), std::invalid_argument);
}

// The game copy compares a read with the length of the whole buffer, not with what is left after
// the position. Only when that first check fails is the content thrown away.
TEST(ByteArray, GameCopyChecksTheWholeLengthBeforeReads) {
  // Empty buffer: a string reads as "", a number fails.
  GameBuf empty;
  EXPECT_EQ(empty.ReadUTFString(), "");
  EXPECT_THROW(empty.ReadInt(), KivUtils::ByteArrayRangeError);

  // 3 bytes: ReadInt fails the check and empties the content.
  GameBuf small(Bytes{1, 2, 3});
  EXPECT_THROW(small.ReadInt(), KivUtils::ByteArrayRangeError);
  EXPECT_EQ(small.Capacity(), 0);

  // 10 bytes at position 8: the check passes on the whole length, the read fails, content stays.
  GameBuf ten(Bytes(10, 0));
  ten.Position(8);
  // 10 bytes are enough for the check, but only 2 remain after position 8, so the read itself
  // fails and the position stays put.
  EXPECT_THROW(ten.ReadInt(), KivUtils::ByteArrayRangeError);
  EXPECT_EQ(ten.Capacity(), 10);
  EXPECT_EQ(ten.Position(), 8);
  EXPECT_THROW(ten.ReadUTFString(), KivUtils::ByteArrayRangeError);
  EXPECT_EQ(ten.Capacity(), 10);

  // A count larger than the whole buffer: the count is consumed and the content emptied.
  GameBuf longCount(Bytes{50, 0, 0, 0, 'a', 'b'});
  // The count 50 exceeds the whole 6 bytes, so the result is an empty string and no exception. The
  // position stays at 4 although the capacity is now 0.
  EXPECT_EQ(longCount.ReadUTFString(), "");
  EXPECT_EQ(longCount.Capacity(), 0);
  EXPECT_EQ(longCount.Position(), 4);
}

// The same inputs as for the game copy, but here each failure throws and the bytes remain.
TEST(ByteArray, LauncherCopyFailsWithoutEmptying) {
  LauncherBuf empty;
  EXPECT_THROW(empty.ReadUTFString(), KivCommon::Utils::ByteArrayRangeError);
  EXPECT_THROW(empty.ReadInt(), KivCommon::Utils::ByteArrayRangeError);

  LauncherBuf small(Bytes{1, 2, 3});
  EXPECT_THROW(small.ReadInt(), KivCommon::Utils::ByteArrayRangeError);
  EXPECT_EQ(small.Capacity(), 3);
  EXPECT_EQ(small.Position(), 0);

  LauncherBuf longCount(Bytes{50, 0, 0, 0, 'a', 'b'});
  EXPECT_THROW(longCount.ReadUTFString(), KivCommon::Utils::ByteArrayRangeError);
  EXPECT_EQ(longCount.Capacity(), 6);
}

TEST(ByteArray, NegativeLengthsAndPositionsFail) {
  for (bool game : {true, false}) {
    SCOPED_TRACE(game ? "game" : "launcher");
    const Bytes negCount{0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
    if (game) {
      GameBuf b(negCount);
      EXPECT_THROW(b.ReadUTFString(), std::invalid_argument);
      GameBuf c(Bytes{1, 2});
      c.Position(-1);
      EXPECT_THROW(c.ReadByte(), KivUtils::ByteArrayRangeError);
      EXPECT_THROW(c.WriteInt(1), KivUtils::ByteArrayRangeError);
      EXPECT_THROW(c.ReadBytes(-1), std::invalid_argument);
    } else {
      LauncherBuf b(negCount);
      EXPECT_THROW(b.ReadUTFString(), std::invalid_argument);
      LauncherBuf c(Bytes{1, 2});
      c.Position(-1);
      // 2 - (-1) = 3, so the available count alone looks sufficient for a short. The read still
      // has to reject the negative position itself.
      EXPECT_EQ(c.BytesAvailable(), 3);
      EXPECT_THROW(c.ReadShort(), KivCommon::Utils::ByteArrayRangeError);
      EXPECT_THROW(c.WriteByte(1), KivCommon::Utils::ByteArrayRangeError);
    }
  }
}

TEST(ByteArray, InvalidUtf8IsReplaced) {
  LauncherBuf b(Bytes{3, 0, 0, 0, 'a', 0xFF, 'b'});
  // The count of 3 is in stored bytes; the invalid one becomes the three-byte replacement
  // character. The expected text is split into two literals because a following b would be taken
  // as part of the hex escape.
  EXPECT_EQ(b.ReadUTFString(),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(ByteArray, CloneStartsAtZeroAndCopies) {
  GameBuf b(Bytes{1, 2, 3, 4});
  // Moves the source to position 2, so that the clone's position of 0 is seen to be its own and
  // not copied.
  b.ReadShort();
  GameBuf c = b.Clone();
  EXPECT_EQ(c.Position(), 0);
  EXPECT_EQ(c.ReadShort(), 0x0201);
  c.Position(0);
  c.WriteByte(9);
  EXPECT_EQ(b.Buffer()[0], 1);  // nothing is shared
  EXPECT_EQ(b.BytesAvailable(), 2);
}

TEST(ByteArray, PositionBeyondTheEndGivesNegativeAvailable) {
  LauncherBuf b(Bytes{1});
  b.Position(5);
  EXPECT_EQ(b.BytesAvailable(), -4);
  EXPECT_THROW(b.ReadByte(), KivCommon::Utils::ByteArrayRangeError);
  // Even a read of zero bytes fails when the position is past the end.
  EXPECT_THROW(b.ReadByteArray(0), KivCommon::Utils::ByteArrayRangeError);
}

TEST(ByteArray, VectorComponentsTruncateTowardZero) {
  struct V2 {
    float x, y;
  };
  const struct {
    float in;
    int16_t stored;
  } cases[] = {{1.239f, 123}, {-1.239f, -123}, {327.67f, 32767}, {-327.68f, -32768}, {400.0f, -25536}, {NAN, 0}};
  for (const auto& c : cases) {
    LauncherBuf b;
    // Any type with x and y members is accepted, here a local struct. NAN is stored as 0.
    b.WriteVector2(V2{c.in, 0});
    b.Position(0);
    EXPECT_EQ(b.ReadShort(), c.stored) << c.in;
  }
}

TEST(MsgByteArray, VarintLengthStringsAndLittleEndianNumbers) {
  KivUtils::MsgByteArray m;
  m.write(std::string(200, 'x'));
  m.write(int32_t{-2});
  m.write(true);
  m.write(2.5);
  auto buff = m.getBuff();
  ASSERT_EQ(buff.size(), 2u + 200 + 4 + 1 + 8);
  // The low seven bits of 200 are 72 (0x48), and the high bit says that another byte follows: 72 +
  // 1 × 128 = 200.
  EXPECT_EQ(buff[0], 0xC8);  // 200 = 0x48 | continuation, then 1
  EXPECT_EQ(buff[1], 0x01);
  // Writing leaves the stream at its end, so it has to be rewound before reading.
  m.reposition();
  std::string s;
  int32_t i;
  bool flag;
  double d;
  m.read(s);
  m.read(i);
  m.read(flag);
  m.read(d);
  EXPECT_EQ(s, std::string(200, 'x'));
  EXPECT_EQ(i, -2);
  EXPECT_TRUE(flag);
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(m.Readnable());
  EXPECT_THROW(m.read(i), std::out_of_range);
}

TEST(MsgByteArray, FixedStreamOverwritesInPlaceAndRefusesToGrow) {
  std::vector<uint8_t> backing(4, 0);
  // Built on the caller's vector, the stream writes straight into it and cannot extend it.
  KivUtils::MsgByteArray m(backing);
  m.write(uint16_t{0x0201});
  EXPECT_EQ(backing[0], 1);
  EXPECT_EQ(backing[1], 2);
  // Two of the four bytes are used up, and an int needs four more.
  EXPECT_THROW(m.write(int32_t{5}), std::out_of_range);
  m.reposition();
  std::vector<uint8_t> got;
  m.read(got, 10);  // fewer at the end of the stream
  EXPECT_EQ(got.size(), 4u);
}
