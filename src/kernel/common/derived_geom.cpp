/*
 * Wraps the kernel's ask and create calls for derived surfaces and trimmed curves, and builds spun
 * surfaces from single stretches of a profile. The second job rests on CreateSpun with a range:
 * RespinSpun and SpinProfilePieces work out a parameter range clear of the axis and pass it on,
 * and SpinOtherProfilePieces feeds SpinProfilePieces from an existing surface. On a spun surface u
 * runs along the profile, so u bounds are compared directly with the profile's own interval. No
 * state is kept between calls, and new surfaces go to the caller as tags.
 */
#include "kernel/common/derived_geom.h"

#include <algorithm>

#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Common {
namespace {

// Serves both swept and spun surfaces, since their forms each have a `profile` member and only the
// ask function differs. Both outputs are reset first, so any early return reads as "not a
// B-curve".
template <class Form>
int IsProfileBCurve(int (*ask)(MX_SURF_t, Form*), MX_SURF_t surf, bool& isBCurve,
                    MX_CURVE_t& profile) {
  isBCurve = false;
  profile = MX_ENTITY_null;
  Form form{};
  if (const int code = ask(surf, &form)) return code;
  MX_CLASS_t profileClass = MX_CLASS_none;
  if (const int code = AskEntityClass(form.profile, profileClass)) return code;
  isBCurve = profileClass == MX_CLASS_bcurve;
  if (isBCurve) profile = form.profile;
  return MX_ERROR_none;
}

// The ends of the profile, with the parameters at which it meets the axis between them.
int FindProfileBreaks(MX_CURVE_t profile, const MX_VECTOR_t& location, const MX_VECTOR_t& direction,
                      std::vector<double>& breaks) {
  MX_INTERVAL_t whole{};
  if (const int code = Curve::AskInterval(profile, whole)) return code;
  ScopedGeomTag axis;
  if (const int code = CreateLine(location, UnitVector(direction), axis.Out())) return code;
  // The list is seeded with the low end and closed with the high end, so the meetings have to land
  // between them in ascending order: SpinProfilePieces treats each neighbouring pair as one
  // stretch.
  breaks = {whole.low};
  std::vector<double> axisParams;
  if (const int code = Curve::IntersectCurve(profile, axis.Get(), breaks, axisParams)) return code;
  breaks.push_back(whole.high);
  return MX_ERROR_none;
}

}  // namespace

int AskOffsetRaw(MX_OFFSET_t offset, MX_OFFSET_form_t& form) {
  return MX_OFFSET_ask(offset, &form);
}

int AskOffset(MX_OFFSET_t offset, MX_SURF_t& base, double& distance) {
  MX_OFFSET_form_t form{};
  if (const int code = AskOffsetRaw(offset, form)) return code;
  base = form.base;
  distance = form.distance;
  return MX_ERROR_none;
}

int AskBlendSf(MX_BLENDSF_t blend, MX_SURF_t& firstSupport, MX_SURF_t& secondSupport,
               std::array<double, 2>& offsets) {
  MX_BLENDSF_form_t form{};
  if (const int code = MX_BLENDSF_ask(blend, &form)) return code;
  firstSupport = form.supports[0];
  secondSupport = form.supports[1];
  offsets = std::to_array(form.offsets);
  return MX_ERROR_none;
}

int CreateOffset(const MX_OFFSET_form_t& form, MX_OFFSET_t& offset) {
  return MX_OFFSET_create(&form, &offset);
}

int CreateOffsetSurf(MX_SURF_t base, double distance, MX_OFFSET_t& offset) {
  return CreateOffset({base, distance}, offset);
}

int AskSwept(MX_SWEPT_t swept, MX_CURVE_t& profile, MX_VECTOR_t& direction) {
  MX_SWEPT_form_t form{};
  // The form starts zeroed and is copied out before the code is looked at, which is how a failure
  // gives zero outputs. AskSpun and AskTRCurve work the same way, unlike AskOffset, which returns
  // early.
  const int code = MX_SWEPT_ask(swept, &form);
  profile = form.profile;
  direction = form.direction;
  return code;
}

int AskSpun(MX_SPUN_t spun, MX_CURVE_t& profile, MX_VECTOR_t& location, MX_VECTOR_t& direction) {
  MX_SPUN_form_t form{};
  const int code = MX_SPUN_ask(spun, &form);
  profile = form.profile;
  location = form.axis.location;
  direction = form.axis.direction;
  return code;
}

int AskSpunAxis(MX_SPUN_t spun, MX_VECTOR_t& location, MX_VECTOR_t& direction) {
  MX_CURVE_t profile = MX_ENTITY_null;
  return AskSpun(spun, profile, location, direction);
}

int AskTRCurve(MX_TRCURVE_t trimmed, MX_CURVE_t& basis, MX_INTERVAL_t& interval) {
  MX_TRCURVE_form_t form{};
  const int code = MX_TRCURVE_ask(trimmed, &form);
  basis = form.basis;
  interval = form.interval;
  return code;
}

int IsTRCurveEndAt(MX_TRCURVE_t trimmed, const MX_VECTOR_t& position, bool& isEnd) {
  isEnd = false;
  MX_TRCURVE_form_t form{};
  if (const int code = MX_TRCURVE_ask(trimmed, &form)) return code;
  // Without a basis curve there is nothing to evaluate, and the answer is "no" rather than an
  // error.
  if (form.basis == MX_ENTITY_null) return MX_ERROR_none;
  MX_VECTOR_t start{}, end{};
  if (const int code = Curve::Eval(form.basis, form.interval.low, start)) return code;
  if (const int code = Curve::Eval(form.basis, form.interval.high, end)) return code;
  // Squared distances are compared with the squared tolerance, and the nearer end decides. The
  // test is strict, so a distance of exactly the tolerance does not count.
  isEnd = std::min(DistanceSquared(start, position), DistanceSquared(end, position)) <
          kLinearResolutionSquared;
  return MX_ERROR_none;
}

int CreateSwept(MX_CURVE_t profile, const MX_VECTOR_t& direction, MX_SURF_t& swept) {
  swept = MX_ENTITY_null;
  const MX_SWEPT_form_t form{profile, UnitVector(direction)};
  return MX_SWEPT_create(&form, &swept);
}

int IsSweptProfileBCurve(MX_SWEPT_t swept, bool& isBCurve, MX_CURVE_t& profile) {
  return IsProfileBCurve(MX_SWEPT_ask, swept, isBCurve, profile);
}

int IsSpunProfileBCurve(MX_SPUN_t spun, bool& isBCurve, MX_CURVE_t& profile) {
  return IsProfileBCurve(MX_SPUN_ask, spun, isBCurve, profile);
}

int CreateSpun(MX_CURVE_t profile, const MX_VECTOR_t& location, const MX_VECTOR_t& direction,
               MX_SURF_t& spun, const MX_INTERVAL_t* range) {
  const MX_SPUN_form_t form{profile, {location, UnitVector(direction)}};
  if (range == nullptr) {
    spun = MX_ENTITY_null;
    return MX_SPUN_create(&form, &spun);
  }
  // `spun` is not reset on this path, so RespinSpun and SpinProfilePieces set their tag to null
  // before they call.
  const MX_CURVE_spin_2_o_t options{.o_t_version = 1, .has_range = true, .range = *range};
  return MX_CURVE_spin_2(profile, form.axis, &options, &spun);
}

int RespinSpun(MX_SPUN_t spun, MX_SURF_t& other) {
  other = MX_ENTITY_null;
  std::array<bool, 2> uCollapsed{}, vCollapsed{};
  MX_UVBOX_t box{};
  if (const int code = Surf::AskDegenerateBounds(spun, uCollapsed, vCollapsed, &box)) return code;
  if (!uCollapsed[0] && !uCollapsed[1]) return MX_ERROR_none;

  MX_SPUN_form_t form{};
  if (const int code = MX_SPUN_ask(spun, &form)) return code;
  MX_INTERVAL_t whole{};
  bool periodic = false;
  if (const int code = Curve::AskParam(form.profile, whole, periodic)) return code;

  // This first choice suits a pole at the high end of u on an open profile. With a pole at the low
  // end the range before the surface replaces it, also when both ends are poles.
  MX_INTERVAL_t beyond{box.umax, whole.high};
  if (periodic) {
    const double period = IntervalLength(whole);
    const bool crossesSeam = box.umax > whole.high + kParamResolution;
    // On a closed profile the rest is one stretch whichever end has the pole. With a profile of 0
    // to 10, a surface on 3 to 7 leaves 7 to 13. One on 8 to 12 crosses the seam, so its rest is
    // moved back a period, to 2 to 8.
    beyond = crossesSeam ? MX_INTERVAL_t{box.umax - period, box.umin}
                         : MX_INTERVAL_t{box.umax, box.umin + period};
  } else if (uCollapsed[0]) {
    beyond = {whole.low, box.umin};
  }
  return CreateSpun(form.profile, form.axis.location, form.axis.direction, other, &beyond);
}

int SpinProfilePieces(MX_CURVE_t profile, const MX_VECTOR_t& location, const MX_VECTOR_t& direction,
                      std::vector<MX_SURF_t>& surfs, std::span<const double> avoided) {
  std::vector<double> breaks;
  if (const int code = FindProfileBreaks(profile, location, direction, breaks)) return code;

  for (std::size_t index = 1; index < breaks.size(); ++index) {
    const double start = breaks[index - 1];
    const double end = breaks[index];
    // A profile that ends on the axis repeats a break there.
    if (end - start <= kParamResolution) continue;
    const auto isInside = [&](double param) { return start < param && param < end; };
    if (std::ranges::any_of(avoided, isInside)) continue;

    // The range stays a quarter of the stretch away from both breaks, so it cannot touch the axis
    // there, and the kernel extends it to the full stretch. Breaks at 0, 4 and 10 give the ranges
    // 1 to 3 and 5.5 to 8.5.
    const MX_INTERVAL_t middleHalf{start + 0.25 * (end - start), start + 0.75 * (end - start)};
    MX_SURF_t spun = MX_ENTITY_null;
    if (const int code = CreateSpun(profile, location, direction, spun, &middleHalf)) {
      // This covers everything in the list, including surfaces that the caller had put there
      // before the call. A failure in FindProfileBreaks, by contrast, leaves the list as it was.
      for (const MX_SURF_t surf : surfs) Geom::DeleteIfUnused(surf);
      surfs.clear();
      return code;
    }
    surfs.push_back(spun);
  }
  return MX_ERROR_none;
}

int SpinOtherProfilePieces(MX_SPUN_t spun, std::vector<MX_SURF_t>& surfs) {
  MX_UVBOX_t box{};
  if (const int code = Surf::AskUVBox(spun, box)) return code;
  MX_SPUN_form_t form{};
  if (const int code = MX_SPUN_ask(spun, &form)) return code;
  // The centre of the surface's u range marks the stretch it already uses. An end would not do,
  // because it can coincide with a break and the test for avoided parameters is strict.
  const std::array inUse{UVBoxCentre(box).u};
  return SpinProfilePieces(form.profile, form.axis.location, form.axis.direction, surfs, inUse);
}

}  // namespace mendrix::ToMXApi::Common
