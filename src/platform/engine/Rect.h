#pragma once
// An axis-aligned 2D rectangle given by its position (the minimum corner) and size. Width and
// height may be negative; the min/max accessors then read the position side as given.
#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr Rect(const Vector2& position, const Vector2& size)
      : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static constexpr Rect zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  void Set(float nx, float ny, float w, float h) {
    x = nx;
    y = ny;
    width = w;
    height = h;
  }

  // Setting a min edge keeps the max edge where it is, and the other way round.
  float xMin() const { return x; }
  void xMin(float v) {
    float oldMax = xMax();
    x = v;
    width = oldMax - x;
  }
  float yMin() const { return y; }
  void yMin(float v) {
    float oldMax = yMax();
    y = v;
    height = oldMax - y;
  }
  float xMax() const { return x + width; }
  void xMax(float v) { width = v - x; }
  float yMax() const { return y + height; }
  void yMax(float v) { height = v - y; }

  Vector2 position() const { return {x, y}; }
  void position(const Vector2& v) {
    x = v.x;
    y = v.y;
  }
  Vector2 size() const { return {width, height}; }
  void size(const Vector2& v) {
    width = v.x;
    height = v.y;
  }
  // Moving the centre keeps the size.
  Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
  void center(const Vector2& v) {
    x = v.x - width / 2.0f;
    y = v.y - height / 2.0f;
  }
  Vector2 min() const { return {xMin(), yMin()}; }
  void min(const Vector2& v) {
    xMin(v.x);
    yMin(v.y);
  }
  Vector2 max() const { return {xMax(), yMax()}; }
  void max(const Vector2& v) {
    xMax(v.x);
    yMax(v.y);
  }

  // Min edges inside, max edges outside. With allowInverse, a negative width or height counts
  // as the same rectangle drawn the other way.
  bool Contains(const Vector2& point) const {
    return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
  }
  bool Contains(const Vector3& point) const { return Contains(Vector2(point.x, point.y)); }
  bool Contains(const Vector3& point, bool allowInverse) const;
  bool Overlaps(const Rect& other) const {
    return other.xMax() > xMin() && other.xMin() < xMax() && other.yMax() > yMin() && other.yMin() < yMax();
  }
  bool Overlaps(const Rect& other, bool allowInverse) const;

  // The point at normalised coordinates (0..1 across each axis, clamped) inside the rectangle.
  static Vector2 NormalizedToPoint(const Rect& rect, const Vector2& normalizedCoords) {
    return {Mathf::Lerp(rect.x, rect.xMax(), normalizedCoords.x), Mathf::Lerp(rect.y, rect.yMax(), normalizedCoords.y)};
  }
  // Normalised coordinates (clamped to 0..1) of a point relative to the rectangle.
  static Vector2 PointToNormalized(const Rect& rect, const Vector2& point) {
    return {Mathf::InverseLerp(rect.x, rect.xMax(), point.x), Mathf::InverseLerp(rect.y, rect.yMax(), point.y)};
  }

  // Exact comparison, as engines compare rectangles.
  constexpr bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  constexpr bool operator!=(const Rect& o) const { return !(*this == o); }

  // "(x:0.00, y:0.00, width:0.00, height:0.00)".
  std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace engine
