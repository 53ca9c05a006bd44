/*
 * Refits existing surfaces and faces with new ones, and checks the class, the distance and the
 * sense of the result. Depending on the release asked for, a patch comes back as an analytic
 * surface or as a spline. Faces add the question of whether the new normal agrees with the outward
 * one, which is put to a vote of sample points. A refit that cannot answer it must fail and leave
 * the model as it was. The last test pins the refitted forms to stored numbers, read out as a flat
 * list by FormOf.
 */
#include "core/fit/surface_refit.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include <vormel/analytic.h>

#include "kernel/common/entity.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/evaluation.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::AskEntityClass;

constexpr double kTolerance = 1e-4;
// A release at which the refit still gives a spline for a cone but already recognises the other
// four classes.
constexpr int kBoxSeeded = Release(32, 0, 0);

using SurfaceRefit = OperationTest;

TEST_F(SurfaceRefit, PatchesGiveBackTheirShapeOrASpline) {
  const MX_UVBOX_t box{0.1, 0.1, 0.9, 0.9};
  const MX_SURF_t sphere = NewSphere(kX, 0.5);
  const struct {
    MX_SURF_t old;
    int behaviour;
    MX_CLASS_t expected;
  } cases[] = {{NewPlane(kX, kZ), kCurrentBehaviour, MX_CLASS_plane},
               {NewCylinder(kX, kZ, 0.5), kCurrentBehaviour, MX_CLASS_cyl},
               {sphere, kCurrentBehaviour, MX_CLASS_sphere},
               {NewTorus(kX, kZ, 0.5, 0.1), kCurrentBehaviour, MX_CLASS_torus},
               {NewCone(kX, kZ, 0.5, 0.2), kCurrentBehaviour, MX_CLASS_cone},
               {NewPlane(kX, kZ), kBoxSeeded, MX_CLASS_plane},
               {NewCylinder(kX, kZ, 0.5), kBoxSeeded, MX_CLASS_cyl},
               {sphere, kBoxSeeded, MX_CLASS_sphere},
               {NewTorus(kX, kZ, 0.5, 0.1), kBoxSeeded, MX_CLASS_torus},
               {sphere, Release(27, 0, 0), MX_CLASS_bsurf},
               {NewCone(kX, kZ, 0.5, 0.2), kBoxSeeded, MX_CLASS_bsurf}};
  for (const auto& [old, behaviour, expected] : cases) {
    SCOPED_TRACE(testing::Message() << expected << " at " << behaviour);
    MX_SURF_t surf = 0;
    bool sense = false;
    ASSERT_TRUE(RefitSurfaceByGrid(old, box, kTolerance, behaviour, surf, &sense));
    EXPECT_EQ(AskEntityClass(surf), expected);
    // The curved classes must come back with the sense of the original. A plane or a spline may be
    // turned either way, so for those the flag is not checked.
    EXPECT_TRUE(sense || expected == MX_CLASS_plane || expected == MX_CLASS_bsurf);
    Points points;
    // Starts far above the tolerance, so a query that sets nothing cannot pass.
    double gap = 1.0;
    // The gap is measured from 49 points of the old surface to the new one, which works whatever
    // class came back.
    ToMXApi::Surf::EvalGrid(old, 7, 7, box, points);
    ToMXApi::Geom::RangeVectorMany(surf, points, gap);
    EXPECT_LT(gap, kTolerance);
  }
}

TEST_F(SurfaceRefit, FacesKeepTheirOutwardNormals) {
  // Meant for planes only, whose normal is the same everywhere, so one parameter pair is enough.
  const auto facesUp = [](MX_SURF_t plane) {
    MX_VECTOR_t normal{};
    ToMXApi::Surf::EvalNormal(plane, {0, 0}, normal);
    return normal.z > 0;
  };
  const MX_FACE_t bottom = Faces(Block()).front();
  const MX_FACE_t tilted = Faces(Rotate(Block(), {{0.1, 0.2, 0}, UnitVector({1, 2, 3})}, 0.7))[2];
  const MX_FACE_t upward = Faces(RectangleSheet(0.1, 0.02, {0.2, 0, 0})).front();
  for (const int behaviour : {kBoxSeeded, kCurrentBehaviour}) {
    SCOPED_TRACE(behaviour);
    MX_SURF_t surf = 0;
    bool sense = false;
    ASSERT_TRUE(RefitFaceSurface(bottom, kTolerance, behaviour, surf, sense));
    // The bottom's outward normal points down, so the sense is true exactly when the new plane's
    // normal does not point up. The plane itself may be turned either way.
    EXPECT_EQ(sense, !facesUp(surf));
    // Uses a fixed earlier release whatever the loop's behaviour is: this small sheet must come
    // back as a plane there too.
    ASSERT_TRUE(RefitFaceSurface(upward, kTolerance, Release(28, 0, 0), surf, sense));
    EXPECT_EQ(AskEntityClass(surf), MX_CLASS_plane);
    ASSERT_TRUE(RefitFaceSurface(tilted, kTolerance, behaviour, surf, sense));
    EXPECT_EQ(AskEntityClass(surf), MX_CLASS_plane);
    EXPECT_LT(GreatestGap(SurfOf(tilted), surf), 1e-9);

    std::vector<bool> senses;
    // One surface serves both faces, whose outward normals are opposed. The senses come in the
    // order of the faces, and exactly one of them is true.
    ASSERT_TRUE(RefitFaceSurfaceOnGrid({bottom, upward}, kTolerance, behaviour, surf, &senses));
    EXPECT_EQ(senses, (std::vector<bool>{!facesUp(surf), facesUp(surf)}));
  }
  bool sense = false;
  // The plane's normal is at a right angle to the face's, so neither sense can be chosen and the
  // check fails.
  EXPECT_FALSE(CheckFitAgainstFace(bottom, {kOrigin}, NewPlane(kOrigin, kX), sense));
}

TEST_F(SurfaceRefit, AFitWhoseSenseCannotBeToldIsNotLeftBehind) {
  const MX_FACE_t bottom = Faces(Block()).front();
  const MX_SURF_t old = SurfOf(bottom);
  const MX_UVBOX_t box{0.1, 0.1, 0.9, 0.9};
  // The three entry points take different arguments, so each is wrapped to look the same to the
  // loop, which then puts them all through one set of checks.
  const struct {
    const char* name;
    std::function<bool(MX_SURF_t&)> refit;
  } cases[] = {{"face",
                [&](MX_SURF_t& surf) {
                  bool sense = false;
                  return RefitFaceSurface(bottom, kTolerance, kCurrentBehaviour, surf, sense);
                }},
               {"grid",
                [&](MX_SURF_t& surf) {
                  bool sense = false;
                  return RefitSurfaceByGrid(old, box, kTolerance, kCurrentBehaviour, surf, &sense);
                }},
               {"faces", [&](MX_SURF_t& surf) {
                  std::vector<bool> senses;
                  const bool refitted = RefitFaceSurfaceOnGrid({bottom}, kTolerance,
                                                               kCurrentBehaviour, surf, &senses);
                  // A failed refit must not hand back senses for some of the faces.
                  EXPECT_TRUE(senses.empty());
                  return refitted;
                }}};
  for (const auto& [name, refit] : cases) {
    SCOPED_TRACE(name);
    // Taken before the failure is set up. The digest after the refit must equal it, which shows
    // that a surface made along the way was removed again.
    const std::uint64_t before = Digest();
    Fail("MX_SURF_eval_with_normal", MX_ERROR_failed, {.times = kAlways});
    // Starts as something other than null, so the check below proves that the refit resets it.
    MX_SURF_t surf = 1;
    EXPECT_FALSE(refit(surf));
    // A count above zero shows that the refit reached the failing call and did not give up earlier
    // for some other reason. Clearing also lets the next case start afresh.
    EXPECT_GT(ClearFailures(), 0);
    EXPECT_EQ(surf, MX_ENTITY_null);
    EXPECT_EQ(Digest(), before);
  }
}

TEST_F(SurfaceRefit, SenseIsTheVerdictOfAClearMajority) {
  const MX_FACE_t bottom = Faces(Block()).front();
  const MX_SURF_t ball = NewSphere(kOrigin, 1.0);
  // Above the ball's equator its normal points up, below it down, and on it across the face's.
  const auto vote = [&](int up, int down, int across, bool& sense) {
    Points points;
    for (int i = 0; i < up + down + across; ++i) {
      // The first points go above the equator, the next below it and the rest on it. With 7, 0 and
      // 3, for instance, numbers 0 to 6 get height 0.5 and 7 to 9 get height 0.
      const double height = i < up ? 0.5 : (i < up + down ? -0.5 : 0.0);
      points.push_back({0.1 + 0.05 * i, 0.03 * i, height});
    }
    return CheckFitAgainstFace(bottom, points, ball, sense);
  };
  bool upward = false;
  // A unanimous vote fixes which value of the flag stands for an upward normal on this face; the
  // rows below are read relative to it.
  ASSERT_TRUE(vote(10, 0, 0, upward));
  const struct {
    int up, down, across;
    std::optional<bool> agrees;
  } cases[] = {{9, 1, 0, true},  {1, 9, 0, false},        {7, 3, 0, true},
               {3, 7, 0, false}, {6, 4, 0, std::nullopt}, {4, 6, 0, std::nullopt},
               {7, 0, 3, true},  {0, 7, 3, false},        {6, 0, 4, std::nullopt}};
  for (const auto& [up, down, across, agrees] : cases) {
    SCOPED_TRACE(testing::Message() << up << " up, " << down << " down, " << across << " across");
    bool sense = false;
    ASSERT_EQ(vote(up, down, across, sense), agrees.has_value());
    if (agrees) {
      // Where the row expects the upward verdict the flag must equal that of the unanimous vote,
      // and where it expects the downward one it must be the opposite.
      EXPECT_EQ(sense, *agrees == upward);
    }
  }
}

// The form of an analytic surface as a list of numbers: location, axis, reference direction, then
// the radii and the angle.
std::vector<double> FormOf(MX_SURF_t surf) {
  // The placement fills entries 0 to 8, so the first size is always entry 9 and a second one is
  // entry 10. IsLength relies on these positions.
  const auto place = [](const MX_PLACEMENT_t& p, std::initializer_list<double> sizes) {
    std::vector<double> values{p.location.x,      p.location.y,      p.location.z,
                               p.axis.x,          p.axis.y,          p.axis.z,
                               p.ref_direction.x, p.ref_direction.y, p.ref_direction.z};
    values.insert(values.end(), sizes);
    return values;
  };
  switch (AskEntityClass(surf)) {
    case MX_CLASS_cyl: {
      MX_CYL_form_t form{};
      MX_CYL_ask(surf, &form);
      return place(form.placement, {form.radius});
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      MX_SPHERE_ask(surf, &form);
      return place(form.placement, {form.radius});
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t form{};
      MX_TORUS_ask(surf, &form);
      return place(form.placement, {form.major_radius, form.minor_radius});
    }
    case MX_CLASS_cone: {
      MX_CONE_form_t form{};
      MX_CONE_ask(surf, &form);
      return place(form.placement, {form.radius, form.half_angle});
    }
    // Other classes, such as planes and splines, give an empty list.
    default: return {};
  }
}

constexpr double kSameForm = 1e-9;

// Whether a number of FormOf is a length: the location and the radii, not the directions or a
// cone's angle.
bool IsLength(std::size_t i, MX_CLASS_t surfClass) {
  // Entry 10 is the minor radius for a torus, which is a length, but the half angle for a cone.
  return i < 3 || (i >= 9 && !(surfClass == MX_CLASS_cone && i == 10));
}

// Work on the cost of a refit must not move what it finds: each class, from a cubic spline that
// lies within 1e-7 of a patch of a tilted surface off the origin, keeps the form it was refitted
// to when this was written, which the spline's small misfit has moved off the exact one.
TEST_F(SurfaceRefit, RefitsKeepTheirFormsToTheLastDigits) {
  const MX_VECTOR_t axis = UnitVector({0.3, -0.4, 1.0});
  const MX_VECTOR_t centre{0.12, -0.07, 0.05};
  const struct {
    MX_SURF_t old;
    MX_UVBOX_t box;
    MX_CLASS_t expected;
    // The numbers also pin choices that the shape leaves open. The cylinder's location has slid
    // along its axis, by about 0.0134 times (0.3, -0.4, 1.0) from the centre, and the torus has
    // its axis reversed.
    std::vector<double> form;
  } cases[] = {
      {NewCylinder(centre, axis, 0.04),
       {0.2, 0.0, 2.0, 0.03},
       MX_CLASS_cyl,
       {0.12402491870071125, -0.075366570453066925, 0.063416406039808304, 0.26832815729997483,
        -0.35777087639996635, 0.89442719099991586, -0.43696164773755719, -0.87266818963872761,
        -0.21797878153422384, 0.040000002182470157}},
      {NewSphere(centre, 0.05),
       {0.3, -0.6, 2.2, 0.9},
       MX_CLASS_sphere,
       {0.11999999331814493, -0.070000020109508412, 0.049999999089829203, -0.055246408331485447,
        -0.16626791510428193, 0.98453177438483208, -0.94898461935558653, 0.3153223623952679, 0,
        0.050000008910995396}},
      {NewTorus(centre, axis, 0.06, 0.015),
       {0.1, 0.5, 1.9, 2.5},
       MX_CLASS_torus,
       {0.11999999002221594, -0.070000006484658012, 0.049999986890675446, -0.26832816479622601,
        0.35777086437213634, -0.8944271935621726, -0.52048810151550617, -0.83512979771141871,
        -0.17790547252760072, 0.060000002500248943, 0.015000009294383875}},
      {NewCone(centre, axis, 0.03, 0.4),
       {0.4, 0.0, 2.4, 0.02},
       MX_CLASS_cone,
       {0.11999999815822088, -0.070000005187551867, 0.049999995336857499, 0.26832814196633104,
        -0.3577709636725942, 0.89442716069095296, -0.16373405925047746, -0.93190507435814385,
        -0.3236419166716567, 0.029999999564714695, 0.40000000899577259}},
  };
  for (const auto& [old, box, expected, form] : cases) {
    SCOPED_TRACE(expected);
    const MX_SURF_t spline = SurfAsSpline(old, box, SplineKind::kPolynomial);
    MX_SURF_t surf = 0;
    // The spline covers only the patch, so its own whole box is refitted, not the box of the
    // original surface.
    ASSERT_TRUE(RefitSurfaceByGrid(spline, SurfBox(spline), kTolerance, kCurrentBehaviour, surf));
    ASSERT_EQ(AskEntityClass(surf), expected);
    const std::vector<double> found = FormOf(surf);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(found.size(), form.size());
    // Relative to each number, or where it nears 0, to the largest length of the form for a
    // length and to 1 for a part of a unit direction.
    double size = 0.0;
    // Finds the largest length, which for the cylinder is its x location of about 0.124. Its
    // lengths may then be off by 1.24e-10, and its directions by 1e-9.
    for (std::size_t i = 0; i < form.size(); ++i) {
      if (IsLength(i, expected)) size = std::max(size, std::abs(form[i]));
    }
    for (std::size_t i = 0; i < form.size(); ++i) {
      const double scale = IsLength(i, expected) ? size : 1.0;
      // The larger of the two keeps the margin above zero for a number that is exactly 0, such as
      // the last direction entry of the sphere, which gets 1e-9.
      EXPECT_NEAR(found[i], form[i], kSameForm * std::max(std::abs(form[i]), scale))
          << "number " << i;
    }
  }
}

}  // namespace
}  // namespace mendrix
