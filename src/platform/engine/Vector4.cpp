/*
 * Formats vectors as text; the stream operator goes through ToString, so both outputs are the
 * same.
 */
#include "platform/engine/Vector4.h"

#include <cstdio>
#include <ostream>

namespace engine {

std::string Vector4::ToString() const {
  char buf[224];
  // The largest finite float prints as 42 characters with its sign, so four of them with the
  // punctuation need 177 bytes including the terminator.
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f, %.1f)", x, y, z, w);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Vector4& v) { return os << v.ToString(); }

}  // namespace engine
