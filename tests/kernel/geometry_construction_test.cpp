// The wrappers of curves and surfaces that make new geometry or sheets.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/surface.h>

#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/curve/creation.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/edits.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/helical.h"
#include "kernel/surf/replacement.h"
#include "kernel/surf/sheets.h"
#include "kernel/throwing/geometry.h"
#include "kernel/throwing/measures.h"
#include "kernel/values/parameters.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using GeometryConstruction = OperationTest;

constexpr MX_VECTOR_t kOrigin{}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// A polynomial patch of degree 1 in u and 3 in v, which a quadratic in v could replace.
MX_SURF_t NewTrough() {
  // The four poles in v have y at 0, 1, 2, 3 and z at 0, 1, 1, 0. As a cubic over 0 to 1 that is y
  // = 3t and z = 3t(1 - t), so the cubic terms cancel and degree 2 in v loses nothing.
  return NewBSurface(
      {{{0, 0, 0}, {0, 1, 1}, {0, 2, 1}, {0, 3, 0}}, {{1, 0, 0}, {1, 1, 1}, {1, 2, 1}, {1, 3, 0}}});
}

TEST_F(GeometryConstruction, SpinsTheProfileBeyondAPole) {
  // Here x = -1 + 2t, so the profile crosses the z axis at t = 0.5 and makes two surfaces that
  // meet in a pole there.
  const MX_CURVE_t profile = NewBCurve({{-1, 0, 0}, {1, 0, 1}});
  // Lies wholly beyond the pole, so it marks the piece from 0.5 to 1.
  const MX_INTERVAL_t upperPart{0.6, 0.9};
  MX_SURF_t upper = 0, lower = 0;
  ASSERT_OK(Common::CreateSpun(profile, kOrigin, kZ, upper, &upperPart));
  ASSERT_OK(Common::RespinSpun(upper, lower));
  EXPECT_NEAR(SurfBox(lower).umax, 0.5, 1e-9);

  std::vector<MX_SURF_t> pieces;
  // The pieces other than the one given: with a single pole that leaves one, which has to match
  // the surface that RespinSpun made.
  ASSERT_OK(Common::SpinOtherProfilePieces(upper, pieces));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(UVBoxEqual(SurfBox(pieces[0]), SurfBox(lower)));

  pieces.clear();
  const int surfaces = EntityCount(MX_CLASS_spun);
  // The first spin succeeds and the second fails, so one surface already exists when the call
  // gives up. It has to be deleted and the vector left empty.
  Fail("MX_CURVE_spin_2", MX_ERROR_failed, {.after = 1});
  EXPECT_EQ(Common::SpinProfilePieces(profile, kOrigin, kZ, pieces), MX_ERROR_failed);
  EXPECT_TRUE(pieces.empty());
  EXPECT_EQ(EntityCount(MX_CLASS_spun), surfaces);
  // The test makes no line itself, so a line found here could only have been left by the calls.
  EXPECT_EQ(EntityCount(MX_CLASS_line), 0);
}

TEST_F(GeometryConstruction, SpinsAProfileThatStartsOnTheAxisOnce) {
  // Touches the axis at its very start, at t = 0. There is no profile before that pole, so it must
  // not be taken for a split that adds an empty piece.
  const MX_CURVE_t profile = NewBCurve({{0, 0, 0}, {1, 0, 1}});
  std::vector<MX_SURF_t> pieces;
  ASSERT_OK(Common::SpinProfilePieces(profile, kOrigin, kZ, pieces));
  EXPECT_EQ(pieces.size(), 1u);
}

TEST_F(GeometryConstruction, RespinsAProfileThatDoesNotStartAtZero) {
  // Its parameters run from 2 to 3, and it meets the axis at 2.5.
  const MX_CURVE_t line = NewLine({-1.5, 0, 0}, {-0.9, 0, 0.8});
  // The line has direction (0.6, 0, 0.8), which is of unit length, so x = -1.5 + 0.6t. That gives
  // -0.3 at 2, 0 at 2.5 and 0.3 at 3.
  const ScopedSingleGeomTag profile = MXCall::CurveMakeTrimmed(line, {2, 3});
  const MX_INTERVAL_t upperPart{2.6, 2.9};
  MX_SURF_t upper = 0, lower = 0;
  ASSERT_OK(Common::CreateSpun(profile.Get(), kOrigin, kZ, upper, &upperPart));
  // The interval picks a side of the pole and does not bound the surface: asked for 2.6 to 2.9,
  // the surface still begins at the pole.
  ASSERT_NEAR(SurfBox(upper).umin, 2.5, 1e-9);
  ASSERT_OK(Common::RespinSpun(upper, lower));
  // The lower piece begins where the profile does, at 2. A range assumed to start at 0 would go
  // wrong here.
  EXPECT_NEAR(SurfBox(lower).umin, 2.0, 1e-9);
  EXPECT_NEAR(SurfBox(lower).umax, 2.5, 1e-9);
}

TEST_F(GeometryConstruction, RaisesDegreesInPlaceAndLowersACopy) {
  const MX_SURF_t trough = NewTrough();
  MX_SURF_t result = 0;
  // Refuses the first raise, so nothing has changed yet and the result is still the surface passed
  // in.
  Fail("MX_BSURF_raise_degree", MX_ERROR_failed);
  EXPECT_EQ(Common::ChangeBSurfDegree(trough, 2, 2, result), MX_ERROR_failed);
  EXPECT_EQ(result, trough);

  // Asks for degree 2 both ways of a surface of degrees 1 and 3: u is raised on the trough itself,
  // and v is lowered on a copy, which becomes the result.
  ASSERT_OK(Common::ChangeBSurfDegree(trough, 2, 2, result));
  int uDegree = 0, vDegree = 0;
  ASSERT_OK(Common::AskBSurfDegrees(result, uDegree, vDegree));
  EXPECT_EQ(std::pair(uDegree, vDegree), std::pair(2, 2));
  ASSERT_OK(Common::AskBSurfDegrees(trough, uDegree, vDegree));
  // The trough keeps the raised u degree but also its cubic v, so a caller must expect the input
  // to change even where the result is another surface.
  EXPECT_EQ(std::pair(uDegree, vDegree), std::pair(2, 3));
}

TEST_F(GeometryConstruction, ClosesAPeriodicSplineAtTheSpeedOfItsLastSpan) {
  MX_CURVE_t spline = 0;
  ASSERT_OK(Curve::CreateSplineFromPositions(
      std::array{kX, kY, -kX, -kY}, std::array{0.0, 1.0, 2.0, 3.0}, true, 1e-7, 1e-7, spline));
  // The four points lie on a square, so the closing chord is as long as the one before it, which
  // took from 2 to 3. At the same speed it takes 1 more and the period ends at 4.
  EXPECT_NEAR(MXCall::CurveAskInterval(spline).high, 4.0, 1e-12);
}

TEST_F(GeometryConstruction, RetriesAFitAtLooserTolerances) {
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 0.03, 0.01);
  MX_SURF_t fitted = 0;
  // Only the first three fits fail, so the call succeeds only if it goes on to a fourth.
  Fail("MX_BSURF_create_fitted", MX_ERROR_failed, {.times = 3});
  ASSERT_OK(Surf::CreateFittedBSurf(torus, {0, 0, 1, 1}, 1e-7, 1e-5, fitted));
  // Compares both surfaces at the same u and v, so the fit has to keep the parameters of the torus
  // as well as its shape. The bound is the loosest tolerance allowed.
  EXPECT_LT(Distance(MXCall::SurfEval(fitted, {0.3, 0.4}), MXCall::SurfEval(torus, {0.3, 0.4})),
            1e-5);
}

TEST_F(GeometryConstruction, DeletesASingleFitThatMissesItsTolerance) {
  // Nearly half a turn of a large torus cannot be fitted within a nanometre.
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 30, 10);
  const MX_UVBOX_t box{0, 0, 3, 3};
  MX_BSURF_t bsurf = 0;
  // A miss is not an error: the code is good and the zero tag alone says that there is no surface.
  // Callers have to look at both.
  ASSERT_OK(Surf::CreateFittedBSurfRaw(torus, box, 1e-9, 0.1, bsurf));
  EXPECT_EQ(bsurf, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_bsurf), 0);

  // After a kernel error the tag was never the kernel's to write: what it held stays.
  const MX_SURF_t held = NewTrough();
  // The tag goes in holding a live surface. A wrapper that deleted whatever the tag holds after an
  // error would take this one with it.
  bsurf = held;
  Fail("MX_BSURF_create_fitted", MX_ERROR_failed);
  EXPECT_EQ(Surf::CreateFittedBSurfRaw(torus, box, 1e-9, 0.1, bsurf), MX_ERROR_failed);
  EXPECT_EQ(bsurf, 0);
  EXPECT_TRUE(Exists(held));
}

TEST_F(GeometryConstruction, KeepsOnlyConstrainedFitsWithinTheirTolerance) {
  std::vector<MX_VECTOR_t> flat;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) flat.push_back({0.01 * i, 0.01 * j, 0});
  }
  // No surface passes through both a point and the one above it.
  std::vector<MX_VECTOR_t> torn = flat;
  // Stands straight above the middle point of the grid, the one for i = 2 and j = 2.
  torn.push_back({0.02, 0.02, 0.01});

  MX_BSURF_t bsurf = 0;
  // Two points are turned down before the kernel is reached, which the call count of zero below
  // confirms.
  EXPECT_EQ(Surf::CreateConstrainedBSurf(std::span(flat).first(2), 1e-6, bsurf),
            MX_ERROR_too_few_points);
  EXPECT_EQ(CallCount("MX_BSURF_create_constrained"), 0);
  ASSERT_OK(Surf::CreateConstrainedBSurf(flat, 1e-6, bsurf));
  EXPECT_EQ(ClassOf(bsurf), MX_CLASS_bsurf);
  // Counts the flat fit too, which lives on although its tag is about to be overwritten.
  const int surfaces = EntityCount(MX_CLASS_bsurf);

  EXPECT_EQ(Surf::CreateConstrainedBSurf(torn, 1e-6, bsurf), MX_ERROR_failed);
  EXPECT_EQ(bsurf, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_bsurf), surfaces);

  // Laid out on the first fit, the two points part, and the second fit passes through both.
  const int calls = CallCount("MX_BSURF_create_constrained");
  ASSERT_OK(Surf::CreateConstrainedBSurfSeeded(torn, 1e-6, 1e-6, bsurf, MX_ENTITY_null, nullptr,
                                               MX_CONSTRAINED_aim_speed));
  EXPECT_EQ(CallCount("MX_BSURF_create_constrained"), calls + 2);
  // Two fits were made but only one surface is added, so the first, which served to lay out the
  // points, has been deleted.
  EXPECT_EQ(EntityCount(MX_CLASS_bsurf), surfaces + 1);
}

// Whether the normals of the two surfaces agree where they are closest to the centre of the box.
bool NormalsAgree(MX_SURF_t made, MX_SURF_t old, const MX_UVBOX_t& box) {
  // The two surfaces may have different parameters, so the comparison goes through space: the
  // position at the centre on the old surface is looked up on the new one, and the normals are
  // taken there.
  const MX_UV_t centre = UVBoxCentre(box);
  MX_VECTOR_t position{}, oldNormal{}, madeNormal{};
  EXPECT_OK(Surf::EvalWithNormal(old, centre.u, centre.v, position, oldNormal));
  MX_UV_t there{};
  EXPECT_OK(MX_SURF_parameterise_vector(made, position, &there));
  EXPECT_OK(Surf::EvalNormal(made, there, madeNormal));
  return Dot(oldNormal, madeNormal) > 0;
}

TEST_F(GeometryConstruction, ReplacesAFlatBSurfaceByAPlaneOfKnownSense) {
  const MX_UVBOX_t box{0.2, 0.2, 0.8, 0.8};
  for (const bool upward : {true, false}) {
    SCOPED_TRACE(upward);
    // The u direction follows ahead and v follows y, so the normal is +z for ahead = +x and -z for
    // ahead = -x.
    const MX_VECTOR_t ahead{upward ? 1.0 : -1.0, 0, 0};
    const MX_SURF_t flat = NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {ahead, ahead + kY}});
    // The same replacement through both entry points, which must agree on the sense.
    for (const bool checked : {false, true}) {
      MX_SURF_t result = 0;
      // The flag starts out opposite to the direction, so it does not enter both passes with the
      // same value.
      bool simplified = false, lofted = false, sameSense = !upward;
      if (checked) {
        ASSERT_OK(Surf::MakeLoftedSurfChecked(flat, box, result, &sameSense, lofted, true, 1e-6,
                                              kCurrentBehaviour, true, false, false, {}));
      } else {
        ASSERT_OK(Surf::SimplifyOrRebuildSurf(flat, true, 1e-6, kCurrentBehaviour, box, result,
                                              simplified, &sameSense, true));
        EXPECT_TRUE(simplified);
      }
      EXPECT_EQ(ClassOf(result), MX_CLASS_plane);
      EXPECT_FALSE(lofted);
      // Nothing here fixes which way the normal of the new plane points, so the expected sense is
      // measured and not written down.
      EXPECT_EQ(sameSense, NormalsAgree(result, flat, box));
    }
  }
}

TEST_F(GeometryConstruction, ComparesTheSenseOfAConversionThatReplacesARejectedCandidate) {
  // A cylinder whose normals point inwards, which the simplifier gives as one that points out.
  const MX_SURF_t inward = SurfAsSpline(NewCylinder(kOrigin, kZ, 0.02), {0.3, 0, 2.0, 0.04});
  MX_BSURF_reparameterise_o_t reversal = MX_BSURF_reparameterise_o_defaults;
  // Turning u round flips the normals without moving the surface.
  reversal.reverse_u = true;
  ASSERT_OK(MX_BSURF_reparameterise(inward, &reversal));
  const MX_UVBOX_t whole = SurfBox(inward);
  // Taken from the surface after the reversal, and drawn in from its borders by 0.1 in u and 0.005
  // in v.
  const MX_UVBOX_t box{whole.umin + 0.1, whole.vmin + 0.005, whole.umax - 0.1, whole.vmax - 0.005};

  const auto replace = [&](MX_SURF_t& result, bool& sameSense) {
    bool lofted = false;
    return Surf::MakeLoftedSurfChecked(inward, box, result, &sameSense, lofted, true, 1e-6,
                                       kCurrentBehaviour, true, false, false, {});
  };
  MX_SURF_t result = 0;
  bool sameSense = true;
  // Kept so that the checks of the first replacement can be counted. If it makes n of them, the
  // failure armed below lets n - 1 pass and strikes the last; with n = 1 it strikes the first.
  const int checks = CallCount("MX_GEOM_check");
  ASSERT_OK(replace(result, sameSense));
  EXPECT_EQ(ClassOf(result), MX_CLASS_cyl);
  EXPECT_FALSE(sameSense);

  // The check of the simplifier's cylinder fails, and a conversion takes its place.
  Fail("MX_GEOM_check", MX_ERROR_failed, {.after = CallCount("MX_GEOM_check") - checks - 1});
  ASSERT_OK(replace(result, sameSense));
  EXPECT_EQ(ClassOf(result), MX_CLASS_bsurf);
  // The conversion keeps the normals of the original, so the sense has to be worked out again. The
  // false found for the cylinder would be wrong for it.
  EXPECT_TRUE(sameSense);
  EXPECT_EQ(sameSense, NormalsAgree(result, inward, box));
}

TEST_F(GeometryConstruction, RebuildsABSurfaceOfHighDegreeOverItsWholeRange) {
  const MX_SURF_t quintic = NewTrough();
  const MX_BSURF_raise_degree_o_t raise = MX_BSURF_raise_degree_o_defaults;
  // Raises v by 2, from 3 to 5.
  ASSERT_OK(MX_BSURF_raise_degree(quintic, MX_DIRECTION_v, 2, &raise));
  MX_SURF_t result = 0;
  bool simplified = true;
  ASSERT_OK(Surf::SimplifyOrRebuildSurf(quintic, false, 1e-6, kCurrentBehaviour,
                                        {0.2, 0.2, 0.8, 0.8}, result, simplified, nullptr, true));
  EXPECT_FALSE(simplified);
  // The box covers only 0.2 to 0.8, yet the result spans all of the old surface.
  EXPECT_TRUE(UVBoxEqual(SurfBox(result), SurfBox(quintic)));
}

TEST_F(GeometryConstruction, ComparesTheSenseOfARebuiltSurface) {
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 0.03, 0.01);
  const MX_UVBOX_t box{0.5, 0.5, 1.5, 1.5};
  const int surfaces = EntityCount(MX_CLASS_bsurf);
  MX_SURF_t result = 0;
  bool sameSense = false, lofted = false;
  ASSERT_OK(Surf::MakeLoftedSurfChecked(torus, box, result, &sameSense, lofted, false, 1e-5,
                                        kCurrentBehaviour, false, false, false, {}));
  EXPECT_EQ(ClassOf(result), MX_CLASS_bsurf);
  EXPECT_TRUE(sameSense);
  EXPECT_FALSE(lofted);
  // Deleted so that the count at the end compares with the one taken at the start.
  ASSERT_OK(MX_ENTITY_delete(1, &result));

  // With the conversion failing however often it is tried, no candidate is left.
  Fail("MX_SURF_make_bsurf_2", MX_ERROR_failed, {.times = kAlways});
  // Both flags go in true to show what a failure does to them: sameSense is reset to false, while
  // lofted is left as it was. Callers must not read lofted after a failure.
  sameSense = lofted = true;
  EXPECT_EQ(Surf::MakeLoftedSurfChecked(torus, box, result, &sameSense, lofted, false, 1e-5,
                                        kCurrentBehaviour, false, false, false, {}),
            kGoalNotReached);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(sameSense);
  EXPECT_TRUE(lofted);
  EXPECT_EQ(EntityCount(MX_CLASS_bsurf), surfaces);
}

// A rebuilt surface that fails its check is converted once more, an infinite surface is refused a
// sheet, and the seam of a periodic B-surface is moved, each only from the release that brought it.
TEST_F(GeometryConstruction, KeepsTheBehaviourOfEarlierReleases) {
  // Spans a whole turn, so the spline closes on itself and has a seam to move.
  const MX_SURF_t periodic =
      SurfAsSpline(NewCylinder(kOrigin, kZ, 1), {0, 0, 2 * std::numbers::pi, 1});
  struct Case {
    int version;
    bool convertsAgain, refusesInfiniteSheet, movesSplineSeam;
  };
  // The releases come in pairs on either side of a change, such as 31.1.2 and 31.1.3, and one flag
  // turns from false to true within the pair. The last row holds the current behaviour to the
  // newest rules.
  for (const auto& [version, convertsAgain, refusesInfiniteSheet, movesSplineSeam] :
       {Case{Release(31, 1, 2), false, false, false}, Case{Release(31, 1, 3), true, false, false},
        Case{Release(34, 0, 4), true, false, false}, Case{Release(34, 0, 5), true, true, false},
        Case{Release(37, 1, 8), true, true, false}, Case{Release(38, 0, 0), true, true, true},
        Case{kCurrentBehaviour, true, true, true}}) {
    SCOPED_TRACE(version);
    // The version is set for the session as well as passed on, since MakeSheetBody and MoveSeam
    // take no version argument.
    UseBehaviour(version);
    const MX_SURF_t trough = NewTrough();
    const int surfaces = EntityCount(MX_CLASS_bsurf);
    MX_SURF_t result = 0;
    bool simplified = false;
    // Fails one check only. It rejects the rebuilt surface, and the second conversion, where there
    // is one, passes its own check.
    Fail("MX_GEOM_check", MX_ERROR_failed);
    EXPECT_EQ(Surf::SimplifyOrRebuildSurf(trough, false, 1e-6, version, {0.2, 0.2, 0.8, 0.8},
                                          result, simplified, nullptr, true),
              convertsAgain ? MX_ERROR_none : kGoalNotReached);
    EXPECT_EQ(ClassOf(result), convertsAgain ? MX_CLASS_bsurf : MX_CLASS_none);
    // At most the second conversion remains; the rejected surface has to be gone in both
    // behaviours.
    EXPECT_EQ(EntityCount(MX_CLASS_bsurf), surfaces + (convertsAgain ? 1 : 0));

    MX_BODY_t sheet = 0;
    const int code = Surf::MakeSheetBody(NewPlane(kOrigin, kZ), sheet);
    // Compares whether this one code came back, so for earlier releases it says only that the
    // plane was not refused for this reason.
    EXPECT_EQ(code == MX_ERROR_unsuitable_entity, refusesInfiniteSheet) << code;

    MX_SURF_t moved = 0;
    // A seam that is not moved is no error: the call succeeds and gives a zero tag.
    ASSERT_OK(Surf::MoveSeam(periodic, MX_CLASS_bsurf, true, 0.5, moved));
    EXPECT_EQ(moved != 0, movesSplineSeam);
  }
}

TEST_F(GeometryConstruction, CountsTheTurnsOfAHelicalSurfaceInV) {
  const MX_CURVE_t profile = NewLine({0.01, 0, 0}, {0.02, 0, 0});
  // The range that v is to run over, in place of the turns from 0.25 to 1.75.
  const MX_INTERVAL_t vMap{10, 30};
  for (const bool rightHanded : {true, false}) {
    MX_SURF_t surf = 0;
    MX_INTERVAL_t turns{};
    ASSERT_OK(Surf::MakeHelicalSurf(profile, {0, 0.01}, kOrigin, kZ, {0.25, 1.75}, 0.01, 0,
                                    rightHanded, surf, nullptr, &vMap, &turns));
    // The turns are given back on their own scale, while the v of the surface ends at 30, the
    // upper end of vMap.
    EXPECT_NEAR(turns.low, 0.25, 1e-5);
    EXPECT_NEAR(SurfBox(surf).vmax, 30, 1e-4);
  }
}

TEST_F(GeometryConstruction, MakesAllSheetsOrNone) {
  // The trough comes first and the unbounded plane second, so a sheet for the trough may already
  // exist when the plane is refused.
  const std::array surfs{NewTrough(), NewPlane(kOrigin, kZ)};
  std::vector<MX_BODY_t> bodies;
  EXPECT_EQ(Surf::MakeSheetBodies(surfs, bodies), MX_ERROR_unsuitable_entity);
  // No body may stay behind for the surface that would have been accepted.
  EXPECT_EQ(EntityCount(MX_CLASS_body), 0);
  // The same vector is used again after the failure, and a size of 2 shows that the failed call
  // left nothing in it.
  ASSERT_OK(Surf::MakeSheetBodies(std::array{NewTrough(), NewTrough()}, bodies));
  EXPECT_EQ(bodies.size(), 2u);
}

TEST_F(GeometryConstruction, TracksATrimmedSheetFromItsGeometry) {
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  // Three curves head to tail round the triangle (0, 0), (1, 0), (0, 1), each used over its whole
  // range from 0 to 1.
  std::array curves{NewSpCurve(plane, {{0, 0}, {1, 0}}), NewSpCurve(plane, {{1, 0}, {0, 1}}),
                    NewSpCurve(plane, {{0, 1}, {0, 0}})};
  std::vector<MX_INTERVAL_t> intervals(3, {0, 1});
  std::array<int, 3> zeros{};
  MX_BODY_t body = 0;
  MX_SHEET_t status = 0;
  std::vector<TrackRecord> records(1);
  ASSERT_OK(Surf::MakeSheetTrimmedTracked(
      plane, {3, curves.data(), intervals.data(), zeros.data(), zeros.data()}, 1e-6,
      MX_SURF_make_sheet_trimmed_o_defaults, body, status, records));
  // The four new records are added behind the one that was already there.
  EXPECT_EQ(records.size(), 1u + 4u);
  double area = 0, freeLength = 0;
  EXPECT_TRUE(MXCall::TopolEvalMassProps(body, area));
  // Half of 1 times 1, the area of the triangle.
  EXPECT_NEAR(area, 0.5, 1e-6);
  EXPECT_TRUE(MXCall::EdgeCheckVertexSeparation(Edges(body).front(), freeLength));
  // The legs are 1 long and the hypotenuse about 1.414, so the first edge is a leg.
  EXPECT_NEAR(freeLength, 1.0, 1e-5);
}

}  // namespace
}  // namespace mendrix::ToMXApi
