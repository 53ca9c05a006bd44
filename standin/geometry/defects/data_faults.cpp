/*
 * Checks whether the data that define a curve or surface are consistent with each other and with
 * the claims they make, such as being closed or periodic. FindDataFaults picks the test by class,
 * and an empty list means that it found nothing. Weights are tested before points are computed,
 * since the later tests rely on evaluation. Geometry built on other geometry asks FaultsOf about
 * its basis at data depth, and either passes those faults on or reports one of its own. Close
 * knots are a separate search.
 */
#include "geometry/defects/data_faults.h"

#include <algorithm>

#include "geometry/continuity.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

using Faults = std::vector<GeometryFault>;

constexpr double kNegligibleOffset = 2 * kLengthResolution;
// Exchanged models let their parameter curves stray a little, at no harm to anything.
constexpr double kAllowedOvershoot = 100 * kLengthResolution;
// A profile at a smaller angle than this to its sweep gives no normal.
constexpr double kLeastSweepSine = 1e-7;

// The weight is the last of each `dimension` numbers: with dimension 4 the indices 3, 7, 11 and so
// on are read. The negated comparison also rejects NaN.
bool ArePositive(const std::vector<double>& vertices, int dimension) {
  for (std::size_t i = dimension - 1; i < vertices.size(); i += dimension) {
    if (!(vertices[i] > 0)) return false;
  }
  return true;
}

// Whether each knot beyond the range that has any effect is one of the range, a period away.
bool KnotsRepeat(const SplineBasis& basis) {
  // On a range [0, 1] the knot -0.25 wraps to 0.75, and the list must have a knot within 1e-9 of
  // that. The binary search needs the knots in ascending order.
  const ParamRange param = ParamRange::Periodic(basis.Range());
  return std::all_of(basis.knots.begin() + 1, basis.knots.end() - 1, [&](double knot) {
    if (param.range.Contains(knot)) return true;
    const double slack = 1e-9 * param.Period();
    const auto match = std::ranges::lower_bound(basis.knots, param.Wrap(knot) - slack);
    return match != basis.knots.end() && *match <= param.Wrap(knot) + slack;
  });
}

// The high end is taken from below, so that a periodic curve gives its own end there and not the
// start of its next period.
bool EndsMeet(const Curve& curve) {
  return Distance(curve.Point(curve.Range().low),
                  curve.Eval(curve.Range().high, 0, Side::kBelow).point) <= kLengthResolution;
}

Faults FaultsOfBCurve(const BCurve& curve) {
  if (!HasSoundWeights(curve)) return {{kFaultBadWeights}};
  const BCurveForm& form = curve.form;
  const Interval range = curve.Range();
  if (form.periodic && !KnotsRepeat(form.spline.basis)) return {{kFaultUnrepeatedKnots}};
  // A curve that has shrunk to a point has ends that meet, yet it need not claim to be closed.
  // Looking at 0.4 and not halfway keeps a curve that returns to its start in the middle from
  // passing for a point.
  const bool isPoint =
      Distance(curve.Point(range.low), curve.Point(range.At(0.4))) <= kLengthResolution;
  // The claim has to hold both ways: ends that meet without it are a fault too.
  if (form.closed != EndsMeet(curve) && !(isPoint && !form.closed)) return {{kFaultUntrueClosure}};
  // Testing at the low end of a closed curve compares the two sides of the seam.
  if (form.periodic && !(form.closed && IsContinuousAt(curve, range.low, Continuity::kG1))) {
    return {{kFaultUntruePeriodicity}};
  }
  return {};
}

bool LeavesSurface(const SpCurve& curve) {
  const auto overshoot = [&](Uv uv) {
    const Surface& surface = *curve.surface;
    // A periodic parameter may run on past its range, so it is not brought into bounds.
    const Uv inside{surface.U().periodic ? uv.u : surface.U().IntoBounds(uv.u),
                    surface.V().periodic ? uv.v : surface.V().IntoBounds(uv.v)};
    // The overshoot is measured in space, since a step in the parameters does not tell how far the
    // point moves.
    return inside == uv ? 0 : Distance(surface.Point(uv), surface.Point(inside));
  };
  return std::ranges::any_of(Subdivided(curve.uvCurve->Breaks(curve.Range()), 6), [&](double t) {
    return overshoot(curve.UvAt(t)) > kAllowedOvershoot;
  });
}

Faults FaultsOfSpCurve(const SpCurve& curve) {
  Faults faults;
  if (HasSoundWeights(curve) && LeavesSurface(curve)) {
    faults.push_back({MX_FAULT_spcurve_outside_surface});
  }
  // The ends of a closed SP-curve need meet only in space: a surface that runs slower than its
  // parameters may bring them together from farther apart.
  // What is wrong with the uv curve follows, as the faults of a basis follow those of its trim.
  const Faults& ofUvCurve = FaultsOf(*curve.uvCurve, CheckDepth::kData);
  // Excused only if the false closure is the sole fault of the uv curve and the curve does claim
  // to be closed.
  const bool closesInSpace = ofUvCurve.size() == 1 &&
                             ofUvCurve.front().token == kFaultUntrueClosure &&
                             curve.uvCurve->form.closed && EndsMeet(curve);
  if (!ofUvCurve.empty() && !closesInSpace) {
    faults.push_back({MX_FAULT_spcurve_bad_uv_curve});
    faults.insert(faults.end(), ofUvCurve.begin(), ofUvCurve.end());
  }
  // A corner of the uv curve can make up for a jump in the surface's derivatives, and a smooth one
  // is not to blame for a crease.
  const auto isCorner = [&](double t) { return !IsContinuousAt(curve, t, Continuity::kG1); };
  if (HasSoundWeights(curve) &&
      std::ranges::any_of(FindDiscontinuities(*curve.uvCurve, curve.Range(), Continuity::kG1),
                          isCorner)) {
    faults.push_back({MX_FAULT_spcurve_not_g1});
  }
  return faults;
}

Faults FaultsOfTrimmed(const TrimmedCurve& curve) {
  const Interval trim = curve.Range();
  const ParamRange& basis = curve.basis->Param();
  const auto* bcurve = curve.basis->As<BCurve>();
  // Grows with ranges longer than 1: a basis of length 1000 allows 1e-8.
  const double slack = 1e-11 * std::max(1.0, basis.range.Length());
  Faults faults;
  // Written as a negation so that equal ends and NaN are caught as well. The tests after it rely
  // on a trim that runs forward.
  if (!(trim.low < trim.high)) {
    // On a periodic basis the trim may start anywhere but must not exceed one turn: with period 1,
    // [0.75, 1.5] passes and [0.75, 2] does not.
    faults.push_back({MX_FAULT_trim_reversed});
  } else if (basis.periodic ? trim.Length() > basis.Period() + slack
                            : !basis.range.Contains(trim, slack)) {
    faults.push_back({MX_FAULT_trim_outside_basis});
  } else if (bcurve && bcurve->form.closed && trim.Length() >= basis.range.Length() - slack &&
             !EndsMeet(*curve.basis)) {
    faults.push_back({MX_FAULT_trim_ends_disagree});
  }
  const Faults& inherited = FaultsOf(*curve.basis, CheckDepth::kData);
  faults.insert(faults.end(), inherited.begin(), inherited.end());
  return faults;
}

// Compares the two sides at stations along the other direction, the high side being evaluated from
// within the range for the same reason as in EndsMeet.
bool SidesMeet(const Surface& surface, ParamDir dir) {
  const UvBox range = surface.Range();
  return std::ranges::all_of(
      Subdivided(surface.Breaks(Other(dir), range[Other(dir)]), 3), [&](double across) {
        const Uv high = UvAlong(dir, range[dir].high, across);
        return Distance(surface.Point(UvAlong(dir, range[dir].low, across)),
                        surface.Eval(high, 0, Sides::Towards(range, high)).point) <=
               kLengthResolution;
      });
}

Faults FaultsOfBSurface(const BSurface& surface) {
  if (!HasSoundWeights(surface)) return {{kFaultBadWeights}};
  const UvBox range = surface.Range();
  Faults faults;
  for (const ParamDir dir : kParamDirs) {
    const BSurfaceForm::Direction& claims = surface.form[dir];
    const bool inU = dir == ParamDir::kU;
    // At most one fault is reported for each direction, as the tests for periodicity make sense
    // only once the sides meet. Sides that meet without a claim are not reported, unlike the ends
    // of a B-curve.
    if ((claims.closed || claims.periodic) && !SidesMeet(surface, dir)) {
      faults.push_back({inU ? MX_FAULT_bad_u_ends : MX_FAULT_bad_v_ends});
    } else if (claims.periodic && !(claims.closed && KnotsRepeat(claims.basis) &&
                                    IsContinuousAt(surface, dir, range[dir].low, range[Other(dir)],
                                                   Continuity::kG1))) {
      faults.push_back({inU ? MX_FAULT_bad_u_ends_2 : MX_FAULT_bad_v_ends_2});
    }
  }
  return faults;
}

// The tests build on each other: smoothness is judged only on a base without data faults. A base
// that is not G1 has a jump in its normal, and points moved along the normal would come apart
// there.
Faults FaultsOfOffset(const OffsetSurface& surface) {
  const Surface& base = *surface.base;
  if (std::abs(surface.distance) <= kNegligibleOffset) return {{MX_FAULT_offset_negligible}};
  if (!FaultsOf(base, CheckDepth::kData).empty()) return {{MX_FAULT_offset_disagrees_with_base}};
  for (const ParamDir dir : kParamDirs) {
    if (!FindDiscontinuities(base, dir, base.Range(), Continuity::kG1).empty()) {
      return {{MX_FAULT_offset_base_not_g1}};
    }
  }
  return {};
}

Faults FaultsOfSwept(const SweptSurface& surface) {
  if (!HasSoundWeights(*surface.profile)) return {{kFaultCorruptProfile}};
  // The tangent has unit length, so its part across the sweep is the sine of the angle between
  // them. At zero the two are parallel and span no plane.
  const auto sine = [&](double t) {
    return Length(Across(surface.profile->Tangent(t), surface.direction));
  };
  constexpr double kWorthSearching = 0.3;  // more than a piece turns
  // A piece is nearly straight, so its middle tells whether a minimum near zero is possible; 0.3
  // is an angle of about 17 degrees. The first place found is returned with its parameter.
  for (const CurvePiece& piece : surface.profile->Pieces().pieces) {
    if (sine(piece.interval.Middle()) > kWorthSearching) continue;
    const Minimum least = FindMinimum(sine, piece.interval);
    if (least.value < kLeastSweepSine) return {{MX_FAULT_profile_along_sweep, {least.at, 0, 0}}};
  }
  return {};
}

// A profile may end on the axis, but not reach it in between.
Faults FaultsOfSpun(const SpunSurface& surface) {
  if (!HasSoundWeights(*surface.profile)) return {{kFaultCorruptProfile}};
  const Curve& profile = *surface.profile;
  const Interval range = surface.U().range;
  const auto radius = [&](double t) { return Length(surface.axis.RadialTo(profile.Point(t))); };
  for (const CurvePiece& piece : CutIntoPieces(profile, range).pieces) {
    // Seen along the axis, the curve strays from the chord of a piece by no more than the sag. A
    // chord that passes the axis at 5 with a sag of 1 cannot reach it, so the costly search is
    // skipped.
    if (DistanceToSegment({}, surface.axis.RadialTo(piece.start),
                          surface.axis.RadialTo(piece.end)) > piece.sag + kLengthResolution) {
      continue;
    }
    const Minimum least = FindMinimum(radius, piece.interval, 1e-14);
    // Both sample points lie three fifths of the way from the minimum to an end of the range. If
    // the minimum is itself an end, one sample falls on it, close to the axis, and the profile is
    // accepted.
    const bool leavesBothWays = radius(Interval{range.low, least.at}.At(0.4)) > kLengthResolution &&
                                radius(Interval{least.at, range.high}.At(0.6)) > kLengthResolution;
    if (least.value <= kLengthResolution && leavesBothWays) {
      return {{MX_FAULT_profile_crosses_axis}};
    }
  }
  return {};
}

void AddCloseKnots(const SplineBasis& basis, MX_FAULT_t token, Faults& faults) {
  const std::vector<double> knots = basis.Breaks();
  for (std::size_t i = 1; i < knots.size(); ++i) {
    if (knots[i] - knots[i - 1] > kLeastKnotGap) continue;
    // Names the knot of the pair that is nearer the middle, so that an end of the range is not
    // blamed: on [0, 10] a pair near 2 gives its upper knot, a pair near 8 its lower.
    faults.push_back({token, {knots[i] < basis.Range().Middle() ? knots[i] : knots[i - 1], 0, 0}});
  }
}

}  // namespace

Faults FindDataFaults(const Curve& curve) {
  if (const auto* bcurve = curve.As<BCurve>()) return FaultsOfBCurve(*bcurve);
  if (const auto* spCurve = curve.As<SpCurve>()) return FaultsOfSpCurve(*spCurve);
  if (const auto* trimmed = curve.As<TrimmedCurve>()) return FaultsOfTrimmed(*trimmed);
  return {};
}

Faults FindDataFaults(const Surface& surface) {
  if (const auto* bsurface = surface.As<BSurface>()) return FaultsOfBSurface(*bsurface);
  if (const auto* offset = surface.As<OffsetSurface>()) return FaultsOfOffset(*offset);
  if (const auto* swept = surface.As<SweptSurface>()) return FaultsOfSwept(*swept);
  if (const auto* spun = surface.As<SpunSurface>()) return FaultsOfSpun(*spun);
  return {};
}

// The whole basis is searched, so close knots outside a trim are reported too. An SP-curve has its
// knots in its uv curve.
Faults FindCloseKnots(const Curve& curve) {
  const Curve& basis = Untrimmed(curve);
  if (const auto* spCurve = basis.As<SpCurve>()) return FindCloseKnots(*spCurve->uvCurve);
  Faults faults;
  if (const auto* bcurve = basis.As<BCurve>()) {
    AddCloseKnots(bcurve->form.spline.basis, MX_FAULT_close_knots, faults);
  }
  return faults;
}

Faults FindCloseKnots(const Surface& surface) {
  Faults faults;
  if (const auto* bsurface = surface.As<BSurface>()) {
    AddCloseKnots(bsurface->form.u.basis, MX_FAULT_close_u_knots, faults);
    AddCloseKnots(bsurface->form.v.basis, MX_FAULT_close_v_knots, faults);
  }
  return faults;
}

// Follows the curve down to the splines it is evaluated from; an SP-curve needs both its uv curve
// and its surface to be sound. Curves without weights pass.
bool HasSoundWeights(const Curve& curve) {
  const Curve& basis = Untrimmed(curve);
  if (const auto* spCurve = basis.As<SpCurve>()) {
    return HasSoundWeights(*spCurve->uvCurve) && HasSoundWeights(*spCurve->surface);
  }
  const auto* bcurve = basis.As<BCurve>();
  return !bcurve || !bcurve->form.rational ||
         ArePositive(bcurve->form.spline.coefficients, bcurve->form.spline.dimension);
}

// Offset, swept and spun surfaces are as sound as what they are built on. Vertices of a rational
// B-surface take four numbers each, the weight last.
bool HasSoundWeights(const Surface& surface) {
  if (const auto* offset = surface.As<OffsetSurface>()) return HasSoundWeights(*offset->base);
  if (const auto* swept = surface.As<SweptSurface>()) return HasSoundWeights(*swept->profile);
  if (const auto* spun = surface.As<SpunSurface>()) return HasSoundWeights(*spun->profile);
  const auto* bsurface = surface.As<BSurface>();
  return !bsurface || !bsurface->form.rational || ArePositive(bsurface->form.vertices, 4);
}

}  // namespace standin
