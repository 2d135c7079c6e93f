#pragma once
// Builds small zip files with chosen entry names (including hostile ones) for the tests.
#include <minizip/zip.h>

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

}  // namespace filestest
