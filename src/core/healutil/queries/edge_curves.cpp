/*
 * Gathers the curves that carry an edge, each with the stretch of it in use, into lists that run
 * in parallel: an index means the same curve in all of them. An edge's own curve comes before
 * those of its fins, which are asked only when the edge has none, and the nominal curve comes
 * last. CollectEdgeCurves appends to what the caller passes in, while CollectFinCurves starts from
 * empty lists.
 */
#include <utility>

#include <vormel/errors.h>

#include "core/healutil/queries/edge_geometry.h"
#include "kernel/common/entity.h"
#include "kernel/curve/users.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"

namespace mendrix {

namespace {

namespace Edge = ToMXApi::Edge;
namespace Fin = ToMXApi::Fin;

// Of two fins the positive one comes first. Gives the code of the last fin's queries.
int CollectCurvesOfFins(MX_EDGE_t edge, std::vector<MX_CURVE_t>& curves,
                        std::vector<MX_INTERVAL_t>& intervals) {
  std::vector<int> fins;
  if (const int code = Edge::AskFinsVector(edge, fins)) return code;
  if (fins.size() == 2) {
    MX_LOGICAL_t positive = true;
    if (const int code = Fin::IsPositive(fins[0], positive)) return code;
    // One query settles the order of a pair: if the first fin is not positive, the other is moved
    // to the front. An edge with one fin, or with three or more, keeps the kernel's order.
    if (!positive) std::swap(fins[0], fins[1]);
  }
  // Starts at success, so an edge without fins returns 0 and appends nothing.
  int code = 0;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    code = Fin::AskOrientedCurve(fin, curve, sense);
    if (code == MX_ERROR_none) code = Fin::FindInterval(fin, interval);
    if (code != MX_ERROR_none || curve == MX_ENTITY_null) continue;
    curves.push_back(curve);
    intervals.push_back(interval);
  }
  return code;
}

}  // namespace

bool CollectFinCurves(MX_EDGE_t edge, std::vector<MX_FIN_t>& fins, std::vector<MX_CURVE_t>& curves,
                      std::vector<MX_INTERVAL_t>& intervals, bool keepBareFins) {
  fins.clear();
  curves.clear();
  intervals.clear();
  std::vector<int> edgeFins;
  if (Edge::AskFinsVector(edge, edgeFins) != MX_ERROR_none) return false;
  for (const MX_FIN_t fin : edgeFins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    if (Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none) continue;
    if (curve == MX_ENTITY_null && !keepBareFins) continue;
    // A bare fin is not asked for its interval, which stays zero; only a fin with a curve can be
    // dropped here.
    if (curve != MX_ENTITY_null && Fin::FindInterval(fin, interval) != MX_ERROR_none) continue;
    // The three lists grow together or not at all, so a skipped fin leaves no gap and cannot shift
    // the entries of later fins against each other.
    fins.push_back(fin);
    curves.push_back(curve);
    intervals.push_back(interval);
  }
  return true;
}

int AskEdgeNominalCurve(MX_EDGE_t edge, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  MX_CURVE_t nominal = MX_ENTITY_null;
  std::vector<int> owners;
  if (Edge::AskCurveNominal(edge, nominal) != MX_ERROR_none || nominal == MX_ENTITY_null ||
      ToMXApi::Geom::AskOwnersVector(nominal, owners) != MX_ERROR_none)
    return 0;
  for (const MX_GEOM_t owner : owners) {
    // The class is tested first because the nominal-edge query is for trimmed curves, while the
    // owners of a curve may be entities of other kinds.
    if (ToMXApi::Common::AskEntityClass(owner) != MX_CLASS_trcurve) continue;
    std::vector<int> edges;
    // Just the front edge counts. If the trimmed curve lists edges 7 and 9, asking for 7 gives 1
    // and asking for 9 goes on to the next owner.
    if (ToMXApi::Curve::AskEdgesNominalVector(owner, edges) != MX_ERROR_none || edges.empty() ||
        edges.front() != edge)
      continue;
    curve = owner;
    return 1;
  }
  return 0;
}

int CollectEdgeCurves(MX_EDGE_t edge, bool withNominal, std::vector<MX_CURVE_t>& curves,
                      std::vector<MX_INTERVAL_t>& intervals) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (const int code = Edge::AskCurve(edge, curve)) return code;
  if (curve != MX_ENTITY_null) {
    if (const int code = Edge::FindInterval(edge, interval)) return code;
    curves.push_back(curve);
    intervals.push_back(interval);
  } else if (const int code = CollectCurvesOfFins(edge, curves, intervals)) {
    return code;
  }

  if (!withNominal) return MX_ERROR_none;
  // An error from here on returns with the entries appended above still in the lists, so a caller
  // that reuses its lists after a failure must clear them itself.
  if (const int code = Edge::AskGeometryNominalOrCurve(edge, curve, interval)) return code;
  if (curve != MX_ENTITY_null) {
    curves.push_back(curve);
    intervals.push_back(interval);
  }
  return MX_ERROR_none;
}

}  // namespace mendrix
