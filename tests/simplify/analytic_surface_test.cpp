/*
 * Checks the simplifier's analytic candidates against the kernel's own surfaces. A candidate is
 * turned into a surface with a full frame, that surface is built in the kernel, and points
 * evaluated there are projected back and measured against it. The remaining tests cover how the
 * frame is chosen, what comes out for a candidate of no type, projection past a cone's apex, and
 * which radii are accepted. Locations and axes are random, so the expectations are stated relative
 * to the candidate's own frame unless a test sets it.
 */
#include "core/simplify/sampled/analytic_surface.h"

#include <numbers>

#include "core/simplify/surf_simplifier.h"
#include "kernel/common/entity.h"
#include "kernel/surf/evaluation.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using Candidate = VHL_SurfSimplifier::analytic_su_t;

class AnalyticSurface : public support::OperationTest {
 protected:
  // The radius comes before the major radius, so a torus is given by its tube first: 0.1 and 0.4
  // mean a tube of 0.1 around a circle of 0.4.
  Candidate Make(int type, double radius, double major = 0.0, double halfAngle = 0.0) {
    Candidate candidate;
    candidate.type = type;
    candidate.location = random_.Point();
    candidate.axis = random_.Direction();
    candidate.radius = radius;
    candidate.majorRadius = major;
    candidate.halfAngle = halfAngle;
    return candidate;
  }

  Random random_;
};

// The standard parameterisation is the kernel's: evaluating the made surface at (u, v) gives the
// point whose parameters are (u, v) and whose derivatives are the differences of nearby points.
TEST_F(AnalyticSurface, ParameterisesAsTheKernelSurface) {
  const Candidate candidates[] = {Make(MX_CLASS_plane, 0), Make(MX_CLASS_cyl, 0.3),
                                  Make(MX_CLASS_cone, 0.2, 0, 0.4), Make(MX_CLASS_sphere, 0.5),
                                  Make(MX_CLASS_torus, 0.1, 0.4)};
  const MX_VECTOR_t reference = random_.Point();
  for (const Candidate& candidate : candidates) {
    SCOPED_TRACE(candidate.type);
    VHL_analytic_surface surface;
    ASSERT_TRUE(VHL_SurfSimplifier::CandidateToAnalytic(candidate, surface, &reference));
    // The reference is an arbitrary point, so its part along the axis has to be removed for the
    // frame to be orthogonal.
    EXPECT_NEAR(Dot(surface.refDirection, surface.axis), 0.0, 1e-12);
    MX_SURF_t surf = 0;
    ASSERT_TRUE(CreateAnalyticSurf(surface, surf));
    EXPECT_EQ(ToMXApi::Common::AskEntityClass(surf), candidate.type);
    Points points;
    // The values stay where parameters are unique: u within half a turn either way, and v inside
    // the sphere's poles. On the cone v = -0.4 leaves a radius of 0.2 - 0.4 tan 0.4, about 0.03,
    // so the apex is not crossed.
    for (const MX_UV_t uv : {MX_UV_t{0.3, 0.2}, MX_UV_t{-1.2, 0.7}, MX_UV_t{2.5, -0.4}}) {
      MX_VECTOR_t position{};
      ASSERT_EQ(ToMXApi::Surf::Eval(surf, uv, position), 0);
      points.push_back(position);
      double u = 0, v = 0;
      ASSERT_TRUE(ProjectToCandidate(surface, position, u, v));
      EXPECT_NEAR(u, uv.u, 1e-9);
      EXPECT_NEAR(v, uv.v, 1e-9);
      MX_VECTOR_t du{}, dv{}, ahead{};
      ASSERT_TRUE(CandidateDerivatives(surface, u, v, du, dv));
      // A forward difference is off by about half the step times the second derivative, here
      // around 1e-6 or less, well inside the 1e-5 allowed.
      constexpr double kStep = 1e-6;
      ToMXApi::Surf::Eval(surf, {uv.u + kStep, uv.v}, ahead);
      EXPECT_THAT((ahead - position) / kStep, IsAt(du, 1e-5));
      ToMXApi::Surf::Eval(surf, {uv.u, uv.v + kStep}, ahead);
      EXPECT_THAT((ahead - position) / kStep, IsAt(dv, 1e-5));
    }
    double deviation = 1.0;
    ASSERT_TRUE(VHL_SurfSimplifier::CandidateDeviation(surface, points, deviation));
    EXPECT_LT(deviation, 1e-12);
    MX_VECTOR_t normal{};
    ToMXApi::Surf::EvalNormal(surf, {0.3, 0.2}, normal);
    // The normal was taken at the parameters of the first point, so this copy sits 0.01 off the
    // surface. One stray among four points must show in the deviation.
    points.push_back(points.front() + normal * 0.01);
    ASSERT_TRUE(VHL_SurfSimplifier::CandidateDeviation(surface, points, deviation));
    EXPECT_GT(deviation, 1e-3);
  }
}

TEST_F(AnalyticSurface, FramesFollowTheReferencePoint) {
  const Candidate cylinder = Make(MX_CLASS_cyl, 0.3);
  const MX_VECTOR_t off = cylinder.location + PerpendicularUnitVector(cylinder.axis);
  VHL_analytic_surface surface;
  VHL_SurfSimplifier::CandidateToAnalytic(cylinder, surface, &off);
  // The reference direction points away from the reference point, which puts the seam on the far
  // side of the surface from it.
  EXPECT_THAT(surface.refDirection, IsAt(-PerpendicularUnitVector(cylinder.axis), 1e-12));

  Candidate sphere = Make(MX_CLASS_sphere, 0.5);
  sphere.axis = kUnsetVector;
  VHL_SurfSimplifier::CandidateToAnalytic(sphere, surface, nullptr);
  EXPECT_THAT(surface.axis, IsAt(kZ));

  VHL_SurfSimplifier::CandidateToAnalytic(Candidate{}, surface, nullptr);
  EXPECT_EQ(surface.type, MX_CLASS_none);
  double deviation = 0.0;
  EXPECT_FALSE(VHL_SurfSimplifier::CandidateDeviation(surface, {}, deviation));
  // On failure the deviation is set to a huge value, so a caller that compares it with a tolerance
  // without looking at the result still turns the surface down.
  EXPECT_EQ(deviation, 10000.0);
  MX_SURF_t surf = 1;
  EXPECT_FALSE(CreateAnalyticSurf(surface, surf));
  EXPECT_EQ(surf, 0);
}

TEST_F(AnalyticSurface, ProjectsOntoTheNearestPartOfACone) {
  VHL_analytic_surface cone;
  // Here the half angle precedes the radius, the reverse of Make.
  MakeAnalyticCone(cone, kOrigin, kZ, 0.5, 0.1, nullptr);
  const double apexHeight = -0.1 / std::tan(0.5);
  double u = 1.0, v = 0.0;
  // The point lies on the axis 1.0 below the apex, which is at about -0.183. The nearest point of
  // the cone is the apex itself, where no angle is defined, so u comes out as exactly 0.
  ASSERT_TRUE(ProjectToCandidate(cone, {0, 0, apexHeight - 1.0}, u, v));
  EXPECT_EQ(u, 0.0);
  EXPECT_NEAR(v, apexHeight, 1e-12);
}

TEST_F(AnalyticSurface, CandidatesAreAcceptedByTheirRadii) {
  const VHL_SurfSimplifier simplifier(1e-5, kCurrentBehaviour);
  // Radii can fail by being too small or too large. A torus with a negative major radius passes
  // while its tube is the larger of the two in size, as 0.6 against 0.5. A cone of radius 0
  // passes, as its location is then the apex.
  const struct {
    Candidate candidate;
    bool accepted;
  } cases[] = {{Make(MX_CLASS_cyl, 0.3), true},          {Make(MX_CLASS_cyl, 5e-9), false},
               {Make(MX_CLASS_sphere, 1000.0), false},   {Make(MX_CLASS_torus, 0.6, -0.5), true},
               {Make(MX_CLASS_torus, 0.5, -0.6), false}, {Make(MX_CLASS_cone, 0, 0, 0.3), true},
               {Make(MX_CLASS_bsurf, 0.1), false}};
  for (const auto& [candidate, accepted] : cases) {
    SCOPED_TRACE(testing::Message() << candidate.type << " " << candidate.radius);
    EXPECT_EQ(simplifier.AcceptCandidate(candidate), accepted);
  }
}

}  // namespace
}  // namespace mendrix
