/*
 * Finds the curve and the interval along which an edge or fin is measured by asking one kernel
 * query and turning to a second when the first gives nothing.
 */
#include "core/inspect/edge_curve.h"

#include <vormel/errors.h>

#include "core/healutil/queries/edge_geometry.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"

namespace mendrix {

MX_CURVE_t AskEdgeCurve(MX_EDGE_t edge) {
  MX_CURVE_t curve = 0;
  if (ToMXApi::Edge::AskCurveNominal(edge, curve) == MX_ERROR_none && curve != 0) return curve;
  // A failed nominal query and a null nominal curve both lead here, and a failure here becomes 0,
  // so the error code is lost.
  return ToMXApi::Edge::AskOrientedCurve(edge, curve) == MX_ERROR_none ? curve : 0;
}

bool AskFinOrEdgeCurve(MX_FIN_t fin, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  if (ToMXApi::Fin::AskCurve(fin, curve) != MX_ERROR_none) return false;
  if (curve != MX_ENTITY_null) return true;
  MX_EDGE_t edge = MX_ENTITY_null;
  return ToMXApi::Fin::AskEdge(fin, edge) == MX_ERROR_none &&
         ToMXApi::Edge::AskOrientedCurve(edge, curve) == MX_ERROR_none;
}

int AskEdgeInterval(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  if (ToMXApi::Edge::FindInterval(edge, interval) == MX_ERROR_none) return MX_ERROR_none;
  // `curve` matters on this path alone; FindInterval works from the edge.
  return AskEdgeVertexParams(edge, curve, interval);
}

}  // namespace mendrix
