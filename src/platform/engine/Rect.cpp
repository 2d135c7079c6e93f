/*
 * Adds the Rect tests that accept negative sizes, which reorder copies and pass them to the plain
 * inline tests, and the text form.
 */
#include "platform/engine/Rect.h"

#include <cstdio>
#include <ostream>

namespace engine {

namespace {

// The same rectangle with a non-negative width and height.
Rect OrderMinMax(Rect r) {
  // A width of -4 at x 10 becomes x 6 and width 4: the same span, with x now its smaller end.
  if (r.width < 0.0f) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0.0f) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

}  // namespace

bool Rect::Contains(const Vector3& point, bool allowInverse) const {
  if (!allowInverse) return Contains(point);
  return OrderMinMax(*this).Contains(point);
}

bool Rect::Overlaps(const Rect& other, bool allowInverse) const {
  if (!allowInverse) return Overlaps(other);
  return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

std::string Rect::ToString() const {
  char buf[256];
  std::snprintf(buf, sizeof buf, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", x, y, width, height);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << r.ToString(); }

}  // namespace engine
