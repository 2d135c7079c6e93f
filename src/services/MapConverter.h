#pragma once
// Conversions between the three datums in use in China: WGS-84 (GPS), GCJ-02 (the offset datum
// Chinese maps require, in which the location SDK reports) and BD-09 (a further offset used by
// another map provider), and great-circle distances. All angles are degrees; every conversion
// writes latitude and longitude to its two outputs. Points outside the China box pass every
// GCJ-02 conversion unchanged.
namespace AMapLocationHelper {

class MapConverter {
 public:
  static constexpr double PI = 3.141592653589793;
  static constexpr double X_PI = PI * 3000.0 / 180.0;
  // The ellipsoid of the GCJ-02 offset.
  static constexpr double a = 6378245.0;
  static constexpr double ee = 0.00669342162296594323;
  // Mean earth radius of the distance, metres.
  static constexpr double EarthRadius = 6.371e6;

  static bool OutOfChina(double lat, double lon);
  // The GCJ-02 offset at a point (the published formula).
  static void Delta(double lat, double lon, double& dLat, double& dLon);
  static double TransformLat(double x, double y);
  static double TransformLon(double x, double y);

  static void WGS84ToGCJ02(double lat, double lon, double& outLat, double& outLon);
  // The one-step inverse: the offset taken at the GCJ-02 point (off by up to a few metres).
  static void GCJ02ToWGS84(double lat, double lon, double& outLat, double& outLon);
  // The inverse by bisection, within 1e-6 degrees (at most 31 steps).
  static void GCJ02ToWGS84Exact(double lat, double lon, double& outLat, double& outLon);
  static void GCJ02ToBD09(double lat, double lon, double& outLat, double& outLon);
  static void BD09ToGCJ02(double lat, double lon, double& outLat, double& outLon);
  static void WGS84ToBD09(double lat, double lon, double& outLat, double& outLon);
  static void BD09ToWGS84(double lat, double lon, double& outLat, double& outLon);
  // Metres between two points on the sphere (law of cosines).
  static double Distance(double latA, double lonA, double latB, double lonB);
};

}  // namespace AMapLocationHelper
