/*
 * Tests whether the part of a surface inside a parameter box is a helical sweep and, if so, builds
 * the helical surface. FitHelicalSurf finds the long parameter direction and fits a cone or
 * cylinder to the line through the box centre. That axis seeds a denser measurement of the same
 * line, whose sample parameters are then reused on 33 parallel lines spread over the short
 * direction. The averaged helix of those lines gives the new surface, which is kept only if it
 * stays within tolerance of every one of them. The steps pass their findings on in one
 * HelicalFitRecord, so their order matters.
 */
#include "core/simplify/sampled/helical_fit.h"

#include <cmath>
#include <numbers>

#include <vormel/errors.h>

#include "api/session_guards.h"
#include "core/fit/sampling/uv_line.h"
#include "core/fit/shapes/cone_fit.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/healutil/queries/sweep_axis_record.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/polyline/polyline.h"
#include "core/util/vector/angles.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/helical.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kFifteenDegrees = 0.2617993877991494;
constexpr double kTenDegrees = 0.17453292519943295;
constexpr double kNearCylinderAngle = 0.00017453292519943296;  // 0.01 degree
constexpr int kFewestLineSamples = 20;
constexpr double kLongerFactor = 4.0;
// The smallest extent of a curve's box has to reach this. Points that are flat or straight to this
// degree give no usable axis.
constexpr double kThinnestLine = 1e-5;
constexpr double kCoverage = 0.95;  // of one turn, which the samples must exceed
constexpr double kLengthSlack = 0.1;
constexpr int kFamilySize = 33;
constexpr std::size_t kManyPoints = 200;
constexpr std::size_t kCoarseStride = 7;
constexpr double kTurnRounding = 16.0;
constexpr double kFinestChord = 5e-8;  // of the dense samples along the centre line

// Serves only for rough lengths. Where a failed evaluation must stop the fit,
// MeasureHelixOnCentreLine calls Surf::Eval itself and checks the result.
MX_VECTOR_t At(MX_SURF_t surf, const MX_UV_t& uv) {
  MX_VECTOR_t position{};
  Surf::Eval(surf, uv, position);  // unchecked: a failure leaves the origin
  return position;
}

// Every seventh point of a long list, which SuFit prunes its starts on.
std::vector<MX_VECTOR_t> CoarseOf(const std::vector<MX_VECTOR_t>& points) {
  // Stays empty for 200 points or fewer, so SuFit then gets no coarse list. 201 points give 29, at
  // the indices 0, 7, 14 and so on up to 196.
  std::vector<MX_VECTOR_t> coarse;
  if (points.size() <= kManyPoints) return coarse;
  for (std::size_t i = 0; i < points.size(); i += kCoarseStride) coarse.push_back(points[i]);
  return coarse;
}

// The axis turned to run from the first point to the last.
void OrientAlongPoints(const std::vector<MX_VECTOR_t>& points, VHL_analytic_surface& surface) {
  // HelixFromSamples rejects samples that descend along the axis, so a fit has to be turned this
  // way before its axis is used there. Ends at equal height leave the axis as it was.
  const double first = Dot(points.front() - surface.location, surface.axis);
  const double last = Dot(points.back() - surface.location, surface.axis);
  if (first > last) surface.axis = -surface.axis;
}

// Completes a right-handed frame in which the third direction is axis x reference direction. The
// axis must already be set, and of unit length for the third direction to be one too.
void FrameAboutAxis(VHL_analytic_surface& surface) {
  surface.refDirection = PerpendicularUnitVector(surface.axis);
  surface.thirdDirection = Cross(surface.axis, surface.refDirection);
}

VHL_analytic_surface ConeSurface(const ConeShape& cone) {
  VHL_analytic_surface surface;
  surface.type = MX_CLASS_cone;
  surface.location = cone.point;
  surface.axis = cone.direction;
  surface.radius = cone.radius;
  surface.halfAngle = cone.halfAngle;
  FrameAboutAxis(surface);
  return surface;
}

VHL_analytic_surface CylinderSurface(const CylinderShape& cylinder) {
  VHL_analytic_surface surface;
  surface.type = MX_CLASS_cyl;
  surface.location = cylinder.point;
  surface.axis = cylinder.direction;
  surface.radius = cylinder.radius;
  FrameAboutAxis(surface);
  return surface;
}

// The radius of the helix: a cylinder's own, or the mean at the ends of a cone.
double HelixRadius(const VHL_analytic_surface& surface, const std::vector<MX_VECTOR_t>& points) {
  // The location must lie on the axis, as both distances are taken from that line. A cone with its
  // ends 8 and 12 from the axis counts as radius 10.
  if (surface.type != MX_CLASS_cone) return surface.radius;
  return 0.5 * (PointLineDistance(points.front(), surface.location, surface.axis) +
                PointLineDistance(points.back(), surface.location, surface.axis));
}

// Adds whole turns to the angle until it lies within half a turn of the target. For angle -3.0 and
// target 3.2, 6.2 / 6.283 rounds to one turn and the result is 3.283.
double Unwrapped(double angle, double target) {
  return angle + std::round((target - angle) / kFullTurn) * kFullTurn;
}

// The short parameters of the 33 lines, the coarsest spread first: 0, 1, 1/2, 1/4, 3/4, 1/8, ...
std::vector<double> ShortParams(const MX_INTERVAL_t& range) {
  // The two ends, then 1 + 2 + 4 + 8 + 16 odd fractions, make exactly 33. The order matters to
  // callers: index 2 is the fraction 1/2, which FitHelicalSurfFromIsoCurves relies on when it
  // takes curves[2] as the middle line.
  std::vector<double> fractions{0.0, 1.0};
  for (int denominator = 2; fractions.size() < kFamilySize; denominator *= 2) {
    for (int numerator = 1; numerator < denominator; numerator += 2) {
      fractions.push_back(static_cast<double>(numerator) / denominator);
    }
  }
  std::vector<double> params;
  for (const double f : fractions) params.push_back(range.low + f * (range.high - range.low));
  return params;
}

double Round16(double turns) { return std::round(turns * kTurnRounding) / kTurnRounding; }

// The samples and the length of the line through the middle in one direction.
bool SampleCentreLine(MX_SURF_t surf, const MX_UV_t& start, const MX_UV_t& centre,
                      const MX_UV_t& end, std::vector<MX_VECTOR_t>& points) {
  // The length is the sum of two chords through the middle, so that a line whose ends meet does
  // not come out as zero. The sampling limits are shares of it and so follow the size of the
  // surface.
  const MX_VECTOR_t middle = At(surf, centre);
  const double length = Distance(middle, At(surf, end)) + Distance(At(surf, start), middle);
  return SampleSurfUVLine(surf, start, end, {0.01 * length, kFifteenDegrees, 0.1 * length}, points,
                          8);
}

// The helix as the 33 lines show it about the common axis (point, direction).
struct FamilyHelix {
  double pitch;
  double growth;  // per turn
  double startTurn;
  double endTurn;
};

// Averages the helix over all lines. The turns argument is signed, negative for a left-handed
// helix, and each curve must hold a sample at record.centreIndex that lies off the axis.
FamilyHelix MeasureFamilyHelix(const HelicalFitRecord& record,
                               const std::vector<std::vector<MX_VECTOR_t>>& curves,
                               const MX_VECTOR_t& point, const MX_VECTOR_t& direction,
                               double angle0, double turns, bool rightHanded) {
  const int centre = record.centreIndex;
  const MX_VECTOR_t& d = direction;
  const double base = std::round(angle0 / kFullTurn) * kFullTurn;
  const double half = turns * std::numbers::pi;
  double axial = 0.0, radial = 0.0, firstAngles = 0.0, lastAngles = 0.0, sweeps = 0.0;
  for (const std::vector<MX_VECTOR_t>& curve : curves) {
    // Each line measures its angles from its own centre sample, so turn 0 is at the centre of the
    // long direction whatever the phase of the line.
    const MX_VECTOR_t q = ProjectPointOnLine(curve[centre], point, d);
    const MX_VECTOR_t x = UnitVector(curve[centre] - q);
    const MX_VECTOR_t y = Cross(d, x);
    const MX_VECTOR_t wFirst = curve.front() - q, wLast = curve.back() - q;
    // The arctangent knows the angle only up to whole turns, so the expected end angles choose the
    // turn. With 1.5 turns, half is 1.5 pi: the first angle is taken near -1.5 pi and the last
    // near +1.5 pi, which gives the turns -0.75 and 0.75.
    const double first = Unwrapped(std::atan2(Dot(wFirst, y), Dot(wFirst, x)), base - half);
    const double last = Unwrapped(std::atan2(Dot(wLast, y), Dot(wLast, x)), base + half);
    axial += Dot(wLast, d) - Dot(wFirst, d);
    if (record.isCone) {
      radial += PointLineDistance(curve.back(), q, d) - PointLineDistance(curve.front(), q, d);
    }
    firstAngles += first - base;
    lastAngles += last - base;
    sweeps += std::abs(last - first);
  }
  const double count = static_cast<double>(curves.size());
  const double meanTurns = sweeps / count / kFullTurn;
  // For a left-handed helix the angles fall along the axis. The sign turns them round, so that
  // startTurn is still the lower end: with -1.5 turns, +1.5 pi and -1.5 pi again become -0.75 and
  // 0.75.
  const double sign = rightHanded ? 1.0 : -1.0;
  return {axial / count / meanTurns, record.isCone ? radial / count / meanTurns : 0.0,
          sign * firstAngles / count / kFullTurn, sign * lastAngles / count / kFullTurn};
}

// The largest distance of the 33 lines from the new surface, each measured in one kernel call from
// the parameters that they were sampled at.
bool FamilyWithinTolerance(const HelicalFitRecord& record, MX_SURF_t helical,
                           const std::vector<double>& shortParams,
                           const std::vector<std::vector<MX_VECTOR_t>>& curves, double& deviation) {
  const SmpSessionGuard distances(true);
  deviation = 0.0;
  for (std::size_t k = 0; k < curves.size(); ++k) {
    std::vector<MX_UV_t> hints;
    // The hints must match the curve point by point. They do, because SampleHelixFamily evaluated
    // every curve at record.params in this same order.
    for (const double param : record.params) hints.push_back({shortParams[k], param});
    double largest = kModelSize;
    if (Geom::RangeVectorMany(helical, curves[k], largest, nullptr, &hints, record.tolerance) !=
            MX_ERROR_none ||
        largest > record.tolerance) {
      return false;
    }
    deviation = std::max(deviation, largest);
  }
  return true;
}

}  // namespace

// Counts the samples that the two lines through the box centre need, with limits scaled to the
// length of each line. False means that a count failed; the counts may then be incomplete.
bool CountCentreLineSamples(MX_SURF_t surf, const MX_UVBOX_t& box, double angle, int limit,
                            int& countV, int& countU, bool stopEarly) {
  const double cu = 0.5 * (box.umin + box.umax), cv = 0.5 * (box.vmin + box.vmax);
  const MX_VECTOR_t centre = At(surf, {cu, cv});
  const double lengthV =
      Distance(centre, At(surf, {cu, box.vmax})) + Distance(At(surf, {cu, box.vmin}), centre);
  const double lengthU =
      Distance(centre, At(surf, {box.umax, cv})) + Distance(At(surf, {box.umin, cv}), centre);
  countV = countU = 0;
  struct Line {
    MX_UV_t start, end;
    double length;
    int* count;
  };
  const Line alongV{{cu, box.vmin}, {cu, box.vmax}, lengthV, &countV};
  const Line alongU{{box.umin, cv}, {box.umax, cv}, lengthU, &countU};
  // The longer line goes first, since it is the likelier one to pass the limit. Lengths that are
  // equal within the resolution put V first.
  const bool vFirst = lengthV > lengthU - kLinearResolution;
  for (const Line& line : {vFirst ? alongV : alongU, vFirst ? alongU : alongV}) {
    if (!CountSurfUVLineSamples(surf, line.start, line.end,
                                {0.05 * line.length, angle, 0.25 * line.length}, *line.count,
                                limit)) {
      return false;
    }
    // The line not yet visited keeps the count 0 from above. With stopEarly a caller must
    // therefore read 0 as possibly not counted.
    if (stopEarly && *line.count > limit) return true;
  }
  return true;
}

bool FitHelicalSurfEntry(MX_SURF_t surf, const MX_UVBOX_t& box, int version, double tolerance,
                         MX_SURF_t& helical, bool& sense, double& deviation,
                         SweepAxisRecord* axisRecord) {
  // The record starts fresh for each fit. Apart from the version, the later steps fill it in as
  // they go.
  HelicalFitRecord record;
  record.version = version;
  return FitHelicalSurf(record, surf, box, tolerance, helical, sense, deviation, axisRecord);
}

bool FitHelicalSurf(HelicalFitRecord& record, MX_SURF_t surf, const MX_UVBOX_t& box,
                    double tolerance, MX_SURF_t& helical, bool& sense, double& deviation,
                    SweepAxisRecord* axisRecord) {
  record.surface = surf;
  record.centre = {0.5 * (box.umin + box.umax), 0.5 * (box.vmin + box.vmax)};
  record.tolerance = tolerance;
  deviation = kModelSize;
  helical = MX_ENTITY_null;
  sense = false;
  const MX_UV_t& c = record.centre;
  std::vector<MX_VECTOR_t> alongV, alongU;
  const bool sampled = SampleCentreLine(surf, {c.u, box.vmin}, c, {c.u, box.vmax}, alongV) &&
                       SampleCentreLine(surf, {box.umin, c.v}, c, {box.umax, c.v}, alongU);
  // One well-sampled line is enough, because only the long one is used for the fit.
  if (alongV.size() < kFewestLineSamples && alongU.size() < kFewestLineSamples) return false;
  const double lengthV = PolylineLength(alongV), lengthU = PolylineLength(alongU);
  const std::vector<MX_VECTOR_t>* longLine = nullptr;
  // The long direction must be more than four times the other, or the surface is given up. Lengths
  // of 40 and 12 fail, as 4 * 12 = 48; lengths of 50 and 12 pass.
  if (lengthU > kLongerFactor * lengthV) {
    record.longRange = {box.umin, box.umax};
    record.shortRange = {box.vmin, box.vmax};
    record.longIsV = false;
    longLine = &alongU;
  } else if (lengthV > kLongerFactor * lengthU) {
    record.longRange = {box.vmin, box.vmax};
    record.shortRange = {box.umin, box.umax};
    record.longIsV = true;
    longLine = &alongV;
  } else {
    return false;
  }
  if (!sampled) return false;
  VHL_analytic_surface fitted;
  double fit = 0.0;
  if (!SuFitIsoSamples(record, *longLine, fitted, fit) || !(tolerance > fit)) return false;
  // Settled here for the whole fit: later fits use the same kind of shape, and without a cone the
  // radial growth per turn is 0.
  record.isCone = fitted.type == MX_CLASS_cone;
  return FitHelicalSurfFromIsoCurves(record, *longLine, fitted, helical, sense, fit, axisRecord);
}

// Fits a cone or cylinder to one line with no axis known beforehand. The shape of the points' box
// suggests a start; where that gives no close fit, SuFit searches. On failure fitted.type is
// MX_CLASS_none.
bool SuFitIsoSamples(const HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& points,
                     VHL_analytic_surface& fitted, double& deviation) {
  fitted.type = MX_CLASS_none;
  deviation = record.tolerance;
  const VHL_NonAlignedBox box(points);
  const double e1 = 2 * box.halfExtents[0], e2 = 2 * box.halfExtents[1],
               e3 = 2 * box.halfExtents[2];
  if (e3 < kThinnestLine) return false;
  const double r12 = std::abs(e2 - e1) / e2, r23 = std::abs(e2 - e3) / e2;
  VHL_analytic_surface result;
  bool done = false;
  MX_VECTOR_t direction{};
  double radius = 0.0;
  bool started = true;
  // Two similar extents are taken as the width across the coil, and the remaining box axis as the
  // axis of the helix. Extents 20, 19 and 5 give r12 = 0.05 and r23 = 0.74, hence axes[2] and a
  // radius of 39 / 4 = 9.75. Extents 60, 20 and 19 take the other branch, with axes[0] and the
  // same radius.
  if (r12 < 0.3 && r12 < 0.3 * r23) {
    direction = box.axes[2];
    radius = (e1 + e2) / 4;
  } else if (r23 < 0.3 && r23 < 0.3 * r12) {
    direction = box.axes[0];
    radius = (e2 + e3) / 4;
  } else if (e1 / e2 >= 1.5 && e2 / e3 >= 1.5) {
    // Three clearly different extents, such as 90, 40 and 20, have no pair that could be the width
    // of a coil, so not even the search is tried.
    return false;
  } else {
    started = false;
  }
  if (started) {
    ConeShape cone{box.centre, direction, 0.0, radius};
    ConeFromMeridianLine(points, cone.point, cone.direction, cone.halfAngle, cone.radius);
    Deviation fit;
    if (FitCone(points, cone, fit) && record.tolerance > fit.largest) {
      result = ConeSurface(cone);
      deviation = fit.largest;
      // A direct fit ends the work only when it uses at most a fifth of the tolerance. With
      // tolerance 0.1, a deviation of 0.015 is accepted at once, while 0.05 still goes on to
      // SuFit.
      done = deviation <= 0.2 * record.tolerance;
    }
  }
  if (!done) {
    const std::vector<MX_VECTOR_t> coarse = CoarseOf(points);
    if (!SuFit(points, coarse, record.tolerance, box, true, result, deviation)) return false;
  }
  OrientAlongPoints(points, result);
  fitted = result;
  // The change of the cone's radius between the first and last point.
  const double rise = std::abs(Dot(points.back() - fitted.location, fitted.axis) -
                               Dot(points.front() - fitted.location, fitted.axis)) *
                      std::tan(fitted.halfAngle);
  // A cone whose radius changes by less than the fit error, or by less than a tenth of the
  // tolerance, becomes a cylinder, and the helix then gets no radial growth. With half angle
  // 0.0001 over a height of 50 the change is 0.005, below the 0.01 that a tolerance of 0.1 allows.
  if (fitted.type == MX_CLASS_cone && fitted.halfAngle < kNearCylinderAngle &&
      (deviation > rise || 0.1 * record.tolerance > rise)) {
    MakeAnalyticCylinder(fitted, fitted.location, fitted.axis, fitted.radius, nullptr);
  }
  return true;
}

// Fits the kind of shape already chosen, from a known axis if both start pointers are given.
// Without them, or if that fit misses the tolerance, SuFit searches from the points' box. A
// returned axis runs from the first point towards the last.
bool SuFitPointSets(const HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& points,
                    bool cone, VHL_analytic_surface& fitted, double& deviation,
                    const MX_VECTOR_t* startPoint, const MX_VECTOR_t* startAxis) {
  fitted.type = MX_CLASS_none;
  deviation = record.tolerance;
  VHL_analytic_surface result;
  bool done = false;
  if (startPoint && startAxis) {
    Deviation fit;
    if (cone) {
      ConeShape shape{*startPoint, *startAxis, 0.0, 0.0};
      ConeFromMeridianLine(points, shape.point, shape.direction, shape.halfAngle, shape.radius);
      if (FitCone(points, shape, fit) && record.tolerance > fit.largest) {
        result = ConeSurface(shape);
        done = true;
      }
    } else {
      CylinderShape shape{*startPoint, *startAxis,
                          MeanDistanceFromLine(points, *startPoint, *startAxis)};
      if (FitCylinder(points, shape, fit) && record.tolerance > fit.largest) {
        result = CylinderSurface(shape);
        done = true;
      }
    }
    if (done) deviation = fit.largest;
  }
  if (!done) {
    const VHL_NonAlignedBox box(points);
    if (!(2 * box.halfExtents[2] > kThinnestLine) ||
        !SuFit(points, CoarseOf(points), record.tolerance, box, cone, result, deviation)) {
      return false;
    }
  }
  OrientAlongPoints(points, result);
  fitted = result;
  return true;
}

// Carries the fit from the first cone or cylinder to the finished surface. The caller must have
// set the surface, centre, ranges, tolerance, longIsV and isCone in the record. The helical output
// is written only on success.
bool FitHelicalSurfFromIsoCurves(HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& points,
                                 VHL_analytic_surface& fitted, MX_SURF_t& helical, bool& sense,
                                 double& deviation, SweepAxisRecord* axisRecord) {
  // A cheap test that the line makes about one full turn. With radius 10 and a rise of 19, span is
  // 20, one turn measures hypot(62.83, 20) = 65.94, and the line must be longer than 0.95 of that,
  // 62.64.
  const double span = std::abs(Dot(points.front() - fitted.location, fitted.axis) -
                               Dot(points.back() - fitted.location, fitted.axis)) /
                      kCoverage;
  const double radius = HelixRadius(fitted, points);
  if (!(PolylineLength(points) > kCoverage * std::hypot(kFullTurn * radius, span))) return false;

  bool rightHanded = true;
  double angle0 = 0.0, pitch = 0.0, growth = 0.0, turns = 0.0;
  if (!MeasureHelixOnCentreLine(record, fitted, rightHanded, angle0, pitch, growth, turns)) {
    return false;
  }
  const std::vector<double> shortParams = ShortParams(record.shortRange);
  std::vector<MX_VECTOR_t> feet;
  std::vector<std::vector<MX_VECTOR_t>> curves;
  if (!SampleHelixFamily(record, turns, pitch, shortParams, feet, curves)) return false;

  LineShape axis{};
  // The feet come from the separate axes of all 33 lines. If no single straight line passes within
  // tolerance of them, the lines share no common axis and the surface is no helical sweep.
  double spread = kFailedDeviation;
  if (!FitLine3D(feet, axis, &spread) || spread > record.tolerance) return false;
  // The sign is applied only now, because SampleHelixFamily multiplies a length by turns and needs
  // the magnitude, whereas MeasureFamilyHelix needs the direction.
  if (!rightHanded) turns = -turns;
  // The handedness and the turns were measured about fitted.axis. A fitted line may point either
  // way, and an opposite direction would reverse both the angles and the heights.
  if (Dot(axis.direction, fitted.axis) < 0.0) axis.direction = -axis.direction;
  const int centre = record.centreIndex;
  const MX_VECTOR_t& d = axis.direction;
  const MX_VECTOR_t p = ProjectPointOnLine(curves[2][centre], axis.point, d);

  const FamilyHelix helix = MeasureFamilyHelix(record, curves, p, d, angle0, turns, rightHanded);
  const double t0 = helix.startTurn, t1 = helix.endTurn;
  // Rounding can move an end inwards by up to 1/32 turn, so the extra 1/16 keeps the range at
  // least 1/32 beyond the measured helix. The turns -0.73 and 0.73 become -0.8125 and 0.8125.
  MX_INTERVAL_t turnRange{Round16(t0) - 1.0 / kTurnRounding, Round16(t1) + 1.0 / kTurnRounding};
  const MX_INTERVAL_t& a = record.longRange;
  // Extends the long parameter range in the same proportion as the turns. With the turns above and
  // a range of 0 to 1, the result is about -0.057 to 1.057.
  const MX_INTERVAL_t longMap{a.low + (turnRange.low - t0) / (t1 - t0) * (a.high - a.low),
                              a.low + (turnRange.high - t0) / (t1 - t0) * (a.high - a.low)};

  // The profile runs in the short direction, hence the negated longIsV, and is taken at the centre
  // of the long range, where turn 0 lies.
  ScopedEntity profile;
  const double centreLong = record.longIsV ? record.centre.v : record.centre.u;
  if (Common::MakeBSurfIsoparam(record.surface, !record.longIsV, centreLong, profile.Out()) !=
      MX_ERROR_none) {
    return false;
  }
  ScopedEntity made;
  if (Surf::MakeHelicalSurf(profile.Get(), record.shortRange, p, d, turnRange, helix.pitch,
                            helix.growth, rightHanded, made.Out(), &record.shortRange, &longMap,
                            &turnRange) != MX_ERROR_none ||
      !HelicalSurfSense(record.surface, curves[2][centre], made.Get(), sense)) {
    return false;
  }
  // The construction used averages, so the result still has to be compared with each sampled line.
  // The axis record is filled in after this, and a failed fit leaves it untouched.
  if (!FamilyWithinTolerance(record, made.Get(), shortParams, curves, deviation)) return false;
  if (axisRecord) {
    ResetSweepAxisRecord(*axisRecord);
    axisRecord->kind = SweepAxisRecord::kAxis;
    axisRecord->axisPoint = p;
    axisRecord->axisDirection = d;
    axisRecord->pitch = helix.pitch;
    axisRecord->radialGrowthPerTurn = helix.growth;
    // These are the widened turns that the surface was built with, not the measured ones.
    axisRecord->startTurn = turnRange.low;
    axisRecord->endTurn = turnRange.high;
    axisRecord->rightHanded = rightHanded;
    axisRecord->shortRangeMiddle = 0.5 * (record.shortRange.low + record.shortRange.high);
    axisRecord->longRangeMiddle = 0.5 * (record.longRange.low + record.longRange.high);
  }
  helical = made.Release();
  return true;
}

// Samples the centre line again, more finely, and refits the axis to it. Leaves the axis,
// location, params and centreIndex in the record, all of which SampleHelixFamily or its caller
// needs afterwards.
bool MeasureHelixOnCentreLine(HelicalFitRecord& record, VHL_analytic_surface& fitted,
                              bool& rightHanded, double& angle0, double& pitch, double& growth,
                              double& turns) {
  const MX_INTERVAL_t& a = record.longRange;
  const MX_UV_t& c = record.centre;
  const MX_UV_t start = record.longIsV ? MX_UV_t{c.u, a.low} : MX_UV_t{a.low, c.v};
  const MX_UV_t end = record.longIsV ? MX_UV_t{c.u, a.high} : MX_UV_t{a.high, c.v};
  std::vector<MX_VECTOR_t> samples;
  std::vector<MX_UV_t> uvs;
  const double radius = fitted.radius;
  if (!SampleSurfUVLine(record.surface, start, end,
                        {std::max(0.01 * radius, kFinestChord), kTenDegrees, 0.1 * radius}, samples,
                        300, &uvs)) {
    return false;
  }
  MX_VECTOR_t centre{};
  if (Surf::Eval(record.surface, c, centre) != MX_ERROR_none) return false;
  // Copies, because fitted supplies the start of the next fit and also receives its result.
  const MX_VECTOR_t location = fitted.location, axis = fitted.axis;
  double deviation = 0.0;
  if (!SuFitPointSets(record, samples, record.isCone, fitted, deviation, &location, &axis)) {
    return false;
  }
  record.axis = fitted.axis;
  record.location = fitted.location;
  const MX_VECTOR_t foot = ProjectPointOnLine(centre, record.location, record.axis);
  record.params.clear();
  for (const MX_UV_t& uv : uvs) record.params.push_back(record.longIsV ? uv.v : uv.u);
  const double centreLong = record.longIsV ? c.v : c.u;
  record.centreIndex = 0;
  // Finds the first sample at or just past the centre. This relies on the parameters rising along
  // the line; the same index then marks the centre sample on every line of the family.
  for (int i = 0; i < static_cast<int>(record.params.size()); ++i) {
    if (record.params[i] > centreLong - kParamResolution) {
      record.centreIndex = i;
      break;
    }
  }
  return HelixFromSamples(record, samples, centre, foot, record.axis, angle0, rightHanded, pitch,
                          growth, turns);
}

// Follows the samples up the axis and adds up their angle. Neighbouring samples must be less than
// half a turn apart, or Unwrapped picks the wrong turn. The outputs are meaningful only when the
// result is true.
bool HelixFromSamples(const HelicalFitRecord& record, const std::vector<MX_VECTOR_t>& samples,
                      const MX_VECTOR_t& centre, const MX_VECTOR_t& foot, const MX_VECTOR_t& axis,
                      double& angle0, bool& rightHanded, double& pitch, double& growth,
                      double& turns) {
  if (samples.empty()) return false;
  const MX_VECTOR_t g = ProjectPointOnLine(centre, foot, axis);
  // The zero angle points from the axis through the centre point, so a sample near the centre has
  // an angle close to a whole number of turns.
  const MX_VECTOR_t x = UnitVector(centre - g);
  const MX_VECTOR_t y = Cross(axis, x);
  const auto angleOf = [&](const MX_VECTOR_t& p) {
    const MX_VECTOR_t w = p - foot;
    return std::atan2(Dot(w, y), Dot(w, x));
  };
  const double h0 = Dot(samples.front() - foot, axis);
  const double a0 = angleOf(samples.front());
  double previousHeight = h0, previousAngle = a0, nearest = kModelSize;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double h = Dot(samples[i] - foot, axis);
    if (previousHeight > h) return false;  // the samples must advance along the axis
    const double a = Unwrapped(angleOf(samples[i]), previousAngle);
    // Heights are relative to the foot of the centre point, so the smallest one marks the sample
    // nearest to the centre. Its angle is rounded to whole turns below.
    if (std::abs(h) < nearest) {
      nearest = std::abs(h);
      angle0 = a;
    }
    previousHeight = h;
    previousAngle = a;
  }
  angle0 = std::round(angle0 / kFullTurn) * kFullTurn;
  turns = (previousAngle - a0) / kFullTurn;
  rightHanded = turns >= 0.0;
  turns = std::abs(turns);
  // Rise per turn: a height of 30 over 1.5 turns gives 20. Zero turns give no finite value here,
  // but the final test then returns false.
  pitch = (previousHeight - h0) / turns;
  growth = record.isCone ? (PointLineDistance(samples.back(), foot, axis) -
                            PointLineDistance(samples.front(), foot, axis)) /
                               turns
                         : 0.0;
  return turns > kCoverage;
}

// Samples every line at the same long parameters and checks that each one is a helix of similar
// length. The caller passes turns as a magnitude. Each point also leaves its foot on the axis of
// its own line.
bool SampleHelixFamily(const HelicalFitRecord& record, double turns, double pitch,
                       const std::vector<double>& shortParams, std::vector<MX_VECTOR_t>& feet,
                       std::vector<std::vector<MX_VECTOR_t>>& curves) {
  feet.clear();
  curves.assign(shortParams.size(), {});
  for (std::size_t k = 0; k < shortParams.size(); ++k) {
    std::vector<MX_VECTOR_t>& curve = curves[k];
    if (Surf::EvalAlongIsoparam(record.surface, record.longIsV, shortParams[k], record.params,
                                curve) != MX_ERROR_none ||
        curve.empty()) {
      return false;
    }
    VHL_analytic_surface fitted;
    double deviation = 0.0;
    if (!SuFitPointSets(record, curve, record.isCone, fitted, deviation, &record.location,
                        &record.axis)) {
      return false;
    }
    const double radius = HelixRadius(fitted, curve);
    // The length of a helix is that of one turn times the number of turns. Radius 10, pitch 20 and
    // 1.5 turns give 65.94 * 1.5 = 98.9; the polyline may differ from this by a tenth of the
    // longer of the two.
    const double expected = std::hypot(kFullTurn * radius, pitch) * turns;
    const double actual = PolylineLength(curve);
    if (std::abs(actual - expected) > kLengthSlack * std::max(actual, expected)) return false;
    for (const MX_VECTOR_t& point : curve) {
      feet.push_back(ProjectPointOnLine(point, fitted.location, fitted.axis));
    }
  }
  return true;
}

}  // namespace mendrix
