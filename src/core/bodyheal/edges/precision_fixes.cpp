// Fin curves that do not fit the edge, and edge precisions that do not cover its geometry.
#include <map>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/fin_spcurve_repair.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// Repairs edges whose precision does not cover their geometry, with the plain cure first: a new
// edge precision within the tolerance. When that fails, one method repairs the curves of the two
// fins that deviate most, while the other replaces a nominal curve by its basis or widens the end
// vertices and then tries the edge precision again. Both work on the edge in currentFault_, and
// the version decides how far they go.
constexpr int kFinDeviationSamples = 10;
// A vertex wider than this is raised to at least kRaisedVertexPrecision.
constexpr double kExactVertexPrecision = 5e-9;
// A vertex at 1e-8 is raised to 5e-8, one at 2e-7 keeps its value, and one at 5e-9 or below is
// passed over.
constexpr double kRaisedVertexPrecision = 5e-8;
// The precision is set when -1 says that nothing could be set or nothing needed it.
constexpr int kPrecisionNotSet = -1;
// The mode of the trimmed-curve replacement that puts the basis in place of an edge's nominal
// curve.
constexpr int kBasisForNominalCurve = 1;

bool RepairsWorstFins(int version) { return IsVersionAtLeast(version, Release(34, 0, 4)); }
bool RaisesVertexPrecisions(int version) { return IsVersionAtLeast(version, Release(33, 1, 8)); }

// FixVertexPrecision passes true on its first try, because it goes on to compare the code with
// kPrecisionNotSet.
EdgePrecisionRequest CoveringRequest(bool reportUnchanged) {
  return {.keepExactEdges = true, .samples = 15, .reportUnchanged = reportUnchanged};
}

}  // namespace

bool RemoveEdgeErrors::FixFinCurves() {
  const MX_EDGE_t edge = currentFault_.entity1;
  if (SetEdgePrecision(edge, tolerance_, CoveringRequest(false)) == MX_ERROR_none) return true;
  MX_FIN_t first = MX_ENTITY_null, next = MX_ENTITY_null;
  // A lone fin has no second one to be compared with, so the repair stops here.
  if (ToMXApi::Edge::AskFirstFin(edge, first) != MX_ERROR_none ||
      ToMXApi::Fin::AskNextOfEdge(first, next) != MX_ERROR_none || next == MX_ENTITY_null)
    return false;
  // Before that release one fin is repaired, the one after the first, without any measuring.
  if (!RepairsWorstFins(version_)) return RepairFinCurves(next, tolerance_, false, false);

  std::vector<int> fins;
  ToMXApi::Edge::AskFinsVector(edge, fins);
  std::map<MX_FIN_t, double> deviations;
  for (const MX_FIN_t fin : fins) {
    // Starts at zero, so a fin whose measurement writes nothing still takes part in the ranking.
    double deviation = 0.0;
    FinCurveDeviationFromOtherSurfs(fin, kFinDeviationSamples, deviation);
    deviations[fin] = deviation;
  }
  // Walking in tag order, a tie keeps the fin with the smaller tag.
  double best = -1.0, second = -1.0;
  MX_FIN_t worst = MX_ENTITY_null, secondWorst = MX_ENTITY_null;
  for (const auto& [fin, deviation] : deviations) {
    // The old best moves down before it is overwritten. Deviations 0.2, 0.5, 0.3 give best 0.2,
    // then best 0.5 with second 0.2, then second 0.3.
    if (deviation > best) {
      second = best;
      secondWorst = worst;
      best = deviation;
      worst = fin;
    } else if (deviation > second) {
      second = deviation;
      secondWorst = fin;
    }
  }
  // Both maxima start below zero, so even fins with no deviation fill the two places; this
  // fallback is for a list with fewer than two fins.
  if (worst == MX_ENTITY_null || secondWorst == MX_ENTITY_null) {
    worst = next;
    secondWorst = first;
  }
  // The second fin is touched if the repair of the first one fails, and not otherwise.
  return RepairFinCurves(worst, tolerance_, false, false) ||
         RepairFinCurves(secondWorst, tolerance_, false, false);
}

bool RemoveEdgeErrors::FixVertexPrecision() {
  const MX_EDGE_t edge = currentFault_.entity1;
  const int code = SetEdgePrecision(edge, tolerance_, CoveringRequest(true));
  if (code == MX_ERROR_none) return true;
  MX_CURVE_t nominal = MX_ENTITY_null;
  const bool hasNominal = AskEdgeNominalCurve(edge, nominal) == 1;
  if (code == kPrecisionNotSet && options_->clean_nmnl_geom == MND_BODY_clean_nmnl_geom_yes &&
      hasNominal) {
    // The fault record is lent to the basis replacement, which is to work on the nominal curve,
    // and is put back whether or not that succeeds.
    const FaultRecord saved = currentFault_;
    currentFault_ = {.token = MX_FAULT_corrupt, .entity1 = nominal};
    const bool replaced = ReplaceTrimmedCurveByBasis(kBasisForNominalCurve, edge);
    currentFault_ = saved;
    if (replaced) return true;
  }
  MX_CURVE_t anyNominal = MX_ENTITY_null;
  ToMXApi::Edge::AskCurveNominal(edge, anyNominal);
  // Vertices are widened for edges without a nominal curve by either query; a nominal curve ends
  // the repair here.
  if (!RaisesVertexPrecisions(version_) || hasNominal || anyNominal != MX_ENTITY_null) return false;
  ToMXApi::Edge::VertexPair vertices{MX_ENTITY_null, MX_ENTITY_null};
  if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) return false;
  bool qualified = false;
  for (const MX_VERTEX_t vertex : vertices) {
    double precision = 0.0;
    if (vertex == MX_ENTITY_null ||
        ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
        precision <= kExactVertexPrecision)
      continue;
    // Set even when the maximum leaves the precision as it was, for example at 2e-7.
    qualified = true;
    ToMXApi::Vertex::SetPrecision(vertex, std::max(precision, kRaisedVertexPrecision));
  }
  // With no qualifying vertex nothing has changed since the first try, so the edge precision is
  // not set again.
  return qualified && SetEdgePrecision(edge, tolerance_, CoveringRequest(false)) == MX_ERROR_none;
}

}  // namespace mendrix
