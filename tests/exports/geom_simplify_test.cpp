// MND_GEOM_simplify, through the shared library alone: analytic surfaces and curves recovered from
// splines in random poses, with their parameters and sense.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <mendrix/mendrix.h>
#include <vormel/analytic.h>
#include <vormel/entity.h>
#include <vormel/geom.h>
#include <vormel/range.h>

#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/space.h"

namespace {

using namespace support;
using namespace support::space;

// Serves both as the tolerance handed to the call and as the bound on the gaps measured
// afterwards. The smallest radius tested is 0.01, a thousand times larger.
constexpr double kTolerance = 1e-5;

// The length of the cross product of two unit vectors is the sine of their angle, so opposite
// directions count as the same line and the result lies between 0 and pi/2. Rounding can push that
// length just above 1, where asin would give NaN; hence the cap.
double AngleBetweenLines(Vector a, Vector b) {
  return std::asin(std::min(1.0, Length(Cross(Unit(a), Unit(b)))));
}

// With a unit axis, the cross product keeps just the part of the offset that is square to the
// line: for the offset (3, 4, 0) and the axis (1, 0, 0) the result is 4. Sliding p along the axis
// changes nothing.
double DistanceFromLine(Vector p, Vector origin, Vector axis) {
  return Length(Cross(p - origin, Unit(axis)));
}

// A frame in a random pose, the same in every run.
struct Pose {
  Vector location;
  // Of unit length, as RandomPoses makes it.
  Vector axis;
};

// The generator is seeded afresh in each call, so RandomPoses(1) gives the first pose of
// RandomPoses(4).
std::vector<Pose> RandomPoses(int count) {
  std::mt19937 random(20261228);
  std::uniform_real_distribution<double> coordinate(-0.05, 0.05), direction(-1.0, 1.0);
  std::vector<Pose> poses;
  for (int i = 0; i < count; ++i) {
    // Braced initialisers are evaluated from left to right, which fixes the order of the draws. In
    // plain function arguments that order would be open and the poses could differ between
    // compilers.
    poses.push_back({{coordinate(random), coordinate(random), coordinate(random)},
                     Unit({direction(random), direction(random), direction(random)})});
  }
  return poses;
}

class GeomSimplify : public KernelTest {
 protected:
  // A geom of 0 means that nothing simpler was found, and it stays 0 if the call does not write
  // its output.
  struct Result {
    int code = -1;
    MX_GEOM_t geom = 0;
    bool sameSense = false;
  };
  // Runs with whatever options_ holds at that moment, so a test changes the fields between calls.
  // The sense starts as false, which means that a true sameSense can only have been written by the
  // call.
  Result Simplify(MX_GEOM_t geom) {
    Result result;
    MX_LOGICAL_t sense = MX_LOGICAL_false;
    result.code = MND_GEOM_simplify(geom, &options_, &result.geom, &sense);
    result.sameSense = sense == MX_LOGICAL_true;
    return result;
  }
  // Whether the normals of the two surfaces agree at the middle of the first one's box.
  static bool NormalsAgree(MX_SURF_t spline, MX_SURF_t analytic) {
    const MX_UVBOX_t box = SurfBox(spline);
    const MX_UV_t middle{(box.umin + box.umax) / 2, (box.vmin + box.vmax) / 2};
    const Vector p = SurfPoint(spline, middle);
    // The two surfaces are parametrised differently, so the uv of the spline means nothing on the
    // analytic surface. The nearest point to p supplies the parameters there.
    const MX_GEOM_range_vector_o_t options{.o_t_version = 2};
    MX_RANGE_result_t found = MX_RANGE_not_found;
    MX_RANGE_record_t nearest{};
    EXPECT_OK(MX_GEOM_range_vector(analytic, p, &options, &found, &nearest));
    const MX_UV_t onAnalytic{nearest.end.parameters[0], nearest.end.parameters[1]};
    // The surfaces nearly coincide at p, so their normals are almost parallel or almost opposite
    // and the sign of the product settles it.
    return Dot(SurfNormal(spline, middle), SurfNormal(analytic, onAnalytic)) > 0;
  }

  // Simplifies the surface and expects the given class, within the tolerance of it and with the
  // sense that its normals give.
  Result ExpectSimplifiedInto(MX_SURF_t surf, MX_CLASS_t surfClass, double tolerance) {
    const Result result = Simplify(surf);
    EXPECT_OK(result.code);
    EXPECT_NE(result.geom, 0);
    // The expectations above record a failure but do not stop, so without this return the checks
    // below would run on a missing entity.
    if (result.code != MX_ERROR_none || result.geom == 0) return result;
    EXPECT_EQ(ClassOf(result.geom), surfClass);
    // Measured from the given surface to the result and not back, because a plane or cylinder runs
    // on beyond the patch it came from.
    EXPECT_LT(GreatestGap(surf, result.geom), tolerance);
    EXPECT_EQ(result.sameSense, NormalsAgree(surf, result.geom));
    return result;
  }

  // GoogleTest builds a new fixture for each test, so a change made here by one test does not
  // reach the next.
  MND_GEOM_simplify_o_t options_ = MND_GEOM_simplify_o_defaults;
};

TEST_F(GeomSimplify, RecoversEachAnalyticSurfaceFromSplinesInRandomPoses) {
  // The cubic splines lie within 1e-7 of the surfaces, but their normals stray by up to 5e-5,
  // which the cone and torus tests hold to a tenth of the tolerance.
  for (const auto& [kind, tolerance] :
       {std::pair{SplineKind::kExact, kTolerance}, std::pair{SplineKind::kPolynomial, 1e-3}}) {
    // At 1e-3 a tenth of the tolerance is 1e-4, which leaves room for normals that stray by 5e-5.
    // At kTolerance it would be 1e-6, and the polynomial cones and tori would miss it.
    options_.tolerance = tolerance;
    for (const Pose& pose : RandomPoses(4)) {
      const struct {
        const char* name;
        MX_SURF_t exact;
        MX_CLASS_t surfClass;
      } cases[] = {
          {"plane", NewPlane(pose.location, pose.axis), MX_CLASS_plane},
          {"cylinder", NewCylinder(pose.location, pose.axis, 0.02), MX_CLASS_cyl},
          {"cone", NewCone(pose.location, pose.axis, 0.05, 0.4), MX_CLASS_cone},
          {"sphere", NewSphere(pose.location, 0.03), MX_CLASS_sphere},
          {"torus", NewTorus(pose.location, pose.axis, 0.05, 0.01), MX_CLASS_torus},
      };
      for (const auto& [name, exact, surfClass] : cases) {
        SCOPED_TRACE(name);
        SCOPED_TRACE(kind == SplineKind::kExact ? "exact" : "polynomial");
        const MX_SURF_t spline = AsSpline(exact, kind);
        const Result result = ExpectSimplifiedInto(spline, surfClass, tolerance);
        // Two kinds of spline, four poses and five surfaces make 40 rounds, so the geometry of
        // each round is deleted before the next one.
        MX_ENTITY_delete(1, &result.geom);
        MX_ENTITY_delete(1, &spline);
        MX_ENTITY_delete(1, &exact);
      }
    }
  }
}

TEST_F(GeomSimplify, GivesTheRadiiAndAxesOfTheSurfaces) {
  options_.tolerance = kTolerance;
  const Pose pose = RandomPoses(1)[0];
  const Result cylinder = Simplify(AsSpline(NewCylinder(pose.location, pose.axis, 0.02)));
  MX_CYL_form_t cyl{};
  ASSERT_OK(MX_CYL_ask(cylinder.geom, &cyl));
  EXPECT_NEAR(cyl.radius, 0.02, kTolerance);
  // Compared as lines, since an axis pointing the other way describes the same cylinder.
  EXPECT_LT(AngleBetweenLines(cyl.placement.axis, pose.axis), 1e-6);
  // The location may be any point of the axis, so its distance from the axis line is tested and
  // not its distance from pose.location.
  EXPECT_LT(DistanceFromLine(cyl.placement.location, pose.location, pose.axis), kTolerance);

  const Result cone = Simplify(AsSpline(NewCone(pose.location, pose.axis, 0.05, 0.4)));
  MX_CONE_form_t found{};
  ASSERT_OK(MX_CONE_ask(cone.geom, &found));
  // The radius of a cone depends on where along the axis its location lies, so the angle and the
  // axis are compared and the radius is not.
  EXPECT_NEAR(found.half_angle, 0.4, 1e-6);
  EXPECT_LT(AngleBetweenLines(found.placement.axis, pose.axis), 1e-6);

  const Result torus = Simplify(AsSpline(NewTorus(pose.location, pose.axis, 0.05, 0.01)));
  MX_TORUS_form_t ring{};
  ASSERT_OK(MX_TORUS_ask(torus.geom, &ring));
  EXPECT_NEAR(ring.major_radius, 0.05, kTolerance);
  EXPECT_NEAR(ring.minor_radius, 0.01, kTolerance);
  // The centre of a torus is a single point, unlike the location of a cylinder, so it can be
  // compared directly. The same goes for the sphere below.
  EXPECT_LT(Distance(ring.placement.location, pose.location), kTolerance);

  const Result sphere = Simplify(AsSpline(NewSphere(pose.location, 0.03)));
  MX_SPHERE_form_t ball{};
  ASSERT_OK(MX_SPHERE_ask(sphere.geom, &ball));
  EXPECT_NEAR(ball.radius, 0.03, kTolerance);
  EXPECT_LT(Distance(ball.placement.location, pose.location), kTolerance);
}

TEST_F(GeomSimplify, TellsTheSenseOfAReversedSurface) {
  // Rows taken the other way round turn the spline's normal towards the axis.
  const MX_SURF_t outward = AsSpline(NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02));
  BSurfData data = BSurfDataOf(outward);
  std::reverse(data.vertices.begin(), data.vertices.end());
  // The weights belong to the vertices at the same places, so they have to be turned round in the
  // same way or the surface would change its shape.
  std::reverse(data.weights.begin(), data.weights.end());
  const double low = data.uKnots.front(), high = data.uKnots.back();
  std::reverse(data.uKnots.begin(), data.uKnots.end());
  // Reversing alone leaves the knots descending. Mirroring them in their range makes them ascend
  // again with the spacings swapped: 0, 1, 4 becomes 4, 1, 0 and then 0, 3, 4.
  for (double& knot : data.uKnots) knot = low + high - knot;
  const MX_SURF_t inward = NewBSurfOf(data);
  EXPECT_TRUE(Simplify(outward).sameSense);
  const Result result = Simplify(inward);
  ASSERT_NE(result.geom, 0);
  EXPECT_FALSE(result.sameSense);
  // Checks the reported sense against the geometry itself, so the test does not rest on the
  // reversal having had the intended effect.
  EXPECT_EQ(NormalsAgree(inward, result.geom), result.sameSense);
}

TEST_F(GeomSimplify, TurnsSweptAndSpunSurfacesOfLinesAndCirclesIntoAnalyticOnes) {
  options_.tolerance = kTolerance;
  // Lines as straight B-curves, so that the surfaces are bounded.
  const MX_CURVE_t line = NewBCurve({{0.03, 0, 0}, {0.03, 0.01, 0.04}});
  const MX_CURVE_t upright = NewBCurve({{0.03, 0, 0}, {0.03, 0, 0.04}});
  // Lies in the xz plane, 0.05 from the z axis. Sweeping it along y, its normal, gives a cylinder,
  // and spinning it about z gives a torus with radii 0.05 and 0.01.
  const MX_CURVE_t circle = NewCircle({0.05, 0, 0}, {0, 1, 0}, 0.01);
  // Centred on the axis of the spin, so it sweeps out a sphere of radius 0.02 and not a torus.
  const MX_CURVE_t meridian = NewCircle({0, 0, 0}, {0, 1, 0}, 0.02);
  // The class follows from how each line lies to the axis. The upright one keeps x = 0.03 and
  // gives a cylinder, while the slanted one goes from radius 0.01 to 0.04 over a height of 0.04
  // and gives a cone.
  const struct {
    const char* name;
    MX_SURF_t surf;
    MX_CLASS_t surfClass;
  } cases[] = {
      {"swept line", NewSwept(line, {1, 0, 0}), MX_CLASS_plane},
      {"swept circle", NewSwept(circle, {0, 1, 0}), MX_CLASS_cyl},
      {"spun upright line", NewSpun(upright, {0, 0, 0}, {0, 0, 1}), MX_CLASS_cyl},
      {"spun slanted line",
       NewSpun(NewBCurve({{0.01, 0, 0}, {0.04, 0, 0.04}}), {0, 0, 0}, {0, 0, 1}), MX_CLASS_cone},
      {"spun circle", NewSpun(circle, {0, 0, 0}, {0, 0, 1}), MX_CLASS_torus},
      {"spun meridian", NewSpun(meridian, {0, 0, 0}, {0, 0, 1}), MX_CLASS_sphere},
  };
  for (const auto& [name, surf, surfClass] : cases) {
    SCOPED_TRACE(name);
    ExpectSimplifiedInto(surf, surfClass, kTolerance);
  }
}

TEST_F(GeomSimplify, FindsExtrusionsAndRevolutionsInSplines) {
  options_.tolerance = kTolerance;
  // The x of the control points goes out, in and out again, so the profile is neither a line nor a
  // circle and no analytic surface fits. It stays at positive x, clear of the axis that it is spun
  // about.
  const MX_CURVE_t wave =
      NewBCurve({{0.02, 0, 0}, {0.03, 0, 0.01}, {0.02, 0, 0.02}, {0.04, 0, 0.03}});
  const struct {
    const char* name;
    MX_SURF_t exact;
    MX_CLASS_t surfClass;
  } cases[] = {{"extrusion", NewSwept(wave, {0.2, 1, 0.1}), MX_CLASS_swept},
               {"revolution", NewSpun(wave, {0, 0, 0}, {0, 0, 1}), MX_CLASS_spun}};
  for (const auto& [name, exact, surfClass] : cases) {
    SCOPED_TRACE(name);
    // As a B-surface it no longer carries the class swept or spun, so the call has to find the
    // structure from the shape.
    const MX_SURF_t spline = AsSpline(exact);
    ExpectSimplifiedInto(spline, surfClass, kTolerance);
  }
}

TEST_F(GeomSimplify, RecoversLinesCirclesAndEllipsesFromSplinesInRandomPoses) {
  options_.tolerance = kTolerance;
  for (const Pose& pose : RandomPoses(4)) {
    // A direction square to the pose's axis. It would vanish if the axis were parallel to the
    // fixed vector, which matters when the seed or that vector is changed.
    const Vector across = Unit(Cross(pose.axis, {0.3, 0.5, 0.7}));
    const struct {
      const char* name;
      MX_CURVE_t exact;
      MX_CLASS_t curveClass;
    } cases[] = {
        {"line", NewBCurve({pose.location, pose.location + 0.05 * across}), MX_CLASS_line},
        {"circle", NewCircle(pose.location, pose.axis, 0.02), MX_CLASS_circle},
        {"ellipse", NewEllipse(pose.location, pose.axis, 0.03, 0.012), MX_CLASS_ellipse},
    };
    for (const auto& [name, exact, curveClass] : cases) {
      SCOPED_TRACE(name);
      const MX_CURVE_t spline = AsSpline(exact);
      const Result result = Simplify(spline);
      // Stops the test here, since everything below queries the returned curve.
      ASSERT_OK(result.code);
      ASSERT_NE(result.geom, 0);
      EXPECT_EQ(ClassOf(result.geom), curveClass);
      EXPECT_LT(GreatestGap(spline, result.geom), kTolerance);
      // A line is unbounded; the closed curves must also not reach beyond the spline.
      if (curveClass != MX_CLASS_line) {
        EXPECT_LT(GreatestGap(result.geom, spline), kTolerance);
      }
      // The new curve runs the way the spline does.
      const MX_INTERVAL_t interval = CurveInterval(spline);
      // Keeps away from the ends, where a closed curve meets itself, and from the middle. For an
      // interval from 2 to 4 this gives 2.6.
      const double t = interval.low + 0.3 * (interval.high - interval.low);
      const Vector p = CurvePoint(spline, t);
      // The parameters of the two curves need not match, so the tangent of the new curve is taken
      // at its point nearest to p.
      const MX_GEOM_range_vector_o_t range{.o_t_version = 2};
      MX_RANGE_result_t found = MX_RANGE_not_found;
      MX_RANGE_record_t nearest{};
      ASSERT_OK(MX_GEOM_range_vector(result.geom, p, &range, &found, &nearest));
      EXPECT_GT(Dot(CurveTangent(spline, t), CurveTangent(result.geom, nearest.end.parameters[0])),
                0);
    }
  }
}

TEST_F(GeomSimplify, SimplifiesSPCurvesOnlyWithTheirOptions) {
  const MX_SURF_t plane = AsSpline(NewPlane({0, 0, 0}, {0, 0, 1}));
  // The middle point is 1e-9 off the line v = 0.2, so the curve is almost, but not exactly,
  // straight in the parameters of the plane.
  const MX_CURVE_t alongU = NewSpCurve(plane, {{0.1, 0.2}, {0.3, 0.2 + 1e-9}, {0.5, 0.2}});
  EXPECT_EQ(Simplify(alongU).geom, 0);
  // options_ keeps just the address of this structure, so it has to outlive the calls that use it.
  const MND_SPCURVE_simplify_o_t spcurves = MND_SPCURVE_simplify_o_defaults;
  options_.spcurve_simplification = &spcurves;
  const Result result = Simplify(alongU);
  ASSERT_OK(result.code);
  EXPECT_NE(result.geom, 0);
  // The result is again a curve on a surface; it does not turn into a line in space.
  EXPECT_EQ(ClassOf(result.geom), MX_CLASS_spcurve);
}

TEST_F(GeomSimplify, LeavesAWavySurfaceAndTheGivenGeometryAlone) {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    auto& row = rows.emplace_back();
    for (int j = 0; j < 6; ++j) {
      // Points 0.02 apart with heights that vary by up to 0.005 in both directions, too uneven for
      // any of the simpler classes.
      row.push_back({0.02 * i, 0.02 * j, 0.005 * std::sin(i) * std::cos(j)});
    }
  }
  const MX_SURF_t wavy = NewBSurface(rows);
  // Taken after the surface is built, so that a difference can only come from the call.
  const auto before = Digest();
  const Result result = Simplify(wavy);
  ASSERT_OK(result.code);
  EXPECT_EQ(result.geom, 0);
  // Simplify starts the sense as false, so this shows that the call sets it to true even when it
  // returns no geometry.
  EXPECT_TRUE(result.sameSense);
  EXPECT_EQ(Digest(), before);
}

TEST_F(GeomSimplify, ReadsOnlyTheFieldsOfTheCallersLayout) {
  const MX_SURF_t spline = AsSpline(NewPlane({0, 0, 0}, {0, 0, 1}));
  // A malformed behaviour version and policy where the layout has no such field (layout 1 has
  // room for the version but ignores it).
  options_.mnd_version = -5;
  options_.thread_safety_policy = 7;
  options_.o_t_version = 1;
  EXPECT_OK(Simplify(spline).code);
  // The same options now fail on the version, which layout 2 reads. Once that is 0 the call
  // succeeds although the policy is still 7, and layout 3 then refuses the policy.
  options_.o_t_version = 2;
  EXPECT_EQ(Simplify(spline).code, MND_ERROR_invalid_version);
  options_.mnd_version = 0;
  const Result result = Simplify(spline);
  ASSERT_OK(result.code);
  EXPECT_EQ(ClassOf(result.geom), MX_CLASS_plane);
  options_.o_t_version = 3;
  EXPECT_EQ(Simplify(spline).code, MND_ERROR_bad_value);
}

TEST_F(GeomSimplify, RefusesWhatItCannotSimplify) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  // A value that no call here would return, so the last line can tell that none of the refusals
  // wrote to the output.
  MX_GEOM_t out = -7;
  MX_LOGICAL_t sense = MX_LOGICAL_false;
  // A plane is analytic already, and the call takes splines, so this is refused as the wrong kind
  // of entity and not answered with an empty result.
  EXPECT_EQ(MND_GEOM_simplify(plane, &options_, &out, &sense), MND_ERROR_wrong_entity);
  options_.o_t_version = 4;
  EXPECT_EQ(MND_GEOM_simplify(AsSpline(plane), &options_, &out, &sense), MND_ERROR_bad_value);
  // Restores a valid layout, so that the policy is the one thing wrong in the next call.
  options_ = MND_GEOM_simplify_o_defaults;
  options_.thread_safety_policy = 7;
  EXPECT_EQ(MND_GEOM_simplify(AsSpline(plane), &options_, &out, &sense), MND_ERROR_bad_value);
  EXPECT_EQ(out, -7);
}

}  // namespace
