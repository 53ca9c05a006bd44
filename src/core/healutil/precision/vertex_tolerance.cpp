/*
 * Brings a vertex into line with the curve ends around it and reports whether that worked.
 * RepairEdgeTolerance sends mesh and mixed geometry to the polyline repairs, and other geometry
 * either to recentring or to the kernel's optimisation, optionally followed by a move and a second
 * optimisation. OptimiseVertexTolerance works under a mark, so a failed run also loses the raised
 * precision, while RecentreVertexOnCurveEnds makes its refusals before it moves anything.
 * RepairEdgeEndTolerances collapses short edges first and then repairs the vertices where that
 * succeeded. Several steps depend on the release behaviour in effect.
 */
#include "core/healutil/precision/vertex_tolerance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/errors.h>
#include <vormel/precision.h>

#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/merging/short_edges_at_vertex.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/precision/polyline_vertex_repair.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/queries/point_set.h"
#include "kernel/edge/category.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

// A spread of curve ends beyond this many tolerances is no vertex's.
constexpr double kLargestSpreadShare = 5.0;
// The margin is this share of the radius but at least the linear resolution: a radius of 1e-6 is
// set as 1.05e-6, and one of 1e-7 as 1.1e-7.
constexpr double kResetMarginShare = 0.05;

bool ResetsWhereKernelCouldDoBetter() { return BehaviourAtLeast(Release(33, 1, 1)); }
bool FitsTighterSpread() { return BehaviourAtLeast(Release(33, 1, 0)); }
bool RefusesWideSpread() { return BehaviourAtLeast(Release(31, 0, 0)); }
// For a while a move further than the spread was refused.
bool RefusesFarMove() {
  return BehaviourAtLeast(Release(28, 1, 0)) && !BehaviourAtLeast(Release(33, 1, 0));
}

// The kernel found a smaller precision than the one it left: the curve ends say where to go.
void ResetToCurveEnds(MX_VERTEX_t vertex, double precision) {
  // Leaves the vertex alone unless its precision exceeds the spread of the ends, so a reset is not
  // made where the ends need all of the present precision.
  std::vector<MX_VECTOR_t> ends;
  MX_VECTOR_t centre{};
  double radius = 0.0;
  if (!CollectVertexCurveEndsAll(vertex, ends, /*useNominal=*/false, /*useParams=*/false) ||
      !PointSetCentroidAxis(ends, centre, radius) || precision <= radius ||
      !ResetsWhereKernelCouldDoBetter())
    return;
  Vertex::SetPrecisionAndMove(vertex, centre,
                              radius + std::max(kResetMarginShare * radius, kLinearResolution));
}

}  // namespace

bool RepairEdgeTolerance(MX_VERTEX_t vertex, double tolerance, bool recentre, bool allowMove,
                         bool recomputeOnMove) {
  const GeomCategory category = Edge::CategoriseGeom(vertex);
  bool isVertex = false;
  if (Vertex::CheckGeometryIfVertex(vertex, isVertex, /*checkIntervals=*/false) != MX_ERROR_none ||
      !isVertex)
    return false;
  // The mesh cases return before `recentre` is looked at, so that flag has no effect on polylines.
  if (category == GeomCategory::kMixed)
    return RepairPolylineEdgeTolerance(vertex, tolerance, /*setEdgePrecisions=*/allowMove,
                                       /*useRadius=*/true, /*allFins=*/true);
  if (category == GeomCategory::kMesh) return RepairVertexPolylineEdges(vertex, /*setExact=*/true);
  if (recentre) {
    double newPrecision = 0.0;
    return RecentreVertexOnCurveEnds(vertex, 0.0, tolerance, /*optimise=*/true, newPrecision);
  }
  const bool optimised = OptimiseVertexTolerance(vertex, tolerance, false);
  // The second pass gets all flags false, so it cannot move the vertex again and the recursion
  // ends after one level. Its result replaces that of the first optimisation; without a move the
  // first result stands.
  if (allowMove && RepairVertexPoint(vertex, tolerance, 0.0, recomputeOnMove))
    return RepairEdgeTolerance(vertex, tolerance, false, false, false);
  return optimised;
}

// Unlike RepairEdgeTolerance, this runs without the geometry check and leaves the edges'
// precisions, the radius and the all-fins options off.
bool RepairEdgeToleranceByCategory(MX_VERTEX_t vertex, double tolerance) {
  switch (Edge::CategoriseGeom(vertex)) {
    case GeomCategory::kMixed:
      return RepairPolylineEdgeTolerance(vertex, tolerance, false, false, false);
    case GeomCategory::kMesh: return RepairVertexPolylineEdges(vertex, /*setExact=*/false);
    default: return false;
  }
}

bool OptimiseVertexTolerance(MX_VERTEX_t vertex, double tolerance, bool strictCheck) {
  bool sound = false;
  if (Vertex::CheckGeometryIfVertex(vertex, sound, strictCheck) != MX_ERROR_none || !sound)
    return false;
  double precision = kExactPrecision;
  if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) return false;
  MX_VERTEX_optimise_o_t options = MX_VERTEX_optimise_o_defaults;
  // A present precision of 1e-6 with a tolerance of 1e-5 is raised first, to give the kernel room.
  // With the values the other way round, the precision stays and no limit is given.
  const bool raises = tolerance - precision > kLinearResolution;
  if (std::abs(tolerance) >= kLinearResolution && raises) {
    options.max_precision = tolerance;
    options.limit = MX_VERTEX_LIMIT_given;
  }
  KernelOptionDefaults::FillOptimiseOptions(options);

  // The mark must precede the raise, or rolling back a failed optimisation would leave the vertex
  // at the larger precision.
  ScopedMark mark;
  // The variable follows the raise because the test after the optimisation compares against what
  // the kernel started from.
  if (raises && Vertex::SetPrecision(vertex, tolerance) == MX_ERROR_none) precision = tolerance;
  MX_VERTEX_OPTIMISE_t outcome = MX_VERTEX_OPTIMISE_not_done;
  double achievable = 0.0;
  if (MX_VERTEX_optimise(vertex, &options, &outcome, &achievable) != MX_ERROR_none ||
      outcome != MX_VERTEX_OPTIMISE_done) {
    mark.RollBack();
    return false;
  }
  // If the kernel starts from 1e-5, reports 2e-6 as achievable and still leaves 1e-5, the vertex
  // is reset. Whether the reset takes effect does not alter the result.
  double after = 0.0;
  if (Vertex::AskPrecision(vertex, after) == MX_ERROR_none && after > achievable &&
      std::abs(after - precision) < kLinearResolution)
    ResetToCurveEnds(vertex, precision);
  return true;
}

bool RecentreVertexOnCurveEnds(MX_VERTEX_t vertex, double minPrecision, double tolerance,
                               bool optimise, double& newPrecision) {
  newPrecision = 0.0;
  const double limit = kLargestSpreadShare * tolerance;
  double precision = 0.0;
  MX_VECTOR_t position{};
  if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
      Vertex::AskPosition(vertex, position) != MX_ERROR_none)
    return false;
  MX_VECTOR_t centre{};
  // A vertex of one edge leaves this value as it is, so its covering precision is built from the
  // exact precision alone.
  double radius = kExactPrecision;
  if (!ChooseVertexPositionAll(vertex, centre, radius, /*firstPairOnly=*/false)) return false;
  // With a tolerance of 1e-5 the limit is 5e-5. A radius of 8e-5 is replaced, with its centre, by
  // the box fit where the release has it, and the new radius is tested again. A tolerance no
  // larger than the linear resolution switches the limit off.
  if (tolerance > kLinearResolution && radius > limit) {
    if (FitsTighterSpread() &&
        !VertexPointFromCurvePairs(vertex, BehaviourInEffect(), centre, radius))
      return false;
    if (radius > limit && RefusesWideSpread()) return false;
  }
  if (RefusesFarMove() && Distance(position, centre) > radius) return false;
  // The refusals all come before this line, so a refused vertex keeps its point.
  if (Vertex::MoveTo(vertex, centre) != MX_ERROR_none) return false;

  const double covering = radius + kExactPrecision;
  Vertex::SetPrecision(vertex, std::max(minPrecision, covering));
  if (optimise && Vertex::OptimiseAndSetPrecision(vertex) <= 0) {
    newPrecision = covering;
    return true;
  }
  if (Vertex::SetPrecision(vertex, covering) != MX_ERROR_none) return false;
  newPrecision = covering;
  return true;
}

bool RepairEdgeEndTolerances(MX_EDGE_t edge, double tolerance, bool useEdgeLength,
                             bool includeEdge) {
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) return false;
  std::vector<MX_VERTEX_t> vertices;
  // An edge may have two vertices, one or none; with none the loop does not run and the result is
  // false.
  if (end != MX_ENTITY_null) {
    vertices = {start, end};
  } else if (start != MX_ENTITY_null) {
    vertices = {start};
  }
  bool collapsed = false;
  for (const MX_VERTEX_t vertex : vertices) {
    // Passing the edge excludes it from the collapse; passing null lets it be collapsed too.
    if (!CollapseShortEdgesAtVertex(vertex, tolerance, includeEdge ? MX_ENTITY_null : edge,
                                    useEdgeLength))
      continue;
    collapsed = true;
    // The outcome of this repair is not reported: the return value speaks for the collapse alone.
    RepairEdgeTolerance(vertex, tolerance, false, true, false);
  }
  return collapsed;
}

}  // namespace mendrix
