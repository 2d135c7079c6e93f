/*
 * Shifts coordinates between the three datums and measures distances. Delta turns the two
 * Transform formulas into a shift in degrees; the forward GCJ-02 conversion adds it, the quick
 * inverse subtracts it, and the exact inverse searches for the point whose forward conversion
 * gives the input. BD-09 is a further step on top of GCJ-02, so going between it and WGS-84 chains
 * two conversions. Inputs are taken by value, so a caller may pass the same variables as input and
 * output.
 */
#include "services/MapConverter.h"

#include <algorithm>
#include <cmath>

namespace AMapLocationHelper {

bool MapConverter::OutOfChina(double lat, double lon) {
  return lon < 72.004 || lon > 137.8347 || lat < 0.8293 || lat > 55.8271;
}

// x and y are degrees east of 105 and north of 35; the result is in metres. At x = y = 0 only the
// constant -100 is left. fabs keeps the root defined west of 105.
double MapConverter::TransformLat(double x, double y) {
  double ret = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
  ret += (20.0 * std::sin(6.0 * x * PI) + 20.0 * std::sin(2.0 * x * PI)) * 2.0 / 3.0;
  ret += (20.0 * std::sin(y * PI) + 40.0 * std::sin(y / 3.0 * PI)) * 2.0 / 3.0;
  ret += (160.0 * std::sin(y / 12.0 * PI) + 320.0 * std::sin(y * PI / 30.0)) * 2.0 / 3.0;
  return ret;
}

double MapConverter::TransformLon(double x, double y) {
  double ret = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
  ret += (20.0 * std::sin(6.0 * x * PI) + 20.0 * std::sin(2.0 * x * PI)) * 2.0 / 3.0;
  ret += (20.0 * std::sin(x * PI) + 40.0 * std::sin(x / 3.0 * PI)) * 2.0 / 3.0;
  ret += (150.0 * std::sin(x / 12.0 * PI) + 300.0 * std::sin(x / 30.0 * PI)) * 2.0 / 3.0;
  return ret;
}

// Divides each shift in metres by the length of one degree at this latitude on the ellipsoid. At
// lat 35, lon 105 the shifts are -100 m and 300 m, giving dLat about -0.00090 and dLon about
// 0.00329. The box is not tested here; the conversions do that first.
void MapConverter::Delta(double lat, double lon, double& dLat, double& dLon) {
  const double x = lon - 105.0, y = lat - 35.0;
  const double radLat = lat / 180.0 * PI;
  const double s = std::sin(radLat);
  const double magic = 1.0 - ee * s * s;
  const double sqrtMagic = std::sqrt(magic);
  dLat = TransformLat(x, y) * 180.0 / ((a * (1.0 - ee)) / (magic * sqrtMagic) * PI);
  dLon = TransformLon(x, y) * 180.0 / (a / sqrtMagic * std::cos(radLat) * PI);
}

void MapConverter::WGS84ToGCJ02(double lat, double lon, double& outLat, double& outLon) {
  if (OutOfChina(lat, lon)) {
    outLat = lat;
    outLon = lon;
    return;
  }
  double dLat, dLon;
  Delta(lat, lon, dLat, dLon);
  outLat = lat + dLat;
  outLon = lon + dLon;
}

void MapConverter::GCJ02ToWGS84(double lat, double lon, double& outLat, double& outLon) {
  if (OutOfChina(lat, lon)) {
    outLat = lat;
    outLon = lon;
    return;
  }
  double dLat, dLon;
  Delta(lat, lon, dLat, dLon);
  outLat = lat - dLat;
  outLon = lon - dLon;
}

void MapConverter::GCJ02ToWGS84Exact(double lat, double lon, double& outLat, double& outLon) {
  if (OutOfChina(lat, lon)) {
    outLat = lat;
    outLon = lon;
    return;
  }
  constexpr double kThreshold = 1e-6;
  double minLat = lat - 0.01, maxLat = lat + 0.01;
  double minLon = lon - 0.01, maxLon = lon + 0.01;
  for (int i = 0; i < 31; ++i) {
    // The first candidate is the input itself, the middle of the box. The box is 0.02 degrees
    // wide, so 31 halvings bring it below 1e-11.
    outLat = (minLat + maxLat) / 2.0;
    outLon = (minLon + maxLon) / 2.0;
    double gLat, gLon;
    WGS84ToGCJ02(outLat, outLon, gLat, gLon);
    const double dLat = gLat - lat, dLon = gLon - lon;
    if (std::fabs(dLat) < kThreshold && std::fabs(dLon) < kThreshold) break;
    if (dLat > 0)
      maxLat = outLat;
    else
      minLat = outLat;
    if (dLon > 0)
      maxLon = outLon;
    else
      minLon = outLon;
  }
  // The halving decides each axis by its own difference, which the other axis's error also
  // moves: a wrong early decision shuts the answer out of its box, and the steps run out far
  // from it. And a difference under the threshold still leaves the point up to a few
  // thousandths more than that from the answer (the offset's slope is not exactly 1). Stepping
  // back by the remaining difference closes in on the answer quickly from wherever the
  // halving stopped, until the point is well within the threshold.
  for (int i = 0; i < 16; ++i) {
    double gLat, gLon;
    WGS84ToGCJ02(outLat, outLon, gLat, gLon);
    const double dLat = gLat - lat, dLon = gLon - lon;
    // The limit is 6.25e-8 degrees; if 16 steps do not reach it, the last point stands.
    if (std::fabs(dLat) < kThreshold / 16 && std::fabs(dLon) < kThreshold / 16) return;
    outLat -= dLat;
    outLon -= dLon;
  }
}

// Treats lon and lat as plane coordinates, adds a small wobble to radius and angle, then a fixed
// offset. The box is not tested, so 0, 0 becomes lat 0.006, lon 0.0065.
void MapConverter::GCJ02ToBD09(double lat, double lon, double& outLat, double& outLon) {
  const double x = lon, y = lat;
  const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * X_PI);
  const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * X_PI);
  outLon = z * std::cos(theta) + 0.0065;
  outLat = z * std::sin(theta) + 0.006;
}

// The fixed offset comes off first; the wobble is then computed at the resulting point, not at the
// unknown GCJ-02 one, so a round trip is close but not exact.
void MapConverter::BD09ToGCJ02(double lat, double lon, double& outLat, double& outLon) {
  const double x = lon - 0.0065, y = lat - 0.006;
  const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * X_PI);
  const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * X_PI);
  outLon = z * std::cos(theta);
  outLat = z * std::sin(theta);
}

void MapConverter::WGS84ToBD09(double lat, double lon, double& outLat, double& outLon) {
  double gLat, gLon;
  WGS84ToGCJ02(lat, lon, gLat, gLon);
  GCJ02ToBD09(gLat, gLon, outLat, outLon);
}

void MapConverter::BD09ToWGS84(double lat, double lon, double& outLat, double& outLon) {
  double gLat, gLon;
  BD09ToGCJ02(lat, lon, gLat, gLon);
  // This is the one-step inverse, so its error carries over into the result.
  GCJ02ToWGS84(gLat, gLon, outLat, outLon);
}

double MapConverter::Distance(double latA, double lonA, double latB, double lonB) {
  const double k = PI / 180.0;
  const double la = latA * k, lb = latB * k, oa = lonA * k, ob = lonB * k;
  double s = std::cos(la) * std::cos(lb) * std::cos(oa - ob) + std::sin(la) * std::sin(lb);
  // Rounding can put s just past 1 for equal points, where acos would give NaN. One degree along a
  // meridian comes to about 111195 m.
  s = std::clamp(s, -1.0, 1.0);
  return std::acos(s) * EarthRadius;
}

}  // namespace AMapLocationHelper
