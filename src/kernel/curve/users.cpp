/*
 * Finds the edges and fins that rest on a curve by wrapping kernel queries and, for fins, by going
 * by the curve's class. AskUsers reads the class first: a polyline is asked for its own fin, an
 * SP-curve is followed through its owners to trimmed curves and their fins, and another class
 * gives an empty list without an error. AskEdgesSet merges the edges of those fins with the edges
 * the curve has directly, and CountUsers counts the list.
 */
#include "kernel/curve/users.h"

#include <vormel/attach.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"

namespace mendrix::ToMXApi::Curve {
namespace {

int AppendFin(MX_CURVE_t curve, std::vector<int>& fins) {
  MX_FIN_t fin = MX_ENTITY_null;
  const int code = AskFin(curve, fin);
  if (fin != MX_ENTITY_null) fins.push_back(fin);
  return code;
}

}  // namespace

int AskFin(MX_CURVE_t curve, MX_FIN_t& fin) { return AskValue(MX_CURVE_ask_fin, curve, fin); }

int CountEdges(MX_CURVE_t curve, int& count) { return AskCount(MX_CURVE_ask_edges, curve, count); }

int AskEdgesVector(MX_CURVE_t curve, std::vector<int>& edges) {
  return Collect(MX_CURVE_ask_edges, curve, edges);
}

int CountEdgesNominal(MX_CURVE_t curve, int& count) {
  return AskCount(MX_CURVE_ask_edges_nmnl, curve, count);
}

int AskEdgesNominalVector(MX_CURVE_t curve, std::vector<int>& edges) {
  return Collect(MX_CURVE_ask_edges_nmnl, curve, edges);
}

int AskUsers(MX_CURVE_t curve, std::vector<int>& fins) {
  fins.clear();
  MX_CLASS_t found = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(curve, found)) return code;
  if (found == MX_CLASS_pline) return AppendFin(curve, fins);
  if (found != MX_CLASS_spcurve) return MX_ERROR_none;

  // The fins hang on the trimmed curves that own the SP-curve, not on the SP-curve itself. `found`
  // is reused for each owner, so the class of `curve` is gone from here on.
  std::vector<int> owners;
  int code = Geom::AskOwnersVector(curve, owners);
  for (const MX_GEOM_t owner : owners) {
    code = Common::AskEntityClass(owner, found);
    if (found == MX_CLASS_trcurve) code = AppendFin(owner, fins);
  }
  return code;
}

int CountUsers(MX_CURVE_t curve, int& count) {
  std::vector<int> fins;
  const int code = AskUsers(curve, fins);
  count = code == MX_ERROR_none ? CountOf(fins) : 0;
  return code;
}

int AskEdgesSet(MX_CURVE_t curve, std::set<int>& edges) {
  edges.clear();
  std::vector<int> fins;
  if (const int code = AskUsers(curve, fins)) return code;
  if (const int code = Collect(MX_CURVE_ask_edges, curve, edges)) return code;
  for (const MX_FIN_t fin : fins) {
    MX_EDGE_t edge = MX_ENTITY_null;
    if (const int code = Fin::AskEdge(fin, edge)) return code;
    // The set absorbs an edge reached twice, for instance through two of its fins.
    if (edge != MX_ENTITY_null) edges.insert(edge);
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Curve
