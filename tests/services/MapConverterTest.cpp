// The datum conversions and the great-circle distance, on their own.
#include <gtest/gtest.h>

#include <cmath>

#include "services/MapConverter.h"

using AMapLocationHelper::MapConverter;

namespace {
// Checks the MapConverter functions as pure calculations, without a player or a Lua state.
// Coordinates go in as latitude, longitude in degrees and come back through two output references,
// which lets one test run three conversions through a single function pointer type. The tests
// cover the edges of the China box, the offset formula at inputs simple enough to work out by
// hand, round trips between the datums, and distances in metres.
struct Point {
  double lat, lon;
};
using Convert = void (*)(double, double, double&, double&);
}  // namespace

TEST(MapConverterTest, PointsOutsideChinaAndTheOriginPassEveryGcjConversionUnchanged) {
  // The last four points lie 0.0001 degree outside one edge each: south, north, west and east.
  const Point outside[] = {{0, 0},        {48.8566, 2.3522}, {-33.8688, 151.2093}, {40.7128, -74.006},
                           {0.8292, 100}, {55.8272, 100},    {30, 72.0039},        {30, 137.8348}};
  const Convert conversions[] = {&MapConverter::WGS84ToGCJ02, &MapConverter::GCJ02ToWGS84,
                                 &MapConverter::GCJ02ToWGS84Exact};
  for (const Point& p : outside) {
    EXPECT_TRUE(MapConverter::OutOfChina(p.lat, p.lon)) << p.lat << "," << p.lon;
    for (Convert c : conversions) {
      // No test point has -1 as a coordinate, so a conversion that leaves its outputs unset fails
      // the comparison.
      double lat = -1, lon = -1;
      c(p.lat, p.lon, lat, lon);
      // Exact equality holds because the input is passed through without any arithmetic.
      EXPECT_EQ(lat, p.lat);
      EXPECT_EQ(lon, p.lon);
    }
  }
  // The corner values themselves count as inside, so the edges belong to the box.
  EXPECT_FALSE(MapConverter::OutOfChina(0.8293, 72.004));
  EXPECT_FALSE(MapConverter::OutOfChina(55.8271, 137.8347));
}

TEST(MapConverterTest, TheOffsetFollowsThePublishedFormula) {
  // At x = y = 0 every sine term vanishes.
  EXPECT_DOUBLE_EQ(MapConverter::TransformLat(0, 0), -100.0);
  EXPECT_DOUBLE_EQ(MapConverter::TransformLon(0, 0), 300.0);
  // x = 1, y = 0: the whole-period sines of x vanish too (up to rounding).
  EXPECT_NEAR(MapConverter::TransformLat(1, 0), -100 + 2 + 0.2, 1e-9);
  // At x = 1 the sines of pi/12, pi/30 and pi/3 don't vanish, so they stay in the expected value
  // next to the polynomial part, 301.2.
  EXPECT_NEAR(MapConverter::TransformLon(1, 0),
              300 + 1 + 0.1 + 0.1 + (150 * std::sin(M_PI / 12) + 300 * std::sin(M_PI / 30)) * 2 / 3 +
                  (40 * std::sin(M_PI / 3)) * 2 / 3,
              1e-9);
  EXPECT_DOUBLE_EQ(MapConverter::X_PI, 52.35987755982988);
  // One product checks both ellipsoid constants, since a change in either one moves it.
  EXPECT_NEAR(MapConverter::a * (1 - MapConverter::ee), 6335552.717000426, 1e-6);
  // The offset in Shanghai is some hundreds of metres.
  double dLat, dLon;
  MapConverter::Delta(31.2304, 121.4737, dLat, dLon);
  // 0.01 degree of latitude is about 1.1 km. The lower bound further down catches an offset that
  // is zero or nearly so.
  EXPECT_LT(std::fabs(dLat), 0.01);
  EXPECT_LT(std::fabs(dLon), 0.01);
  EXPECT_GT(std::fabs(dLat) + std::fabs(dLon), 0.001);
}

// A grid a quarter degree apart over the box, with points where halving alone ends up to
// 2e-5 degrees off (36.25, 112) or runs out of steps (28, 77).
TEST(MapConverterTest, TheExactInverseReturnsTheStartWithinAMillionthOfADegree) {
  double worstExact = 0, worstApprox = 0;
  auto check = [&](double lat, double lon) {
    double gLat, gLon, wLat, wLon, aLat, aLon;
    MapConverter::WGS84ToGCJ02(lat, lon, gLat, gLon);
    MapConverter::GCJ02ToWGS84Exact(gLat, gLon, wLat, wLon);
    EXPECT_LT(std::fabs(wLat - lat), 1e-6) << lat << "," << lon;
    EXPECT_LT(std::fabs(wLon - lon), 1e-6) << lat << "," << lon;
    // Collects the largest error in metres over all points, for the limits checked after the grid.
    worstExact = std::max(worstExact, MapConverter::Distance(lat, lon, wLat, wLon));
    MapConverter::GCJ02ToWGS84(gLat, gLon, aLat, aLon);
    worstApprox = std::max(worstApprox, MapConverter::Distance(lat, lon, aLat, aLon));
  };
  check(36.25, 112);
  check(28, 77);
  // Steps of 0.25 are exact in binary, so the loops don't drift: 144 latitudes times 244
  // longitudes.
  for (double lat = 18.0; lat < 54.0; lat += 0.25)
    for (double lon = 74.0; lon < 135.0; lon += 0.25) check(lat, lon);
  // Follows from the limit per coordinate: 1e-6 degree is about 0.111 m, and both errors together
  // give at most about 0.157 m.
  EXPECT_LT(worstExact, 0.16);
  // The one-step inverse is off by up to a few metres.
  EXPECT_LT(worstApprox, 20.0);
  // Strictly greater, so the test fails if the exact inverse does no better than the one-step one.
  EXPECT_GT(worstApprox, worstExact);
}

TEST(MapConverterTest, BaiduRoundTripsCloseToTheStart) {
  const Point points[] = {{31.2304, 121.4737}, {39.9087, 116.3975}, {22.5431, 114.0579}, {-20, -40}};
  for (const Point& p : points) {
    double bLat, bLon, gLat, gLon;
    MapConverter::GCJ02ToBD09(p.lat, p.lon, bLat, bLon);
    // Baidu's shift applies everywhere, also to (-20, -40) outside China, where the GCJ-02
    // conversions change nothing.
    EXPECT_GT(std::fabs(bLat - p.lat) + std::fabs(bLon - p.lon), 0.005);
    MapConverter::BD09ToGCJ02(bLat, bLon, gLat, gLon);
    EXPECT_NEAR(gLat, p.lat, 2e-5);
    EXPECT_NEAR(gLon, p.lon, 2e-5);
    double wLat, wLon, w2Lat, w2Lon;
    // wLat and wLon hold the BD-09 position here, w2Lat and w2Lon the WGS-84 one. This way also
    // passes through the GCJ-02 inverse, hence the wider tolerance of 1e-4 degree, about 11 m.
    MapConverter::WGS84ToBD09(p.lat, p.lon, wLat, wLon);
    MapConverter::BD09ToWGS84(wLat, wLon, w2Lat, w2Lon);
    EXPECT_NEAR(w2Lat, p.lat, 1e-4);
    EXPECT_NEAR(w2Lon, p.lon, 1e-4);
  }
}

TEST(MapConverterTest, DistanceOfAPointToItselfIsZeroAndOfAntipodesHalfTheCircumference) {
  const Point points[] = {{0, 0}, {31.2304, 121.4737}, {89.9999999, 10}, {-45.123456789, -170.987654321}};
  // Exactly zero is required, also close to the pole and for coordinates that have no exact binary
  // form.
  for (const Point& p : points) EXPECT_EQ(MapConverter::Distance(p.lat, p.lon, p.lat, p.lon), 0.0);
  const double half = MapConverter::PI * 6.371e6;
  EXPECT_DOUBLE_EQ(MapConverter::Distance(0, 0, 0, 180), half);
  EXPECT_DOUBLE_EQ(MapConverter::Distance(90, 0, -90, 0), half);
  // Opposite points away from the axes pick up rounding in the trigonometry, so this pair gets a
  // tolerance of a micrometre.
  EXPECT_NEAR(MapConverter::Distance(30, 120, -30, -60), half, 1e-6);
  // Beijing to Shanghai on the sphere.
  EXPECT_NEAR(MapConverter::Distance(39.9042, 116.4074, 31.2304, 121.4737), 1.0675e6, 5e3);
}
