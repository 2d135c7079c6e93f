/*
 * Moves values in and out of one byte vector through a single signed position that reads and
 * writes share. Multi-byte writes are laid out as little-endian bytes and go through writeBuff,
 * while the multi-byte number reads take their bytes from readBuff, which checks the range before
 * it advances. Writing leaves the position after the new data, so it has to be set back before
 * that data can be read. With C true, readBuff and ReadUTFString first compare the requested
 * length with the whole buffer.
 */
#include "foundation/ByteArray.h"

#include <cmath>
#include <cstring>

#include "foundation/Utf8Codec.h"

namespace KivCommon::Utils {
namespace {

template <class T>
T LoadLE(const uint8_t* p) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
  return v;
}

// Widening to 64 bits sign-extends negative values, so the bytes are their two's complement form:
// int16 -2 is stored as FE FF.
template <class T>
void StoreLE(uint8_t* p, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

[[noreturn]] void RangeError(const char* what) { throw ByteArrayRangeError(what); }

}  // namespace

template <bool C>
BasicByteArray<C>::BasicByteArray(const uint8_t* data, size_t size) {
  resetBuff(data, size);
}

template <bool C>
void BasicByteArray<C>::resetBuff(const std::vector<uint8_t>& buff) {
  _buff = buff;
  _position = 0;
}

template <bool C>
void BasicByteArray<C>::resetBuff(const uint8_t* data, size_t size) {
  if (!data) throw std::invalid_argument("ByteArray: buff is null");
  _buff.assign(data, data + size);
  _position = 0;
}

template <bool C>
void BasicByteArray<C>::Clear() {
  _buff.clear();
  _position = 0;
}

// Fixed point with two decimals: the fraction left after scaling is dropped toward zero and the
// low 16 bits are kept. 1.5 is stored as 150; 400 gives 40000, which wraps to -25536 and reads
// back as -255.36.
template <bool C>
int16_t BasicByteArray<C>::VectorComponent(float c) {
  const float scaled = c * 100.0f;
  int32_t whole;
  // Out of the int32 range (or NaN) the conversion yields the integer indefinite value, whose
  // low 16 bits are 0.
  if (!(scaled > -2147483904.0f && scaled < 2147483648.0f))
    whole = INT32_MIN;
  else
    whole = static_cast<int32_t>(scaled);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

// With 8 bytes and the position at 6, writing 4 bytes overwrites 2, grows the buffer to 10 and
// leaves the position at 10. A position past the end leaves no gap: the bytes are appended
// directly after the content.
template <bool C>
void BasicByteArray<C>::writeBuff(const uint8_t* data, size_t size) {
  const auto n = _buff.size();
  if (_position < 0) RangeError("ByteArray: write at a negative position");
  const auto p = static_cast<size_t>(_position);
  if (p < n) {
    if (p + size > static_cast<size_t>(INT32_MAX)) RangeError("ByteArray: buffer too large");
    const size_t overlap = std::min(size, n - p);
    if (size > overlap) _buff.resize(p + size);
    // The data pointer is taken after the resize, which may move the storage.
    if (size) std::memcpy(_buff.data() + p, data, size);
    _position = static_cast<int32_t>(p + size);
  } else {
    appendEnd(data, size);
  }
}

template <bool C>
void BasicByteArray<C>::appendEnd(const uint8_t* data, size_t size) {
  // The size limit keeps every position and Capacity() within int32.
  if (_buff.size() + size > static_cast<size_t>(INT32_MAX)) RangeError("ByteArray: buffer too large");
  _buff.insert(_buff.end(), data, data + size);
  _position = static_cast<int32_t>(_buff.size());
}

// Compares with the total size, not with what remains after the position, and leaves the position
// unchanged when it empties the content.
template <bool C>
bool BasicByteArray<C>::checkBuff(int64_t size) {
  if (static_cast<int64_t>(_buff.size()) < size) {
    _buff.clear();
    return false;
  }
  return true;
}

// The returned pointer is valid only until the buffer next changes. In the checked copy, 4 bytes
// wanted from a 3-byte buffer empty it before the error, while 4 wanted at position 8 of 10 pass
// that check and fail the range test with the content kept.
template <bool C>
const uint8_t* BasicByteArray<C>::readBuff(size_t n) {
  if constexpr (C) {
    if (!checkBuff(static_cast<int64_t>(n))) RangeError("ByteArray: not enough bytes in the buffer");
  }
  if (_position < 0 || static_cast<size_t>(_position) > _buff.size() ||
      _buff.size() - static_cast<size_t>(_position) < n)
    RangeError("ByteArray: read past the end");
  const uint8_t* p = _buff.data() + _position;
  _position += static_cast<int32_t>(n);
  return p;
}

template <bool C>
void BasicByteArray<C>::WriteBool(bool b) {
  uint8_t v = b ? 1 : 0;
  writeBuff(&v, 1);
}

template <bool C>
void BasicByteArray<C>::WriteByte(uint8_t b) {
  if (_position < 0) RangeError("ByteArray: write at a negative position");
  if (static_cast<size_t>(_position) < _buff.size()) {
    _buff[static_cast<size_t>(_position)] = b;
    // An overwrite inside the content also moves the position to the end of the buffer, unlike
    // WriteBool, which advances by one.
    _position = static_cast<int32_t>(_buff.size());
  } else {
    appendEnd(&b, 1);
  }
}

#define MJ_BYTEARRAY_WRITE(Name, Type)   \
  template <bool C>                      \
  void BasicByteArray<C>::Name(Type v) { \
    uint8_t tmp[sizeof(Type)];           \
    StoreLE(tmp, v);                     \
    writeBuff(tmp, sizeof(Type));        \
  }
MJ_BYTEARRAY_WRITE(WriteUShort, uint16_t)
MJ_BYTEARRAY_WRITE(WriteShort, int16_t)
MJ_BYTEARRAY_WRITE(WriteUInt, uint32_t)
MJ_BYTEARRAY_WRITE(WriteInt, int32_t)
MJ_BYTEARRAY_WRITE(WriteULong, uint64_t)
MJ_BYTEARRAY_WRITE(WriteLong, int64_t)
#undef MJ_BYTEARRAY_WRITE

template <bool C>
void BasicByteArray<C>::WriteFloat(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  WriteUInt(bits);
}

template <bool C>
void BasicByteArray<C>::WriteUTF(std::string_view str) {
  if (str.size() > static_cast<size_t>(INT32_MAX)) RangeError("ByteArray: string too long");
  // Text is written as UTF-8; invalid bytes become U+FFFD as the encoder would produce.
  std::string utf8 = Utf8Codec::Sanitize(str);
  // The count is taken after sanitising because replacement can lengthen the text: "a" followed by
  // a stray FF byte becomes 4 bytes, since U+FFFD takes three.
  WriteInt(static_cast<int32_t>(utf8.size()));
  writeBuff(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

template <bool C>
void BasicByteArray<C>::WriteUTF(const char* str) {
  // Tested here because building a string_view from a null pointer is undefined.
  if (!str) throw std::invalid_argument("ByteArray: WriteUTF of a null string");
  WriteUTF(std::string_view(str));
}

template <bool C>
void BasicByteArray<C>::WriteBytes(const uint8_t* data, size_t size) {
  if (!data) throw std::invalid_argument("ByteArray: WriteBytes of null bytes");
  writeBuff(data, size);
}

template <bool C>
bool BasicByteArray<C>::ReadBool() {
  return *readBuff(1) != 0;
}

// Does its own range test without checkBuff, so a failed read keeps the content in both copies.
template <bool C>
uint8_t BasicByteArray<C>::ReadByte() {
  if (_position < 0 || static_cast<size_t>(_position) >= _buff.size()) RangeError("ByteArray: read past the end");
  return _buff[static_cast<size_t>(_position++)];
}

template <bool C>
uint16_t BasicByteArray<C>::ReadUShort() {
  return LoadLE<uint16_t>(readBuff(2));
}
template <bool C>
int16_t BasicByteArray<C>::ReadShort() {
  return static_cast<int16_t>(LoadLE<uint16_t>(readBuff(2)));
}
template <bool C>
uint32_t BasicByteArray<C>::ReadUInt() {
  return LoadLE<uint32_t>(readBuff(4));
}
template <bool C>
int32_t BasicByteArray<C>::ReadInt() {
  return static_cast<int32_t>(LoadLE<uint32_t>(readBuff(4)));
}
template <bool C>
uint64_t BasicByteArray<C>::ReadULong() {
  return LoadLE<uint64_t>(readBuff(8));
}
template <bool C>
int64_t BasicByteArray<C>::ReadLong() {
  return static_cast<int64_t>(LoadLE<uint64_t>(readBuff(8)));
}

template <bool C>
float BasicByteArray<C>::ReadFloat() {
  uint32_t bits = ReadUInt();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

template <bool C>
std::string BasicByteArray<C>::ReadUTFString() {
  if constexpr (C) {
    if (!checkBuff(4)) return "";
  }
  const int32_t n = ReadInt();
  if constexpr (C) {
    // In a 12-byte buffer read from 0, a count of 20 empties the content and returns "", but a
    // count of 10 passes and readBuff throws, as only 8 bytes remain. A negative count passes too
    // and is refused below.
    if (!checkBuff(n)) return "";
  }
  if (n < 0) throw std::invalid_argument("ByteArray: negative string length");
  if (n == 0) return "";
  const uint8_t* p = readBuff(static_cast<size_t>(n));
  return Utf8Codec::Sanitize(p, static_cast<size_t>(n));
}

template <bool C>
std::vector<uint8_t> BasicByteArray<C>::ReadBytes(int32_t length) {
  // Must precede the cast to size_t, which would turn a negative length into a huge one.
  if (length < 0) throw std::invalid_argument("ByteArray: negative length");
  // No length check in either copy: only the range rule applies.
  if (_position < 0 || static_cast<size_t>(_position) > _buff.size() ||
      _buff.size() - static_cast<size_t>(_position) < static_cast<size_t>(length))
    RangeError("ByteArray: read past the end");
  const uint8_t* p = _buff.data() + _position;
  _position += length;
  return std::vector<uint8_t>(p, p + length);
}

// The header declares these two instantiations extern, and the member bodies are visible only
// here, so other code links against these.
template class BasicByteArray<true>;
template class BasicByteArray<false>;

}  // namespace KivCommon::Utils
