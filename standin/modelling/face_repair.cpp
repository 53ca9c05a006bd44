#include "modelling/face_repair.h"

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/approximate/scattered_fit.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/continuity.h"
#include "geometry/defects/geometry_faults.h"
#include "geometry/derived_curves.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"
#include "geometry/spline_algebra.h"
#include "model/events.h"
#include "model/geom.h"
#include "modelling/fin_curves.h"
#include "modelling/imprinting.h"
#include "topology/attach.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

constexpr int kSamplesPerFin = 64;
// Loops whose areas cancel to within this share of the square of their size bound nothing that a
// surface could span, as the two loops of a band do.
constexpr double kLeastAreaShare = 1e-9;
// Chords along a parameter line, to measure its length.
constexpr int kSamplesPerLine = 64;
// Unit tangents on either side of a vertex that differ by less than this run on smoothly.
constexpr double kSmoothJoin = 1e-8;
// Pairs of points, and the starts tried, by which the rulings between two loops are chosen.
constexpr int kRulingSamples = 64;
constexpr int kStartsTried = 256;
// Spans of the first try at a ruled surface, before the fit refines them.
constexpr int kFirstRuledSpans = 8;
// Points at which a side is measured against the chord between its ends.
constexpr int kStraightnessSamples = 16;
// Circles whose axes differ by less than this angle, in radians, are parallel.
constexpr double kParallelAxes = 1e-9;

const BSurface& SplineUnder(Face face) {
  Require(face.SurfaceTag() != 0, MX_ERROR_missing_geometry, face);
  const auto* spline = face.Surface()->As<BSurface>();
  Require(spline != nullptr, MX_ERROR_not_supported, face);
  return *spline;
}

// Puts the face on a surface of the same shape, on which (u, v) has become scale (u, v) + shift.
void MoveOnto(Face face, Tag surface, Uv scale = {1, 1}, Uv shift = {}) {
  for (Fin fin : face.Fins()) {
    const CurveUse use = fin.OwnCurve();
    const auto* old = use ? use.curve->As<SpCurve>() : nullptr;
    if (!old) continue;
    SetCurve(fin, CreateSpCurve(surface, MappedInPlane(*old->uvCurve, scale, shift)), use.sense,
             use.interval);
  }
  SetSurface(face, surface, face.Sense());
}

// The stretch between the creases, or the ends of `whole`, on either side of t.
Interval SmoothStretchAround(double t, const std::vector<double>& creases, Interval whole) {
  const auto above = std::ranges::upper_bound(creases, t);
  return {above == creases.begin() ? whole.low : above[-1],
          above == creases.end() ? whole.high : *above};
}

bool CutsItself(const Surface& surface) {
  return std::ranges::any_of(FaultsOf(surface), [](const GeometryFault& fault) {
    return fault.token == MX_FAULT_self_intersection;
  });
}

// A surface fitted to the samples of the fins passes near them and may bulge between them, where
// a measure that samples the same fractions of the fins does not look: the middles between the
// samples are measured too. An edge's precision covers the gaps between its curves; a fin's own
// curve is on its face's surface, and so is held within the resolution.
bool HoldsEdges(const Surface& surface, Face face) {
  return std::ranges::all_of(face.Fins(), [&](Fin fin) {
    const CurveUse use = fin.Geometry();
    const double allowed =
        fin.OwnCurve() ? kLengthResolution : std::max(fin.Edge().Precision(), kLengthResolution);
    if (GreatestDistance(*use.curve, use.interval, surface) > allowed) return false;
    for (int i = 0; i < kSamplesPerFin; ++i) {
      const Vec3 between = use.PointAt((i + 0.5) / kSamplesPerFin);
      if (!(ClosestPoint(surface, between).distance <= allowed)) return false;
    }
    return true;
  });
}

// Puts the fitted surface on the face, and the curves that its fins have of their own onto it.
void AttachFitted(Face face, const SurfacePtr& surface, bool sense = true) {
  ProjectFinCurvesOnto(face, SetSurface(face, surface, sense));
}

// Whether the face's loops run round it as they must on the surface with the face's sense true:
// whether the area that they enclose in parameter space is positive. Across the seam of a closed
// direction the parameter is followed on, so that a loop that runs round the surface encloses,
// together with the other of its band, the band's area.
bool LoopsRunWith(const Surface& surface, Face face) {
  const UvBox range = surface.Range();
  const bool closedU = surface.Param(ParamDir::kU).IsClosed();
  const bool closedV = surface.Param(ParamDir::kV).IsClosed();
  double area = 0;
  for (Loop loop : face.Loops()) {
    std::vector<Uv> uvs;
    for (Fin fin : loop.Fins()) {
      const CurveUse use = fin.Geometry();
      for (int i = 0; i < kSamplesPerFin; ++i) {
        uvs.push_back(
            ClosestPoint(surface, use.PointAt(static_cast<double>(i) / kSamplesPerFin)).uv);
      }
    }
    if (uvs.empty()) continue;  // a loop of a lone vertex encloses nothing
    Uv at = uvs.front();
    for (std::size_t i = 0; i < uvs.size(); ++i) {
      Uv step = uvs[(i + 1) % uvs.size()] - uvs[i];
      if (closedU) step.u = std::remainder(step.u, range.u.Length());
      if (closedV) step.v = std::remainder(step.v, range.v.Length());
      // Along a closed u the integral of v du needs no unwrapped v, and the other way round.
      area +=
          closedV && !closedU ? (at.u + 0.5 * step.u) * step.v : -(at.v + 0.5 * step.v) * step.u;
      at += step;
    }
  }
  return area >= 0;
}

// A closed loop as a point at each share of its length from its first fin's start, wrapping
// round; along a fin the steps are even in its parameter, which for lines and circles are even
// in length.
class LoopByShare {
 public:
  explicit LoopByShare(Loop loop) {
    double length = 0;
    for (Fin fin : loop.Fins()) {
      const CurveUse use = fin.Geometry();
      Require(bool{use}, MX_ERROR_missing_geometry, fin);
      uses_.push_back(use);
      length += ArcLength(*use.curve, use.interval);
      ends_.push_back(length);
    }
    Require(length > kLengthResolution, MX_ERROR_no_solution, loop);
    for (double& end : ends_) end /= length;
  }

  Vec3 At(double share) const {
    share -= std::floor(share);
    const std::size_t fin = std::min<std::size_t>(
        std::ranges::upper_bound(ends_, share) - ends_.begin(), ends_.size() - 1);
    const double start = fin == 0 ? 0 : ends_[fin - 1];
    return uses_[fin].PointAt((share - start) / (ends_[fin] - start));
  }

  // Whether the loop turns at none of its vertices.
  bool IsSmooth() const {
    for (std::size_t i = 0; i < uses_.size(); ++i) {
      const CurveUse& in = uses_[i];
      const CurveUse& out = uses_[(i + 1) % uses_.size()];
      const Vec3 arriving = in.Tangent(in.EndParam()), leaving = out.Tangent(out.StartParam());
      if (!(Length(arriving - leaving) < kSmoothJoin)) return false;
    }
    return true;
  }

 private:
  std::vector<CurveUse> uses_;
  std::vector<double> ends_;  // the share at the end of each fin
};

// The surface ruled between the two smooth loops of a band, or null. The loops of a band run
// opposite ways, so the second is followed backwards, from the start that makes the rulings
// least twisted: the one nearest, pair by pair, to the first loop's points. u runs along the
// first loop, and v from it to the second.
SurfacePtr RuledBetween(Loop first, Loop second, double tolerance) {
  const LoopByShare from(first), to(second);
  if (!from.IsSmooth() || !to.IsSmooth()) return nullptr;
  const auto twist = [&](double start) {
    double sum = 0;
    for (int i = 0; i < kRulingSamples; ++i) {
      const double share = static_cast<double>(i) / kRulingSamples;
      sum += SquaredLength(to.At(start - share) - from.At(share));
    }
    return sum;
  };
  const double start = FindSampledMinimum(twist, {0, 1}, kStartsTried).at;
  if (!(twist(start) > Square(kLengthResolution) * kRulingSamples)) return nullptr;
  const auto ruled = [&](Uv uv) { return (1 - uv.v) * from.At(uv.u) + uv.v * to.At(start - uv.u); };
  const SurfaceFit fit = FitSurface(
      ruled, {.breaks = EvenParams({0, 1}, kFirstRuledSpans), .periodic = true, .degree = 5},
      {.breaks = {0, 1}}, tolerance);
  return fit.surface && fit.error <= tolerance ? fit.surface : nullptr;
}

// The curves of the loop's fins, in loop order.
std::vector<CurveUse> SidesOf(Loop loop) {
  std::vector<CurveUse> sides;
  for (Fin fin : loop.Fins()) sides.push_back(fin.Geometry());
  return sides;
}

bool IsStraight(const CurveUse& use) {
  const Vec3 start = use.Start(), end = use.End();
  if (!(Distance(start, end) > kLengthResolution)) return false;
  const Vec3 along = Unit(end - start);
  for (int i = 1; i < kStraightnessSamples; ++i) {
    const Vec3 point = use.PointAt(static_cast<double>(i) / kStraightnessSamples);
    if (!(Length(Cross(point - start, along)) <= kLengthResolution)) return false;
  }
  return true;
}

// The surface ruled across a loop of four sides between two opposite ones, where the other two
// are straight and so are rulings themselves, or null. u runs along the first of the two, and v
// from it to the other, which is followed backwards, corner to corner.
SurfacePtr RuledAcross(Loop loop, double tolerance) {
  const std::vector<CurveUse> sides = SidesOf(loop);
  if (sides.size() != 4) return nullptr;
  for (std::size_t first : {1, 0}) {
    if (!IsStraight(sides[(first + 1) % 4]) || !IsStraight(sides[(first + 3) % 4])) continue;
    const CurveUse& from = sides[first];
    const CurveUse& to = sides[first + 2];
    const auto ruled = [&](Uv uv) {
      return (1 - uv.v) * from.PointAt(uv.u) + uv.v * to.PointAt(1 - uv.u);
    };
    const SurfaceFit fit =
        FitSurface(ruled, {.breaks = EvenParams({0, 1}, kFirstRuledSpans), .degree = 5},
                   {.breaks = {0, 1}}, tolerance);
    return fit.surface && fit.error <= tolerance ? fit.surface : nullptr;
  }
  return nullptr;
}

// The surface swept across a loop of four sides by turning one side about the common axis of the
// two arcs of circles that it joins, where the opposite side is that side turned, or null. u runs
// along the first arc, and v along the turned side from it to the other arc.
SurfacePtr RevolvedAcross(Loop loop, double tolerance) {
  const std::vector<CurveUse> sides = SidesOf(loop);
  if (sides.size() != 4) return nullptr;
  for (std::size_t first : {1, 0}) {
    const CurveUse& from = sides[first];
    const auto* arc = from.curve->As<Circle>();
    const auto* other = sides[first + 2].curve->As<Circle>();
    if (!arc || !other) continue;
    const Axis axis = arc->frame.MainAxis();
    if (!(Length(Cross(axis.direction, other->frame.axis)) <= kParallelAxes) ||
        !(Length(Cross(other->frame.location - axis.location, axis.direction)) <=
          kLengthResolution)) {
      continue;
    }
    const CurveUse& profile = sides[(first + 3) % 4];
    const double angle = from.EndParam() - from.StartParam();
    const auto swept = [&](Uv uv) {
      const Vec3 point = profile.PointAt(1 - uv.v);
      return axis.location + Rotated(point - axis.location, axis.direction, uv.u * angle);
    };
    const FitDomain along{.breaks = EvenParams({0, 1}, kFirstRuledSpans), .degree = 5};
    const SurfaceFit fit = FitSurface(swept, along, along, tolerance);
    return fit.surface && fit.error <= tolerance ? fit.surface : nullptr;
  }
  return nullptr;
}

// A point of the boundary as it lies in the half-plane through an axis: u its height along the
// axis, v its distance from it; with the distance from the surface within which it must lie.
struct ProfilePoint {
  Uv at;
  double allowed;
};

// The line or circle in the half-plane on which every profile point lies within its allowance,
// from the first of its points to the last; t runs from 0 to 1 between them.
class Profile {
 public:
  static std::optional<Profile> Through(const std::vector<ProfilePoint>& points) {
    const auto farthestFrom = [&](auto distance) {
      return std::ranges::max_element(points, {},
                                      [&](const ProfilePoint& point) { return distance(point.at); })
          ->at;
    };
    const Uv first = farthestFrom([&](Uv at) { return Distance(at, points.front().at); });
    const Uv second = farthestFrom([&](Uv at) { return Distance(at, first); });
    if (!(Distance(first, second) > kLengthResolution)) return std::nullopt;
    const Uv along = (1 / Distance(first, second)) * (second - first);
    const auto offLine = [&](Uv at) { return std::abs(Cross(along, at - first)); };
    if (Holds(points, offLine)) {
      Interval span;
      for (const ProfilePoint& point : points) span.Add(Dot(point.at - first, along));
      return Profile(first + span.low * along, span.Length() * along);
    }
    const Uv third = farthestFrom(offLine);
    const Uv side = second - first, other = third - first;
    const double twice = 2 * Cross(side, other);
    const Uv centre =
        first + (1 / twice) * Uv{Dot(side, side) * other.v - Dot(other, other) * side.v,
                                 Dot(other, other) * side.u - Dot(side, side) * other.u};
    const double radius = Distance(centre, first);
    if (!(radius < kLargestProfileRadius) ||
        !Holds(points, [&](Uv at) { return std::abs(Distance(at, centre) - radius); })) {
      return std::nullopt;
    }
    // Angles about the centre, measured from the point farthest off the chord, which lies within
    // the arc that the points cover.
    const double middle = std::atan2(third.v - centre.v, third.u - centre.u);
    Interval turn;
    for (const ProfilePoint& point : points) {
      const double angle = std::atan2(point.at.v - centre.v, point.at.u - centre.u) - middle;
      turn.Add(std::remainder(angle, kTwoPi));
    }
    return Profile(centre, radius, {middle + turn.low, middle + turn.high});
  }

  Uv At(double t) const {
    if (!radius_) return start_ + t * run_;
    const double angle = turn_.At(t);
    return start_ + radius_ * Uv{std::cos(angle), std::sin(angle)};
  }

  // Whether it comes to the axis, where turning it would collapse a side of the surface to a
  // point.
  bool ReachesAxis() const {
    for (int i = 0; i <= kReachSamples; ++i) {
      if (!(At(static_cast<double>(i) / kReachSamples).v > kLengthResolution)) return true;
    }
    return false;
  }

 private:
  static constexpr double kLargestProfileRadius = 500;
  static constexpr int kReachSamples = 16;

  Profile(Uv start, Uv run) : start_(start), run_(run) {}
  Profile(Uv centre, double radius, Interval turn) : start_(centre), radius_(radius), turn_(turn) {}

  static bool Holds(const std::vector<ProfilePoint>& points, auto distance) {
    return std::ranges::all_of(
        points, [&](const ProfilePoint& point) { return distance(point.at) <= point.allowed; });
  }

  Uv start_;           // the line's start, or the circle's centre
  Uv run_;             // along the line from its start to its end
  double radius_ = 0;  // none for a line
  Interval turn_;      // the circle's angles
};

// The main axes of the circles among the face's sides, each once.
std::vector<Axis> AxesOfCircles(Face face) {
  std::vector<Axis> axes;
  for (Fin fin : face.Fins()) {
    const CurveUse use = fin.Geometry();
    const auto* circle = use ? use.curve->As<Circle>() : nullptr;
    if (!circle) continue;
    const Axis axis = circle->frame.MainAxis();
    const bool known = std::ranges::any_of(axes, [&](const Axis& other) {
      return Length(Cross(axis.direction, other.direction)) <= kParallelAxes &&
             Length(other.RadialTo(axis.location)) <= kLengthResolution;
    });
    if (!known) axes.push_back(axis);
  }
  return axes;
}

// How many times the loop runs round the axis, either way.
int TurnsAbout(Loop loop, const Axis& axis) {
  const Frame frame{axis.location, axis.direction, AnyPerpendicular(axis.direction)};
  double turned = 0, last = 0;
  bool first = true;
  for (Fin fin : loop.Fins()) {
    const CurveUse use = fin.Geometry();
    for (int i = 0; i <= kSamplesPerFin; ++i) {
      const Vec3 radial = axis.RadialTo(use.PointAt(static_cast<double>(i) / kSamplesPerFin));
      const double angle = std::atan2(Dot(radial, frame.Second()), Dot(radial, frame.reference));
      if (!first) turned += std::remainder(angle - last, kTwoPi);
      last = angle;
      first = false;
    }
  }
  return static_cast<int>(std::lround(std::abs(turned) / kTwoPi));
}

// The surface swept by turning once round an axis of the face's circles the line or circle on
// which the whole boundary lies in the half-plane through that axis, or null: so are the faces of
// cylinders, cones, spheres and tori, whatever their loops' corners and whichever of their sides
// are circles. u runs round the axis, and v along that line or circle. A loop that runs round the
// axis bounds a band together with another; alone, it bounds a cap, which reaches the axis past
// where the boundary lies, and is not swept.
SurfacePtr TurnedAboutCircleAxis(Face face, double tolerance) {
  for (const Axis& axis : AxesOfCircles(face)) {
    int turning = 0;
    for (Loop loop : face.Loops()) turning += TurnsAbout(loop, axis) > 0;
    if (turning != 0 && turning != 2) continue;
    std::vector<ProfilePoint> points;
    for (Fin fin : face.Fins()) {
      const CurveUse use = fin.Geometry();
      const double allowed = std::max(fin.Edge().Precision(), kLengthResolution);
      for (int i = 0; i < kSamplesPerFin; ++i) {
        const Vec3 point = use.PointAt(static_cast<double>(i) / kSamplesPerFin);
        points.push_back({{axis.HeightOf(point), Length(axis.RadialTo(point))}, allowed});
      }
    }
    const std::optional<Profile> profile = Profile::Through(points);
    if (!profile || profile->ReachesAxis()) continue;
    const Frame frame{axis.location, axis.direction, AnyPerpendicular(axis.direction)};
    const auto turned = [&](Uv uv) {
      const Uv at = profile->At(uv.v);
      return axis.location + at.u * axis.direction + at.v * frame.Radial(kTwoPi * uv.u);
    };
    const SurfaceFit fit = FitSurface(
        turned, {.breaks = EvenParams({0, 1}, kFirstRuledSpans), .periodic = true, .degree = 5},
        {.breaks = {0, 1}, .degree = 5}, tolerance);
    if (fit.surface && fit.error <= tolerance) return fit.surface;
  }
  return nullptr;
}

}  // namespace

std::vector<Face> SplitAtCreases(Face face) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const Surface& surface = trimmed->Base();
  const UvBox whole = surface.Range();
  const std::vector<double> inU =
      FindDiscontinuities(surface, ParamDir::kU, whole, Continuity::kG1);
  const std::vector<double> inV =
      FindDiscontinuities(surface, ParamDir::kV, whole, Continuity::kG1);
  if (inU.empty() && inV.empty()) return {};
  const BSurface& spline = SplineUnder(face);
  Imprinter imprinter(face);
  for (const ParamDir dir : kParamDirs) {
    const std::vector<double>& creases = dir == ParamDir::kU ? inU : inV;
    for (const double crease : creases) imprinter.ImprintParamLine(dir, crease);
    if (!creases.empty() && surface.Param(dir).IsClosed()) {
      imprinter.ImprintParamLine(dir, whole[dir].low);
    }
  }
  for (Face piece : imprinter.Pieces()) {
    const std::optional<Uv> inside = TrimmedSurfaceOf(piece)->Domain().InteriorPoint();
    Require(inside.has_value(), MX_ERROR_failed, piece);
    const Uv uv = trimmed->Domain().SurfaceChart().Wrap(*inside);
    const UvBox box{SmoothStretchAround(uv.u, inU, whole.u),
                    SmoothStretchAround(uv.v, inV, whole.v)};
    MoveOnto(piece, CreateSurface(Segment(spline, box)), {1, 1}, uv - *inside);
  }
  return imprinter.Pieces();
}

bool TrimAwaySelfIntersections(Face face) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  if (!CutsItself(trimmed->Base())) return false;
  const BSurfacePtr part = Segment(SplineUnder(face), trimmed->Domain().TightUvBox());
  Require(!CutsItself(*part), MX_ERROR_not_supported, face);
  MoveOnto(face, CreateSurface(part));
  return true;
}

void FitSurfaceToBoundary(Face face) {
  Require(!face.SurfaceTag() && !face.Fins().empty(), MX_ERROR_unsuitable_entity, face);
  std::vector<Vec3> points;
  Vec3 area;
  double tolerance = kInfinity;
  for (Fin fin : face.Fins()) {
    const CurveUse use = fin.Geometry();
    Require(bool{use}, MX_ERROR_missing_geometry, fin);
    tolerance = std::min(tolerance, fin.Edge().Precision());
    for (int i = 0; i < kSamplesPerFin; ++i) {
      points.push_back(use.PointAt(static_cast<double>(i) / kSamplesPerFin));
      const Vec3 next = use.PointAt(static_cast<double>(i + 1) / kSamplesPerFin);
      area += Cross(points.back() - points.front(), next - points.front());
    }
  }
  Box extent;
  for (const Vec3 point : points) extent.Add(point);
  const bool spansArea = Length(area) > kLeastAreaShare * Square(extent.Diagonal());
  SurfacePtr plane;
  if (spansArea) {
    plane = std::make_shared<Plane>(Frame{points.front(), Unit(area), AnyPerpendicular(area)});
    if (HoldsEdges(*plane, face)) {
      AttachFitted(face, plane);
      return;
    }
  }
  // A band between two loops, whose areas cancel when it runs round an axis, is ruled between
  // them, and a loop of four sides between its curved ones where the other two are straight: so
  // are the faces of cylinders and cones.
  const std::vector<Loop> loops = face.Loops();
  const SurfacePtr ruled = loops.size() == 2   ? RuledBetween(loops[0], loops[1], tolerance)
                           : loops.size() == 1 ? RuledAcross(loops[0], tolerance)
                                               : nullptr;
  if (ruled && HoldsEdges(*ruled, face)) {
    AttachFitted(face, ruled);
    return;
  }
  // A loop of four sides between two arcs about one axis, whose other sides are one curve turned
  // about it, is swept by turning that curve: so are the faces of tori, spheres and other surfaces
  // of revolution.
  const SurfacePtr revolved = loops.size() == 1 ? RevolvedAcross(loops[0], tolerance) : nullptr;
  if (revolved && HoldsEdges(*revolved, face)) {
    AttachFitted(face, revolved);
    return;
  }
  // Any other face whose boundary lies on one line or circle turned about the axis of its circles
  // is swept by turning that: so are bands whose loops turn at their vertices, and faces of four
  // sides of which only one is an arc.
  const SurfacePtr turned = TurnedAboutCircleAxis(face, tolerance);
  if (turned && HoldsEdges(*turned, face)) {
    AttachFitted(face, turned, LoopsRunWith(*turned, face));
    return;
  }
  Require(spansArea, MX_ERROR_no_solution, face);
  const SurfacePtr surface = FitScatteredPoints(points, plane.get(), tolerance).surface;
  Require(surface && HoldsEdges(*surface, face), MX_ERROR_tolerance_not_met, face);
  AttachFitted(face, surface);
}

void Reparameterise(Face face, const UvBox& ranges) {
  BSurfaceForm form = SplineUnder(face).form;
  Uv scale, shift;
  for (const ParamDir dir : kParamDirs) {
    const Interval old = form[dir].basis.Range();
    Require(ranges[dir].Length() > 0, MX_ERROR_bad_interval);
    scale[dir] = ranges[dir].Length() / old.Length();
    shift[dir] = ranges[dir].low - scale[dir] * old.low;
    form[dir].basis = WithRange(form.Along(dir), ranges[dir]).basis;
  }
  const Tag surface = CreateSurface(MakeBSurface(std::move(form)));
  OnReplace(face.SurfaceTag(), surface);
  for (Face user : FacesOn(face.SurfaceTag())) MoveOnto(user, surface, scale, shift);
}

UvBox ArcLengthRanges(Face face) {
  const SurfacePtr surface = face.Surface();
  Require(surface != nullptr, MX_ERROR_missing_geometry, face);
  UvBox ranges = surface->Range();
  if (surface->As<BSurface>() == nullptr) return ranges;
  const UvBox old = ranges;
  for (const ParamDir dir : kParamDirs) {
    Uv uv = old.Middle();
    uv[dir] = old[dir].low;
    Vec3 last = surface->Point(uv);
    double length = 0;
    for (int i = 1; i <= kSamplesPerLine; ++i) {
      uv[dir] = old[dir].At(static_cast<double>(i) / kSamplesPerLine);
      const Vec3 next = surface->Point(uv);
      length += Length(next - last);
      last = next;
    }
    if (length > kLengthResolution) ranges[dir] = {old[dir].low, old[dir].low + length};
  }
  return ranges;
}

}  // namespace standin
