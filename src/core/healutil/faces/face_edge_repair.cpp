#include "core/healutil/faces/face_edge_repair.h"

#include <algorithm>
#include <vector>

#include <vormel/check.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/codes.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// From 26.0.0 the loop that repairs a face's edges falls back on the precision.
bool FallsBackOnPrecision() { return BehaviourAtLeast(Release(26, 0, 0)); }

constexpr int kMostCheckRounds = 10;
constexpr int kDeepestCollapse = 2;
// How much more than the tolerance an edge at the vertex may be long and still be collapsed.
constexpr double kCollapseReach = 1.2;

bool ShortEdgesInTheWay(int code) {
  return code == MX_ERROR_bad_tolerance || code == MX_ERROR_tolerance_too_large;
}

Edge::RepairSettings RepairWith(double tolerance) { return {.tolerance = tolerance}; }

// Repairs the tolerances at the edge's ends and then the edge again. Whether it was repaired.
bool RepairAfterEndTolerances(MX_EDGE_t edge, double tolerance, int& code) {
  if (!RepairEdgeEndTolerances(edge, tolerance, /*useEdgeLength=*/true, /*includeEdge=*/false))
    return false;
  code = Edge::RepairTracked(edge, RepairWith(tolerance));
  return code == MX_ERROR_none;
}

// The face check of the vertex repair: the fit of vertices and edges to the face, and the meshes;
// geometry, continuity, boundaries and loops are not checked.
MX_FACE_check_o_t VertexCheckOptions() {
  MX_FACE_check_o_t options = Face::DefaultCheckOptions();
  options.geometry = MX_CHECK_geometry_off;
  options.continuity = MX_CHECK_continuity_off;
  options.fit = MX_CHECK_fit_all;
  options.extra = MX_CHECK_extra_off;
  options.boundary = MX_CHECK_boundary_off;
  options.loops = MX_CHECK_loops_off;
  options.variant = MX_CHECK_variant_usual;
  return options;
}

bool RepairVertex(MX_VERTEX_t vertex, double tolerance) {
  return RepairEdgeTolerance(vertex, tolerance, /*recentre=*/false, /*allowMove=*/true,
                             /*recomputeOnMove=*/false);
}

// Rounds of the face check, each repairing the vertex that its first fault names. False when the
// given vertex itself stays at fault.
bool RepairReportedVertices(MX_FACE_t face, MX_VERTEX_t vertex, double tolerance, bool ok,
                            bool& clean) {
  int vertexCount = 0;
  Face::CountVertices(face, vertexCount);
  const int rounds = std::min(kMostCheckRounds, vertexCount - 1);
  const MX_FACE_check_o_t options = VertexCheckOptions();
  MX_ENTITY_t previous = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<FaultRecord> faults;
    Face::CheckFaults(face, options, faults);
    if (faults.empty()) {
      clean = true;
      return ok;
    }
    const FaultRecord& first = faults.front();
    if (first.token != MX_FAULT_vertex_off_face || first.entity2 == previous) break;
    if (first.entity2 == vertex) return false;
    ok = RepairVertex(first.entity2, tolerance);
    previous = first.entity2;
  }
  return ok;
}

}  // namespace

int RepairFaceEdges(MX_FACE_t& face, double tolerance) {
  std::vector<int> edges;
  if (const int code = Face::AskEdgesVector(face, edges)) return code;
  int result = 0;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = 0;
    if (const int code = Edge::AskCurve(edge, curve)) {
      result = code;
      continue;
    }
    if (curve == 0) continue;
    int code = Edge::RepairTracked(edge, RepairWith(tolerance));
    if (code == MX_ERROR_none) continue;
    if (ShortEdgesInTheWay(code) && RepairAfterEndTolerances(edge, tolerance, code)) continue;
    if (const int set = Edge::SetPrecision(edge, tolerance)) result = set;
  }
  return result;
}

int RepairFaceEdgesByVersion(MX_FACE_t& face, double tolerance) {
  if (FallsBackOnPrecision()) return RepairFaceEdges(face, tolerance);
  std::vector<int> edges;
  if (const int code = Face::AskEdgesVector(face, edges)) return code;
  int last = 0;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = 0;
    last = Edge::AskCurve(edge, curve);
    if (last != 0 || curve == 0) continue;
    last = Edge::RepairTracked(edge, RepairWith(tolerance));
    if (ShortEdgesInTheWay(last)) RepairAfterEndTolerances(edge, tolerance, last);
  }
  return last;
}

bool FaceVertexCheckFix(MX_FACE_t face, MX_VERTEX_t vertex, double tolerance, int depth) {
  bool clean = false;
  const bool ok =
      RepairReportedVertices(face, vertex, tolerance, RepairVertex(vertex, tolerance), clean);
  if (clean || ok || depth >= kDeepestCollapse) return ok;
  if (!CollapseShortEdgesAtVertex(vertex, kCollapseReach * tolerance, 0, /*useLengths=*/true))
    return ok;
  return FaceVertexCheckFix(face, vertex, tolerance, depth + 1);
}

}  // namespace mendrix
