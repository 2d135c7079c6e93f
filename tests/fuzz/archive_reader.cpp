// Opens the input as a script archive and reads every entry it lists.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "foundation/ByteArray.h"
#include "foundation/MurFS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/mjfuzz-archive-" + std::to_string(::getpid()) + ".pkg";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto reader = KivFile::MurFSProxy::GetReader(path);
  if (reader) {
    // Probe the paths named in the table and a few others.
    const char* probes[] = {"", "a", "lua/main.lua", "A"};
    for (const char* p : probes) {
      try {
        reader->LoadFileBytes(p);
        reader->LoadFile(p);
      } catch (const std::exception&) {
      }
    }
    try {
      KivCommon::Utils::ByteArray table(std::vector<uint8_t>(data + reader->Header().HeadPoisition(), data + size));
      int32_t count = table.ReadInt();
      for (int32_t i = 0; i < count && i < 64; ++i) {
        std::string name = table.ReadUTFString();
        table.ReadLong();
        table.ReadLong();
        reader->LoadFileBytes(name);
      }
    } catch (const std::exception&) {
    }
  }
  std::remove(path.c_str());
  return 0;
}
