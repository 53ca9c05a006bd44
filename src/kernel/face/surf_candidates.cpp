/*
 * Derives other surfaces from a face's cone, spun surface or torus and tests them against the
 * face's boundary. The Replace functions check the class of the present surface and mostly go
 * through MakeIfItFits, which keeps a derived surface only if SurfDeviationFromBoundary finds
 * vertices and fin curves within the tolerance. A ScopedGeomTag owns each new surface until it is
 * released to the caller.
 */
#include "kernel/face/surf_candidates.h"

#include <algorithm>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/closest_point.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Face {

namespace {

bool RespinsSpunSurfs(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }

int AskSurfOfClass(MX_FACE_t face, MX_CLASS_t wanted, MX_SURF_t& surf) {
  MX_CLASS_t found = MX_CLASS_none;
  if (const int code = AskSurfAndClass(face, surf, found)) return code;
  return found == wanted ? MX_ERROR_none : MX_ERROR_unsuitable_entity;
}

int TestFit(MX_FACE_t face, MX_SURF_t surf, double tolerance, bool& fits) {
  double deviation = 0.0;
  return SurfDeviationFromBoundary(face, surf, tolerance, fits, deviation);
}

// Hands out the surface that `make` derives from `surf`, if it holds the face's boundary.
int MakeIfItFits(MX_FACE_t face, MX_SURF_t surf, int (*make)(MX_SURF_t, MX_SURF_t&),
                 double tolerance, MX_SURF_t& candidate) {
  // Owns the new surface through every early return below, so a candidate that is refused or
  // cannot be tested does not stay in the model. Only Release passes it on.
  ScopedGeomTag made;
  if (const int code = make(surf, made.Out())) return code;
  // `make` may succeed and yet give no surface, which counts as unsuitable.
  if (!made) return MX_ERROR_unsuitable_entity;
  bool fits = false;
  if (const int code = TestFit(face, made.Get(), tolerance, fits)) return code;
  if (!fits) return MX_ERROR_unsuitable_entity;
  candidate = made.Release();
  return MX_ERROR_none;
}

}  // namespace

int SurfDeviationFromBoundary(MX_FACE_t face, MX_SURF_t surf, double tolerance, bool& within,
                              double& deviation) {
  within = false;
  // Set before the first query, so that a failure and a misfit both leave this value and cannot be
  // mistaken for a small deviation.
  deviation = kModelSize;
  std::vector<MX_VECTOR_t> corners;
  bool fits = false;
  double cornerGap = 0.0;
  if (const int code = AskVertexPositions(face, corners)) return code;
  if (const int code = Surf::MaxDistanceToPoints(surf, corners, tolerance, fits, cornerGap))
    return code;
  // A misfit is an answer and not an error, so callers must look at `within` as well as the code.
  // The curves are compared only once the corners fit.
  if (!fits) return MX_ERROR_none;

  std::vector<int> fins, curves;
  std::vector<MX_INTERVAL_t> intervals;
  double curveGap = 0.0;
  if (const int code = AskFinsVector(face, fins)) return code;
  if (const int code = Fin::AskGeometriesVector(fins, curves, intervals)) return code;
  if (const int code =
          Surf::CurvesWithinTolerance(surf, curves, intervals, tolerance, fits, curveGap))
    return code;
  within = fits;
  // The worse of the two gaps counts: 0.002 at the corners and 0.005 along the curves give 0.005.
  if (within) deviation = std::max(cornerGap, curveGap);
  return MX_ERROR_none;
}

MX_SURF_t ReplaceConeSurf(MX_FACE_t face, double tolerance, bool firstOnly) {
  MX_SURF_t cone = MX_ENTITY_null;
  ScopedGeomTag otherNappe;
  bool fits = false;
  // The steps depend on each other and stop at the first failure. The fit is tested even with
  // `firstOnly`, so a test that fails, unlike one that finds a misfit, still gives no candidate.
  if (AskSurfOfClass(face, MX_CLASS_cone, cone) != MX_ERROR_none ||
      Common::ReverseConeAtApex(cone, otherNappe.Out()) != MX_ERROR_none ||
      TestFit(face, otherNappe.Get(), tolerance, fits) != MX_ERROR_none)
    return MX_ENTITY_null;
  if (fits || firstOnly) return otherNappe.Release();

  MX_SURF_t reversed = MX_ENTITY_null;
  // The code can be dropped because `reversed` stays null unless a fitting cone was made.
  MakeIfItFits(face, cone, Common::ReverseCone, tolerance, reversed);
  return reversed;
}

MX_SURF_t ReplaceRotationalSurf(MX_FACE_t face, double tolerance, bool firstOnly, int version) {
  MX_SURF_t candidate = ReplaceConeSurf(face, tolerance, firstOnly);
  MX_SURF_t spun = MX_ENTITY_null;
  // Reached also when the face lies on no cone at all. `firstOnly` has no effect here: a spun
  // candidate must fit.
  if (candidate == MX_ENTITY_null && RespinsSpunSurfs(version) &&
      AskSurfOfClass(face, MX_CLASS_spun, spun) == MX_ERROR_none)
    MakeIfItFits(face, spun, Common::RespinSpun, tolerance, candidate);
  return candidate;
}

bool CanReplaceRotationalSurf(MX_FACE_t face, double tolerance, bool firstOnly, int version) {
  // Takes ownership of the candidate, which is therefore deleted on return.
  const ScopedGeomTag candidate(ReplaceRotationalSurf(face, tolerance, firstOnly, version));
  return static_cast<bool>(candidate);
}

int ReplaceTorusSurf(MX_FACE_t face, double tolerance, MX_SURF_t& candidate) {
  candidate = MX_ENTITY_null;
  MX_SURF_t torus = MX_ENTITY_null;
  if (const int code = AskSurfOfClass(face, MX_CLASS_torus, torus)) return code;
  return MakeIfItFits(face, torus, Common::ReplaceTorus, tolerance, candidate);
}

}  // namespace mendrix::ToMXApi::Face
