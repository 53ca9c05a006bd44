#include "chain_models.h"

#include <cmath>

#include <vormel/euler.h>

#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace mendrix::chaintest {

std::vector<MX_EDGE_t> PlantPieces(MX_EDGE_t edge, const std::vector<double>& lengths,
                                   double offset) {
  return support::AddShortEdges(edge, lengths, offset);
}

std::vector<MX_EDGE_t> PlantChain(MX_EDGE_t edge, int count, double pieceLength, double offset) {
  return PlantPieces(edge, std::vector<double>(count, pieceLength), offset);
}

std::vector<MX_EDGE_t> PlantAtParams(MX_EDGE_t edge, const std::vector<double>& params) {
  const MX_CURVE_t curve = support::CurveOf(edge);
  // From the last parameter down, so that each point lies on what is left of the edge.
  std::vector<MX_EDGE_t> after;
  for (auto t = params.rbegin(); t != params.rend(); ++t) {
    MX_POINT_t point = support::NewPoint(support::CurvePoint(curve, *t));
    MX_EDGE_t piece = MX_ENTITY_null;
    EXPECT_OK(MX_EDGE_imprint_point(edge, point, nullptr, &piece));
    MX_ENTITY_delete(1, &point);
    after.push_back(piece);
  }
  // Each new edge runs from its point on, so all but the first made lie between two points.
  return {after.rbegin(), after.rend() - 1};
}

MX_BODY_t CutCornerBlock(double side) {
  constexpr double a = 0.1;
  const double d = side / std::sqrt(2.0);
  const support::Polygon corners = {{0, 0, 0},     {a, 0, 0},    {a, a, 0},     {0, a, 0},
                                    {0, 0, a},     {a, 0, a},    {a - d, a, a}, {0, a, a},
                                    {a, a - d, a}, {a, a, a - d}};
  // 6, 8 and 9 are the triangle's corners, on the edges towards 7, 5 and 2.
  return support::Polyhedron(corners, {{0, 3, 2, 1},
                                       {4, 5, 8, 6, 7},
                                       {0, 1, 5, 4},
                                       {1, 2, 9, 8, 5},
                                       {3, 7, 6, 9, 2},
                                       {0, 4, 7, 3},
                                       {6, 8, 9}});
}

}  // namespace mendrix::chaintest
