/*
 * Samples a surface over a parameter box and searches the samples for a simpler surface that fits
 * them, then checks the class found, its distance from the original and the sense of its normal.
 * The inputs are splines of known analytic, swept and spun surfaces, swept and spun surfaces
 * themselves, and surfaces that must be refused. Sampling comes first and fills the set that the
 * search reads, for a spun input also with its axis. Where both steps run they share one
 * simplifier, so a version set on it reaches both.
 */
#include <numbers>

#include "core/simplify/surf_simplifier.h"
#include "kernel/common/entity.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::AskEntityClass;

constexpr double kTolerance = 1e-5;

class SampleSearch : public OperationTest {
 protected:
  struct Found {
    MX_SURF_t surf = 0;
    bool sameSense = false;
  };

  // The search over the whole of the surface.
  Found Search(MX_SURF_t surf, SurfSearchMode mode = SurfSearchMode::kAnyCandidate) {
    SurfSampleSet samples;
    Found found;
    EXPECT_TRUE(SampleSurfGridForSimplify(simplifier_, surf, SurfBox(surf), samples));
    // The returned flag is dropped: callers read failure from surf, which starts at 0 and stays so
    // if the search sets nothing.
    simplifier_.SimplifySurf(samples, mode, found.surf, found.sameSense);
    return found;
  }

  // Whether the new surface's normal agrees with the old one's in the middle of the old one.
  static bool NormalsAgree(MX_SURF_t old, MX_SURF_t found) {
    const MX_UVBOX_t box = SurfBox(old);
    const MX_UV_t middle{0.5 * (box.umin + box.umax), 0.5 * (box.vmin + box.vmax)};
    MX_UV_t uv{};
    MX_VECTOR_t closest{};
    // The two surfaces need not share a parametrisation, so the old middle is projected onto the
    // new surface and the new normal is taken at the parameters found there, not at the same u and
    // v.
    ToMXApi::Surf::ClosestPointParams(found, SurfPoint(old, middle), uv.u, uv.v, closest);
    return Dot(SurfNormal(old, middle), SurfNormal(found, uv)) > 0;
  }

  Random random_;
  // GoogleTest builds a new fixture for each test, so a version set on this in one test does not
  // reach the next.
  VHL_SurfSimplifier simplifier_{kTolerance, kCurrentBehaviour};
};

TEST_F(SampleSearch, RecoversEachAnalyticSurfaceFromSplinesInAnyPose) {
  const MX_VECTOR_t centre = random_.Point();
  const MX_VECTOR_t axis = random_.Direction();
  const struct {
    const char* name;
    MX_SURF_t exact;
    MX_UVBOX_t box;
    MX_CLASS_t expected;
  } cases[] = {
      {"plane", NewPlane(centre, axis), {-0.03, -0.02, 0.04, 0.05}, MX_CLASS_plane},
      {"cylinder", NewCylinder(centre, axis, 0.02), {0.3, -0.01, 2.0, 0.04}, MX_CLASS_cyl},
      {"cone", NewCone(centre, axis, 0.02, 0.4), {0.0, 0.0, 1.9, 0.05}, MX_CLASS_cone},
      {"sphere", NewSphere(centre, 0.03), {0.2, -0.9, 1.7, 0.6}, MX_CLASS_sphere},
      {"torus", NewTorus(centre, axis, 0.05, 0.012), {0.1, 0.4, 1.6, 2.6}, MX_CLASS_torus},
  };
  for (const auto& [name, exact, box, expected] : cases) {
    for (const SplineKind kind : {SplineKind::kExact, SplineKind::kPolynomial}) {
      SCOPED_TRACE(testing::Message()
                   << name << (kind == SplineKind::kExact ? " exact" : " cubic"));
      const MX_SURF_t spline = SurfAsSpline(exact, box, kind);
      const Found found = Search(spline);
      ASSERT_NE(found.surf, 0);
      EXPECT_EQ(AskEntityClass(found.surf), expected);
      // The whole of the new surface, not only the sampled patch, lies on the old one.
      EXPECT_LT(GreatestGap(exact, found.surf), kind == SplineKind::kExact ? 1e-7 : kTolerance);
      // The flag is compared rather than expected to be true, since the fitted surface may have
      // its normal either way round.
      EXPECT_EQ(found.sameSense, NormalsAgree(spline, found.surf));
    }
  }
}

// Each release's starts and choice rules find the same surfaces.
TEST_F(SampleSearch, OlderBehavioursRecoverTheSameSurfaces) {
  const MX_VECTOR_t centre = random_.Point();
  const MX_VECTOR_t axis = random_.Direction();
  const struct {
    MX_SURF_t exact;
    MX_UVBOX_t box;
    MX_CLASS_t expected;
  } cases[] = {
      {NewPlane(centre, axis), {-0.03, -0.02, 0.04, 0.05}, MX_CLASS_plane},
      {NewCylinder(centre, axis, 0.02), {0.3, -0.01, 2.0, 0.04}, MX_CLASS_cyl},
      {NewCone(centre, axis, 0.02, 0.4), {0.0, 0.0, 1.9, 0.05}, MX_CLASS_cone},
      {NewSphere(centre, 0.03), {0.2, -0.9, 1.7, 0.6}, MX_CLASS_sphere},
      {NewTorus(centre, axis, 0.05, 0.012), {0.1, 0.4, 1.6, 2.6}, MX_CLASS_torus},
  };
  for (const int version :
       {Release(37, 0, 0), Release(34, 0, 0), Release(31, 0, 0), Release(15, 0, 0)}) {
    // Set before Search, so that sampling and choice both run at this release.
    simplifier_.version = version;
    for (const auto& [exact, box, expected] : cases) {
      SCOPED_TRACE(testing::Message() << expected << " at " << version);
      const Found found = Search(SurfAsSpline(exact, box));
      ASSERT_NE(found.surf, 0);
      EXPECT_EQ(AskEntityClass(found.surf), expected);
      EXPECT_LT(GreatestGap(exact, found.surf), 1e-7);
    }
  }
}

TEST_F(SampleSearch, FindsSweptAndSpunFormsOfSplines) {
  const MX_VECTOR_t origin = random_.Point();
  const auto frame = [&](double x, double y, double z) {
    return origin + x * kX + y * kY + z * kZ;
  };
  const MX_CURVE_t wave = NewBCurve({frame(0, 0.02, 0), frame(0.01, 0.03, 0), frame(0.02, 0.02, 0),
                                     frame(0.03, 0.035, 0), frame(0.04, 0.025, 0)});
  // Less than half a turn: a plane through the axis meets a whole turn twice, and then there is no
  // one profile.
  const struct {
    const char* name;
    MX_SURF_t exact;
    MX_UVBOX_t box;
    MX_CLASS_t expected;
  } cases[] = {{"swept", NewSwept(wave, {0.2, 0.3, 1.0}), {0, -0.02, 1, 0.03}, MX_CLASS_swept},
               {"spun", NewSpun(wave, origin, kX), {0, 0.3, 1, 2.3}, MX_CLASS_spun}};
  for (const auto& [name, exact, box, expected] : cases) {
    SCOPED_TRACE(name);
    const MX_SURF_t spline = SurfAsSpline(exact, box);
    const Found found = Search(spline);
    ASSERT_NE(found.surf, 0);
    EXPECT_EQ(AskEntityClass(found.surf), expected);
    EXPECT_LT(GreatestGap(spline, found.surf), kTolerance);
    EXPECT_TRUE(NormalsAgree(spline, found.surf));
    // The wave is no analytic profile, so with swept and spun forms ruled out nothing is left to
    // find.
    EXPECT_EQ(Search(spline, SurfSearchMode::kAnalyticOnly).surf, 0);
  }
}

TEST_F(SampleSearch, SweptInputsGetOnlyAnalyticCandidates) {
  const MX_CURVE_t wave =
      NewBCurve({{0, 0.02, 0}, {0.01, 0.03, 0}, {0.02, 0.02, 0}, {0.03, 0.035, 0}});
  const MX_SURF_t wavy = NewSwept(wave, kZ);
  SurfSampleSet samples;
  ASSERT_TRUE(SampleSurfGridForSimplify(simplifier_, wavy, {0, 0, 1, 0.05}, samples));
  MX_SURF_t surf = 0;
  bool sense = false;
  EXPECT_FALSE(simplifier_.SimplifySurf(samples, SurfSearchMode::kAnyCandidate, surf, sense));

  // The same kind of input does simplify when its profile is round: a spline of a 2 radian arc of
  // radius 0.03, swept along z, fits a cylinder.
  const MX_SURF_t round = NewSwept(CurveAsSpline(NewCircle(kOrigin, kZ, 0.03), {0, 2}), kZ);
  SurfSampleSet roundSamples;
  ASSERT_TRUE(SampleSurfGridForSimplify(simplifier_, round, {0, 0, 2, 0.05}, roundSamples));
  ASSERT_TRUE(simplifier_.SimplifySurf(roundSamples, SurfSearchMode::kAnyCandidate, surf, sense));
  EXPECT_EQ(AskEntityClass(surf), MX_CLASS_cyl);
  // Unlike the spun input further down, a swept one gives no exact axis.
  EXPECT_FALSE(roundSamples.axisExact);
}

TEST_F(SampleSearch, LeavesAWavySurfaceAloneWithNothingMade) {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    rows.emplace_back();
    for (int j = 0; j < 6; ++j) {
      // The control heights reach nearly 0.004, some 400 times the tolerance, so no simple surface
      // comes near enough.
      rows.back().push_back({0.02 * i, 0.02 * j, 0.004 * std::sin(1.7 * i) * std::cos(2.3 * j)});
    }
  }
  const MX_SURF_t wavy = NewBSurface(rows);
  // Taken once the spline exists, so a later difference could only be left by the search.
  const std::uint64_t before = Digest();
  EXPECT_EQ(Search(wavy).surf, 0);
  EXPECT_EQ(Digest(), before);
}

TEST_F(SampleSearch, RefusesAnalyticAndUnsampledSurfaces) {
  SurfSampleSet samples;
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kZ, 0.01);
  EXPECT_FALSE(SampleSurfGridForSimplify(simplifier_, cylinder, SurfBox(cylinder), samples));
  // The refusal still records the class in the set.
  EXPECT_EQ(samples.surfClass, MX_CLASS_cyl);
  // The set carries over between the two calls: the same call repeated answers true, so the order
  // of these checks matters.
  EXPECT_TRUE(SampleSurfGridForSimplify(simplifier_, cylinder, SurfBox(cylinder), samples));

  // A record that was never sampled is refused at every behaviour, not read out of range.
  for (const int version : {kCurrentBehaviour, Release(26, 0, 0)}) {
    SurfSampleSet blank;
    blank.surf = cylinder;
    MX_SURF_t surf = 0;
    bool sense = false;
    EXPECT_FALSE(VHL_SurfSimplifier(kTolerance, version)
                     .SimplifySurf(blank, SurfSearchMode::kAnyCandidate, surf, sense));
    EXPECT_EQ(surf, 0);
  }
}

TEST_F(SampleSearch, SpunSurfacesKeepTheirOwnAxis) {
  // The line runs from radius 0.02 to 0.03 over a height of 0.05, so the spun surface is a cone
  // whose radius grows by 0.01 / 0.05 = 0.2 per unit of height.
  const MX_SURF_t spun = NewSpun(NewLine({0.02, 0, 0}, {0.03, 0, 0.05}), {0, 0, 0}, kZ);
  SurfSampleSet samples;
  // 5 radians is more than half a turn, which the spun spline above has to stay under; here the
  // surface brings its own axis, so the wide box does no harm.
  ASSERT_TRUE(SampleSurfGridForSimplify(simplifier_, spun, {0, 0, 0.05, 5}, samples));
  EXPECT_TRUE(samples.axisTried && samples.axisValid && samples.axisExact);
  EXPECT_THAT(samples.axisDir, IsAt(kZ));
  MX_SURF_t surf = 0;
  bool sense = false;
  ASSERT_TRUE(simplifier_.SimplifySurf(samples, SurfSearchMode::kAnyCandidate, surf, sense));
  EXPECT_EQ(AskEntityClass(surf), MX_CLASS_cone);
  EXPECT_LT(GreatestGap(spun, surf), 1e-7);
}

}  // namespace
}  // namespace mendrix
