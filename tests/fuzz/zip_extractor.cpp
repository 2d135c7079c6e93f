// The one zip extractor over a folder that already holds hostile things: a link to a folder
// outside, a link to a file outside, and a file standing where a folder may be needed. The
// first input byte chooses the options, the rest is the zip. Aborts when anything is written
// outside the folder, when something outside changes, or when a reported file lies outside.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/ZipExtractor.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

void WriteAll(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

bool Under(const std::string& root, const std::string& path) {
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string base = "/tmp/mjfuzz-extractor-" + std::to_string(::getpid());
  const std::string zip = base + "/in.zip";
  const std::string out = base + "/out";
  const std::string outside = base + "/outside";
  std::error_code ec;
  fs::remove_all(base, ec);
  fs::create_directories(out, ec);
  fs::create_directories(outside, ec);
  WriteAll(outside + "/secret", "secret", 6);
  fs::create_directory_symlink(outside, out + "/link", ec);
  fs::create_symlink(outside + "/secret", out + "/flink", ec);
  WriteAll(out + "/res", "stands in the way", 17);
  WriteAll(zip, data + 1, size - 1);

  const uint8_t flags = data[0];
  std::atomic<bool> cancel{false};
  int chunks = 0;
  KivZip::ExtractOptions o;
  o.chunkSize = 64 + (flags >> 5) * 256;
  o.replaceObstacles = flags & 1;
  o.checkDeclaredSize = !(flags & 2);
  o.skipFolderEntries = flags & 4;
  o.stopAtEmptyEntry = flags & 8;
  if (flags & 16) {
    o.cancel = &cancel;
    o.onBytes = [&](uint64_t done, uint64_t total) {
      if (total > 0 && done > total && o.checkDeclaredSize) std::abort();
      if (++chunks == 3) cancel = true;
    };
  }
  o.onEntry = [](int64_t done, int64_t total) {
    if (done < 1 || done > total) std::abort();
  };
  const KivZip::ExtractResult r = KivZip::ExtractZip(zip, out, o);

  // Every reported file lies in the folder.
  for (const auto& f : r.files)
    if (!Under(out, f) || !KivZip::LiesInside(out, f)) std::abort();
  // Outside the folder nothing changed.
  if (ReadAll(outside + "/secret") != "secret") std::abort();
  for (const auto& e : fs::directory_iterator(outside, ec))
    if (e.path().filename() != "secret") std::abort();
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "in.zip" && name != "out" && name != "outside") std::abort();
  }
  // Inside it, no link other than the two planted ones (links are never followed here).
  for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string p = it->path().string();
    if (!Under(out, p)) std::abort();
    if (it->is_symlink() && p != out + "/link" && p != out + "/flink") std::abort();
  }
  fs::remove_all(base, ec);
  return 0;
}
