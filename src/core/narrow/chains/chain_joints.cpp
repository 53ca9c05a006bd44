/*
 * Measures how edges meet at their ends. EdgeEndTangents finds a direction for each end of an
 * edge, OtherEdgeAtVertex steps over a vertex to the next edge and tells which way that edge runs,
 * and JointTurn combines two sets of tangents with the two directions of travel into one angle.
 * Tangents are given along the edge, so the walking direction is applied only in JointTurn.
 */
#include "core/narrow/chains/chain_joints.h"

#include <algorithm>
#include <vector>

#include <vormel/errors.h>

#include "core/healutil/queries/edge_points.h"
#include "core/util/geometry/clipping.h"
#include "core/util/vector/angles.h"
#include "core/util/vector/vector3.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/vertices.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

constexpr std::array<double, 2> kInteriorFractions = {0.333, 0.666};
// A precision of 1e-5 accepts a foot within 5e-7 of the crossing; one of 1e-8 would give 5e-10 and
// is raised to 1e-8.
constexpr double kAcceptanceShare = 0.05;  // of the vertex precision
constexpr double kSmallestAcceptance = 1e-8;
constexpr int kCrossingTrials = 3;

}  // namespace

bool EdgeEndTangents(MX_EDGE_t edge, std::array<MX_VECTOR_t, 2>& tangents) {
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = false;
  if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(edge, positions, precisions, noVertices) !=
          MX_ERROR_none ||
      noVertices) {
    return false;
  }
  std::array<MX_VECTOR_t, 2> interior{};
  for (int i = 0; i < 2; ++i) {
    if (!EvalEdgeAtFraction(edge, kInteriorFractions[i], interior[i])) return false;
  }
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  std::array<MX_VECTOR_t, 2> ends{};
  bool forward = true;
  if (ToMXApi::Edge::AskGeometryFull(edge, curve, interval, ends, forward) != MX_ERROR_none ||
      curve == MX_ENTITY_null) {
    return false;
  }
  if (!forward) std::swap(ends[0], ends[1]);
  for (int i = 0; i < 2; ++i) {
    const double acceptance = std::max(kAcceptanceShare * precisions[i], kSmallestAcceptance);
    // On an edge that runs against its curve the start lies at the high end of the interval, and
    // the end at the low one.
    const bool atLow = (i == 0) == forward;
    double param = atLow ? interval.low : interval.high;
    MX_VECTOR_t inner = interior[i];
    // Looks for the parameter where the curve leaves the sphere: a straight segment towards the
    // interior is cut with the sphere and the cut projected onto the curve. If no trial is
    // accepted, param stays at the interval's end.
    for (int trial = 0; trial < kCrossingTrials; ++trial) {
      MX_VECTOR_t crossing{};
      if (!SegmentSphereCrossing(ends[i], inner, positions[i], precisions[i], crossing)) break;
      double projected = 0.0;
      MX_VECTOR_t foot{};
      if (ToMXApi::Curve::RangeVector(curve, crossing, projected, foot) != MX_ERROR_none) break;
      if (Length(Vector3(foot) - Vector3(crossing)) < acceptance) {
        // The projection is onto the whole curve and may fall outside the edge's part of it.
        param = std::clamp(projected, interval.low, interval.high);
        break;
      }
      // Aims the next segment through the foot just found, which lies on the curve, and one
      // precision beyond it.
      inner = Vector3(foot) + precisions[i] * (Vector3(foot) - Vector3(ends[i])).Normalised();
    }
    MX_VECTOR_t tangent{};
    if (ToMXApi::Curve::EvalTangent(curve, param, tangent) != MX_ERROR_none) return false;
    tangents[i] = forward ? tangent : MX_VECTOR_t(-1.0 * Vector3(tangent));
  }
  return true;
}

bool OtherEdgeAtVertex(MX_VERTEX_t vertex, MX_EDGE_t edge, MX_EDGE_t& other, bool& startsHere) {
  other = MX_ENTITY_null;
  startsHere = false;
  std::vector<int> edges;
  std::vector<bool> endsHere;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges, &endsHere) != MX_ERROR_none ||
      edges.size() != 2) {
    return false;
  }
  const int k = edges[0] == edge ? 1 : edges[1] == edge ? 0 : -1;
  if (k < 0) return false;
  other = edges[k];
  startsHere = !endsHere[k];
  return true;
}

double JointTurn(const std::array<MX_VECTOR_t, 2>& leaving, bool leavesAtEnd,
                 const std::array<MX_VECTOR_t, 2>& entering, bool entersAtStart) {
  // A tangent is reversed when the walk runs against its edge, so two edges lying head to tail on
  // a line turn by 0.
  const Vector3 out = leavesAtEnd ? Vector3(leaving[1]) : -1.0 * Vector3(leaving[0]);
  const Vector3 in = entersAtStart ? Vector3(entering[0]) : -1.0 * Vector3(entering[1]);
  return AngleBetweenDirections(out, in);
}

}  // namespace mendrix
