#pragma once
// A 4x4 float matrix for transforms and projections. Storage is column-major: element
// (row, col) is m[col * 4 + row]. Points are column vectors: M * p.
#include <iosfwd>
#include <string>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

namespace engine {

struct Matrix4x4 {
  float m[16] = {0.0f};

  constexpr Matrix4x4() = default;
  // From four columns.
  Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3);

  static Matrix4x4 identity();
  static Matrix4x4 zero() { return Matrix4x4(); }

  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }
  // Element by column-major index 0..15; other indices throw std::out_of_range.
  float& operator[](int index);
  float operator[](int index) const;

  float m00() const { return m[0]; }
  float m10() const { return m[1]; }
  float m20() const { return m[2]; }
  float m30() const { return m[3]; }
  float m01() const { return m[4]; }
  float m11() const { return m[5]; }
  float m21() const { return m[6]; }
  float m31() const { return m[7]; }
  float m02() const { return m[8]; }
  float m12() const { return m[9]; }
  float m22() const { return m[10]; }
  float m32() const { return m[11]; }
  float m03() const { return m[12]; }
  float m13() const { return m[13]; }
  float m23() const { return m[14]; }
  float m33() const { return m[15]; }

  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, const Vector4& column);
  void SetRow(int index, const Vector4& row);

  // Translation, then rotation, then scale applied to a point: T * R * S.
  static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
  void SetTRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) { *this = TRS(pos, rot, scale); }
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& v);
  // A camera-style projection (right-handed view space looking down -z, clip z in [-1, 1]).
  static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
  // The pose at `from` looking at `to`.
  static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

  Matrix4x4 operator*(const Matrix4x4& r) const;
  Vector4 operator*(const Vector4& v) const;
  bool operator==(const Matrix4x4& o) const;
  bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

  // A point, with the perspective divide by w.
  Vector3 MultiplyPoint(const Vector3& p) const;
  // A point through the upper 3x4 part (affine transforms; no divide).
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  // A direction: rotation and scale only.
  Vector3 MultiplyVector(const Vector3& v) const;

  // The inverse; the zero matrix when this matrix is singular.
  Matrix4x4 inverse() const;
  static Matrix4x4 Inverse(const Matrix4x4& mat) { return mat.inverse(); }
  Matrix4x4 transpose() const;
  static Matrix4x4 Transpose(const Matrix4x4& mat) { return mat.transpose(); }
  float determinant() const;
  static float Determinant(const Matrix4x4& mat) { return mat.determinant(); }
  bool isIdentity() const { return *this == identity(); }

  // Scale and rotation of the upper 3x3 part (a mirror shows as a negative x scale).
  Vector3 lossyScale() const;
  Quaternion rotation() const;

  // Four tab-separated rows with five decimals.
  std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Matrix4x4& mat);

}  // namespace engine
