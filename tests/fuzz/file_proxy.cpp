// Feeds the input to the file proxy's wrapper test and gunzip, as a loose file would reach it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "foundation/FileProxy.h"
#include "foundation/ZipClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  try {
    KivFile::FileProxy::GetDecodeBytes(bytes);
  } catch (const std::exception&) {
  }
  // The same body behind a matching length head, so that the gunzip path is always reached.
  std::vector<uint8_t> wrapped(4);
  const auto n = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) wrapped[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  wrapped.insert(wrapped.end(), data, data + size);
  try {
    KivFile::FileProxy::GetDecodeBytes(wrapped);
  } catch (const std::exception&) {
  }
  return 0;
}
