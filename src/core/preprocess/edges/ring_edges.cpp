/*
 * Splits edges on periodic curves where they pass the start of the period, its middle, or both,
 * depending on the method. SplitRingEdges finds the crossings with CrossesPeriodStart and imprints
 * a vertex at each. A piece whose ends then coincide is merged away by MergeCoincidentEdgeEnds; if
 * neither piece is, newer behaviour versions widen the new vertex's precision to reach the fin
 * ends. The middle step works on the piece left by the start step, so the order of the two
 * matters.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <vormel/curve.h>
#include <vormel/errors.h>
#include <vormel/geom.h>

#include "api/version.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/preprocess/preprocess_operations.h"
#include "kernel/body/topology.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

constexpr double kParamEps = 1e-11;
// Ends closer than this are one point, and the edge between them vanishes.
constexpr double kCoincidentEnds = 2e-8;

}  // namespace

// Tells whether [a, b] has a period start strictly inside or spans one full period. The interval
// is shifted by whole periods until b falls in the base range. With lo 0 and hi 6, [5, 7] becomes
// [-1, 1] and crosses, while [5, 6] just touches the start and does not.
bool VHL_PreProcessOperations::CrossesPeriodStart(double lo, double hi, double a, double b) {
  const double period = hi - lo;
  if (std::fabs((b - a) - period) < kParamEps) return true;
  // With a period of zero the shifts below would never end.
  if (period <= 0.0) return false;
  while (b > hi + kParamEps) {
    a -= period;
    b -= period;
  }
  while (b < lo - kParamEps) {
    a += period;
    b += period;
  }
  return a < lo - kParamEps && b > lo + kParamEps;
}

void VHL_PreProcessOperations::SplitRingEdges(MND_periodic_split_type_t method) {
  if (!options->split_ring_edges) return;
  std::vector<int> edges;
  if (ToMXApi::Body::AskEdgesVector(body, edges) != MX_ERROR_none) return;
  const bool seamStep = method == MND_periodic_split_type_seam ||
                        method == MND_periodic_split_type_seam_and_half ||
                        method == MND_periodic_split_type_half_if_seam;
  const bool halfStep = method == MND_periodic_split_type_seam_and_half ||
                        method == MND_periodic_split_type_half_if_seam;
  const bool late = IsVersionAtLeast(version, Release(38, 0, 0));

  for (const int edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    if (ToMXApi::Edge::AskGeometryAndSense(edge, curve, interval, sense) != MX_ERROR_none ||
        curve == MX_ENTITY_null) {
      continue;
    }
    MX_PARAM_RANGE_t param{};
    if (MX_CURVE_ask_param(curve, &param) != MX_ERROR_none ||
        param.periodicity == MX_PERIODICITY_none) {
      continue;
    }
    const double lo = param.range.low, hi = param.range.high;
    const double period = hi - lo;
    const double mid = (lo + hi) / 2;
    const double t0 = interval.low, t1 = interval.high;
    MX_EDGE_t piece = edge;
    // Whether the seam was crossed and dealt with; the half_if_seam method splits at the middle
    // only then.
    bool happened = false;

    if (seamStep && CrossesPeriodStart(lo, hi, t0, t1)) {
      happened = true;
      MX_VECTOR_t position{};
      if (ToMXApi::Curve::Eval(curve, lo, position) != MX_ERROR_none) {
        happened = false;
      } else {
        MX_VERTEX_t newVertex = MX_ENTITY_null;
        MX_EDGE_t newEdge = MX_ENTITY_null;
        if (ToMXApi::Edge::ImprintPoint(edge, position, newVertex, newEdge) != MX_ERROR_none) {
          // A failed imprint still counts as a crossing if the edge query succeeds and its flag
          // stays false.
          bool hasTwoVertices = false;
          happened = ToMXApi::Edge::IsFinsType3650(edge, hasTwoVertices) == MX_ERROR_none &&
                     !hasTwoVertices;
        } else if (newEdge != MX_ENTITY_null) {
          bool merged = MergeCoincidentEdgeEnds(newEdge, newVertex);
          if (!merged) {
            merged = MergeCoincidentEdgeEnds(edge, newVertex);
            if (merged) {
              // `edge` was the piece merged away, so the middle step must go on with the other
              // one.
              piece = newEdge;
            } else if (halfStep) {
              // Choose the piece that can hold the middle. With a period of [0, 6], an edge over
              // [4, 10] is cut at 6 and has its middle, 9, after the cut; one over [2, 7] has it,
              // at 3, before the cut. An edge that runs against its curve swaps the two pieces,
              // hence the comparison with sense.
              piece = (t0 > mid) == sense ? newEdge : edge;
            }
          }
          if (late && !merged) FitVertexPrecisionToFinEnds(piece, newVertex);
        }
      }
    }

    // Calling the start of the period `mid` lets the same test find a crossing of the middle.
    if (halfStep && (happened || method != MND_periodic_split_type_half_if_seam) &&
        CrossesPeriodStart(mid, mid + period, t0, t1)) {
      MX_VECTOR_t position{};
      MX_VERTEX_t newVertex = MX_ENTITY_null;
      MX_EDGE_t newEdge = MX_ENTITY_null;
      if (ToMXApi::Curve::Eval(curve, mid, position) == MX_ERROR_none &&
          ToMXApi::Edge::ImprintPoint(piece, position, newVertex, newEdge) == MX_ERROR_none &&
          newEdge != MX_ENTITY_null) {
        const bool merged = MergeCoincidentEdgeEnds(newEdge, newVertex) ||
                            MergeCoincidentEdgeEnds(piece, newVertex);
        if (late && !merged) FitVertexPrecisionToFinEnds(piece, newVertex);
      }
    }
  }
}

bool VHL_PreProcessOperations::MergeCoincidentEdgeEnds(MX_EDGE_t edge, MX_VERTEX_t vertex) {
  double distance = 0.0;
  if (EdgeEndVertexDistance(edge, distance) != 0 || !(distance < kCoincidentEnds)) return false;
  double length = 0.0;
  if (!EdgePolylineLength(edge, length, 5)) return false;
  // Without a given vertex, the first of the edge's pair is the one passed to the merge.
  if (vertex == MX_ENTITY_null) {
    MX_VERTEX_t end = MX_ENTITY_null;
    if (ToMXApi::Edge::AskVertexPair(edge, vertex, end) != MX_ERROR_none) return false;
  }
  return ToMXApi::Edge::MergeVertices(edge, vertex) == MX_ERROR_none;
}

// Raises the precision of `vertex`, which must be an end of `edge`, until it covers the ends of
// the edge's fins that meet there. Precision is never lowered, and a vertex at 5e-9 or below is
// left as it is.
void FitVertexPrecisionToFinEnds(MX_EDGE_t edge, MX_VERTEX_t vertex) {
  MX_VECTOR_t position{};
  double precision = 0.0;
  if (ToMXApi::Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none ||
      !(precision > 5e-9)) {
    return;
  }
  MX_VERTEX_t endVertex = MX_ENTITY_null;
  std::vector<int> fins;
  std::vector<bool> senses;
  if (ToMXApi::Edge::AskEndVertex(edge, true, endVertex) != MX_ERROR_none ||
      ToMXApi::Edge::AskFinsAndSenses(edge, fins, senses) != MX_ERROR_none) {
    return;
  }
  const bool atEnd = vertex == endVertex;
  double reach = 0.0;
  for (std::size_t i = 0; i < fins.size(); ++i) {
    std::array<MX_VECTOR_t, 2> ends{};
    if (ToMXApi::Fin::AskEndPositions(fins[i], ends, true) != MX_ERROR_none) continue;
    // A fin that runs with the edge ends where the edge ends, and a reversed one starts there. So
    // at the edge's end a fin of sense true gives ends[1] and one of sense false gives ends[0]; at
    // the start it is the other way round.
    const MX_VECTOR_t& meeting = senses[i] == atEnd ? ends[1] : ends[0];
    reach = std::max(reach, Distance(position, meeting));
  }
  // A reach of 3e-7 gives 3.1e-7. If no fin end could be read, the reach is 0 and the value wanted
  // is 1e-8.
  const double wanted = reach + 1e-8;
  if (!(precision < wanted)) return;
  // The edges follow only once the vertex has accepted its new precision.
  if (ToMXApi::Vertex::SetPrecision(vertex, wanted) != MX_ERROR_none) return;
  std::vector<int> edges;
  ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
  for (const int at : edges) ToMXApi::Edge::SetPrecision(at, wanted);
}

}  // namespace mendrix
