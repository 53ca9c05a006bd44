/*
 * Converts surfaces to B-surfaces, one at a time or in batches, and repairs, extends or copies
 * surfaces. A conversion is tried at a stricter limit than the caller's tolerance, then possibly
 * again at the tolerance itself, and is checked for self-intersection where the source is an
 * offset, swept or spun surface. The batch functions nest: body surfaces are grouped by conversion
 * mode, each group is split into B-surfaces and others, and each part goes to the kernel in one
 * call. Results travel back through the positions stored with each group, so they line up with the
 * caller's list. Scoped holders own each new surface until it is released to the caller.
 */
#include "core/healutil/replacement/surface_spline_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>
#include <vormel/geom_defects.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/kw/geom.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kFirstAttemptDivisor = 5.0;
constexpr double kFirstBoxedAttemptDivisor = 2.0;
// What a conversion reached where the kernel could not say.
constexpr double kUnknownAccuracy = 1000.0;
// A self-intersection is cut out only where the leeway exceeds what was reached by this.
constexpr double kLeastCuttingMargin = 5e-8;
constexpr double kSideExtension = 0.1;

bool AcceptsWithinSecondTolerance() { return BehaviourAtLeast(Release(37, 1, 0)); }

bool MayIntersectItself(MX_SURF_t surf) {
  const MX_CLASS_t surfClass = Common::AskEntityClass(surf);
  return surfClass == MX_CLASS_offset || surfClass == MX_CLASS_swept || surfClass == MX_CLASS_spun;
}

// A value may pass the limit by up to the linear resolution and still count as within it, which
// keeps rounding from rejecting a conversion that just meets its tolerance.
bool Exceeds(double value, double limit) { return value - limit > kLinearResolution; }

// Before release 37.1 the second tolerance has no say in acceptance. KeepIfSound does not go
// through here and counts it in every release.
double AcceptanceTolerance(double tolerance, const ConversionLeeway& leeway) {
  return AcceptsWithinSecondTolerance() ? std::max(leeway.secondTolerance, tolerance) : tolerance;
}

// The status decides which number is meaningful: an exact result is given the linear resolution,
// one within tolerance the limit that was asked for, and only one within deviation its own
// measured value. Anything else gets a value so large that no room for cutting remains.
double AccuracyOf(MX_BSURF_MADE_t status, double tolerance, double reached) {
  switch (status) {
    case MX_BSURF_MADE_exact: return kLinearResolution;
    case MX_BSURF_MADE_within_tolerance: return tolerance;
    case MX_BSURF_MADE_within_deviation: return reached;
    default: return kUnknownAccuracy;
  }
}

MX_BFORM_SMOOTHING_t SmoothingFor(const RepConstraintRecord& constraints, bool isBSurf) {
  if (constraints.conversionMode != kAlternateTokensConversionMode) return MX_BFORM_SMOOTHING_none;
  return isBSurf ? MX_BFORM_SMOOTHING_enforced : MX_BFORM_SMOOTHING_wanted;
}

// Widens the box to each collapsed side of the surface that it nearly reaches.
void SnapToCollapsedSides(MX_SURF_t surf, double fraction, MX_UVBOX_t& box) {
  // A fraction of zero, the default, ends here before the kernel is asked anything.
  if (fraction - kParamResolution <= kLinearResolution) return;
  std::array<MX_BOUND_t, 2> uBounds{}, vBounds{};
  MX_UVBOX_t whole{};
  if (Surf::AskBoundTokens(surf, uBounds, vBounds) != MX_ERROR_none) return;
  const auto collapsed = [](MX_BOUND_t bound) { return bound == MX_BOUND_collapsed; };
  if (std::ranges::none_of(uBounds, collapsed) && std::ranges::none_of(vBounds, collapsed)) return;
  if (Surf::AskUVBox(surf, whole) != MX_ERROR_none) return;
  const auto snap = [&](const std::array<MX_BOUND_t, 2>& bounds, double wholeLow, double wholeHigh,
                        double& low, double& high) {
    // With a range of 0 to 8 and a fraction of 0.125 the reach is 1: a low end at 0.6 moves to 0
    // if that side is collapsed, while one at exactly 1 stays. A low end below 0 also moves to 0,
    // because its distance is negative.
    const double reach = (wholeHigh - wholeLow) * fraction;
    if (collapsed(bounds[0]) && low - wholeLow < reach) low = wholeLow;
    if (collapsed(bounds[1]) && wholeHigh - high < reach) high = wholeHigh;
  };
  snap(uBounds, whole.umin, whole.umax, box.umin, box.umax);
  snap(vBounds, whole.vmin, whole.vmax, box.vmin, box.vmax);
}

// Keeps a conversion of an offset, swept or spun surface only if it does not intersect itself or
// the leeway lets the intersections be cut out; else deletes it.
bool KeepIfSound(MX_SURF_t given, double tolerance, double accuracy, const ConversionLeeway& leeway,
                 ScopedSingleGeomTag& converted) {
  if (!MayIntersectItself(given) || !IntersectsItself(converted.Get())) return true;
  // Cutting may use only what the conversion has not already spent. With a second tolerance of
  // 1e-5, a tolerance of 1e-6 and an accuracy of 4e-6, the room is 6e-6. An unknown accuracy makes
  // it negative, so nothing is cut.
  const double room = std::max(leeway.secondTolerance, tolerance) - accuracy;
  MX_SURF_t fixed = MX_ENTITY_null;
  bool usable = false;
  if (std::abs(leeway.secondTolerance) >= kLinearResolution && room > kLeastCuttingMargin &&
      FixSurfSelfIntersections(converted.Get(), fixed, room, usable) && usable) {
    // No replacement together with a usable surface means that the finder saw no
    // self-intersection, so the conversion stays as it is.
    if (fixed != MX_ENTITY_null) converted.Reset(fixed);
    return true;
  }
  DebugTrace("failed check for newly created mxSurf %d", converted.Get());
  converted.Reset();
  return false;
}

struct Group {
  std::vector<int> surfs;
  std::vector<MX_UVBOX_t> boxes;
  std::vector<std::size_t> positions;  // in the caller's lists

  void Add(MX_SURF_t surf, const MX_UVBOX_t& box, std::size_t position) {
    surfs.push_back(surf);
    boxes.push_back(box);
    positions.push_back(position);
  }
};

// Converts each group that has surfaces and puts its results in their places. True when some
// group succeeded, an empty one counting as success.
template <class Convert>
bool ConvertGroups(std::vector<Group>& groups, std::size_t count, std::vector<int>& results,
                   Convert convert) {
  // The results may already hold entries from earlier calls, so positions count from here. The new
  // places start as null, and a group that fails leaves its places that way while the other groups
  // still run.
  const std::size_t first = results.size();
  results.resize(first + count, MX_ENTITY_null);
  bool anySucceeded = false;
  for (Group& group : groups) {
    std::vector<int> converted;
    if (!group.surfs.empty() && !convert(group, converted)) continue;
    anySucceeded = true;
    for (std::size_t k = 0; k < converted.size(); ++k)
      results[first + group.positions[k]] = converted[k];
  }
  return anySucceeded;
}

MX_SURF_t CopyOfAnalytic(MX_SURF_t surf, MX_CLASS_t surfClass) {
  MX_SURF_t copy = MX_ENTITY_null;
  // The third argument is there for its type; its value is overwritten by the query. The copy
  // stays null when the query fails, and that is how the caller learns of it.
  const auto remake = [&](auto ask, auto create, auto form) {
    if (ask(surf, form) == MX_ERROR_none) create(form, copy);
  };
  switch (surfClass) {
    case MX_CLASS_plane: remake(Common::AskPlane, Common::CreatePlane, MX_PLANE_form_t{}); break;
    case MX_CLASS_cyl: remake(Common::AskCyl, Common::CreateCyl, MX_CYL_form_t{}); break;
    case MX_CLASS_sphere:
      remake(Common::AskSphere, Common::CreateSphere, MX_SPHERE_form_t{});
      break;
    case MX_CLASS_torus: remake(Common::AskTorus, Common::CreateTorus, MX_TORUS_form_t{}); break;
    default: break;
  }
  return copy;
}

// Gives null for a class that it does not handle. The swept and spun cases build on the same
// profile curve tag that the original reports.
MX_SURF_t CopyOfDerived(MX_SURF_t surf, MX_CLASS_t surfClass) {
  MX_SURF_t copy = MX_ENTITY_null;
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t location{}, direction{};
  switch (surfClass) {
    case MX_CLASS_bsurf: {
      Common::ScopedBSurfForm form;
      if (Common::AskBSurf(surf, form) == MX_ERROR_none) Common::CreateBSurf(form, copy);
      break;
    }
    case MX_CLASS_offset: {
      MX_OFFSET_form_t form{};
      if (Common::AskOffsetRaw(surf, form) == MX_ERROR_none) Common::CreateOffset(form, copy);
      break;
    }
    case MX_CLASS_swept:
      if (Common::AskSwept(surf, profile, direction) == MX_ERROR_none)
        Common::CreateSwept(profile, direction, copy);
      break;
    case MX_CLASS_spun:
      if (Common::AskSpun(surf, profile, location, direction) == MX_ERROR_none)
        Common::CreateSpun(profile, location, direction, copy);
      break;
    default: break;
  }
  return copy;
}

}  // namespace

bool SplineConvertSurfaceGeometry(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic,
                                  bool polynomial, double tolerance, MX_SURF_t& result) {
  result = MX_ENTITY_null;
  ScopedEntity spline;
  const auto convertWithin = [&](double limit) {
    bool exact = false;
    return Surf::MakeBSurfExact(surf, box, cubic, polynomial, limit, spline.Out(), exact) ==
               MX_ERROR_none &&
           spline.Get() != MX_ENTITY_null;
  };
  // A tolerance of 1e-5 is tried at 2e-6 and then, if no surface comes out, at 1e-5. The first
  // limit never drops below the linear resolution, however small the tolerance is.
  if (!convertWithin(std::max(tolerance / kFirstAttemptDivisor, kLinearResolution)) &&
      !convertWithin(tolerance))
    return false;
  DebugTrace("SplineConvertSurfaceGeometry created a new mxSurf %d\n", surf);

  if (MayIntersectItself(surf) && IntersectsItself(spline.Get())) {
    DebugTrace("failed check for newly created mxSurf %d", spline.Get());
    return false;
  }
  result = spline.Release();
  return true;
}

bool SplineConvertSurfaceGeometryInBox(MX_SURF_t surf, MX_UVBOX_t box, double tolerance,
                                       const RepConstraintRecord& constraints, MX_SURF_t& result,
                                       const ConversionLeeway& leeway) {
  result = MX_ENTITY_null;
  const MX_BFORM_SMOOTHING_t smoothing = SmoothingFor(constraints, IsBSurf(surf));
  SnapToCollapsedSides(surf, leeway.snapFraction, box);

  ScopedSingleGeomTag converted;
  double accuracy = kUnknownAccuracy;
  const auto convertWithin = [&](double limit) {
    bool flag = false;
    return Surf::MakeBSurf(surf, box, limit, smoothing, MX_CONTINUITY_c2, converted.Out(), accuracy,
                           flag);
  };
  // A tolerance of 1e-5 is first tried at 5e-6. The second attempt is made only when the first
  // gave a surface that missed the tolerance, say one that reached 1.2e-5; a kernel error is not
  // retried. What the last attempt reached must then meet the acceptance tolerance, which can be
  // wider than the tolerance that triggered the retry.
  int code = convertWithin(std::max(tolerance / kFirstBoxedAttemptDivisor, kLinearResolution));
  if (code == MX_ERROR_none && converted && Exceeds(accuracy, tolerance))
    code = convertWithin(tolerance);
  if (code != MX_ERROR_none || !converted ||
      Exceeds(accuracy, AcceptanceTolerance(tolerance, leeway)))
    return false;
  DebugTrace("SplineConvertSurfaceGeometry created a new mxSurf %d\n", surf);

  if (!KeepIfSound(surf, tolerance, accuracy, leeway, converted)) return false;
  result = converted.Release();
  return true;
}

bool SplineConvertSurfacesInBoxes(const std::vector<int>& surfs, std::vector<MX_UVBOX_t>& boxes,
                                  double tolerance, MX_BFORM_SMOOTHING_t smoothing,
                                  MX_CONTINUITY_t continuity, std::vector<int>& results,
                                  const ConversionLeeway& leeway) {
  // There must be a box for each surface. The widened boxes are used both by the batch call and by
  // the single retries below.
  for (std::size_t i = 0; i < surfs.size(); ++i)
    SnapToCollapsedSides(surfs[i], leeway.snapFraction, boxes[i]);
  const double first = std::max(tolerance / kFirstBoxedAttemptDivisor, kLinearResolution);
  std::vector<MX_BSURF_t> made;
  std::vector<double> reached;
  std::vector<MX_BSURF_MADE_t> statuses;
  if (Surf::MakeBSurfArray(surfs, boxes, first, false, false, smoothing, continuity, made, reached,
                           statuses) != MX_ERROR_none)
    return false;

  const double acceptance = AcceptanceTolerance(tolerance, leeway);
  for (std::size_t i = 0; i < surfs.size(); ++i) {
    // Each surface gets a holder at once, so a rejected one is not left behind. The status and the
    // reached value are read only when there is a surface.
    ScopedSingleGeomTag converted(i < made.size() ? made[i] : MX_ENTITY_null);
    // The self-intersection repair goes by what the whole batch reached.
    const double accuracy =
        converted ? AccuracyOf(statuses[i], first, reached[i]) : kUnknownAccuracy;
    // The batch ran at half the tolerance, so a surface may miss that limit and still be good
    // enough: with a tolerance of 1e-5, one that reached 8e-6 is kept, and one that reached 1.2e-5
    // is converted again alone at 1e-5.
    if (converted && statuses[i] == MX_BSURF_MADE_within_deviation &&
        Exceeds(accuracy, tolerance)) {
      bool flag = false;
      double alone = kUnknownAccuracy;
      if (Surf::MakeBSurf(surfs[i], boxes[i], tolerance, smoothing, continuity, converted.Out(),
                          alone, flag) != MX_ERROR_none ||
          Exceeds(alone, acceptance))
        converted.Reset();
    }
    if (converted) KeepIfSound(surfs[i], tolerance, accuracy, leeway, converted);
    // A null is appended too, since ConvertGroups matches results to surfaces by index.
    results.push_back(converted.Release());
  }
  return true;
}

// An empty group counts as success, so this is false only when both kinds of surface are present
// and both calls fail. Callers must look at each result for null.
bool SplineConvertFaceSurfaces(const std::vector<int>& surfs, const std::vector<MX_UVBOX_t>& boxes,
                               double tolerance, const RepConstraintRecord& constraints,
                               std::vector<int>& results, const ConversionLeeway& leeway) {
  std::vector<Group> groups(2);  // B-surfaces, then the others
  for (std::size_t i = 0; i < surfs.size(); ++i)
    groups[IsBSurf(surfs[i]) ? 0 : 1].Add(surfs[i], boxes[i], i);
  return ConvertGroups(groups, surfs.size(), results, [&](Group& group, std::vector<int>& out) {
    // The group is recognised by its address, which works because ConvertGroups passes the
    // elements of this very vector by reference.
    const bool ofBSurfs = &group == &groups[0];
    return SplineConvertSurfacesInBoxes(group.surfs, group.boxes, tolerance,
                                        SmoothingFor(constraints, ofBSurfs), MX_CONTINUITY_c2, out,
                                        leeway);
  });
}

bool SplineConvertBodySurfaces(const std::vector<int>& surfs, const std::vector<MX_UVBOX_t>& boxes,
                               double tolerance,
                               const std::vector<RepConstraintRecord>& constraints,
                               std::vector<int>& results, const ConversionLeeway& leeway) {
  constexpr int kModes = 3;
  std::vector<Group> groups(kModes);
  std::array<const RepConstraintRecord*, kModes> records{};
  for (std::size_t i = 0; i < surfs.size(); ++i) {
    const int mode = constraints[i].conversionMode;
    // A surface skipped here belongs to no group, so its result remains null.
    if (mode < 0 || mode >= kModes) continue;
    // The first record of a mode can stand for the whole group, because the conversion reads
    // nothing from it but the mode.
    if (!records[mode]) records[mode] = &constraints[i];
    groups[mode].Add(surfs[i], boxes[i], i);
  }
  return ConvertGroups(groups, surfs.size(), results, [&](Group& group, std::vector<int>& out) {
    // The offset into the vector is the mode. The pointer is set, as the converter runs only for
    // groups with surfaces and the first of those stored its record.
    const RepConstraintRecord& record = *records[&group - groups.data()];
    return SplineConvertFaceSurfaces(group.surfs, group.boxes, tolerance, record, out, leeway);
  });
}

// True means only that the kernel calls ran; the surface may be used only if the flag is set as
// well.
bool FixSurfSelfIntersections(MX_SURF_t surf, MX_SURF_t& fixed, double tolerance, bool& usable) {
  fixed = MX_ENTITY_null;
  usable = false;
  const MX_SURF_find_self_int_o_t findOptions{.o_t_version = 1};
  KernelResult<MX_SURF_self_ints_t, MX_SURF_self_ints_f> found;
  if (MX_SURF_find_self_int(surf, &findOptions, &found) != MX_ERROR_none) return false;
  // Comes before the tolerance test, so a surface with no self-intersections is usable even at a
  // tolerance of zero.
  if (found.n_self_ints == 0) {
    usable = true;
    return true;
  }
  if (std::abs(tolerance) < kLinearResolution) return false;

  const MX_SURF_fix_self_int_o_t fixOptions{.o_t_version = 1,
                                            .method = MX_FIX_method_cut_out,
                                            .allow_partial = MX_LOGICAL_false,
                                            .scope = MX_SURF_fix_scope_whole,
                                            .tolerance = tolerance};
  KernelResult<MX_SURF_fix_self_int_r_t, MX_SURF_fix_self_int_r_f> result;
  if (MX_SURF_fix_self_int(surf, &found, &fixOptions, &result) != MX_ERROR_none) return false;
  if (result.fault == MX_FIX_fault_none && result.n_surfs == 1 &&
      result.surfs[0].status != MX_FIX_status_surf_failed) {
    usable = true;
    fixed = result.surfs[0].surf;
    return true;
  }
  // The cut left a fault, a failed surface or a number of surfaces other than one. The pieces are
  // of no use to the caller and are deleted, and the flag stays false.
  for (int i = 0; i < result.n_surfs; ++i)
    if (result.surfs[i].surf != MX_ENTITY_null) Geom::DeleteSingle(result.surfs[i].surf);
  return true;
}

bool ExtendSurfaceSides(MX_SURF_t surf) {
  if (surf == MX_ENTITY_null) return false;
  std::array<MX_BOUND_t, 2> uBounds{}, vBounds{};
  if (Surf::AskBoundTokens(surf, uBounds, vBounds) != MX_ERROR_none) return false;
  // Only open sides get an extension; a side with any other bound, such as a collapsed one, is
  // given zero.
  const auto extension = [](MX_BOUND_t bound) {
    return bound == MX_BOUND_open ? kSideExtension : 0.0;
  };
  MX_SURF_extend_o_t options = MX_SURF_extend_o_defaults;
  options.u_low = extension(uBounds[0]);
  options.u_high = extension(uBounds[1]);
  options.v_low = extension(vBounds[0]);
  options.v_high = extension(vBounds[1]);

  // Set before the surface is touched, so that an error or an unsuitable status can be undone and
  // the surface left as it was.
  ScopedMark mark;
  MX_SURF_EXTENDED_t status = MX_SURF_EXTENDED_unknown;
  if (MX_SURF_extend(surf, &options, &status) == MX_ERROR_none &&
      (status == MX_SURF_EXTENDED_fully || status == MX_SURF_EXTENDED_partly))
    return true;
  mark.RollBack();
  return false;
}

bool RecreateSurface(MX_SURF_t surf, MX_SURF_t& copy) {
  copy = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) return false;
  copy = CopyOfAnalytic(surf, surfClass);
  // The two helpers handle different classes, so the second one runs when the class is not
  // analytic or the analytic copy failed, and in the latter case it returns null again.
  if (copy == MX_ENTITY_null) copy = CopyOfDerived(surf, surfClass);
  return copy != MX_ENTITY_null;
}

}  // namespace mendrix
