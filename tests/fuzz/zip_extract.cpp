// Extracts the input as a zip into a scratch folder with the patch and build-time extraction
// routines (the first-run one differs only in its chunk size and pauses). Nothing may
// be written outside the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "foundation/UncompressUtils.h"
#include "foundation/ZipClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const std::string base = "/tmp/mjfuzz-zip-" + std::to_string(::getpid());
  const std::string zip = base + ".zip";
  const std::string out = base + "/box/out";
  std::error_code ec;
  fs::remove_all(base, ec);
  fs::create_directories(base + "/box", ec);
  FILE* f = std::fopen(zip.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  KivUtils::UncompressUtils::UnZip(zip, out, [](float p) {
    if (!(p >= 0.0f && p <= 1.0f)) std::abort();
  });
  try {
    KivZip::ZipClass zc;
    zc.UnZip(zip, out + "2");
  } catch (const std::exception&) {
  }
  // Everything written must lie under box/out or box/out2.
  for (const auto& e : fs::recursive_directory_iterator(base + "/box", ec)) {
    const std::string p = e.path().string();
    if (p.rfind(out, 0) != 0) std::abort();
  }
  for (const auto& e : fs::directory_iterator(base, ec))
    if (e.path().filename() != "box") std::abort();
  fs::remove_all(base, ec);
  std::remove(zip.c_str());
  return 0;
}
