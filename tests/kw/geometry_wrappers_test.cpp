/*
 * Checks the curve and surface wrappers against geometry whose answers are known in closed form,
 * such as a unit circle or a flat square. A test builds kernel geometry, wraps its tag, asks the
 * wrapper and compares. To see how an error is reported, Fail names a kernel call just before the
 * wrapper is asked, so the order of those two lines matters. The error results differ by method:
 * false, zero, minus one, or an output left untouched.
 */
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include <vormel/copy.h>

#include "core/kw/curve.h"
#include "core/kw/surf.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using testing::IsEmpty;
using GeometryWrappers = OperationTest;

// Rebuilds its curve as a copy, as the spline wrappers rebuild theirs from their caches.
class CopyingCurve : public KW_Curve {
 public:
  using KW_Curve::KW_Curve;
  MX_GEOM_t CreateEntity() override {
    MX_ENTITY_t copy = 0;
    EXPECT_OK(MX_ENTITY_copy(WorkingTag(), &copy));
    return copy;
  }
};

TEST_F(GeometryWrappers, CommitDeletesOnlyWhatTheyMade) {
  const MX_CURVE_t original = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  {
    CopyingCurve wrapper(original);
    ASSERT_TRUE(wrapper.Commit());
    const MX_CURVE_t first = wrapper.WorkingTag();
    EXPECT_NE(first, original);
    // The curve replaced here was made by the first commit, so the wrapper deletes it; the
    // original came from outside and has to survive both commits.
    ASSERT_TRUE(wrapper.Commit());
    EXPECT_FALSE(Exists(first));
    EXPECT_TRUE(Exists(original));
    const MX_CURVE_t last = wrapper.WorkingTag();
    ASSERT_OK(MX_ENTITY_delete(1, &last));
  }
  KW_Curve plain(original);
  EXPECT_FALSE(plain.Commit());
  EXPECT_EQ(plain.WorkingTag(), original);
}

TEST_F(GeometryWrappers, FilterTheFaultsOfTheirGeometry) {
  // Doubles back on itself, and so crosses itself.
  const MX_CURVE_t spike = NewBCurve({{0, 0, 0}, {1, 0, 0}, {2, 1e-3, 0}, {0.5, 0, 0}});
  KW_Curve wrapper(spike);
  std::vector<FaultRecord> all, crossings, degeneracies, corrupt;
  wrapper.Check(all);
  wrapper.FindSelfIntersections(crossings);
  wrapper.FindDegeneracies(degeneracies);
  wrapper.FindCorruptState(corrupt);
  // Without a crossing, the sums below could hold trivially as 0 == 0.
  ASSERT_FALSE(crossings.empty());
  EXPECT_THAT(corrupt, IsEmpty());
  std::vector<FaultRecord> either;
  wrapper.FindSelfIntOrDegeneracies(either);
  EXPECT_EQ(either.size(), crossings.size() + degeneracies.size());
  EXPECT_EQ(all.size(), either.size());
  EXPECT_TRUE(wrapper.HasFaults());

  // A check that fails is read as no faults, although the same curve gave true just before.
  // KW_Offset::Repair takes a failed check the other way.
  Fail("MX_GEOM_check", MX_ERROR_failed);
  EXPECT_FALSE(wrapper.HasFaults());
  EXPECT_FALSE(KW_Curve(NewLine({0, 0, 0}, {1, 0, 0})).HasFaults());
}

TEST_F(GeometryWrappers, MeasureLengthsOverTheKernelsInterval) {
  const MX_CURVE_t circle = NewCircle({0, 0, 0}, {0, 0, 1}, 1.0);
  KW_Curve wrapper(circle);
  EXPECT_NEAR(wrapper.GetInterval().high - wrapper.GetInterval().low, 2 * std::numbers::pi, 1e-12);
  wrapper.SetInterval({0, 1});
  // The wrapper's interval is now {0, 1}, which would measure 1 on the unit circle; 2 pi shows
  // that Length goes by the kernel's interval instead.
  EXPECT_NEAR(wrapper.Length(), 2 * std::numbers::pi, 1e-9);
  EXPECT_NEAR(wrapper.LengthToParam(std::numbers::pi / 2), std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(wrapper.LengthFromParam(std::numbers::pi / 2), 1.5 * std::numbers::pi, 1e-9);

  double chord = 0;
  EXPECT_NEAR(wrapper.LengthToParamWithChord(std::numbers::pi / 2, chord), std::numbers::pi / 2,
              1e-9);
  // A quarter turn of radius 1 spans sqrt(1 + 1); the half turn below spans the diameter, 2.
  EXPECT_NEAR(chord, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(wrapper.LengthFromParamWithChord(std::numbers::pi, chord), std::numbers::pi, 1e-9);
  EXPECT_NEAR(chord, 2.0, 1e-12);

  // When points cannot be evaluated, the length still comes back and also stands in for the chord,
  // replacing the 2.0 left from the call before.
  Fail("MX_CURVE_eval", MX_ERROR_failed);
  EXPECT_NEAR(wrapper.LengthToParamWithChord(1.0, chord), 1.0, 1e-9);
  EXPECT_EQ(chord, wrapper.LengthToParam(1.0));
}

TEST_F(GeometryWrappers, GiveZeroOrMinusOneForLengthsThatCannotBeMeasured) {
  KW_Curve wrapper(NewBCurve({{0, 0, 0}, {1, 0, 0}}));
  // An interval that is too short or bad counts as zero length, while MX_ERROR_failed gives -1, so
  // a caller must look for a negative value before comparing lengths.
  const struct {
    MX_ERROR_t code;
    double length;
  } cases[] = {
      {MX_ERROR_interval_too_short, 0.0}, {MX_ERROR_bad_interval, 0.0}, {MX_ERROR_failed, -1.0}};
  for (const auto& [code, length] : cases) {
    SCOPED_TRACE(code);
    Fail("MX_CURVE_find_length", code);
    double chord = 0;
    EXPECT_EQ(wrapper.LengthFromParamWithChord(0.5, chord), length);
    // The chord does not depend on the failed length: from the middle of this unit line to its end
    // it is 0.5.
    EXPECT_EQ(chord, 0.5);
    Fail("MX_CURVE_find_length", code);
    EXPECT_EQ(wrapper.Length(), length);
  }
}

TEST_F(GeometryWrappers, TellWhetherACurveIsPeriodic) {
  EXPECT_TRUE(KW_Curve(NewCircle({0, 0, 0}, {0, 0, 1}, 1.0)).IsPeriodic());
  EXPECT_FALSE(KW_Curve(NewLine({0, 0, 0}, {1, 0, 0})).IsPeriodic());
}

TEST_F(GeometryWrappers, CountPlanesCylindersConesAndSpheresAsAnalytic) {
  EXPECT_TRUE(KW_Surf(SurfOf(FacesOfClass(SphereBody(), MX_CLASS_sphere)[0])).IsAnalytic());
  EXPECT_TRUE(KW_Surf(NewCylinder({0, 0, 0}, {0, 0, 1}, 1)).IsAnalytic());
  EXPECT_FALSE(KW_Surf(SurfOf(FacesOfClass(TorusBody(), MX_CLASS_torus)[0])).IsAnalytic());
  // Flat in shape but a B-surface in class: the class decides.
  EXPECT_FALSE(KW_Surf(NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}})).IsAnalytic());
}

TEST_F(GeometryWrappers, EvaluateAndProjectOnASurface) {
  KW_Surf cylinder(NewCylinder({0, 0, 0}, {0, 0, 1}, 2));
  Vector3 point;
  ASSERT_TRUE(cylinder.Eval({0, 0.5}, point));
  MX_UV_t uv{};
  ASSERT_TRUE(cylinder.Project(point, uv));
  EXPECT_NEAR(uv.u, 0.0, 1e-10);
  EXPECT_NEAR(uv.v, 0.5, 1e-10);

  MX_VECTOR_t onSurface{};
  Vector3 normal;
  ASSERT_TRUE(cylinder.EvalWithNormal({0, 0.5}, onSurface, normal));
  EXPECT_NEAR(Length(normal), 1.0, 1e-12);
  // Dividing by the radius, 2, gives the unit radial direction; the absolute value accepts a
  // normal that points in or out.
  EXPECT_NEAR(std::abs(Dot(normal, Vector3(point.x, point.y, 0) / 2)), 1.0, 1e-12);

  Fail("MX_SURF_eval", MX_ERROR_failed);
  EXPECT_FALSE(cylinder.Eval({0, 0.5}, point));
  EXPECT_EQ(Length(point), 0.0);
}

TEST_F(GeometryWrappers, SizeASurfaceByItsOrientedBox) {
  KW_Surf square(NewBSurface({{{0, 0, 0}, {0, 2, 0}}, {{2, 0, 0}, {2, 2, 0}}}));
  double size = -1;
  ASSERT_TRUE(square.NonAlignedBox(size));
  // Half the diagonal of the square, which is 2 sqrt(2) long.
  EXPECT_NEAR(size, std::sqrt(2.0), 1e-9);

  Fail("MX_SURF_ask_uvbox", MX_ERROR_failed);
  double unchanged = -1;
  EXPECT_FALSE(square.NonAlignedBox(unchanged));
  // A failure here leaves the output as it was, whereas a failed Eval sets its point to zero.
  EXPECT_EQ(unchanged, -1);
}

TEST_F(GeometryWrappers, AskTheBoxOfTheKeptSurfaceOnceAndOfOthersEachTime) {
  const MX_SURF_t square = NewBSurface({{{0, 0, 0}, {0, 2, 0}}, {{2, 0, 0}, {2, 2, 0}}});
  const MX_SURF_t small = NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}});
  const auto asked = [start = CallCount("MX_SURF_find_non_aligned_box")] {
    return CallCount("MX_SURF_find_non_aligned_box") - start;
  };
  double first = -1, again = -1, other = -1, otherAgain = -1;
  {
    const ScopedSurfSize kept(square);
    // Each call has a new wrapper, so a box that is not asked for again must come from
    // ScopedSurfSize.
    ASSERT_TRUE(KW_Surf(square).NonAlignedBox(first));
    ASSERT_TRUE(KW_Surf(square).NonAlignedBox(again));
    ASSERT_TRUE(KW_Surf(small).NonAlignedBox(other));
    ASSERT_TRUE(KW_Surf(small).NonAlignedBox(otherAgain));
  }
  EXPECT_NEAR(first, std::sqrt(2.0), 1e-9);
  EXPECT_EQ(again, first);
  EXPECT_NEAR(other, std::sqrt(0.5), 1e-9);
  EXPECT_EQ(otherAgain, other);
  // One call for the square, whose second answer is kept, and two for the small surface. Past the
  // scope the square is asked for again, which makes 4.
  EXPECT_EQ(asked(), 3);
  double after = -1;
  ASSERT_TRUE(KW_Surf(square).NonAlignedBox(after));
  EXPECT_EQ(asked(), 4);
}

}  // namespace
}  // namespace mendrix
