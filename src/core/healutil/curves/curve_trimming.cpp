#include "core/healutil/curves/curve_trimming.h"

#include "core/healutil/replacement/checked_replacement.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/codes.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/curves.h"
#include "kernel/fin/geometry.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

// The copy as it is to be attached: reversed for an element that runs against its curve. Both
// stay held, and so each is deleted unless it is the one attached.
bool Candidate(ScopedGeomTag& copy, bool sense, ScopedGeomTag& reversed) {
  if (sense) return true;
  return ToMXApi::Curve::MakeReversed(copy.Get(), reversed.Out()) == MX_ERROR_none;
}

}  // namespace

bool TrimEdgeBCurve(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  if (ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none ||
      !HasEntityClass(curve, MX_CLASS_bcurve)) {
    return false;
  }
  ScopedGeomTag copy;
  ScopedGeomTag reversed;
  if (ToMXApi::Common::MakeBCurveFromCurve(curve, interval, copy.Out()) != MX_ERROR_none ||
      !Candidate(copy, sense != MX_LOGICAL_false, reversed)) {
    return false;
  }
  // Whichever copy ends up attached is kept by its holder; the other goes with it.
  return ReplaceEdgeCurve(edge, reversed ? reversed.Get() : copy.Get(), tolerance,
                          {.deleteOld = true});
}

bool TrimFinSPCurve(MX_FIN_t fin, const MX_INTERVAL_t& interval, double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
      !HasEntityClass(curve, MX_CLASS_spcurve)) {
    return false;
  }
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  ScopedGeomTag piece;
  ScopedGeomTag copy;
  ScopedGeomTag reversed;
  if (ToMXApi::Common::AskSPCurveValues(curve, bcurve, surf) != MX_ERROR_none ||
      ToMXApi::Common::MakeBCurveFromCurve(bcurve, interval, piece.Out()) != MX_ERROR_none ||
      ToMXApi::Common::CreateSPCurveOn(surf, piece.Get(), copy.Out(), /*unchecked=*/true) !=
          MX_ERROR_none) {
    return false;
  }
  // The SP-curve is built on the piece, and takes it along when it goes.
  piece.Release();
  if (!Candidate(copy, sense, reversed)) return false;
  MX_CURVE_t candidate = reversed ? reversed.Get() : copy.Get();
  return ReplaceEdgeCurveAndRepair(fin, candidate, tolerance, /*reverseIfNeeded=*/false,
                                   /*repairVertexTolerances=*/true, /*setEdgePrecision=*/true);
}

}  // namespace mendrix
