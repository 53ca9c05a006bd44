/*
 * Gathers faults of a face and judges whether the face is thin. The fault methods differ in which
 * kernel check they run and whether they pass on what it finds whole or filtered by one token.
 * Thinness is judged either by the sliver measurement or by comparing the boundary edges with each
 * other, where a lone edge is first split in two on a copy so that there is a pair to compare.
 */
#include "core/kw/face.h"

#include <algorithm>
#include <vector>

#include <vormel/errors.h>

#include "core/healutil/queries/edge_deviation.h"
#include "core/kw/edge.h"
#include "core/kw/sliver_face.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"
#include "kernel/scoped_geom.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

constexpr int kMostShortEdges = 4;

// Imprints the point of the curve at t on the edge; false when that fails. `split` is the new
// edge, 0 where the edge had no vertex and only gained one.
bool ImprintAt(MX_EDGE_t edge, MX_CURVE_t curve, double t, MX_EDGE_t& split) {
  MX_VECTOR_t position{};
  MX_POINT_t point = MX_ENTITY_null;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  split = MX_ENTITY_null;
  // The steps depend on each other in this order, and the chain stops at the first that fails.
  return Curve::Eval(curve, t, position) == MX_ERROR_none &&
         Common::CreatePoint(position, point) == MX_ERROR_none &&
         Edge::ImprintPointRaw(edge, point, vertex, split) == MX_ERROR_none;
}

// Whether a face bounded by one edge is narrow: the edge's two halves are compared, on a copy.
bool IsSingleEdgeNarrow(MX_EDGE_t edge, double distance) {
  MX_ENTITY_t copy = MX_ENTITY_null;
  if (Common::CopyEntity(edge, copy) != MX_ERROR_none || copy == MX_ENTITY_null) return false;
  MX_BODY_t body = MX_ENTITY_null;
  Edge::AskBody(copy, body);
  // Copying the edge brings a body with it; owning that body here removes the copy and its halves
  // on every later return.
  const ScopedEntity copiedBody(body);

  Edge::VertexPair vertices{};
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  Edge::AskVertices(copy, vertices);
  Edge::AskGeometry(copy, curve, interval);
  MX_EDGE_t half = MX_ENTITY_null;
  // A closed edge without a vertex gains one from the first imprint but is not divided by it. The
  // second imprint, at mid-parameter, then yields the other half.
  if (vertices[0] == MX_ENTITY_null && !ImprintAt(copy, curve, interval.low, half)) return false;
  return ImprintAt(copy, curve, (interval.low + interval.high) / 2, half) &&
         half != MX_ENTITY_null && EdgesWithinDistance(copy, half, distance);
}

}  // namespace

void KW_Face::Check(std::vector<FaultRecord>&) {}

void KW_Face::CheckIntoList(std::vector<FaultRecord>& faults) {
  Face::CheckFaultsByVersion(WorkingTag(), faults, Existing::kKeep);
}

// A failed check adds nothing, even if it had already found something.
void KW_Face::CheckState13804(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  if (Face::CheckFaultsByVersion2(WorkingTag(), found) != MX_ERROR_none) return;
  AppendFaultsWithToken(found, MX_FAULT_boundary_crosses, faults);
}

void KW_Face::CheckState13826(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Face::CheckFaultsByVersion3(WorkingTag(), found);
  AppendFaultsWithToken(found, MX_FAULT_inconsistent_loops, faults);
}

bool KW_Face::IsSliver(double width) {
  double measured = 0.0;
  return IsSliverMeasured(width, measured);
}

bool KW_Face::IsSliverMeasured(double width, double& measuredWidth) {
  return IsSliverFace(WorkingTag(), width, &measuredWidth);
}

// Works for a single loop, with a separate path for one edge, two edges and more.
bool KW_Face::IsNarrowByEdges(double distance) {
  int loops = 0;
  Face::CountLoops(WorkingTag(), loops);
  if (loops > 1) return false;
  std::vector<int> edges;
  Face::AskEdgesVector(WorkingTag(), edges);
  if (edges.size() == 1) return IsSingleEdgeNarrow(edges[0], distance);
  if (edges.size() == 2) return EdgesWithinDistance(edges[0], edges[1], distance);
  if (edges.empty()) return false;

  std::vector<double> lengths;
  for (const MX_EDGE_t edge : edges) {
    double length = 0.0;
    if (!KW_Edge(edge).Length(length)) return false;
    lengths.push_back(length);
  }
  // With four edges at most, each shorter than the distance, the face is small enough to count as
  // narrow without comparing edges.
  if (edges.size() <= kMostShortEdges &&
      std::ranges::all_of(lengths, [&](double length) { return length < distance; }))
    return true;
  const auto longest = std::ranges::max_element(lengths);
  // Unmeasurable edges have length 0, so without this a face made of nothing else could get an
  // arbitrary spine.
  if (*longest <= 0.0) return false;
  const MX_EDGE_t spine = edges[longest - lengths.begin()];
  // The longest edge serves as the spine that the others must stay close to; one edge straying
  // beyond the distance makes the face not narrow.
  return std::ranges::all_of(edges, [&](MX_EDGE_t edge) {
    return edge == spine || EdgesWithinDistance(spine, edge, distance);
  });
}

}  // namespace mendrix
