// Feeds arbitrary bytes to the single-value decoder (a type chosen by each leading byte) and to
// the binary object form. Reads past the end must be refused, never performed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/StaticExpansion.h"

namespace fuzzbin {
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Part {
  int32_t Id = 0;
  std::string tag;
};
MJ_RECORD(Part, Id, tag)
struct Record {
  std::string name;
  int16_t level = 0;
  uint32_t flags = 0;
  double ratio = 0;
  bool on = false;
  std::vector<Part> parts;
  std::map<std::string, int64_t> counts;
  std::optional<Part> extra;
  Vec3 pos;
};
MJ_RECORD(Record, name, level, flags, ratio, on, parts, counts, extra, pos)
}  // namespace fuzzbin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using KivUtils::StaticExpansion;
  if (size == 0) return 0;
  // The first byte is kept out of the buffer because it only picks the types. Reading it is
  // possible because empty input has already returned.
  std::vector<uint8_t> buffer(data + 1, data + size);
  uint8_t plan = data[0];
  int32_t pos = 0;
  try {
    // A position equal to the buffer's size is let through on purpose, so that decoders are also
    // asked to read with nothing left. The cap of 64 steps bounds the time spent on one input.
    for (int step = 0; step < 64 && pos <= static_cast<int32_t>(buffer.size()); ++step) {
      int32_t next = pos;
      // Each step moves on to the next of nine types, starting from the first byte: 255 % 9 is 3,
      // so that input begins with a bool, then a byte vector, then a Vec3. The sum is an int and
      // does not wrap at 256.
      switch ((plan + step) % 9) {
        case 0: {
          std::string s;
          next = StaticExpansion::decode(buffer, pos, s);
          break;
        }
        case 1: {
          int32_t v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        case 2: {
          double v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        case 3: {
          bool v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        case 4: {
          std::vector<uint8_t> v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        case 5: {
          fuzzbin::Vec3 v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        case 6: {
          std::vector<fuzzbin::Vec3> v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        case 7: {
          char16_t v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
        default: {
          uint64_t v;
          next = StaticExpansion::decode(buffer, pos, v);
          break;
        }
      }
      // A decode that used up no bytes ends the walk.
      if (next == pos) break;
      pos = next;
    }
  } catch (const std::out_of_range&) {
  }
  // The same bytes are now read from the start as one record. std::out_of_range is not a
  // runtime_error, so if it escapes from here it ends the run and is reported.
  try {
    fuzzbin::Record r = StaticExpansion::BinaryDeSerialize<fuzzbin::Record>(buffer);
    // Whatever was accepted is written and read once more, which takes the writer through values
    // that came from arbitrary input.
    std::vector<uint8_t> again = StaticExpansion::BinarySerialize(r);
    StaticExpansion::BinaryDeSerialize<fuzzbin::Record>(again);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
