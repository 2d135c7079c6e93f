/*
 * Checks how the 4x4 matrix stores its elements and how it transforms points, against hand-worked
 * values and against identities such as a matrix times its inverse. The layout test comes first,
 * since the tests that fill or read raw elements rest on it. Products and inverses are compared
 * element by element within a tolerance, because float rounding makes exact equality too strict.
 */
#include "platform/engine/Matrix4x4.h"

#include <gtest/gtest.h>

#include "support/MathExpect.h"

namespace engine {
namespace {

// Compares element by element and prints the position and the whole first matrix on a mismatch. A
// tolerance of 0 demands equal values.
void ExpectNearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << "(" << r << "," << c << ")\n" << a;
}

TEST(Matrix4x4Test, LayoutIsColumnMajor) {
  // Element (row, column) sits at m[column * 4 + row], so the translation in column 3 fills m[12],
  // m[13] and m[14].
  Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
  EXPECT_EQ(t.m[12], 1.0f);
  EXPECT_EQ(t(1, 3), 2.0f);
  EXPECT_EQ(t.m23(), 3.0f);
  EXPECT_EQ(t.GetColumn(3), Vector4(1, 2, 3, 1));
  EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 1));
  Matrix4x4 m;
  m.SetRow(2, {1, 2, 3, 4});
  EXPECT_EQ(m(2, 3), 4.0f);
  // Row 2, column 3: 3 * 4 + 2 = 14.
  EXPECT_EQ(m.m[14], 4.0f);
  EXPECT_THROW(m.GetColumn(4), std::out_of_range);
  EXPECT_THROW((void)m[16], std::out_of_range);
  EXPECT_TRUE(Matrix4x4::identity().isIdentity());
  EXPECT_EQ(Matrix4x4::zero().determinant(), 0.0f);
}

struct TrsCase {
  Vector3 pos;
  Vector3 euler;
  Vector3 scale;
};

TEST(Matrix4x4Test, TrsAppliesScaleThenRotationThenTranslation) {
  // A quarter turn about y carries +z to +x.
  Quaternion rot = Quaternion::Euler(0, 90, 0);
  Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, rot, {2, 2, 2});
  // forward -> scaled (0,0,2) -> rotated (2,0,0) -> translated (12,0,0)
  ExpectNear(m.MultiplyPoint(Vector3::forward()), {12, 0, 0});
  ExpectNear(m.MultiplyPoint3x4(Vector3::forward()), {12, 0, 0});
  // Directions take rotation and scale but not the translation, hence 2 and not 12.
  ExpectNear(m.MultiplyVector(Vector3::forward()), {2, 0, 0});
  ExpectNearMatrix(m, Matrix4x4::Translate({10, 0, 0}) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale({2, 2, 2}));
}

TEST(Matrix4x4Test, TrsTimesInverseIsIdentity) {
  // The third case scales unevenly, and the last mirrors x, which makes the determinant negative.
  const TrsCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
      {{-5, 7, 0.5f}, {80, 200, 310}, {2, 0.5f, 3}},
      {{100, -40, 8}, {45, 45, 45}, {-1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos.ToString() + c.euler.ToString() + c.scale.ToString());
    Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
    ExpectNearMatrix(m * m.inverse(), Matrix4x4::identity());
    ExpectNearMatrix(m.inverse() * m, Matrix4x4::identity());
    Vector3 p{3, -1, 4};
    ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint(p)), p, 1e-3f);
    // Rotation has determinant 1 and translation adds nothing, so only the scales remain: 2 * 0.5
    // * 3 = 3 in the third case.
    EXPECT_NEAR(m.determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-3f);
    // A mirror could be put down to any axis with a different rotation to match. Here the minus
    // sign must come back on x, or the rotation check below would not hold either.
    ExpectNear(m.lossyScale(), c.scale);
    EXPECT_LT(Quaternion::Angle(m.rotation(), Quaternion::Euler(c.euler)), 0.05f);
  }
  // A singular matrix has no inverse: the zero matrix stands for it.
  EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4Test, GeneralInverse) {
  Matrix4x4 m;
  // Filled column by column, so the bottom row is 3, 2, 1, 6. With no (0, 0, 0, 1) row, an inverse
  // that assumes an affine matrix would fail here.
  const float values[16] = {2, 0, 1, 3, 1, 4, 0, 2, 0, 1, 5, 1, 3, 2, 0, 6};
  for (int i = 0; i < 16; ++i) m.m[i] = values[i];
  ExpectNearMatrix(m * m.inverse(), Matrix4x4::identity());
  EXPECT_NEAR(m.determinant() * m.inverse().determinant(), 1.0f, 1e-4f);
  // Transposing only moves elements, so no tolerance is needed.
  ExpectNearMatrix(m.transpose().transpose(), m, 0);
  EXPECT_EQ(m.transpose()(1, 0), m(0, 1));
  EXPECT_NEAR(m.transpose().determinant(), m.determinant(), 1e-3f);
}

TEST(Matrix4x4Test, PerspectiveDivide) {
  // The view looks down -z, with a vertical angle of 90 and an aspect of 2. At depth 5 the half
  // height is 5 * tan(45) = 5 and the half width 10, which the edge points below use.
  Matrix4x4 p = Matrix4x4::Perspective(90, 2.0f, 1.0f, 101.0f);
  // The near plane maps to -1 and the far plane to 1; with a 90 degree view, y = z is the edge.
  ExpectNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1});
  ExpectNear(p.MultiplyPoint({0, 0, -101}), {0, 0, 1}, 1e-3f);
  ExpectNear(p.MultiplyPoint({0, 5, -5}), {0, 1, p.MultiplyPoint({0, 0, -5}).z});
  ExpectNear(p.MultiplyPoint({10, 0, -5}), {1, 0, p.MultiplyPoint({0, 0, -5}).z});
  Vector4 h = p * Vector4(0, 0, -5, 1);
  // w takes the depth, -z, and MultiplyPoint divides by it.
  EXPECT_NEAR(h.w, 5.0f, 1e-5f);

  // The box maps to the cube from -1 to 1; near and far are distances, so they lie at z = -0.5 and
  // z = -10.5.
  Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 10.5f);
  ExpectNear(o.MultiplyPoint({4, 2, -0.5f}), {1, 1, -1});
  ExpectNear(o.MultiplyPoint({-4, -2, -10.5f}), {-1, -1, 1});
  // Edges of 1 at a near distance of 1 are a half angle of 45 degrees.
  ExpectNearMatrix(Matrix4x4::Frustum(-1, 1, -1, 1, 1, 101), Matrix4x4::Perspective(90, 1, 1, 101));
}

TEST(Matrix4x4Test, LookAtPlacesAndAims) {
  Matrix4x4 m = Matrix4x4::LookAt({0, 0, -10}, {0, 0, 0}, Vector3::up());
  // The matrix places an object at the eye point, turning local into world space; it is not the
  // inverse that a camera view would use.
  ExpectNear(m.MultiplyPoint(Vector3::zero()), {0, 0, -10});
  ExpectNear(m.MultiplyVector(Vector3::forward()), Vector3::forward());
  Matrix4x4 side = Matrix4x4::LookAt({0, 0, 0}, {5, 0, 0}, Vector3::up());
  ExpectNear(side.MultiplyVector(Vector3::forward()), Vector3::right());
}

}  // namespace
}  // namespace engine
