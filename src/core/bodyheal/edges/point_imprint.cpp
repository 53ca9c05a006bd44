// An edge without vertices that the check finds closed on an open curve: a vertex imprinted at the
// start of its curve, or else its curve made again from its faces.
#include "api/scoped_mark.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/type.h"

namespace mendrix {

// Mends an edge whose own curve is at fault, in two ways tried in order. An edge without vertices
// first gets a vertex at the low end of its curve's interval, and success there ends the work. If
// a step of that fails, or the edge has vertices, the curve is deleted and built again from the
// surfaces that meet at the edge, under a mark that is rolled back when the rebuild fails.
bool RemoveEdgeErrors::ImprintPointOnEdge() {
  MX_EDGE_t edge = currentFault_.entity1;
  bool noVertex = false;
  if (ToMXApi::Edge::IsFinsType3652(edge, noVertex) == MX_ERROR_none && noVertex) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    MX_VECTOR_t start{};
    MX_POINT_t point = MX_ENTITY_null;
    if (ToMXApi::Edge::AskOrientedCurve(edge, curve) == MX_ERROR_none &&
        ToMXApi::Curve::AskInterval(curve, interval) == MX_ERROR_none &&
        ToMXApi::Curve::Eval(curve, interval.low, start) == MX_ERROR_none &&
        ToMXApi::Common::CreatePoint(start, point) == MX_ERROR_none && point != MX_ENTITY_null) {
      MX_VERTEX_t vertex = MX_ENTITY_null;
      MX_EDGE_t piece = MX_ENTITY_null;
      if (ToMXApi::Edge::ImprintPointRaw(edge, point, vertex, piece) == MX_ERROR_none) {
        // The new vertex starts with no link to the edge's tolerance, so the two are fitted before
        // success is reported.
        RepairEdgeTolerance(vertex, tolerance_, false, true, false);
        return true;
      }
      // A point that was not imprinted belongs to nothing and would stay in the session.
      ToMXApi::Common::DeleteEntity(point);
    }
  }
  int fins = 0;
  // The rebuild intersects surfaces, so an edge with fewer than two fins has nothing to rebuild
  // from.
  if (ToMXApi::Edge::CountFins(edge, fins) != MX_ERROR_none || fins <= 1) return false;
  MX_CURVE_t curve = MX_ENTITY_null;
  ToMXApi::Edge::AskCurve(edge, curve);
  // Set before the deletion, so that a rollback brings the deleted curve back.
  ScopedMark mark;
  ToMXApi::Common::DeleteEntity(curve);
  const bool rebuilt = ReplaceCurveBySurfaceIntersection(&edge, tolerance_, -1, false);
  if (!rebuilt) mark.RollBack();
  return rebuilt;
}

}  // namespace mendrix
