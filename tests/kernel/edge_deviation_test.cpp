// The gap between edges that run side by side.
#include <gmock/gmock.h>

#include "kernel/edge/deviation.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using EdgeDeviation = OperationTest;

// The two sides of a spike of length 1, both starting at its tip.
std::pair<MX_EDGE_t, MX_EDGE_t> Spike(double width) {
  // Each side is the single edge of its own wire body. They part from the origin and are width
  // apart at x = 1.
  return {Edges(Wire({{0, 0, 0}, {1, 0, 0}}))[0], Edges(Wire({{0, 0, 0}, {1, width, 0}}))[0]};
}

TEST_F(EdgeDeviation, GivesASpikesWidthItsLengthsAndItsEnds) {
  const auto [first, second] = Spike(1e-3);
  double distance = 0;
  std::array<double, 2> lengths{};
  std::array<bool, 4> atEnd{};
  // The relative test compares the gap with the length: 1e-3 over a length of 1 is below the limit
  // of 1e-2, so it passes.
  EXPECT_OK(Edge::FindEdgeDeviation(first, second, distance, true, 1e-2, &lengths, &atEnd));
  EXPECT_NEAR(distance, 1e-3, 1e-6);
  EXPECT_THAT(lengths, Each(DoubleNear(1.0, 1e-4)));
  EXPECT_THAT(atEnd, Each(true));

  // Too wide for its length: the distance still comes back, and only the relative test minds.
  EXPECT_EQ(Edge::FindEdgeDeviation(first, second, distance, true, 1e-4),
            MX_ERROR_no_deviation_record);
  EXPECT_NEAR(distance, 1e-3, 1e-6);
  // The lengths are not measured without the relative test. The array still holds values near 1
  // from the first call and has to be reset to 0.
  EXPECT_OK(Edge::FindEdgeDeviation(first, second, distance, false, 1e-4, &lengths));
  EXPECT_THAT(lengths, Each(0.0));
}

TEST_F(EdgeDeviation, FlagsOnlyTheVerticesWhereTheStretchEnds) {
  const MX_EDGE_t longer = Edges(Wire({{0, 0, 0}, {1, 0, 0}}))[0];
  const MX_EDGE_t shorter = Edges(Wire({{0, 1e-4, 0}, {0.5, 1e-4, 0}}))[0];
  double distance = 0;
  std::array<bool, 4> atEnd{};
  EXPECT_OK(Edge::FindEdgeDeviation(longer, shorter, distance, false, 0, nullptr, &atEnd));
  // The flags are start and end of the first edge, then of the second. The edges run side by side
  // from x = 0 to 0.5, so the longer edge's end at x = 1 lies outside the stretch.
  EXPECT_THAT(atEnd, ElementsAre(true, false, true, true));

  // An edge compared with itself gives no record, and the distance is set to the unknown mark so
  // that the earlier value cannot be mistaken for a result.
  EXPECT_EQ(Edge::FindEdgeDeviation(longer, longer, distance, false, 0),
            MX_ERROR_no_deviation_record);
  EXPECT_EQ(distance, Edge::kUnknownDeviation);
}

TEST_F(EdgeDeviation, EarlyReleasesGiveTheDistanceAlone) {
  UseBehaviour(Release(15, 0, 0));
  const auto [first, second] = Spike(1e-3);
  double distance = 0;
  std::array<double, 2> lengths{1, 1};
  // A limit of 1e-9 would refuse a gap of 1e-3, but under release 15 it is not applied. The
  // lengths start as 1 to show that they are reset.
  EXPECT_OK(Edge::FindEdgeDeviation(first, second, distance, true, 1e-9, &lengths));
  EXPECT_NEAR(distance, 1e-3, 1e-6);
  EXPECT_THAT(lengths, Each(0.0));
  EXPECT_EQ(Edge::FindMaxDeviation(first, first, distance, false), MX_ERROR_no_deviation_point);
}

TEST_F(EdgeDeviation, CountsThePlacesThatAPolylineVisits) {
  const MX_VECTOR_t a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0};
  // Length adds up each step, while the count takes each place once. The second line goes back and
  // forth, 1 + 1 + 1 = 3 over two places; the third has a step of no length, 1 + 0 + 1 + 1 = 3
  // over three places.
  for (const auto& [positions, expectedLength, expectedCount] :
       {std::tuple{Polygon{a, a}, 0.0, 1},
        {Polygon{a, b, a, b}, 3.0, 2},
        {Polygon{a, b, b, c, b}, 3.0, 3}}) {
    double length = 0;
    int count = 0;
    Edge::MeasurePolyline(positions, length, count);
    EXPECT_EQ(length, expectedLength);
    EXPECT_EQ(count, expectedCount);
  }
}

}  // namespace
}  // namespace mendrix::ToMXApi
