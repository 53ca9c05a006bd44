#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bcurve.h"
#include "geometry/bform.h"
#include "geometry/bsurface.h"
#include "geometry/closest_approach.h"
#include "geometry/coincidence.h"
#include "geometry/derived_curves.h"
#include "geometry/descent.h"
#include "geometry/extent.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"
#include "standin/geometry/samples.h"

namespace standin {
namespace {

using samples::Random;

std::vector<Vec3> Dense(const Curve& curve, Interval interval, int steps = 4000) {
  std::vector<Vec3> points;
  for (double t : EvenParams(interval, steps)) points.push_back(curve.Point(t));
  return points;
}

std::vector<Vec3> Dense(const Surface& surface, const UvBox& box) {
  std::vector<Vec3> points;
  for (double u : EvenParams(box.u, 120)) {
    for (double v : EvenParams(box.v, 120)) points.push_back(surface.Point({u, v}));
  }
  return points;
}

double Nearest(const std::vector<Vec3>& points, Vec3 position) {
  double least = kInfinity;
  for (Vec3 point : points) least = std::min(least, SquaredDistance(point, position));
  return std::sqrt(least);
}

// A part of the range, across the seam if there is one.
Interval PartOf(const ParamRange& param, Interval whole) {
  return param.periodic ? Interval{whole.At(0.7), whole.At(1.2)}
                        : Interval{whole.At(0.3), whole.At(0.8)};
}

TEST(ClosestPoint, OnCurvesIsNeverFartherThanADenseSearch) {
  Random random(9);
  for (const auto& [name, curve, whole] : samples::Curves()) {
    SCOPED_TRACE(name);
    const Interval part = PartOf(curve->Param(), whole);
    const std::vector<Vec3> all = Dense(*curve, whole), some = Dense(*curve, part);
    for (int sample = 0; sample < 100; ++sample) {
      const Vec3 on = curve->Point(random.In(whole));
      const Vec3 off = on + random.Vector(sample % 2 ? 0.1 : 0.002);
      ASSERT_LT(ClosestPoint(*curve, on).distance, 1e-12);
      ASSERT_LE(ClosestPoint(*curve, off).distance, Nearest(all, off) + 1e-12);
      const CurvePoint limited = ClosestPoint(*curve, off, part);
      ASSERT_TRUE(part.Contains(limited.t));
      ASSERT_LE(Distance(curve->Point(limited.t), off), Nearest(some, off) + 1e-12);
    }
  }
}

// An edge's interval may overrun its curve's range by a rounding; the pieces kept for such
// intervals must be those of the interval asked for, however many are asked in turn.
TEST(ClosestPoint, BeyondTheRangeSearchesThePiecesOfTheLimitsAskedFor) {
  Random random(4);
  for (const auto& [name, curve, whole] : samples::Curves()) {
    SCOPED_TRACE(name);
    std::vector<Interval> limits;
    for (int k = 1; k <= 6; ++k) limits.push_back(whole.Grown(k * 1e-15 * (1 + whole.Length())));
    std::vector<Vec3> offs;
    for (int sample = 0; sample < 6; ++sample)
      offs.push_back(curve->Point(random.In(whole)) + random.Vector(0.05));
    std::vector<CurvePoint> first;
    for (int round = 0; round < 2; ++round) {
      for (std::size_t k = 0; k < limits.size(); ++k) {
        const std::shared_ptr<const CurvePieces> pieces = curve->PiecesOver(limits[k]);
        ASSERT_FALSE(pieces->pieces.empty());
        ASSERT_EQ(pieces->pieces.front().interval.low, limits[k].low);
        ASSERT_EQ(pieces->pieces.back().interval.high, limits[k].high);
        ASSERT_EQ(pieces->pieces.size(), CutIntoPieces(*curve, limits[k]).pieces.size());
        const CurvePoint found = ClosestPoint(*curve, offs[k], limits[k]);
        if (round == 0) {
          first.push_back(found);
        } else {
          ASSERT_EQ(found.t, first[k].t);
        }
      }
    }
  }
}

// A curve keeps its pieces and arc lengths for the intervals last asked for. What comes back is
// that of the very interval asked for, its ends to the bit, whatever was asked before: a range that
// starts at zero, asked again from a negative zero, keeps the sign.
TEST(KeptCuts, AreThoseOfTheIntervalAskedForToTheBit) {
  const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  for (const auto& [name, curve, whole] : samples::Curves()) {
    SCOPED_TRACE(name);
    std::vector<Interval> asked{whole};
    if (whole.low == 0) asked.push_back({-0.0, whole.high});
    for (int k = 1; k <= 6; ++k) asked.push_back({whole.low, whole.At(k / 7.0)});
    for (int round = 0; round < 2; ++round) {
      for (const Interval interval : asked) {
        const CurvePieces cut = CutIntoPieces(*curve, interval);
        ASSERT_FALSE(cut.pieces.empty());
        EXPECT_EQ(bits(cut.pieces.front().interval.low), bits(interval.low));
        EXPECT_EQ(bits(cut.pieces.back().interval.high), bits(interval.high));
        const double length = ArcLength(*curve, interval), middle = interval.Middle();
        EXPECT_NEAR(
            length,
            ArcLength(*curve, {interval.low, middle}) + ArcLength(*curve, {middle, interval.high}),
            1e-10 * length);
        // Chords at one spacing keep a table of lengths by which others are found.
        SampleByChords(*curve, interval, {.length = length / 5});
        const double third = ParamsAtLengthFractions(*curve, interval, {1.0 / 3})[0];
        EXPECT_NEAR(ArcLength(*curve, {interval.low, third}), length / 3, kLengthResolution);
      }
    }
  }
}

TEST(ClosestPoint, OnSurfacesIsNeverFartherThanADenseSearch) {
  Random random(10);
  for (const auto& [name, surface, whole] : samples::Surfaces()) {
    SCOPED_TRACE(name);
    const UvBox part{PartOf(surface->U(), whole.u), PartOf(surface->V(), whole.v)};
    const std::vector<Vec3> all = Dense(*surface, whole), some = Dense(*surface, part);
    for (int sample = 0; sample < 60; ++sample) {
      // Some samples lie on the sides, or a hair away from them.
      const double side = sample % 2 ? 0 : 1e-5;
      const Uv uv = sample < 4 ? whole.At(sample < 2 ? side : 0.3, sample < 2 ? 0.3 : side)
                               : random.Inside(whole);
      const Vec3 on = surface->Point(uv), off = on + random.Vector(sample % 2 ? 0.1 : 0.002);
      ASSERT_LT(ClosestPoint(*surface, on).distance, 1e-11);
      ASSERT_LE(ClosestPoint(*surface, off).distance, Nearest(all, off) + 1e-12);
      const SurfacePoint limited = ClosestPoint(*surface, off, part);
      ASSERT_TRUE(part.Contains(limited.uv));
      ASSERT_LE(Distance(surface->Point(limited.uv), off), Nearest(some, off) + 1e-12);
    }
  }
}

// A row of control points moved onto its neighbour, where a double knot leaves the surface
// standing still across the row, and a side shrunk nearly to a point, which skews its whole span:
// a descent that comes to the row sees no way on, and one across the skewed span takes steps too
// short to arrive. Every point of the damaged span, and every point near it, must find a point of
// the surface at least as near as the one that it was taken from.
TEST(ClosestPoint, BesideARowOrSideThatStandsStillIsNoFartherThanWhereItWasTaken) {
  const Frame frame = Frame::About({0.01, -0.02, 0.03}, {1, 2, 3});
  BSurfaceForm fillet =
      ToBForm(Torus(frame, 0.04, 0.0017), {{5.38, kTwoPi}, {-kPi / 20, 0.55 * kPi}}).surface->form;
  // Row 2 lies at the double knot, and row 3 begins the span after it.
  fillet = fillet.With(ParamDir::kV, WithKnots(fillet.Along(ParamDir::kV), {0.4 * kPi}));
  ASSERT_EQ(fillet.v.basis.knots[3], fillet.v.basis.knots[4]);
  for (int i = 0; i < fillet.u.basis.Count(); ++i) fillet.SetVertex(i, 3, fillet.Vertex(i, 2));
  const BSurfaceForm pin =
      ToBForm(Cylinder(frame, 0.002), {{0, 1.28}, {-0.002, 0.052}}).surface->form;
  const auto shrinkSide = [&](double length) {
    BSurfaceForm form = pin;
    const int last = form.v.basis.Count() - 1;
    const Vec3 middle = 0.5 * (pin.Vertex(0, 0) + pin.Vertex(0, last));
    const double scale = length / Distance(pin.Vertex(0, 0), pin.Vertex(0, last));
    for (int j = 0; j <= last; ++j)
      form.SetVertex(0, j, middle + scale * (pin.Vertex(0, j) - middle));
    return MakeBSurface(form);
  };
  const struct {
    const char* name;
    BSurfacePtr surface;
    UvBox damaged;
  } kCases[] = {
      {"row onto its neighbour", MakeBSurface(fillet), {{5.38, kTwoPi}, {kPi / 4, 0.4 * kPi}}},
      // From a thousandth of the span off the side, two microns: nearer to it descents still
      // stop short, by a few tenths of a micron at most.
      {"side shrunk to 1e-5", shrinkSide(1e-5), {{1e-3, 1.28}, {-0.002, 0.052}}},
      {"side shrunk to 1e-7", shrinkSide(1e-7), {{1e-3, 1.28}, {-0.002, 0.052}}},
  };
  Random random(12);
  for (const auto& [name, surface, damaged] : kCases) {
    SCOPED_TRACE(name);
    for (int sample = 0; sample < 200; ++sample) {
      // Half lie on the sides of the span in u, which a descent from inside reaches last.
      Uv uv = random.Inside(damaged);
      if (sample % 4 == 0) uv.u = damaged.u.low;
      if (sample % 4 == 1) uv.u = damaged.u.high;
      const Vec3 on = surface->Point(uv);
      const Vec3 position = sample % 3 == 0 ? on + random.Vector(1e-5) : on;
      ASSERT_LE(ClosestPoint(*surface, position).distance, Distance(position, on) + 1e-11)
          << "from " << uv.u << ", " << uv.v;
    }
  }
}

TEST(ClosestPoint, OnSplineSpheresIsExactAtAnySizeAlsoFromTheCentre) {
  Random random(11);
  for (double radius : {1e-3, 1.0, 100.0}) {
    const Sphere sphere(Frame::About({radius, 2 * radius, 0}, {1, 0, 1}), radius);
    const BSurfacePtr spline = ToBForm(sphere, sphere.Range()).surface;
    const Vec3 centre = sphere.frame.location;
    EXPECT_NEAR(ClosestPoint(*spline, centre).distance, radius, 1e-9);
    for (int sample = 0; sample < 50; ++sample) {
      const Vec3 way = sample == 0 ? sphere.frame.axis : Unit(random.Vector(1));
      const Vec3 position = centre + radius * random.In({0.2, 3}) * way;
      EXPECT_LT(Distance(ClosestPoint(*spline, position).point, centre + radius * way), 1e-9);
    }
  }
}

TEST(ClosestPoint, FromAHintCrossesSeamsAndPolesWithoutJumping) {
  const Sphere sphere(Frame{}, 0.03);
  const BSurfacePtr spline = ToBForm(sphere, sphere.Range()).surface;
  for (const Surface* surface :
       {static_cast<const Surface*>(&sphere), static_cast<const Surface*>(spline.get())}) {
    EXPECT_NEAR(ClosestPointFrom(*surface, surface->Point({0.1, 0.2}), {6.2, 0.2}).uv.u,
                kTwoPi + 0.1, 1e-10);
    EXPECT_LT(ClosestPointFrom(*surface, surface->Point({4, 1.5}), {1, 1.55}).distance, 1e-12);
    EXPECT_NEAR(ClosestPointFrom(*surface, {0, 0, 0.03}, {2, 1.5}).uv.u, 2, 1e-6);
  }
}

// Descents and global searches asked again come back to the bit, and nothing of one geometry's is
// taken for another's: not on new geometry at the address of released geometry, nor on geometry
// that no shared pointer holds, nor for another kind of objective with the same vector.
TEST(Descent, AskedAgainIsTheSameAndNeverAnotherGeometrys) {
  const auto bits = [](Vec3 point) {
    return std::array{std::bit_cast<std::uint64_t>(point.x), std::bit_cast<std::uint64_t>(point.y),
                      std::bit_cast<std::uint64_t>(point.z)};
  };
  const Vec3 position{0.01, 0.02, 0.2}, above{0, 0, 0.2};
  const Objective towards = Objective::DistanceFrom(position);
  for (const double radius : {0.03, 0.05, 0.07}) {
    const Sphere sphere(Frame{}, radius);
    const BSurfacePtr spline = ToBForm(sphere, sphere.Range()).surface;
    const Objective nearest = Objective::DistanceFrom(above);
    const Descent<Uv> first = Descend(*spline, nearest, {1, 0.3}, spline->Range());
    const Descent<Uv> again = Descend(*spline, nearest, {1, 0.3}, spline->Range());
    EXPECT_NEAR(first.point.z, radius, 1e-10);
    EXPECT_EQ(bits(again.point), bits(first.point));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(again.at.v), std::bit_cast<std::uint64_t>(first.at.v));
    const Objective lowest = Objective::HeightAlong(above);
    EXPECT_NEAR(Descend(*spline, lowest, {1, 0.3}, spline->Range()).point.z, -radius, 1e-10);
    const SurfacePoint found = ClosestPoint(*spline, position);
    EXPECT_NEAR(found.distance, Length(position) - radius, 1e-10);
    EXPECT_EQ(bits(ClosestPoint(*spline, position).point), bits(found.point));

    const CurvePtr arc = ToBForm(Circle(Frame{}, radius), {0, 3}).curve;
    const CurvePoint onArc = ClosestPoint(*arc, position);
    EXPECT_NEAR(onArc.distance, Distance(position, radius * Unit({0.01, 0.02, 0})), 1e-10);
    EXPECT_EQ(bits(ClosestPoint(*arc, position).point), bits(onArc.point));

    const CurvePtr circle = std::make_shared<Circle>(Frame{}, radius);
    const Descent<double> onCircle = Descend(*circle, towards, 0.5, circle->Range());
    EXPECT_NEAR(Length(onCircle.point), radius, 1e-12);
    EXPECT_NEAR(onCircle.point.x / onCircle.point.y, 0.5, 1e-9);

    const Plane plane(Frame::About({0, 0, radius}, {0, 0, 1}));
    const UvBox square{{-1, 1}, {-1, 1}};
    EXPECT_NEAR(Descend(plane, towards, {0, 0}, square).point.z, radius, 1e-15);
  }
}

// A descent that starts on a crease goes the way that its limits leave open, whichever sides of the
// crease were evaluated before: each gives to the bit what a fresh copy of the geometry gives.
TEST(Descent, FromACreaseTakesTheSideOfItsLimits) {
  const auto bits = [](Vec3 point) {
    return std::array{std::bit_cast<std::uint64_t>(point.x), std::bit_cast<std::uint64_t>(point.y),
                      std::bit_cast<std::uint64_t>(point.z)};
  };
  const SplineBasis creased{1, {0, 0, 1, 2, 2}};
  const std::vector<Vec3> bend{{-1, 1, 0}, {0, 0, 0}, {1, 1, 0}};
  const auto curve = [&] { return MakeBCurve(BCurveForm::Of(creased, bend)); };
  const BCurvePtr once = curve();
  for (const Interval limits : {Interval{0, 1}, Interval{1, 2}}) {
    const Objective towards = Objective::DistanceFrom({limits.low < 1 ? -0.5 : 0.5, 0.6, 0});
    const Descent<double> found = Descend(*once, towards, 1, limits);
    EXPECT_NEAR(found.at, limits.low < 1 ? 0.45 : 1.55, 1e-12);
    EXPECT_EQ(bits(found.point), bits(Descend(*curve(), towards, 1, limits).point));
  }

  // z = |x| + |y|, creased along both parameters through (1, 1). Each target holds one parameter
  // on its crease, where the other's derivative on the far side would hold it too.
  const auto surface = [&] {
    BSurfaceForm form{{creased}, {creased}, false, {}};
    for (const Vec3 u : bend) {
      for (const Vec3 v : bend) form.vertices.insert(form.vertices.end(), {u.x, v.x, u.y + v.y});
    }
    return MakeBSurface(std::move(form));
  };
  const BSurfacePtr one = surface();
  const Interval below{0, 1}, above{1, 2};
  for (const ParamDir moving : kParamDirs) {
    for (const double uSide : {-1, 1}) {
      for (const double vSide : {-1, 1}) {
        const Uv side{uSide, vSide};
        const UvBox limits{uSide < 0 ? below : above, vSide < 0 ? below : above};
        Uv target{-1.5 * side.u, -1.5 * side.v};
        target[moving] = 0.6 * side[moving];
        const Objective towards = Objective::DistanceFrom({target.u, target.v, 1});
        const Descent<Uv> found = Descend(*one, towards, {1, 1}, limits);
        Uv expected{1, 1};
        expected[moving] += 0.8 * side[moving];
        EXPECT_LT(Distance(found.at, expected), 1e-12);
        EXPECT_EQ(bits(found.point), bits(Descend(*surface(), towards, {1, 1}, limits).point));
      }
    }
  }
}

TEST(ClosestPoint, LocalMinimaOfAnEllipseLeaveOutItsMaxima) {
  const Ellipse ellipse(Frame{}, 0.05, 0.01);
  const std::vector<CurvePoint> minima = LocalClosestPoints(ellipse, {0, 0.002, 0});
  ASSERT_EQ(minima.size(), 2u);
  EXPECT_NEAR(minima[0].distance, 0.008, 1e-14);
  EXPECT_NEAR(minima[1].distance, 0.012, 1e-14);
}

TEST(ClosestApproach, IsNeverFartherThanADenseSearch) {
  const CurvePtr probe =
      samples::PeriodicCurve()->Transformed(Transform::Translation({0.09, 0.13, 0.06}));
  const std::vector<Vec3> points = Dense(*probe, probe->Range(), 200);
  const auto search = [&](const auto& geometry, const auto& limits) {
    double least = kInfinity;
    for (Vec3 point : points)
      least = std::min(least, ClosestPoint(geometry, point, limits).distance);
    return least + 1e-12;
  };
  for (const auto& [name, curve, interval] : samples::Curves()) {
    EXPECT_LE(ClosestApproach(*probe, probe->Range(), *curve, interval).Distance(),
              search(*curve, interval))
        << name;
  }
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    EXPECT_LE(ClosestApproach(*probe, probe->Range(), *surface, box).Distance(),
              search(*surface, box))
        << name;
  }
  const Sphere ball(Frame::About({0.1, 0.2, 0.2}, {1, 1, 0}), 0.03);
  const Cylinder rod(Frame{}, 0.01);
  EXPECT_NEAR(ClosestApproach(ball, ball.Range(), rod, rod.Range()).Distance(),
              std::hypot(0.1, 0.2) - 0.04, 1e-11);
}

TEST(Extent, BoxesHoldTheGeometryAndTouchIt) {
  const auto expectTight = [](const Box& box, const std::vector<Vec3>& points) {
    Box sampled;
    for (Vec3 point : points) sampled.Add(point);
    EXPECT_TRUE(box.Contains(sampled.low, 1e-13) && box.Contains(sampled.high, 1e-13));
    EXPECT_TRUE(sampled.Contains(box.low, 2e-4) && sampled.Contains(box.high, 2e-4));
  };
  for (const auto& [name, curve, whole] : samples::Curves()) {
    SCOPED_TRACE(name);
    const Interval part = PartOf(curve->Param(), whole);
    expectTight(TightBox(*curve, part), Dense(*curve, part));
  }
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    SCOPED_TRACE(name);
    expectTight(TightBox(*surface, box), Dense(*surface, box));
  }
  const OrientedBox square =
      OrientedBoxAround(Plane(Frame::About({1, 2, 3}, {1, 1, 1})), {{0, 1}, {0, 1}});
  EXPECT_NEAR(square.halfExtents[0], 0.5, 1e-14);
  EXPECT_NEAR(square.halfExtents[1], 0.5, 1e-14);
  EXPECT_NEAR(square.halfExtents[2], 0, 1e-14);
}

TEST(Coincidence, IgnoresClassAndExtentButNotATinyShift) {
  const Transform shift = Transform::Translation({3e-8, 2e-8, 4e-8});
  for (const auto& [name, curve, whole] : samples::Curves()) {
    const CurvePtr part = ToBForm(*curve, {whole.At(0.2), whole.At(0.7)}).curve->Reversed();
    EXPECT_TRUE(AreCoincident(*curve, *part)) << name;
    EXPECT_FALSE(AreCoincident(*curve, *part->Transformed(shift))) << name;
  }
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    const SurfacePtr part = ToBForm(*surface, {{box.u.At(0.2), box.u.At(0.7)}, box.v}).surface;
    EXPECT_TRUE(AreCoincident(*surface, *part)) << name;
    EXPECT_FALSE(AreCoincident(*surface, *part->Transformed(shift))) << name;
  }
}

// An arc of a circle bulges from the line and the plane through a chord of it by the arc's height
// over the chord, which is greatest between the samples of the arc.
TEST(Coincidence, FindsTheGreatestDistanceBetweenSamples) {
  constexpr double kRadius = 2, kFrom = 0.02, kTo = 0.9;
  const Circle arc(Frame{}, kRadius);
  const Vec3 from = arc.Point(kFrom), along = Unit(arc.Point(kTo) - from);
  const double height = kRadius * (1 - std::cos(0.5 * (kTo - kFrom)));
  EXPECT_NEAR(GreatestDistance(arc, {0, 1}, Line(Axis{from, along})), height, 1e-10);
  EXPECT_NEAR(GreatestDistance(arc, {0, 1}, Plane(Frame{from, Cross(along, {0, 0, 1}), along})),
              height, 1e-10);
}

// A curve made on a spline surface lies on it. The same curve on the surface with one vertex moved
// by 1e-7 leaves it, even where most of its points stay on it.
TEST(Coincidence, ACurveLiesWithinASplineSurfaceOnlyIfNoStretchLeavesIt) {
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    SCOPED_TRACE(name);
    const BSurfacePtr spline = ToBForm(*surface, box).surface;
    const UvBox range = spline->Range();
    BSurfaceForm bent = spline->form;
    const int i = bent.u.basis.Count() / 2, j = bent.v.basis.Count() / 2;
    bent.SetVertex(i, j, bent.Vertex(i, j) + 1e-7 * spline->Normal(range.Middle()));
    const BCurvePtr diagonal = StraightBCurve(AsVec3({range.u.At(0.05), range.v.At(0.1)}),
                                              AsVec3({range.u.At(0.95), range.v.At(0.9)}), {0, 1});
    const SpCurve on(spline, diagonal), off(MakeBSurface(bent), diagonal);
    constexpr double kWithin = 5e-9;
    EXPECT_TRUE(LiesWithin(on, {0, 1}, *spline, kWithin));
    EXPECT_FALSE(LiesWithin(off, {0, 1}, *spline, kWithin));
    EXPECT_FALSE(LiesWithin(on, {0, 1}, *MakeBSurface(bent), kWithin));
  }
}

}  // namespace
}  // namespace standin
