/*
 * Checks the seeded generator, the distributions built on it and the static functions that share
 * one state. Repeatability is tested by drawing, restoring a seed or a saved state, and drawing
 * again. Fixed seeds keep the sampled range checks the same on each run.
 */
#include "platform/engine/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

std::vector<float> Draw(RandomGenerator& g, int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(g.value());
  return out;
}

TEST(RandomTest, SameSeedSameSequence) {
  RandomGenerator a(42), b(42), c(43);
  std::vector<float> sa = Draw(a, 100);
  EXPECT_EQ(sa, Draw(b, 100));
  EXPECT_NE(sa, Draw(c, 100));
  a.InitState(42);
  EXPECT_EQ(Draw(a, 100), sa);
}

TEST(RandomTest, KnownSequenceForSeed) {
  // The xorshift128 stream for a seed is fixed; these values pin the seeding and the step.
  RandomGenerator g(0);
  EXPECT_EQ(g.state().s0, 0u);
  EXPECT_EQ(g.state().s1, 1u);
  EXPECT_EQ(g.state().s2, 1812433254u);
  EXPECT_EQ(g.state().s3, 1812433254u * 1812433253u + 1u);
  uint32_t s0 = 0, s1 = 1, s2 = 1812433254u, s3 = 1812433254u * 1812433253u + 1u;
  for (int i = 0; i < 5; ++i) {
    uint32_t t = s0 ^ (s0 << 11);
    s0 = s1;
    s1 = s2;
    s2 = s3;
    s3 = s3 ^ (s3 >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(g.NextUInt(), s3);
  }
}

TEST(RandomTest, StateSaveAndRestore) {
  RandomGenerator g(7);
  g.value();
  RandomState saved = g.state();
  std::vector<float> first = Draw(g, 20);
  g.state(saved);
  EXPECT_EQ(Draw(g, 20), first);
  // An all-zero state would only ever give zeros.
  g.state(RandomState{});
  EXPECT_NE(g.state(), RandomState{});
  EXPECT_NE(Draw(g, 5), std::vector<float>(5, 0.0f));
}

TEST(RandomTest, Ranges) {
  RandomGenerator g(1234);
  // Integer ranges leave out the upper bound while float ranges may include it. The set shows that
  // each of 3 to 7 turns up. An empty or reversed range returns its first argument.
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    float v = g.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float f = g.Range(-2.5f, 7.5f);
    ASSERT_GE(f, -2.5f);
    ASSERT_LE(f, 7.5f);
    int n = g.Range(3, 8);
    ASSERT_GE(n, 3);
    ASSERT_LT(n, 8);
    seen.insert(n);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(g.Range(5, 5), 5);
  EXPECT_EQ(g.Range(5, 2), 5);
  EXPECT_EQ(g.Range(3.0f, 3.0f), 3.0f);
  // The whole int range does not overflow.
  for (int i = 0; i < 100; ++i) {
    // The width of this range is 2^32 - 1, which does not fit in a signed 32-bit int.
    int n = g.Range(INT32_MIN, INT32_MAX);
    ASSERT_LT(n, INT32_MAX);
  }
}

TEST(RandomTest, GeometricSamples) {
  RandomGenerator g(99);
  Vector3 sum;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_NEAR(g.onUnitSphere().magnitude(), 1.0f, 1e-4f);
    Vector3 p = g.insideUnitSphere();
    EXPECT_LE(p.magnitude(), 1.0f + 1e-5f);
    sum += p;
    EXPECT_LE(g.insideUnitCircle().magnitude(), 1.0f + 1e-5f);
    Quaternion q = g.rotation();
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-4f);
  }
  // Spread evenly: the mean is near the centre.
  EXPECT_LT((sum / 2000.0f).magnitude(), 0.1f);
}

TEST(RandomTest, StaticFunctionsShareOneState) {
  Random::InitState(5);
  float a = Random::value();
  int b = Random::Range(0, 100);
  Random::InitState(5);
  EXPECT_EQ(Random::value(), a);
  EXPECT_EQ(Random::Range(0, 100), b);
  RandomState s = Random::state();
  float next = Random::value();
  Random::state(s);
  EXPECT_EQ(Random::value(), next);
  // An independent generator does not move the shared one.
  Random::state(s);
  RandomGenerator other(5);
  other.value();
  EXPECT_EQ(Random::value(), next);
}

}  // namespace
}  // namespace engine
