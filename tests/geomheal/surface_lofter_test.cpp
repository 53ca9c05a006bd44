/*
 * Drives the surface lofter end to end on small B-surfaces built here: a wavy sheet, and variants
 * with one or two u ends drawn into a point. Some tests go through the static sampling entry,
 * others build a lofter, call Loft, fetch the result and have CheckDeviation judge it. Loft and
 * CheckDeviation return 0 on success, while the verdict comes back in a separate flag. The last
 * two tests take single steps: adding sections where points stray, and approximating over a box.
 * Results are compared by greatest gap, and digests or entity counts show what a run left behind.
 */
#include "core/geomheal/surface_lofter.h"

#include <cmath>

#include "api/version.h"
#include "core/kw/geom.h"
#include "kernel/common/entity.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

constexpr double kTolerance = 1e-5;

// A bicubic sheet about 0.1 m across with a bump in each direction.
MX_SURF_t NewWavySurface() {
  // Rows run along u and the points in a row along v: six by five control points, from (0, 0) to
  // (0.1, 0.1) in x and y.
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    std::vector<MX_VECTOR_t> row;
    for (int j = 0; j < 5; ++j) {
      row.push_back({0.02 * i, 0.025 * j, 0.01 * std::sin(i) * std::cos(0.8 * j)});
    }
    rows.push_back(row);
  }
  return NewBSurface(rows);
}

// The same sheet with all of its u-low row, or also its u-high row, drawn into one point each.
MX_SURF_t NewPointedSurface(bool bothEnds) {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    std::vector<MX_VECTOR_t> row;
    for (int j = 0; j < 5; ++j) {
      // A collapsed row puts its five points at the same place, halfway across the sheet: for i =
      // 0 that is (0, 0.05, 0). The other rows keep their full width of 0.1.
      const bool collapsed = i == 0 || (bothEnds && i == 5);
      row.push_back(
          {0.02 * i, collapsed ? 0.05 : 0.025 * j, collapsed ? 0.0 : 0.004 * std::sin(i + j)});
    }
    rows.push_back(row);
  }
  return NewBSurface(rows);
}

class SurfaceLofting : public OperationTest {};

TEST_F(SurfaceLofting, ReproducesASurfaceFromSampledSections) {
  for (const int version : {kCurrentBehaviour, Release(35, 0, 5), Release(36, 0, 0)}) {
    SCOPED_TRACE(version);
    const MX_SURF_t surf = NewWavySurface();
    const std::uint64_t before = DigestOf(surf);
    MX_SURF_t result = 0;
    ASSERT_TRUE(SurfaceLofter::LoftFromSamples(surf, kTolerance, version, result, nullptr));
    EXPECT_NE(result, surf);
    // The gap is measured from the first surface to the second, so the order of the arguments
    // matters. This way round, a result that covers only part of the source would fail.
    EXPECT_LE(GreatestGap(surf, result), kTolerance);
    EXPECT_TRUE(ChecksClean(result));
    EXPECT_EQ(DigestOf(surf), before);
  }
}

TEST_F(SurfaceLofting, LoftsOnlyThePartOverAGivenBox) {
  const MX_SURF_t surf = NewWavySurface();
  const MX_UVBOX_t whole = SurfBox(surf);
  const MX_UVBOX_t half{whole.umin, whole.vmin, (whole.umin + whole.umax) / 2, whole.vmax};
  MX_SURF_t result = 0;
  ASSERT_TRUE(SurfaceLofter::LoftFromSamples(surf, kTolerance, kCurrentBehaviour, result, &half));
  EXPECT_LE(GreatestGap(result, surf), kTolerance);
  // The first check holds for a result that covers only part of the source; this one proves that
  // the rest was left out. The sheet runs on to x = 0.1, well over 0.01 beyond the lofted half.
  EXPECT_GT(GreatestGap(surf, result), 0.01);
}

TEST_F(SurfaceLofting, LoftsThroughIsoSectionsAndAcceptsACloseResult) {
  const MX_SURF_t surf = NewWavySurface();
  // Counted once the source exists, so that only what the lofter makes can change the numbers.
  const int bodies = EntityCount(MX_CLASS_body), curves = EntityCount(MX_CLASS_curve),
            surfs = EntityCount(MX_CLASS_surf);
  MX_SURF_t result = 0;
  {
    SurfaceLofter lofter(surf, kTolerance, kCurrentBehaviour);
    ASSERT_EQ(lofter.Loft(false), 0);
    result = lofter.GetResult();
    ASSERT_NE(result, 0);
    // Starts as the opposite of the expected verdict, so that a call which never writes the flag
    // fails the test. The strict check below starts from true for the same reason.
    bool accepted = false;
    EXPECT_EQ(lofter.CheckDeviation(surf, result, accepted), 0);
    EXPECT_TRUE(accepted);
  }
  // The lofter's own temporary entities are gone; the result stays.
  EXPECT_TRUE(Exists(result));
  EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
  EXPECT_EQ(EntityCount(MX_CLASS_curve), curves);
  EXPECT_EQ(EntityCount(MX_CLASS_surf), surfs + 1);
  EXPECT_TRUE(ChecksClean(result));
  EXPECT_LE(GreatestGap(surf, result), kTolerance);

  // A tolerance that the loft cannot meet rejects it.
  SurfaceLofter strict(surf, 1e-12, kCurrentBehaviour);
  bool accepted = true;
  EXPECT_EQ(strict.CheckDeviation(surf, result, accepted), 0);
  EXPECT_FALSE(accepted);
}

// The choice evaluates the surface with the session's self-intersection check off; the fixture
// fails a test that leaves it so.
TEST_F(SurfaceLofting, ChoosesTheDirectionOfItsSectionsAtAProbePoint) {
  const MX_SURF_t surf = NewWavySurface();
  for (const MX_UV_t probe : {MX_UV_t{0.5, 0.5}, MX_UV_t{0.1, 0.9}}) {
    SurfaceLofter lofter(surf, kTolerance, kCurrentBehaviour, true, probe);
    ASSERT_EQ(lofter.Loft(false), 0);
    bool accepted = false;
    EXPECT_EQ(lofter.CheckDeviation(surf, lofter.GetResult(), accepted), 0);
    EXPECT_TRUE(accepted);
    EXPECT_LE(GreatestGap(surf, lofter.GetResult()), kTolerance);
    // The result belongs to the caller and would outlive its lofter.
    ToMXApi::Common::DeleteEntity(lofter.GetResult());
  }
}

TEST_F(SurfaceLofting, LoftsToAnApexAtACollapsedSide) {
  const MX_SURF_t surf = NewPointedSurface(false);
  const int bodies = EntityCount(MX_CLASS_body), curves = EntityCount(MX_CLASS_curve);
  MX_SURF_t result = 0;
  {
    SurfaceLofter lofter(surf, kTolerance, kCurrentBehaviour);
    ASSERT_EQ(lofter.Loft(false), 0);
    result = lofter.GetResult();
  }
  // The apex is lofted to by way of a body made from a point. The body count below shows that this
  // helper is gone afterwards.
  EXPECT_GT(CallCount("MX_POINT_make_minimum_body"), 0);
  EXPECT_TRUE(Exists(result));
  EXPECT_LE(GreatestGap(result, surf), kTolerance);
  EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
  EXPECT_EQ(EntityCount(MX_CLASS_curve), curves);
}

TEST_F(SurfaceLofting, RefusesTwoCollapsedSides) {
  const MX_SURF_t surf = NewPointedSurface(true);
  const std::uint64_t before = Digest();
  SurfaceLofter lofter(surf, kTolerance, kCurrentBehaviour);
  // A refusal has its own status, 2, gives no result and leaves the whole session as it was.
  EXPECT_EQ(lofter.Loft(false), 2);
  EXPECT_EQ(lofter.GetResult(), 0);
  EXPECT_EQ(Digest(), before);
}

TEST_F(SurfaceLofting, RefinesTheSpanOfEachStrayPoint) {
  const MX_SURF_t surf = NewWavySurface();
  struct Case {
    std::vector<double> strayU;  // in the span [0, 1] of u
    double newSection;
  };
  // One new section is expected per case, whatever the number of stray points in the span. A lone
  // point near one end gives a section in the opposite half: 0.9 gives 0.25 and 0.1 gives 0.75.
  // Points at 0.1 and 0.9 balance out at 0.5.
  for (const auto& [strayU, newSection] : {Case{{0.9}, 0.25}, Case{{0.5}, 0.5}, Case{{0.1}, 0.75},
                                           Case{{0.1, 0.9}, 0.5}, Case{{0.5, 0.5}, 0.5}}) {
    SurfaceLofter::SectionCurves curves;
    SurfaceLofter::SectionPoints points;
    SurfaceLofter::SectionParams params;
    // Sections at the two ends leave a single span to refine. The three maps share u as their key
    // and have to be filled together.
    for (const double u : {0.0, 1.0}) {
      ASSERT_TRUE(SurfaceLofter::MakeSampledSection(surf, true, u, kTolerance, 0, curves[u],
                                                    points[u], params[u]));
    }
    std::vector<MX_UV_t> stray;
    for (const double u : strayU) stray.push_back({u, 0.5});
    stray.push_back({1.0, 0.5});  // at the last section: in no span
    EXPECT_TRUE(
        SurfaceLofter::RefineSections(surf, true, kTolerance, 0, curves, points, params, stray));
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_TRUE(curves.contains(newSection));
    EXPECT_FALSE(points[newSection].empty());
    for (const auto& [u, curve] : curves) ASSERT_EQ(ToMXApi::Common::DeleteEntity(curve), 0);
  }
}

TEST_F(SurfaceLofting, ApproximatesOverAWidenedBoxOrTheWholeSurface) {
  const MX_SURF_t surf = NewWavySurface();
  const MX_UVBOX_t whole = SurfBox(surf);
  struct Case {
    MX_UVBOX_t box;
    MX_UVBOX_t expected;
  };
  // The box grows by a twentieth of its size on each side and is cut off at the surface's own
  // limits. A width of 0.4 gives 0.02, so 0.2 to 0.6 becomes 0.18 to 0.62; in the second case the
  // sides at 0 and 1 stay put. The third box has no width in u, so the whole surface is taken.
  for (const auto& [box, expected] :
       {Case{{0.2, 0.2, 0.6, 0.6}, {0.18, 0.18, 0.62, 0.62}},
        Case{{0.0, 0.5, 0.5, 1.0}, {0.0, 0.475, 0.525, 1.0}}, Case{{0.3, 0.3, 0.3, 0.8}, whole}}) {
    MX_SURF_t result = 0;
    ASSERT_EQ(ApproxBSurfInBox(surf, box, 1e-9, result), 0);
    const MX_UVBOX_t made = SurfBox(result);
    EXPECT_NEAR(made.umin, expected.umin, 1e-9);
    EXPECT_NEAR(made.vmin, expected.vmin, 1e-9);
    EXPECT_NEAR(made.umax, expected.umax, 1e-9);
    EXPECT_NEAR(made.vmax, expected.vmax, 1e-9);
    EXPECT_LE(GreatestGap(result, surf), 1e-6);
  }
}

}  // namespace
}  // namespace mendrix
