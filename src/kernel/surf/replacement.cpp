/*
 * Finds a substitute for a surface by trying one method after another: an analytic simplification,
 * a B-surface over the box, and last a loft. MakeLoftedSurfChecked runs SimplifyOrRebuildSurf
 * first and turns to SurfaceLofter only when that fails, while MakeLoftedSurf goes straight to the
 * loft. Candidates from the simplifier, the rebuild and LoftWithinTolerance stay in a ScopedEntity
 * until they pass a fault check or a deviation check, and only then are released to the caller.
 * The version switches on two further attempts, a spline conversion and a loft from samples.
 */
#include "kernel/surf/replacement.h"

#include "api/version.h"
#include "core/geomheal/surface_lofter.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/surf_sense.h"
#include "kernel/codes.h"
#include "kernel/common/bsurf.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Surf {
namespace {

// A B-surface of a higher degree is rebuilt whole, as a cubic.
constexpr int kHighestDegreeKept = 3;

bool RetriesConversion(int version) { return IsVersionAtLeast(version, Release(31, 1, 3)); }
bool LoftsFromSamples(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }

// A failure may leave a partial result.
bool Rebuild(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, bool isBSurf,
             ScopedEntity& rebuilt) {
  // The approximation goes first, and the spline conversion runs only if it gives an error. Both
  // write to the same holder.
  if (!isBSurf) {
    return ApproxBSurfInBox(surf, box, tolerance, rebuilt.Out()) == MX_ERROR_none ||
           SplineConvertSurfaceGeometry(surf, box, true, false, tolerance, rebuilt.Out());
  }
  int uDegree = 0, vDegree = 0;
  Common::AskBSurfDegrees(surf, uDegree, vDegree);
  // Both degrees have to qualify: 3 by 3 is approximated within the box, but 3 by 5 goes to the
  // call that takes no box.
  const bool keepsDegree = uDegree <= kHighestDegreeKept && vDegree <= kHighestDegreeKept;
  const int code = keepsDegree ? ApproxBSurfInBox(surf, box, tolerance, rebuilt.Out())
                               : ApproxBSurfOfUVBox(surf, tolerance, rebuilt.Out());
  return code == MX_ERROR_none;
}

// Whether a failure of the deviation check rejects the loft, or only its verdict counts.
enum class CheckFailure { kRejects, kIgnored };

// The loft if it is close enough to the surface, else 0.
MX_SURF_t LoftWithinTolerance(SurfaceLofter& lofter, MX_SURF_t surf, bool twoSectionRetry,
                              CheckFailure checkFailure) {
  const int code = lofter.Loft(twoSectionRetry);
  // The result goes into a holder before the code is looked at, so a loft left behind by a failed
  // call has an owner too.
  ScopedEntity loft(lofter.GetResult());
  if (code != MX_ERROR_none || !loft) return MX_ENTITY_null;
  bool accepted = false;
  const int checked = lofter.CheckDeviation(surf, loft.Get(), accepted);
  if (checked != MX_ERROR_none && checkFailure == CheckFailure::kRejects) return MX_ENTITY_null;
  // Where a failed check is ignored, a loft still needs a positive verdict, because `accepted`
  // starts as false.
  return accepted ? loft.Release() : MX_ENTITY_null;
}

}  // namespace

int SimplifyOrRebuildSurf(MX_SURF_t surf, bool trySimplifier, double tolerance, int version,
                          const MX_UVBOX_t& box, MX_SURF_t& result, bool& simplified,
                          bool* sameSense, bool isBSurf) {
  result = MX_ENTITY_null;
  ScopedEntity candidate;
  // Gives the simplifier somewhere to write the sense when the caller passes no pointer.
  bool unwantedSense = true;
  simplified =
      trySimplifier && VHL_GeomSimplifier(version).SimplifySurf(
                           surf, box, candidate.Out(), sameSense ? *sameSense : unwantedSense);
  const bool made = simplified || Rebuild(surf, box, tolerance, isBSurf, candidate);
  if (!made || !candidate) {
    simplified = false;
    // The code tells the two failures apart: kGoalNotReached if a partial candidate was left,
    // MX_ERROR_unsuitable_entity if there is nothing at all.
    return candidate ? kGoalNotReached : MX_ERROR_unsuitable_entity;
  }

  if (!IsGeomFaultFree(candidate.Get())) {
    // Cleared before the retry, since whatever replaces the faulty candidate comes from the spline
    // conversion and is no longer the analytic surface.
    simplified = false;
    const bool converted =
        RetriesConversion(version) &&
        SplineConvertSurfaceGeometry(surf, box, false, false, tolerance, candidate.Out());
    if (!converted || !IsGeomFaultFree(candidate.Get())) return kGoalNotReached;
  }
  result = candidate.Release();
  return MX_ERROR_none;
}

int MakeLoftedSurfChecked(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& result, bool* sameSense,
                          bool& lofted, bool trySimplifier, double tolerance, int version,
                          bool isBSurf, bool twoSectionRetry, bool useProbe, const MX_UV_t& probe) {
  bool simplified = false;
  if (SimplifyOrRebuildSurf(surf, trySimplifier, tolerance, version, box, result, simplified,
                            sameSense, isBSurf) != MX_ERROR_none) {
    SurfaceLofter lofter(surf, tolerance, version, useProbe, probe);
    // From the release in LoftsFromSamples on, the sampled loft is tried first and writes to
    // `result` itself. The sectioned loft follows only if that returns false.
    if (!LoftsFromSamples(version) ||
        !SurfaceLofter::LoftFromSamples(surf, tolerance, version, result, nullptr)) {
      result = LoftWithinTolerance(lofter, surf, twoSectionRetry, CheckFailure::kRejects);
    }
    if (result != MX_ENTITY_null) lofted = true;
  }
  // A simplified surface already has its sense from the simplifier. For the others the normals are
  // compared at the centre of the box, and a null result or a failed comparison counts as false.
  if (!simplified && sameSense != nullptr) {
    bool same = false;
    *sameSense =
        result != MX_ENTITY_null && CompareSurfSense(result, surf, UVBoxCentre(box), same) && same;
  }
  return result != MX_ENTITY_null ? MX_ERROR_none : kGoalNotReached;
}

int MakeLoftedSurf(MX_SURF_t surf, MX_SURF_t& result, double tolerance, int version) {
  SurfaceLofter lofter(surf, tolerance, version);
  result = LoftWithinTolerance(lofter, surf, /*twoSectionRetry=*/false, CheckFailure::kIgnored);
  return result != MX_ENTITY_null ? MX_ERROR_none : kGoalNotReached;
}

}  // namespace mendrix::ToMXApi::Surf
