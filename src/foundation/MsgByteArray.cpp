/*
 * Moves typed values in and out of one byte stream through a single shared position. Fixed-width
 * writes go through put and fixed-width reads through take, which check that the stream is open,
 * check the range, copy, and then advance. The stream holds no type marks, so values must be read
 * in the order and width they were written, after the position is set back.
 */
#include "foundation/MsgByteArray.h"

#include <cstring>

#include "foundation/Utf8Codec.h"

namespace KivUtils {

void MsgByteArray::checkOpen() const {
  if (closed_) throw std::logic_error("MsgByteArray: the stream is closed");
}

void MsgByteArray::Position(int32_t p) {
  checkOpen();
  if (p < 0) throw std::out_of_range("MsgByteArray: negative position");
  pos_ = static_cast<size_t>(p);
}

void MsgByteArray::put(const void* p, size_t n) {
  checkOpen();
  if (ext_) {
    // Testing pos_ first keeps the unsigned subtraction from wrapping when the position lies
    // beyond the end.
    if (pos_ > ext_->size() || ext_->size() - pos_ < n)
      throw std::out_of_range("MsgByteArray: write past the end of a fixed-size stream");
    if (n) std::memcpy(ext_->data() + pos_, p, n);
  } else {
    // The position may lie past the end; resize fills the gap with zeros. A 4-byte write at
    // position 10 of an empty stream leaves 14 bytes.
    if (own_.size() < pos_ + n) own_.resize(pos_ + n);
    if (n) std::memcpy(own_.data() + pos_, p, n);
  }
  pos_ += n;
}

void MsgByteArray::take(void* p, size_t n) {
  checkOpen();
  const auto& d = data();
  if (pos_ > d.size() || d.size() - pos_ < n) throw std::out_of_range("MsgByteArray: read past the end of the stream");
  if (n) std::memcpy(p, d.data() + pos_, n);
  pos_ += n;
}

// The host is little-endian (x86-64, arm64), so numbers are copied as they lie in memory.
void MsgByteArray::write(uint16_t v) { put(&v, 2); }
void MsgByteArray::write(int32_t v) { put(&v, 4); }
void MsgByteArray::write(uint8_t v) { put(&v, 1); }
void MsgByteArray::write(bool v) {
  uint8_t b = v ? 1 : 0;
  put(&b, 1);
}
void MsgByteArray::write(double v) { put(&v, 8); }
void MsgByteArray::write(float v) { put(&v, 4); }
void MsgByteArray::write(int64_t v) { put(&v, 8); }
void MsgByteArray::write(const std::vector<uint8_t>& v) { put(v.data(), v.size()); }

// The length goes out low seven bits first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02, and an empty string is a single 0.
void MsgByteArray::write(const std::string& v) {
  uint8_t len[5];
  size_t n = 0;
  uint32_t count = static_cast<uint32_t>(v.size());
  do {
    uint8_t b = count & 0x7F;
    count >>= 7;
    if (count) b |= 0x80;
    len[n++] = b;
  } while (count);
  put(len, n);
  put(v.data(), v.size());
}

void MsgByteArray::read(int32_t& v) { take(&v, 4); }
void MsgByteArray::read(uint8_t& v) { take(&v, 1); }
void MsgByteArray::read(bool& v) {
  uint8_t b;
  take(&b, 1);
  v = b != 0;
}
void MsgByteArray::read(double& v) { take(&v, 8); }
void MsgByteArray::read(float& v) { take(&v, 4); }
void MsgByteArray::read(int64_t& v) { take(&v, 8); }
void MsgByteArray::read(uint16_t& v) { take(&v, 2); }

void MsgByteArray::read(std::string& v) {
  uint32_t count = 0;
  for (int shift = 0;; shift += 7) {
    // Shift 28 belongs to the fifth byte, the most a 32-bit count needs; a sixth is refused.
    if (shift > 28) throw std::runtime_error("MsgByteArray: bad string length");
    uint8_t b;
    take(&b, 1);
    count |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  const auto& d = data();
  if (count > static_cast<uint32_t>(INT32_MAX) || pos_ > d.size() || d.size() - pos_ < count)
    throw std::out_of_range("MsgByteArray: string runs past the end of the stream");
  v = Utf8Codec::Sanitize(d.data() + pos_, count);
  // Advances by the stored byte count, whatever length the sanitized text has.
  pos_ += count;
}

void MsgByteArray::read(std::vector<uint8_t>& v, int32_t length) {
  checkOpen();
  if (length < 0) throw std::invalid_argument("MsgByteArray: negative length");
  const auto& d = data();
  // A position past the end counts as nothing available, so v is emptied and no error is raised.
  size_t avail = pos_ < d.size() ? d.size() - pos_ : 0;
  size_t n = std::min(avail, static_cast<size_t>(length));
  if (n == 0) {
    v.clear();
    return;
  }
  v.assign(d.begin() + static_cast<std::ptrdiff_t>(pos_), d.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
}

void MsgByteArray::Close() { closed_ = true; }

}  // namespace KivUtils
