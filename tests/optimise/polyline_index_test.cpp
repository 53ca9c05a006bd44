// The indexed nearest point of a polyline gives what the plain scan gives, to the last bit.
#include "core/optimise/merging/polyline_index.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/polyline/polyline.h"

namespace mendrix {
namespace {

TEST(PolylineIndex, AgreesWithThePlainScanAlsoOnTies) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // A wavy polyline, a straight one whose points tie, and one that doubles back on itself.
  std::vector<std::vector<MX_VECTOR_t>> polylines(3);
  for (int i = 0; i <= 200; ++i) {
    const double t = i / 200.0;
    polylines[0].push_back({t, 0.1 * std::sin(20 * t), 0.05 * std::cos(7 * t)});
    polylines[1].push_back({t, 0.0, 0.0});
    polylines[2].push_back({std::abs(1 - 2 * t), 0.0, 1e-3 * t});
  }
  polylines.push_back({{0, 0, 0}});
  for (const std::vector<MX_VECTOR_t>& polyline : polylines) {
    const PolylineIndex index(polyline);
    std::vector<MX_VECTOR_t> points = polyline;  // on the vertices
    for (int i = 0; i < 300; ++i) points.push_back({unit(random), unit(random), unit(random)});
    for (int i = 0; i <= 20; ++i) points.push_back({i / 20.0, 0.5, 0.0});  // equidistant ties
    for (const MX_VECTOR_t& point : points) {
      double plainParam = -1.0, indexParam = -2.0;
      const double plain = PointPolylineDistance(point, polyline, &plainParam);
      const double indexed = index.Distance(point, &indexParam);
      ASSERT_EQ(indexed, plain);
      ASSERT_EQ(indexParam, plainParam);
    }
  }
}

}  // namespace
}  // namespace mendrix
