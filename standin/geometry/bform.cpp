/*
 * Converts curves and surfaces to B-spline form, exactly where their class allows it and otherwise
 * by a fit. Both ToBForm functions first build a form directly, then let Finished test it against
 * the request. If there is no such form or Finished returns null, they sample the original and fit
 * it. Surfaces are built from curve forms: a profile is extruded or revolved, and a swept or spun
 * surface calls the curve conversion for its profile, so that profile may itself be a fit.
 */
#include "geometry/bform.h"

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// Below this tolerance cubic fits need too many spans.
constexpr double kCubicTolerance = 1e-7;
// The floor for the tolerance given to a fit, so a request of 0 is fitted to 1e-11.
constexpr double kFinestTolerance = 1e-11;

// The unit circle about the origin of the x-y plane between two angles, in equal rational arcs.
BCurveForm UnitArc(Interval angles) {
  // No arc exceeds a quarter turn, which keeps the middle weights at about 0.707 or more. The 1e-9
  // absorbs rounding: a full turn that comes out a hair above 4 quarters still gives 4 arcs, not
  // 5. An angle of 1.5 quarters gives 2.
  const int arcs = std::max(1, static_cast<int>(std::ceil(angles.Length() / (0.5 * kPi) - 1e-9)));
  BCurveForm form{{SplineBasis::Clamped(2, EvenParams(angles, arcs), 2), 3, {}}, true};
  const double middleWeight = std::cos(0.5 * angles.Length() / arcs);
  for (int k = 0; k <= 2 * arcs; ++k) {
    const double angle = angles.At(0.5 * k / arcs);
    // Even vertices lie on the circle. Odd ones lie where the end tangents meet, at distance 1 /
    // middleWeight, so their weighted coordinates are again just cosine and sine. For the quarter
    // from angle 0 the middle vertex is (1, 1), stored as 0.707 three times.
    form.spline.coefficients.insert(
        form.spline.coefficients.end(),
        {std::cos(angle), std::sin(angle), k % 2 == 1 ? middleWeight : 1});
  }
  return form;
}

// The image of a two-dimensional curve under (x, y) -> origin + x first + y second.
BCurveForm Placed(const BCurveForm& flat, Vec3 origin, Vec3 first, Vec3 second) {
  // Widening comes first because SetVertex needs the weights in place. Moving only the vertices is
  // enough, since an affine map of them carries the whole curve along.
  BCurveForm form = Widened(flat, 3, flat.rational);
  for (int index = 0; index < form.VertexCount(); ++index) {
    const Vec3 local = flat.Vertex(index);
    form.SetVertex(index, origin + (local.x * first + local.y * second));
  }
  return form;
}

BCurveForm ConicForm(const Frame& frame, double xRadius, double yRadius, Interval angles) {
  return Placed(UnitArc(angles), frame.location, xRadius * frame.reference,
                yRadius * frame.Second());
}

// Gives nullopt for a class with no direct form. With `sameParameter` that includes circles and
// ellipses, because between the ends and middle of a rational arc its parameter is not quite the
// angle.
std::optional<BCurveForm> ExactForm(const Curve& curve, Interval interval, bool sameParameter) {
  if (curve.As<Line>()) {
    return StraightBCurve(curve.Point(interval.low), curve.Point(interval.high), interval)->form;
  }
  if (const auto* bcurve = curve.As<BCurve>()) return Segment(*bcurve, interval)->form;
  if (const auto* polyline = curve.As<Polyline>()) return Segment(*polyline->chart, interval)->form;
  if (const auto* crossing = curve.As<IntersectionCurve>()) {
    return Segment(*crossing->chart, interval)->form;
  }
  // Only on a plane is the point linear in u and v, so that placing the vertices of the parameter
  // curve gives the curve itself.
  if (const auto* spCurve = curve.As<SpCurve>(); spCurve && spCurve->surface->As<Plane>()) {
    const Frame& frame = spCurve->surface->As<Plane>()->frame;
    return Placed(Segment(*spCurve->uvCurve, interval)->form, frame.location, frame.reference,
                  frame.Second());
  }
  if (sameParameter) return std::nullopt;
  if (const auto* circle = curve.As<Circle>()) {
    return ConicForm(circle->frame, circle->radius, circle->radius, interval);
  }
  if (const auto* ellipse = curve.As<Ellipse>()) {
    return ConicForm(ellipse->frame, ellipse->firstRadius, ellipse->secondRadius, interval);
  }
  return std::nullopt;
}

// The profile runs along u and the angle along v.
BSurfaceForm Revolved(const BCurveForm& profile, const Axis& axis, Interval angles) {
  // Each profile vertex becomes a row of arc vertices around its foot on the axis, with the v
  // index running fastest. The whole weighted arc vertex is multiplied by the profile weight, so
  // the weights multiply: 2 and 0.707 give 1.414. A vertex on the axis has no radial part, and its
  // row shrinks to one point.
  const BCurveForm arc = UnitArc(angles);
  BSurfaceForm form{{profile.spline.basis}, {arc.spline.basis}, true, {}};
  for (int i = 0; i < profile.VertexCount(); ++i) {
    const Vec3 radial = axis.RadialTo(profile.Vertex(i));
    const BCurveForm circle =
        Placed(arc, profile.Vertex(i) - radial, radial, Cross(axis.direction, radial));
    for (double value : circle.spline.coefficients)
      form.vertices.push_back(profile.Weight(i) * value);
  }
  return form;
}

// The height itself is the v parameter, so `direction` is scaled by it and need not have unit
// length. Heights 0 and 3 turn a vertex P into P and P + 3 direction, both with the weight of P.
BSurfaceForm Extruded(const BCurveForm& profile, Vec3 direction, Interval heights) {
  BSurfaceForm form{{profile.spline.basis},
                    {{1, {heights.low, heights.low, heights.high, heights.high}}},
                    profile.rational,
                    {}};
  for (int i = 0; i < profile.VertexCount(); ++i) {
    for (double height : {heights.low, heights.high}) {
      const Vec3 weighted = profile.Weight(i) * (profile.Vertex(i) + height * direction);
      form.vertices.insert(form.vertices.end(), {weighted.x, weighted.y, weighted.z});
      if (form.rational) form.vertices.push_back(profile.Weight(i));
    }
  }
  return form;
}

BCurveForm StraightSide(const Surface& surface, Uv start, Uv end, Interval range) {
  return StraightBCurve(surface.Point(start), surface.Point(end), range)->form;
}

// The meridian is taken at u = 0 even if the box does not contain it, because UnitArc measures its
// angles from there. Revolved puts the angle along v, while these surfaces have it along u, hence
// the transposition. The isocurve must be of a class that ExactForm handles, as the result is
// dereferenced unchecked.
BSurfaceForm RoundForm(const AnalyticSurface& surface, const UvBox& box) {
  const bool isRuled = surface.As<Cylinder>() || surface.As<Cone>();
  const BCurveForm meridian = isRuled
                                  ? StraightSide(surface, {0, box.v.low}, {0, box.v.high}, box.v)
                                  : *ExactForm(*surface.IsoCurve(ParamDir::kU, 0), box.v, false);
  return Revolved(meridian, surface.frame.MainAxis(), box.u).Transposed();
}

// A form that is exact but for its profile.
struct Construction {
  BSurfaceForm form;
  bool exact = true;
  // The error of a fitted profile. Extruding or revolving the profile does not enlarge it. It
  // stays 0 for a blend's chart, though that is not marked exact.
  double deviation = 0;
};

// Gives nullopt where only a fit will do. The tests run in order, so a plane is extruded before
// the general analytic case is reached.
std::optional<Construction> Construct(const Surface& surface, const UvBox& box,
                                      const BFormRequest& request) {
  if (const auto* bsurface = surface.As<BSurface>()) return {{Segment(*bsurface, box)->form}};
  if (const auto* blend = surface.As<BlendSurface>()) {
    return {{Segment(*blend->chart, box)->form, false}};
  }
  if (const auto* plane = surface.As<Plane>()) {
    const BCurveForm side = StraightSide(surface, {box.u.low, 0}, {box.u.high, 0}, box.u);
    return {{Extruded(side, plane->frame.Second(), box.v)}};
  }
  if (const auto* swept = surface.As<SweptSurface>()) {
    const auto [profile, exact, deviation] = ToBForm(*swept->profile, box.u, request);
    return {{Extruded(profile->form, swept->direction, box.v), exact, deviation}};
  }
  // An offset that reduces to an analytic surface is built as that surface. The same box is passed
  // on, so both must share their parameters. A cone, or a result that is not analytic, falls
  // through.
  if (const auto* offset = surface.As<OffsetSurface>()) {
    const SurfacePtr simple = Offset(offset->base, offset->distance);
    if (simple->IsAnalytic() && !simple->As<Cone>()) return Construct(*simple, box, request);
  }
  // Arcs are rational and do not keep the angle as parameter, so either demand rules them out.
  const bool allowsArcs = !request.sameParameter && !request.polynomial;
  // The profile already runs along u here, so no transposition follows.
  if (const auto* spun = surface.As<SpunSurface>(); spun && allowsArcs) {
    const auto [profile, exact, deviation] = ToBForm(*spun->profile, box.u, request);
    return {{Revolved(profile->form, spun->axis, box.v), exact, deviation}};
  }
  if (surface.IsAnalytic() && allowsArcs) {
    return {{RoundForm(static_cast<const AnalyticSurface&>(surface), box)}};
  }
  return std::nullopt;
}

// Degree 0 accepts any. Otherwise a lower degree passes, since Finished can raise it, but a higher
// one does not: a request for 3 takes a conic of degree 2 and refuses a quintic.
bool Allows(const BFormRequest& request, bool rational, int degree) {
  return !(request.polynomial && rational) && (request.degree == 0 || degree <= request.degree);
}

// Null sends the caller on to the fit.
BCurvePtr Finished(BCurveForm form, const Curve& original, const BFormRequest& request) {
  if (!Allows(request, form.rational, form.Degree())) return nullptr;
  const Interval range = form.spline.basis.Range();
  BCurvePtr curve = MakeBCurve(WithDegree(form.spline, request.degree), form.rational);
  if (request.continuity && !FindDiscontinuities(*curve, range, *request.continuity).empty()) {
    return nullptr;
  }
  // Segment and the spline overload of MakeBCurve leave the periodic flag false, so it is set
  // again here. That takes a range of one period of the original, ends that meet, and a common
  // tangent there.
  if (original.Param().IsOnePeriod(range) && curve->form.closed &&
      IsContinuousAt(*curve, range.low, Continuity::kG1)) {
    return MakeBCurve({curve->form.spline, form.rational, true, true});
  }
  return curve;
}

// Null has the same effect as for curves. The degree is raised before the periodic flag is set,
// because With replaces the form.
BSurfacePtr Finished(BSurfaceForm form, const Surface& original, const BFormRequest& request) {
  for (ParamDir dir : kParamDirs) {
    const int degree = form[dir].basis.degree;
    if (!Allows(request, form.rational, degree)) return nullptr;
    if (degree < request.degree) form = form.With(dir, WithDegree(form.Along(dir), request.degree));
    form[dir].periodic = original.Param(dir).IsOnePeriod(form[dir].basis.Range());
  }
  BSurfacePtr surface = MakeBSurface(WithTrueClosure(std::move(form)));
  for (ParamDir dir : kParamDirs) {
    if (request.continuity &&
        !FindDiscontinuities(*surface, dir, surface->Range(), *request.continuity).empty()) {
      return nullptr;
    }
  }
  return surface;
}

// With no degree requested, a tolerance of 1e-6 gives 3 and 1e-8 gives 5. Exactly 1e-7 still gives
// 3.
int FitDegree(const BFormRequest& request) {
  return request.degree > 0 ? request.degree : request.tolerance < kCubicTolerance ? 5 : 3;
}

// Without the multiple knots that the demanded continuity forbids.
FitDomain Smoothed(FitDomain domain, const BFormRequest& request) {
  // An empty request compares unequal to both values and so keeps joints and corners. Any demanded
  // continuity removes the corners, but only these two remove the joints as well.
  if (request.continuity == Continuity::kG2 || request.continuity == Continuity::kC2) {
    domain.joints.clear();
  }
  if (request.continuity) domain.corners.clear();
  return domain;
}

}  // namespace

// The interval applies unchanged to the curve under any trimming. A refused form, such as a
// rational one when a polynomial is asked for, is not repaired but fitted anew from points.
CurveBForm ToBForm(const Curve& curve, Interval interval, const BFormRequest& request) {
  const Curve& basis = Untrimmed(curve);
  if (std::optional<BCurveForm> form = ExactForm(basis, interval, request.sameParameter)) {
    if (BCurvePtr result = Finished(std::move(*form), basis, request)) {
      // An intersection curve is represented by its chart, so the result is not called exact.
      return {std::move(result), !basis.As<IntersectionCurve>(), 0};
    }
  }
  const CurveFit fit = FitCurve([&](double t) { return basis.Point(t); },
                                Smoothed(DomainOf(basis, interval, FitDegree(request)), request),
                                std::max(request.tolerance, kFinestTolerance));
  // The fit works on spatial points, so a curve that was two-dimensional has its third coordinate
  // dropped again.
  const bool isFlat = basis.As<BCurve>() && basis.As<BCurve>()->IsTwoDimensional();
  return {isFlat ? MakeBCurve(Widened(fit.curve->form, 2, false)) : fit.curve, false, fit.error};
}

// `exact` and the deviation come from the construction, and thus from a swept or spun surface's
// profile. A fitted surface is never reported as exact, however small its error.
SurfaceBForm ToBForm(const Surface& surface, const UvBox& box, const BFormRequest& request) {
  if (std::optional<Construction> built = Construct(surface, box, request)) {
    if (BSurfacePtr result = Finished(std::move(built->form), surface, request)) {
      return {std::move(result), built->exact, built->deviation};
    }
  }
  // Each direction gets its own breaks and joints, but the same degree.
  const auto domain = [&](ParamDir dir) {
    return Smoothed(DomainOf(surface, dir, box, FitDegree(request)), request);
  };
  const SurfaceFit fit =
      FitSurface([&](Uv uv) { return surface.Point(uv); }, domain(ParamDir::kU),
                 domain(ParamDir::kV), std::max(request.tolerance, kFinestTolerance));
  return {fit.surface, false, fit.error};
}

}  // namespace standin
