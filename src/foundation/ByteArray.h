#pragma once
// The growable byte buffer with a read/write position through which the system writes and
// reads its own binary files (archive path table, configuration tables, bundle manifest, error
// cache, per-user files). Numbers are little-endian; a string is an int32 UTF-8 byte count
// followed by the bytes.
//
// Two copies exist with the same layout: KivUtils::ByteArray (the game copy) checks the
// requested length against the whole buffer before a read and empties the buffer when the
// check fails; KivCommon::Utils::ByteArray (the launcher copy) has no such check. Both are one
// implementation, BasicByteArray, with the check switched on or off.
//
// Errors are exceptions: ByteArrayRangeError for reads past the end or writes at a negative
// position, std::invalid_argument for a missing (null) argument or a negative length.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace KivCommon::Utils {

class ByteArrayRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Plain vector values as the buffer stores them; any type with float members x, y (and z)
// can be written, and ReadVector2<T>() / ReadVector3<T>() build any such type.
struct ByteVector2 {
  float x = 0, y = 0;
};
struct ByteVector3 {
  float x = 0, y = 0, z = 0;
};

template <bool Checked>
class BasicByteArray {
 public:
  BasicByteArray() = default;
  explicit BasicByteArray(const std::vector<uint8_t>& buff) : _buff(buff) {}
  explicit BasicByteArray(std::vector<uint8_t>&& buff) : _buff(std::move(buff)) {}
  // A copy of `size` bytes at `data`; a null `data` fails with std::invalid_argument.
  BasicByteArray(const uint8_t* data, size_t size);

  void resetBuff(const std::vector<uint8_t>& buff);
  void resetBuff(const uint8_t* data, size_t size);
  void Clear();
  BasicByteArray Clone() const { return BasicByteArray(_buff); }

  int32_t Position() const { return _position; }
  void Position(int32_t p) { _position = p; }
  int32_t Capacity() const { return static_cast<int32_t>(_buff.size()); }
  int32_t BytesAvailable() const { return Capacity() - _position; }
  std::vector<uint8_t> Buffer() const { return _buff; }
  // The content without a copy, for callers that only look.
  const std::vector<uint8_t>& View() const { return _buff; }

  void WriteBool(bool b);
  void WriteByte(uint8_t b);
  void WriteUShort(uint16_t us);
  void WriteShort(int16_t s);
  void WriteUInt(uint32_t ui);
  void WriteInt(int32_t i);
  void WriteULong(uint64_t ul);
  void WriteLong(int64_t l);
  void WriteFloat(float f);
  template <class V>
  void WriteVector2(const V& v) {
    WriteShort(VectorComponent(v.x));
    WriteShort(VectorComponent(v.y));
  }
  template <class V>
  void WriteVector3(const V& v) {
    WriteShort(VectorComponent(v.x));
    WriteShort(VectorComponent(v.y));
    WriteShort(VectorComponent(v.z));
  }
  void WriteUTF(std::string_view str);
  void WriteUTF(const char* str);  // null fails with std::invalid_argument
  void WriteUTF(const std::string& str) { WriteUTF(std::string_view(str)); }
  void WriteBytes(const std::vector<uint8_t>& bytes) { writeBuff(bytes.data(), bytes.size()); }
  void WriteBytes(const uint8_t* data, size_t size);
  template <bool C>
  void WriteByteArray(const BasicByteArray<C>& byteArray) {
    appendEnd(byteArray.View().data(), byteArray.View().size());
  }

  bool ReadBool();
  uint8_t ReadByte();
  uint16_t ReadUShort();
  int16_t ReadShort();
  uint32_t ReadUInt();
  int32_t ReadInt();
  uint64_t ReadULong();
  int64_t ReadLong();
  float ReadFloat();
  template <class V = ByteVector2>
  V ReadVector2() {
    float x = ReadShort() / 100.0f;
    float y = ReadShort() / 100.0f;
    return V{x, y};
  }
  template <class V = ByteVector3>
  V ReadVector3() {
    float x = ReadShort() / 100.0f;
    float y = ReadShort() / 100.0f;
    float z = ReadShort() / 100.0f;
    return V{x, y, z};
  }
  std::string ReadUTFString();
  std::vector<uint8_t> ReadBytes(int32_t length);
  BasicByteArray ReadByteArray(int32_t length) { return BasicByteArray(ReadBytes(length)); }

 private:
  static int16_t VectorComponent(float c);
  // The read rule: `n` bytes at the position, or a range error with nothing moved.
  const uint8_t* readBuff(size_t n);
  // The write rule: overwrite at the position, growing only by what runs past the end.
  void writeBuff(const uint8_t* data, size_t size);
  void appendEnd(const uint8_t* data, size_t size);
  // Game copy: the whole length must hold `size` bytes, else the content is emptied.
  bool checkBuff(int64_t size);

  std::vector<uint8_t> _buff;
  int32_t _position = 0;
};

extern template class BasicByteArray<true>;
extern template class BasicByteArray<false>;

// The launcher copy.
using ByteArray = BasicByteArray<false>;

}  // namespace KivCommon::Utils

namespace KivUtils {
// The game copy.
using ByteArray = KivCommon::Utils::BasicByteArray<true>;
using KivCommon::Utils::ByteArrayRangeError;
}  // namespace KivUtils
