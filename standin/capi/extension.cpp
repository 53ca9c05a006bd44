/*
 * Extends surfaces and B-curves beyond their ranges, changing the entity in place and telling the
 * caller through a status whether it could be done. For a surface, Widened computes the range
 * wanted and ExtendSurface passes it down to whatever carries the shape: a B-surface, the base of
 * an offset, or the profile of a swept or spun surface. For a curve, WithEndMoved searches for the
 * parameter step that adds the arc length wanted, first at the end and then at the start. An
 * extension that cannot be made gives the status refused.
 */
#include <vormel/bspline.h>
#include <vormel/surface.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

using namespace standin;

namespace {

// An extension that cannot be made is tried again this many times, half as long each time.
constexpr int kMaxShortenings = 6;

// The range with each open end moved out by a fraction of its length.
Interval Widened(const ParamRange& param, double lowFraction, double highFraction) {
  // Only an open end moves. The range [2, 6] with an open high end and a fraction of 0.5 becomes
  // [2, 8]. An unbounded range has no length to take a fraction of, so the fraction itself is the
  // distance.
  const auto move = [&](Bound bound, double fraction) {
    return bound == Bound::kOpen ? fraction * (param.IsBounded() ? param.range.Length() : 1) : 0;
  };
  return {param.range.low - move(param.low, lowFraction),
          param.range.high + move(param.high, highFraction)};
}

// The profile is extended in place, so it must serve nothing else.
bool ExtendProfile(Tag profile, Interval range, ExtensionShape shape) {
  const Curve& curve = *CurveOf(profile);
  // Comes before the sharing test, so a shared profile is accepted as long as it need not change.
  if (curve.Param().periodic || curve.Range().Contains(range)) return true;
  const GeomRecord& record = ReadGeom(profile);
  Require(record.users.empty() && record.owners.size() == 1, MX_ERROR_surface_shared, profile);
  // The union with the present range keeps the profile from being cut: [0, 4] asked to cover [1,
  // 6] becomes [0, 6].
  range.Add(curve.Range());
  if (curve.As<TrimmedCurve>()) {
    // The basis must be extended first, because the new trimmed curve is built on it. CurveOf is
    // called again below to fetch the longer basis.
    if (!ExtendProfile(BasisOf(profile), range, shape)) return false;
    SetCurve(profile, std::make_shared<TrimmedCurve>(CurveOf(BasisOf(profile)), range));
    return true;
  }
  // Only a B-curve can be lengthened. Another kind gives null here, so the profile stays as it is
  // and the result is false.
  const BCurvePtr longer =
      curve.As<BCurve>() ? Extended(*curve.As<BCurve>(), range, shape) : nullptr;
  if (longer) SetCurve(profile, longer);
  return longer != nullptr;
}

bool ExtendSurface(Tag surf, const UvBox& range, ExtensionShape shape) {
  const SurfacePtr surface = SurfaceOf(surf);
  if (range == surface->Range()) return true;
  // Ends that move inwards can cross: -0.6 at both ends of [0, 1] gives [0.6, 0.4], which is no
  // range.
  if (range.u.Length() <= 0 || range.v.Length() <= 0) return false;
  if (const auto* bsurface = surface->As<BSurface>()) {
    const BSurfacePtr larger = Extended(*bsurface, range, shape);
    if (larger) SetSurface(surf, larger);
    return larger != nullptr;
  }
  // An offset has the same parameters as its base, so the range is passed on to the base
  // unchanged.
  if (surface->As<OffsetSurface>())
    return ExtendSurface(ReadGeom(surf).dependents[0], range, shape);
  const auto* spun = surface->As<SpunSurface>();
  if (!spun && !surface->As<SweptSurface>()) return false;
  const Tag profile = ReadGeom(surf).dependents[0];
  // Only the u range is passed on, as u runs along the profile.
  if (!ExtendProfile(profile, range.u, shape)) return false;
  // A stretched spun surface is built from a u range of its own, so it has to be made again with
  // the new one. The local shared pointer keeps `spun` valid although the profile has just
  // changed.
  if (spun && spun->stretch)
    SetSurface(surf, std::make_shared<SpunSurface>(CurveOf(profile), spun->axis, range.u));
  return true;
}

// Turns the request for one end into an arc length. By fraction, an amount of 0.25 on a curve 8
// long gives 2. A negative result shortens the curve.
double LengthWanted(const MX_BCURVE_extension_t& extension, double curveLength) {
  switch (extension.measure) {
    case MX_BCURVE_EXTEND_none: return 0;
    case MX_BCURVE_EXTEND_by_length: return InNumber(extension.amount);
    case MX_BCURVE_EXTEND_by_fraction: return InNumber(extension.amount) * curveLength;
    default: Refuse(MX_ERROR_bad_token);
  }
}

// The curve with its high end moved by an arc length, or its low end for `outwards` = -1.
BCurvePtr WithEndMoved(const BCurvePtr& curve, int outwards, double length, ExtensionShape shape) {
  if (length == 0) return curve;
  const Interval range = curve->Range();
  const double end = outwards > 0 ? range.high : range.low,
               otherEnd = outwards > 0 ? range.low : range.high;
  const auto movedBy = [&](double step) {
    // Between orders its two ends, so one expression serves both directions. For [0, 4] with
    // `outwards` = -1 and a step of 1, the ends 4 and -1 give [-1, 4].
    return Extended(*curve, Interval::Between(otherEnd, end + outwards * step), shape);
  };
  const double oldLength = ArcLength(*curve, range);
  // A curve may be shortened, but not to nothing. The negated comparisons also turn away a NaN,
  // which would pass the plain opposite test.
  if (!(oldLength + length > kLengthResolution) || !(oldLength > 0)) return nullptr;
  // An extension that cannot be made counts as too long.
  const auto excess = [&](double step) {
    const BCurvePtr moved = movedBy(step);
    const double over = moved ? ArcLength(*moved, moved->Range()) - oldLength - length : oldLength;
    return std::abs(over) < 1e-12 * oldLength ? 0 : over;
  };
  // The first guess takes the curve's average speed: a range 2 long with arc length 10 needs a
  // step of 1 for 5 more. When shortening, the step may use almost the whole range, which is sure
  // to be far enough.
  double reach = length < 0 ? -range.Length() * (1 - 1e-9) : range.Length() * length / oldLength;
  // The curve may run slower beyond its end, so the guess is doubled until the result is long
  // enough. The root then lies between 0 and reach.
  for (int doubling = 0; doubling < 20 && length > 0 && excess(reach) < 0; ++doubling) reach *= 2;
  const double step = FindRoot(excess, Interval::Between(0, reach));
  // FindRoot can settle on the jump where extensions begin to fail and not on a true root, so the
  // length reached is checked before the curve is accepted.
  return std::abs(excess(step)) <= kLengthResolution + 1e-3 * std::abs(length) ? movedBy(step)
                                                                               : nullptr;
}

}  // namespace

MX_ERROR_t MX_SURF_extend(MX_SURF_t surf, const MX_SURF_extend_o_t* options,
                          MX_SURF_EXTENDED_t* status) {
  return Call(__func__, [&] {
    const MX_SURF_extend_o_t& asked = In(options);
    // Copied before anything changes, so every attempt measures its fractions from the original
    // ranges.
    const ParamRange u = SmoothSurfaceOf(surf).U(), v = SmoothSurfaceOf(surf).V();
    // Stands unless one of the attempts below succeeds.
    Out(status) = MX_SURF_EXTENDED_refused;
    for (int shortenings = 0; shortenings <= (asked.allow_partial ? kMaxShortenings : 0);
         ++shortenings) {
      const auto part = [&](double fraction) {
        // Halves the fraction once for each shortening: 0.8 is tried as 0.8, 0.4, 0.2 and so on
        // down to 0.0125. Without allow_partial only the full amount is tried.
        return std::ldexp(InNumber(fraction), -shortenings);
      };
      const UvBox range{Widened(u, part(asked.u_low), part(asked.u_high)),
                        Widened(v, part(asked.v_low), part(asked.v_high))};
      if (ExtendSurface(surf, range, InShape(asked.shape))) {
        *status = shortenings == 0 ? MX_SURF_EXTENDED_fully : MX_SURF_EXTENDED_partly;
        return;
      }
    }
  });
}

MX_ERROR_t MX_BCURVE_extend(MX_BCURVE_t bcurve, const MX_BCURVE_extend_o_t* options,
                            MX_BCURVE_EXTENDED_t* status) {
  return Call(__func__, [&] {
    const BCurve& original = CurveAs<BCurve>(bcurve);
    const auto &start = In(options).start, &end = options->end;
    const double length = ArcLength(original, original.Range());
    // A closed curve has no end to move, so it starts as null, skips both steps and is refused.
    BCurvePtr curve = original.Param().IsClosed() ? nullptr : AsBCurve(CurveOf(bcurve));
    if (curve) curve = WithEndMoved(curve, 1, LengthWanted(end, length), InShape(end.shape));
    // Works on the curve that the first step made, but a fraction still refers to the original
    // length. With both fractions 0.5 on a length of 4, each end gains 2.
    if (curve) curve = WithEndMoved(curve, -1, LengthWanted(start, length), InShape(start.shape));
    Out(status) = curve ? MX_BCURVE_EXTENDED_fully : MX_BCURVE_EXTENDED_refused;
    // The entity is changed only here, so it keeps its old curve if either end fails.
    if (curve) SetCurve(bcurve, curve);
  });
}
