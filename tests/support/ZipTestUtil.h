#pragma once
// Builds small zip files with chosen entry names (including hostile ones) for the tests, and
// patches what their headers declare.
#include <minizip/zip.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace filestest {

struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;  // stored entries of empty data have compressed size 0
};

inline void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) throw std::runtime_error("cannot create test zip");
  for (const auto& e : entries) {
    zip_fileinfo zi{};
    const int method = e.stored ? 0 : Z_DEFLATED;
    zipOpenNewFileInZip4_64(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method, e.stored ? 0 : 6, 0,
                            -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0x800, 0);
    if (!e.data.empty()) zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

// Rewrites the uncompressed size that the local and the central directory header of entry
// `name` declare (4 bytes, little-endian); returns how many headers were patched. `zip` is a
// byte string or a byte vector.
template <class Bytes>
int SetDeclaredSize(Bytes& zip, const std::string& name, uint32_t size) {
  auto byte = [&](size_t at) { return static_cast<uint8_t>(zip[at]); };
  struct Header {
    uint8_t kind;  // the third signature byte: 3 local, 1 central
    size_t nameLength, name, uncompressedSize;
  };
  int patched = 0;
  for (const Header h : {Header{3, 26, 30, 22}, Header{1, 28, 46, 24}}) {
    for (size_t at = 0; at + h.name <= zip.size(); ++at) {
      if (byte(at) != 'P' || byte(at + 1) != 'K' || byte(at + 2) != h.kind || byte(at + 3) != h.kind + 1) continue;
      const size_t length = byte(at + h.nameLength) | static_cast<size_t>(byte(at + h.nameLength + 1)) << 8;
      if (length != name.size() || at + h.name + length > zip.size()) continue;
      bool same = true;
      for (size_t i = 0; i < length && same; ++i) same = byte(at + h.name + i) == static_cast<uint8_t>(name[i]);
      if (!same) continue;
      for (size_t i = 0; i < 4; ++i) {
        zip[at + h.uncompressedSize + i] = static_cast<typename Bytes::value_type>((size >> (8 * i)) & 0xFF);
      }
      ++patched;
    }
  }
  return patched;
}

}  // namespace filestest
