// Reads a byte buffer with both copies, driven by the input: the first byte picks the
// operations, the rest is the content. No read may crash or run out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "foundation/ByteArray.h"
#include "foundation/MsgByteArray.h"

namespace {

template <class B>
void Drive(const uint8_t* data, size_t size) {
  if (size == 0) return;
  B b(data + 1, size - 1);
  uint32_t ops = data[0];
  for (int step = 0; step < 64; ++step) {
    try {
      switch ((ops + static_cast<uint32_t>(step) * 7u) % 11u) {
        case 0: b.ReadUTFString(); break;
        case 1: b.ReadInt(); break;
        case 2: b.ReadLong(); break;
        case 3: b.ReadBytes(b.BytesAvailable() > 0 ? b.BytesAvailable() / 2 : 0); break;
        case 4: b.ReadVector3(); break;
        case 5: b.ReadByte(); break;
        case 6: b.Position(b.Position() + static_cast<int32_t>(ops % 5) - 2); break;
        case 7: b.WriteUTF("x"); break;
        case 8: b.ReadFloat(); break;
        case 9: b.ReadByteArray(1); break;
        default: b.ReadBool(); break;
      }
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Drive<KivUtils::ByteArray>(data, size);
  Drive<KivCommon::Utils::ByteArray>(data, size);
  std::vector<uint8_t> copy(data, data + size);
  KivUtils::MsgByteArray m(copy);
  for (int i = 0; i < 16; ++i) {
    try {
      std::string s;
      m.read(s);
      int32_t n;
      m.read(n);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
