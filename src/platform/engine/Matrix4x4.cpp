/*
 * Builds, combines, applies and takes apart 4x4 transforms held in column-major order. The
 * factories fill single matrices, TRS starts from Rotate and LookAt goes through TRS, while
 * operator* chains matrices so that the right-hand one acts on a point first. The inverse and
 * determinant share one set of 2x2 minors. lossyScale and rotation undo TRS for the upper 3x3 part
 * and must treat mirroring alike, or their results would not fit together. No method here caches
 * anything, so direct writes to m are always seen.
 */
#include "platform/engine/Matrix4x4.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace engine {

Matrix4x4::Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3) {
  SetColumn(0, c0);
  SetColumn(1, c1);
  SetColumn(2, c2);
  SetColumn(3, c3);
}

Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

float& Matrix4x4::operator[](int index) {
  if (index < 0 || index >= 16) throw std::out_of_range("Invalid matrix index!");
  return m[index];
}

// The cast only reuses the range check of the other overload; the element is read, not written.
float Matrix4x4::operator[](int index) const { return const_cast<Matrix4x4&>(*this)[index]; }

Vector4 Matrix4x4::GetColumn(int index) const {
  if (index < 0 || index > 3) throw std::out_of_range("Invalid column index!");
  const float* c = m + index * 4;
  return {c[0], c[1], c[2], c[3]};
}

Vector4 Matrix4x4::GetRow(int index) const {
  if (index < 0 || index > 3) throw std::out_of_range("Invalid row index!");
  // Elements of a row lie four apart, since each column is stored in one piece.
  return {m[index], m[4 + index], m[8 + index], m[12 + index]};
}

void Matrix4x4::SetColumn(int index, const Vector4& column) {
  if (index < 0 || index > 3) throw std::out_of_range("Invalid column index!");
  float* c = m + index * 4;
  c[0] = column.x;
  c[1] = column.y;
  c[2] = column.z;
  c[3] = column.w;
}

void Matrix4x4::SetRow(int index, const Vector4& row) {
  if (index < 0 || index > 3) throw std::out_of_range("Invalid row index!");
  m[index] = row.x;
  m[4 + index] = row.y;
  m[8 + index] = row.z;
  m[12 + index] = row.w;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
  Matrix4x4 r = Rotate(rot);
  for (int i = 0; i < 3; ++i) {
    // Scaling the columns of the rotation equals R * S without a full product, so scale acts along
    // the object's own axes before it is turned. The translation is written afterwards and is
    // neither scaled nor rotated.
    r.m[i] *= scale.x;
    r.m[4 + i] *= scale.y;
    r.m[8 + i] *= scale.z;
  }
  r.m[12] = pos.x;
  r.m[13] = pos.y;
  r.m[14] = pos.z;
  return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
  Matrix4x4 r = identity();
  r.m[12] = v.x;
  r.m[13] = v.y;
  r.m[14] = v.z;
  return r;
}

// Expects a unit quaternion, because its length is not divided out. For 90 degrees about z, z and
// w are about 0.7071, so zz and wz are both 1: column 0 becomes (0, 1, 0) and column 1 (-1, 0, 0),
// turning x into y.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
  float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Matrix4x4 r;
  r(0, 0) = 1.0f - (yy + zz);
  r(1, 0) = xy + wz;
  r(2, 0) = xz - wy;
  r(0, 1) = xy - wz;
  r(1, 1) = 1.0f - (xx + zz);
  r(2, 1) = yz + wx;
  r(0, 2) = xz + wy;
  r(1, 2) = yz - wx;
  r(2, 2) = 1.0f - (xx + yy);
  r(3, 3) = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
  Matrix4x4 r;
  r.m[0] = v.x;
  r.m[5] = v.y;
  r.m[10] = v.z;
  r.m[15] = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
  Matrix4x4 r;
  // The field of view is vertical: cot scales y directly, and x is also divided by the aspect
  // ratio. At 90 degrees cot is 1.
  float cot = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
  float dz = zNear - zFar;
  r(0, 0) = cot / aspect;
  r(1, 1) = cot;
  r(2, 2) = (zFar + zNear) / dz;
  r(2, 3) = 2.0f * zNear * zFar / dz;
  // This row makes w equal to -z, the distance ahead, for the later divide. With near 1 and far 3,
  // the z row is -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
  r(3, 2) = -1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 r = identity();
  // Each axis maps its range to [-1, 1] by a scale and an offset. Left 0 and right 10 give 0.2 and
  // -1, so x = 10 lands on 1. The bottom row stays that of the identity, so w remains 1.
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = -2.0f / (zFar - zNear);
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 r;
  r(0, 0) = 2.0f * zNear / (right - left);
  // The edges are measured on the near plane. These third-column terms shift an off-centre view
  // and vanish when left = -right and bottom = -top, leaving the same form as Perspective.
  r(0, 2) = (right + left) / (right - left);
  r(1, 1) = 2.0f * zNear / (top - bottom);
  r(1, 2) = (top + bottom) / (top - bottom);
  r(2, 2) = -(zFar + zNear) / (zFar - zNear);
  r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
  r(3, 2) = -1.0f;
  return r;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
  // The result takes local points out to the space of from and to; it is a placement, not a
  // world-to-view matrix.
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      // Column c of the result is this matrix applied to column c of b, hence (A * B) * p equals A
      // * (B * p). Writing to a separate r keeps the operands intact while they are still being
      // read.
      r.m[c * 4 + row] = m[row] * b.m[c * 4] + m[4 + row] * b.m[c * 4 + 1] + m[8 + row] * b.m[c * 4 + 2] +
                         m[12 + row] * b.m[c * 4 + 3];
    }
  }
  return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
  for (int c = 0; c < 4; ++c) {
    // What counts as equal is decided by Vector4's comparison, and isIdentity inherits it.
    if (GetColumn(c) != o.GetColumn(c)) return false;
  }
  return true;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector3 r{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // For an affine matrix w is 1 and this matches MultiplyPoint3x4; a projection needs the divide.
  return r / w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaving out column 3 is what makes translation irrelevant. Surface normals under uneven scale
// need the inverse transpose instead.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

namespace {

// The 2x2 minors of the top two and bottom two rows, shared by the determinant and the inverse.
struct Minors {
  // s comes from rows 0 and 1, c from rows 2 and 3. The index names the same column pair in both:
  // 0 is (0,1), 1 is (0,2), 2 is (0,3), 3 is (1,2), 4 is (1,3), 5 is (2,3).
  float s[6];
  float c[6];
};

Minors ComputeMinors(const Matrix4x4& a) {
  Minors n;
  n.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  n.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  n.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  n.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  n.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  n.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  n.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  n.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  n.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  n.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  n.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  n.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return n;
}

float DeterminantOf(const Minors& n) {
  // Each top minor meets the bottom minor of the two columns it leaves out, so the indices add up
  // to 5. For a diagonal of 2, 3, 4, 1 only s[0] * c[5] = 6 * 4 = 24 remains.
  return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] + n.s[5] * n.c[0];
}

}  // namespace

float Matrix4x4::determinant() const { return DeterminantOf(ComputeMinors(*this)); }

Matrix4x4 Matrix4x4::inverse() const {
  const Matrix4x4& a = *this;
  Minors n = ComputeMinors(a);
  float det = DeterminantOf(n);
  // The test is for exact zero, with no tolerance, because small determinants can be legitimate: a
  // uniform scale of 0.001 has one of about 1e-9 and still inverts.
  if (det == 0.0f || !std::isfinite(det)) return zero();
  const float* s = n.s;
  const float* c = n.c;
  float k = 1.0f / det;
  Matrix4x4 r;
  // The adjugate divided by the determinant. Result columns 0 and 1 use the bottom minors c,
  // columns 2 and 3 the top minors s; the signs alternate like a chessboard.
  r(0, 0) = (a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * k;
  r(0, 1) = (-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * k;
  r(0, 2) = (a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * k;
  r(0, 3) = (-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * k;
  r(1, 0) = (-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * k;
  r(1, 1) = (a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * k;
  r(1, 2) = (-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * k;
  r(1, 3) = (a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * k;
  r(2, 0) = (a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * k;
  r(2, 1) = (-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * k;
  r(2, 2) = (a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * k;
  r(2, 3) = (-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * k;
  r(3, 0) = (-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * k;
  r(3, 1) = (a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * k;
  r(3, 2) = (-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * k;
  r(3, 3) = (a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * k;
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 4; ++c) r(row, c) = (*this)(c, row);
  }
  return r;
}

namespace {

float Det3(const Matrix4x4& a) {
  return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
         a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

}  // namespace

Vector3 Matrix4x4::lossyScale() const {
  Vector3 s{GetColumn(0).xyz().magnitude(), GetColumn(1).xyz().magnitude(), GetColumn(2).xyz().magnitude()};
  // Column lengths lose their signs, and the determinant shows only whether an odd number of axes
  // was flipped. A TRS scale of (1, -2, 3) therefore reads back as (-1, 2, 3), and (-1, -1, 1) as
  // (1, 1, 1).
  if (Det3(*this) < 0.0f) s.x = -s.x;
  return s;
}

Quaternion Matrix4x4::rotation() const {
  Vector3 c0 = GetColumn(0).xyz().normalized();
  Vector3 c1 = GetColumn(1).xyz().normalized();
  Vector3 c2 = GetColumn(2).xyz().normalized();
  // A quaternion cannot hold a mirror, so the x axis is flipped back, the same axis lossyScale
  // makes negative. Changing one without the other would break the pair.
  if (Det3(*this) < 0.0f) c0 = -c0;
  // An axis scaled to zero has no direction left to recover, so the rotation falls back to
  // identity.
  if (c0.sqrMagnitude() == 0.0f || c1.sqrMagnitude() == 0.0f || c2.sqrMagnitude() == 0.0f) {
    return Quaternion::identity();
  }
  return Quaternion::FromRotationMatrix(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
}

std::string Matrix4x4::ToString() const {
  std::string out;
  char buf[256];
  for (int row = 0; row < 4; ++row) {
    // The buffer fits the largest finite floats: 46 characters each with sign and decimals, 188
    // for the row with its separators.
    std::snprintf(buf, sizeof buf, "%.5f\t%.5f\t%.5f\t%.5f\n", (*this)(row, 0), (*this)(row, 1), (*this)(row, 2),
                  (*this)(row, 3));
    out += buf;
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& mat) { return os << mat.ToString(); }

}  // namespace engine
