// The curve healers: the corners of a B-curve smoothed before its faults are found, and the
// results put back on the edge that uses the curve, split along it or not at all.
#include "core/geomheal/healers/curve_healers.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/bspline.h>
#include <vormel/memory.h>

#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

int CornerCount(MX_BCURVE_t bcurve) {
  int count = 0;
  double* breaks = nullptr;
  EXPECT_OK(MX_BCURVE_find_g1_discontinuity(bcurve, &count, &breaks));
  MX_MEMORY_free(breaks);
  return count;
}

class CurveHealers : public OperationTest {
 protected:
  // The curve of an edge of a sheet whose sides are B-curves.
  const MX_BODY_t sheet = SplineSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  const MX_CURVE_t curve = CurveOf(edge);
};

TEST_F(CurveHealers, SmoothsASlightCornerBeforeFindingFaults) {
  // Two straight spans that meet at a corner of 0.05 rad.
  const MX_CURVE_t cornered = NewBCurveOf(
      {.vertices =
           {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0.05, 0}, {5, 0.1, 0}, {6, 0.15, 0}},
       .knots = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}});
  ASSERT_EQ(CornerCount(cornered), 1);
  Self_Heal_BCurve healer({.geometry = cornered, .angular_tolerance = 0.1, .tolerance = 1e-6});
  EXPECT_TRUE(healer.FindFaults(false));
  ASSERT_EQ(healer.results.size(), 1u);
  const MX_CURVE_t smoothed = healer.results[0].geometry;
  ASSERT_NE(smoothed, MX_ENTITY_null);
  EXPECT_NE(smoothed, cornered);
  EXPECT_EQ(CornerCount(smoothed), 0);
  // The ends stay where they were.
  const MX_INTERVAL_t interval = CurveInterval(smoothed);
  const MX_VECTOR_t start = CurvePoint(smoothed, interval.low);
  const MX_VECTOR_t end = CurvePoint(smoothed, interval.high);
  EXPECT_NEAR(std::hypot(start.x, start.y, start.z), 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(end.x - 6, end.y - 0.15, end.z), 0.0, 1e-9);
}

TEST_F(CurveHealers, SplitsTheEdgeAtTheEndOfEachPieceButTheLast) {
  const MX_INTERVAL_t whole = CurveInterval(curve);
  const double middle = (whole.low + whole.high) / 2;
  Self_Heal_BCurve healer({.geometry = curve, .tolerance = 1e-6});
  const MX_CURVE_t first = CurveAsSpline(curve, {whole.low, middle});
  const MX_CURVE_t second = CurveAsSpline(curve, {middle, whole.high});
  healer.results = {{.geometry = first}, {.geometry = second}};
  const size_t edgesBefore = Edges(sheet).size();
  ASSERT_TRUE(healer.PostStep());
  EXPECT_EQ(Edges(sheet).size(), edgesBefore + 1);
  std::vector<MX_CURVE_t> curves;
  for (const MX_EDGE_t each : Edges(sheet)) curves.push_back(CurveOf(each));
  EXPECT_THAT(curves, ::testing::IsSupersetOf({first, second}));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(CurveHealers, PutsBackNothingWhenAPieceDoesNotFit) {
  const MX_INTERVAL_t whole = CurveInterval(curve);
  const double middle = (whole.low + whole.high) / 2;
  Self_Heal_BCurve healer({.geometry = curve, .tolerance = 1e-6});
  // The second piece lies far off the edge, so that its vertex cannot be fitted to it.
  healer.results = {{.geometry = CurveAsSpline(curve, {whole.low, middle})},
                    {.geometry = NewBCurve({{5, 5, 5}, {6, 5, 5}, {7, 6, 5}, {8, 5, 6}})}};
  const size_t edgesBefore = Edges(sheet).size();
  EXPECT_FALSE(healer.PostStep());
  EXPECT_EQ(Edges(sheet).size(), edgesBefore);
  EXPECT_EQ(CurveOf(edge), curve);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(CurveHealers, PutsNoResultOnACurveWithoutItsOneEdge) {
  Self_Heal_BCurve healer({.geometry = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}})});
  healer.results = {{.geometry = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 1}})}};
  EXPECT_FALSE(healer.PostStep());
}

// A piece of the fin's SP-curve over the given share of its basis.
MX_SPCURVE_t SPCurvePiece(MX_SPCURVE_t spcurve, double from, double to) {
  MX_SPCURVE_form_t form{};
  EXPECT_EQ(ToMXApi::Common::AskSPCurve(spcurve, form), MX_ERROR_none);
  const MX_INTERVAL_t whole = CurveInterval(form.bcurve);
  const double span = whole.high - whole.low;
  MX_BCURVE_t basis = MX_ENTITY_null;
  EXPECT_EQ(ToMXApi::Curve::MakeBCurve(
                form.bcurve, {whole.low + from * span, whole.low + to * span}, 1e-8, basis),
            MX_ERROR_none);
  const MX_SPCURVE_form_t pieceForm{form.surf, basis};
  MX_SPCURVE_t piece = MX_ENTITY_null;
  EXPECT_EQ(MX_SPCURVE_create(&pieceForm, &piece), MX_ERROR_none);
  return piece;
}

TEST_F(CurveHealers, PutsNoSPCurveBackWhenThereIsNothingOrAPieceFails) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t tolerant = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(tolerant, 1e-6);
  const MX_FIN_t fin = Fins(tolerant)[0];
  const MX_SPCURVE_t spcurve = CurveOf(fin);
  const size_t edgesBefore = Edges(block).size();
  Self_Heal_SPCurve healer({.geometry = spcurve, .tolerance = 1e-6});
  // A fix may leave nothing: there is then nothing to stretch or to put on the fin.
  healer.results.clear();
  EXPECT_FALSE(healer.PostStep());
  // The second piece covers the first half again, so it cannot go on the second part of the edge:
  // the split is undone, and the curve has not been put back.
  healer.results = {{.geometry = SPCurvePiece(spcurve, 0.0, 0.5)},
                    {.geometry = SPCurvePiece(spcurve, 0.0, 0.5)}};
  EXPECT_FALSE(healer.PostStep());
  EXPECT_EQ(Edges(block).size(), edgesBefore);
  EXPECT_EQ(CurveOf(fin), spcurve);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix
