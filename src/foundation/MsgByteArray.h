#pragma once
// A small reader/writer over one in-memory byte stream whose writer and reader share the
// position. Unlike ByteArray, text is written as a 7-bit variable-length UTF-8 byte count
// followed by the bytes. Built over a given array, the stream is fixed in size: writes
// overwrite it in place and a write past its end fails.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace KivUtils {

class MsgByteArray {
 public:
  MsgByteArray() = default;
  // Fixed-size stream over `buff` itself: writes land in `buff`.
  explicit MsgByteArray(std::vector<uint8_t>& buff) : ext_(&buff) {}

  void write(uint16_t v);
  void write(int32_t v);
  void write(uint8_t v);
  void write(bool v);
  void write(const std::string& v);
  void write(const char* v) { write(std::string(v)); }
  void write(const std::vector<uint8_t>& v);
  void write(double v);
  void write(float v);
  void write(int64_t v);

  void read(int32_t& v);
  void read(uint8_t& v);
  void read(bool& v);
  void read(std::string& v);
  // Up to `length` bytes, fewer at the end of the stream.
  void read(std::vector<uint8_t>& v, int32_t length);
  void read(double& v);
  void read(float& v);
  void read(int64_t& v);
  void read(uint16_t& v);

  int32_t Position() const { return static_cast<int32_t>(pos_); }
  void Position(int32_t p);
  int32_t Length() const { return static_cast<int32_t>(data().size()); }
  bool Readnable() const { return pos_ < data().size(); }
  void reposition() { pos_ = 0; }
  std::vector<uint8_t> getBuff() const { return data(); }
  void Close();

 private:
  const std::vector<uint8_t>& data() const { return ext_ ? *ext_ : own_; }
  void put(const void* p, size_t n);
  void take(void* p, size_t n);
  void checkOpen() const;

  std::vector<uint8_t> own_;
  std::vector<uint8_t>* ext_ = nullptr;
  size_t pos_ = 0;
  bool closed_ = false;
};

}  // namespace KivUtils
