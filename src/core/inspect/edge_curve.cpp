#include "core/inspect/edge_curve.h"

#include <vormel/errors.h>

#include "core/healutil/queries/edge_geometry.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"

namespace mendrix {

MX_CURVE_t AskEdgeCurve(MX_EDGE_t edge) {
  MX_CURVE_t curve = 0;
  if (ToMXApi::Edge::AskCurveNominal(edge, curve) == MX_ERROR_none && curve != 0) return curve;
  return ToMXApi::Edge::AskOrientedCurve(edge, curve) == MX_ERROR_none ? curve : 0;
}

int AskEdgeInterval(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  if (ToMXApi::Edge::FindInterval(edge, interval) == MX_ERROR_none) return 0;
  return AskEdgeVertexParams(edge, curve, interval);
}

}  // namespace mendrix
