#include "core/healutil/curves/spcurve_on_surface.h"

#include <vector>

#include "api/scoped_mark.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/projection.h"

namespace mendrix {
namespace {

// One attempt of the projection into pieces, which are joined when there are several.
bool ProjectInPieces(MX_CURVE_t curve, MX_SURF_t surf, double tolerance, bool smooth,
                     MX_CURVE_t& spcurve) {
  std::vector<MX_SPCURVE_t> pieces;
  if (ToMXApi::Curve::MakeSPCurves2Vector(curve, surf, tolerance, pieces, smooth) !=
          MX_ERROR_none ||
      pieces.empty()) {
    return false;
  }
  if (pieces.size() == 1) {
    spcurve = pieces.front();
    return true;
  }
  const bool joined = ToMXApi::Common::JoinSPCurves(pieces, spcurve) == MX_ERROR_none;
  // Nothing made here is left lying about.
  for (const MX_SPCURVE_t piece : pieces)
    if (piece != spcurve) ToMXApi::Common::DeleteEntity(piece);
  return joined;
}

}  // namespace

bool MakeSPCurveOnSurface(MX_CURVE_t curve, MX_SURF_t surf, double tolerance, MX_CURVE_t& spcurve,
                          bool allowFallbacks) {
  spcurve = MX_ENTITY_null;
  ScopedMark mark;
  if (ToMXApi::Curve::MakeSPCurvesOnSurf(curve, tolerance, surf, spcurve) == MX_ERROR_none)
    return true;
  mark.RollBack();
  spcurve = MX_ENTITY_null;
  if (!allowFallbacks) return false;
  for (const bool smooth : {true, false}) {
    if (ProjectInPieces(curve, surf, tolerance, smooth, spcurve)) return true;
    mark.RollBack();
    spcurve = MX_ENTITY_null;
  }
  return false;
}

}  // namespace mendrix
