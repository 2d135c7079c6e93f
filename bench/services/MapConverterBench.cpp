// Speed of the datum conversions: the exact GCJ-02 -> WGS-84 inverse (halving, then stepping
// in), beside the one-step inverse and the forward offset, over a fixed grid of GCJ-02 points
// inside China. Each iteration converts every point once; the counter per_call gives the time of one call.
#include <benchmark/benchmark.h>

#include <vector>

#include "services/MapConverter.h"

namespace {

using AMapLocationHelper::MapConverter;

struct Point {
  double lat, lon;
};

// GCJ-02 points of a grid two degrees apart over the country.
const std::vector<Point>& Points() {
  static const std::vector<Point> points = [] {
    std::vector<Point> p;
    for (double lat = 18.0; lat < 54.0; lat += 2.0)
      for (double lon = 74.0; lon < 135.0; lon += 2.0) {
        Point g;
        MapConverter::WGS84ToGCJ02(lat, lon, g.lat, g.lon);
        p.push_back(g);
      }
    return p;
  }();
  return points;
}

template <void (*Convert)(double, double, double&, double&)>
void Run(benchmark::State& state) {
  const auto& points = Points();
  for (auto _ : state) {
    for (const Point& p : points) {
      double lat, lon;
      Convert(p.lat, p.lon, lat, lon);
      benchmark::DoNotOptimize(lat);
      benchmark::DoNotOptimize(lon);
    }
  }
  const double calls = static_cast<double>(state.iterations()) * static_cast<double>(points.size());
  state.counters["per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GCJ02ToWGS84Exact(benchmark::State& state) { Run<&MapConverter::GCJ02ToWGS84Exact>(state); }
void BM_GCJ02ToWGS84(benchmark::State& state) { Run<&MapConverter::GCJ02ToWGS84>(state); }
void BM_WGS84ToGCJ02(benchmark::State& state) { Run<&MapConverter::WGS84ToGCJ02>(state); }

BENCHMARK(BM_GCJ02ToWGS84Exact);
BENCHMARK(BM_GCJ02ToWGS84);
BENCHMARK(BM_WGS84ToGCJ02);

}  // namespace

BENCHMARK_MAIN();
