// The test points of a face: facet vertices, mesh vertices and facet centres, or a grid.
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <vormel/errors.h>
#include <vormel/facet.h>

#include "api/version.h"
#include "core/inspect/test_points.h"
#include "core/util/geometry/segments.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/mesh.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// The facet scale has shrunk beyond use.
constexpr int kScaleTooSmall = 934;
// A retry multiplies the scale by a ratio that can be far below 1, so this floor also ends a run
// of shrinking retries.
constexpr double kSmallestScale = 1e-10;
constexpr int kFacetLayout = 22;
constexpr int kTriangles = 3;
constexpr double kMassAccuracy = 0.95;
constexpr double kSmallestArea = 1e-8;
constexpr int kAreaGrid = 8;
// The grid's triangles reach only 7/8 of the box.
constexpr double kAreaGridAllowance = 1.3;

// The box is closed and widened by kParamResolution on all four sides, so a vertex that rounding
// has put just past the boundary still counts as inside.
bool InBox(const MX_UV_t& uv, const MX_UVBOX_t& box) {
  return box.umin - uv.u <= kParamResolution && uv.u - box.umax <= kParamResolution &&
         box.vmin - uv.v <= kParamResolution && uv.v - box.vmax <= kParamResolution;
}

// Drops the boundary vertices that the faceter put off their model edge or outside the surface's
// box; without a box, only the edge is asked. Whether an edge has the face on both sides is asked
// once: a face's few edges carry all of its boundary fins.
void DropStrayBoundaryVertices(MX_TOPOL_facet_r_t& tables, const std::optional<MX_UVBOX_t>& box) {
  std::vector<std::pair<MX_EDGE_t, bool>> laminarEdges;
  const auto isLaminar = [&](MX_EDGE_t edge) {
    for (const auto& [known, laminar] : laminarEdges) {
      if (known == edge) return laminar;
    }
    bool laminar = false;
    // A failed query is remembered as false, so the edge's vertices go on to be tested.
    const bool seam = ToMXApi::Edge::IsLaminar(edge, laminar) == MX_ERROR_none && laminar;
    laminarEdges.emplace_back(edge, seam);
    return seam;
  };
  for (int i = 0; i < tables.n_edge_fins; ++i) {
    const auto [edge, fin] = tables.edge_fins[i];
    if (fin < 0 || fin >= tables.n_fins) continue;
    const int vertex = tables.fin_vertices[fin];
    // A vertex dropped through an earlier fin has a point index of -1 and is not tested again; the
    // check also guards the lookup in `points` below.
    if (vertex < 0 || vertex >= tables.n_vertices || tables.vertex_points[vertex] < 0) continue;
    if (isLaminar(edge)) continue;
    bool onEdge = false;
    const MX_VECTOR_t& point = tables.points[tables.vertex_points[vertex]];
    // A failed containment query drops the vertex just as a miss does.
    const bool kept = ToMXApi::Edge::ContainsVector(edge, point, onEdge) == MX_ERROR_none &&
                      onEdge && (!box || InBox(tables.uvs[tables.vertex_uvs[vertex]], *box));
    // The vertex keeps its slot, so the indices in the fin table stay valid; counting and thinning
    // skip it by its point index of -1.
    if (!kept) tables.vertex_points[vertex] = tables.vertex_uvs[vertex] = -1;
  }
}

// Before release 26.1 the thinning dropped the first kept vertex rather than the last.
bool ThinsFromTheEnd() { return BehaviourAtLeast(Release(26, 1, 0)); }

}  // namespace

// Chooses between the mesh path and the facet path. SampleFaceFacets calls back here to retry with
// another scale; the mesh path has no use for a scale.
int SampleFaceTestPoints(TestPointRequest& request, double scale) {
  bool mesh = false;
  if (const int code = ToMXApi::Body::CategoriseGeom(request.topology, mesh)) return code;
  return mesh ? SampleMeshTestPoints(request) : SampleFaceFacets(request, scale);
}

// Facets the face and, when the number of usable vertices misses the request, may retry with the
// scale multiplied by wanted / found. The width limit goes with 1 / sqrt(scale), so the number of
// facets grows roughly with the scale: at density 100, scale 1 allows a width of 0.1 and scale 4
// one of 0.05, or about four times the facets. With 50 vertices found and 100 wanted, the ratio is
// 2. Without a retry the vertices go to ThinFacetTestPoints.
int SampleFaceFacets(TestPointRequest& request, double scale) {
  if (scale < kSmallestScale) return kScaleTooSmall;
  const bool mayThin = scale <= kLargestScaleToThin;
  const MX_TOPOL_facet_o_t options{
      .control = {.o_t_version = kFacetLayout,
                  .max_facet_sides = kTriangles,
                  .have_max_facet_width = MX_LOGICAL_true,
                  .max_facet_width = 1 / std::sqrt(scale * request.density)}};
  FacetTables tables;
  const int code = MX_TOPOL_facet(1, &request.topology, nullptr, MX_ENTITY_null, &options, &tables);
  // This failure goes to the caller; other failures, and a result without vertices, fall back on
  // the grid.
  if (code == MX_ERROR_faceting_failed) return code;
  if (code != MX_ERROR_none || tables.n_vertices == 0) {
    tables.Reset();
    return SampleFaceUVGrid(request);
  }
  MX_SURF_t surf = MX_ENTITY_null;
  std::optional<MX_UVBOX_t> box;
  MX_UVBOX_t found{};
  if (ToMXApi::Face::AskSurf(request.topology, surf) == MX_ERROR_none &&
      ToMXApi::Surf::AskUVBox(surf, found) == MX_ERROR_none) {
    box = found;
  }
  DropStrayBoundaryVertices(tables, box);

  // Counted after the stray vertices are dropped, so that the choice of a retry rests on the
  // vertices that remain.
  const int n = CountValidFacetPoints(tables);
  std::optional<int> aim;
  // Too few points ask for a retry at any scale, too many only while the scale is at most
  // kLargestScaleToThin and a maximum is set. With a maximum of 100 and 150 found, the excess
  // compared is 0.5.
  if (n < request.min_points) {
    aim = request.min_points;
  } else if (mayThin && request.max_points > 0 &&
             static_cast<float>(n - request.max_points) / static_cast<float>(request.max_points) >
                 static_cast<float>(kExcessToResample)) {
    aim = request.max_points;
  }
  if (aim && n > 0) {
    const double ratio = static_cast<double>(*aim) / n;
    // The ratio and scale are kept in the request, which outlives this level of the recursion, so
    // the next level can weigh its own ratio against the last one.
    if (RetryClosesIn(ratio, request.last_retry_ratio)) {
      request.last_retry_scale = scale;
      request.last_retry_ratio = ratio;
      tables.Reset();
      return SampleFaceTestPoints(request, scale * ratio);
    }
  }
  return ThinFacetTestPoints(request, tables);
}

int CountValidFacetPoints(const MX_TOPOL_facet_r_t& tables) {
  int count = 0;
  for (int i = 0; i < tables.n_vertices; ++i) count += tables.vertex_points[i] >= 0;
  return count;
}

// Leaves out usable vertices at a step of k to come near `max_points`. With n = 10 and m = 8, k =
// ceil(10 / 2) = 5: counting from 1 drops the vertices counted 5 and 10, counting from 0 those
// counted 0 and 5, and either way 8 stay.
int ThinFacetTestPoints(TestPointRequest& request, const MX_TOPOL_facet_r_t& tables) {
  const int n = CountValidFacetPoints(tables);
  const int m = request.max_points;
  const bool fromTheEnd = ThinsFromTheEnd();
  int k = n > m ? static_cast<int>(std::ceil(static_cast<double>(n) / (n - m))) : n;
  // A step of 1 would drop every vertex, since count % 1 is 0; m = 0 leads to just that step.
  if (fromTheEnd && k <= 2) k = 2;
  int count = fromTheEnd ? 1 : 0;
  // The end moves with the start, so both ways of counting visit n usable vertices.
  const int end = fromTheEnd ? n + 1 : n;
  std::vector<MX_VECTOR_t> points;
  std::vector<double> parameters;
  for (int i = 0; i < tables.n_vertices && count < end; ++i) {
    if (tables.vertex_points[i] < 0) continue;
    if (k == 0 || count % k != 0) {
      points.push_back(tables.points[tables.vertex_points[i]]);
      const MX_UV_t& uv = tables.uvs[tables.vertex_uvs[i]];
      parameters.push_back(uv.u);
      parameters.push_back(uv.v);
    }
    ++count;
  }
  return SwapInTestPoints(request, points, parameters);
}

// Spreads g * g points evenly over the parameter box, both ends included: 10 points wanted gives g
// = 4 and so 16 points. Trimming is not looked at, so a point may lie outside the face's boundary.
int SampleFaceUVGrid(TestPointRequest& request) {
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = ToMXApi::Face::AskSurf(request.topology, surf)) return code;
  if (surf == MX_ENTITY_null) return MX_ERROR_missing_geometry;
  if (ToMXApi::Common::AskEntityClass(surf) == MX_CLASS_mesh) return MX_ERROR_no_unique_answer;
  MX_UVBOX_t box{};
  if (ToMXApi::Face::FindUVBox(request.topology, box) != MX_ERROR_none) {
    if (const int code = ToMXApi::Surf::AskUVBox(surf, box)) return code;
  }
  // A `min_points` of 0 or less gives g = 0, and with it empty arrays and no evaluation.
  const int g = static_cast<int>(std::ceil(std::sqrt(std::max(request.min_points, 0))));
  // One point lies at the centre of the box.
  const auto at = [g](double low, double high, int i) {
    return g == 1 ? (low + high) / 2 : low + (high - low) * i / (g - 1);
  };
  std::vector<MX_VECTOR_t> points(static_cast<std::size_t>(g) * g);
  std::vector<double> parameters(2 * points.size());
  for (int j = 0; j < g; ++j) {
    for (int i = 0; i < g; ++i) {
      const double u = at(box.umin, box.umax, i), v = at(box.vmin, box.vmax, j);
      // u runs fastest, and a point's parameters sit at twice its index, which keeps the two
      // arrays in step.
      const std::size_t index = i + static_cast<std::size_t>(j) * g;
      if (const int code = ToMXApi::Surf::EvalAt(surf, u, v, points[index])) return code;
      parameters[2 * index] = u;
      parameters[2 * index + 1] = v;
    }
  }
  return SwapInTestPoints(request, points, parameters);
}

int SampleMeshTestPoints(TestPointRequest& request) {
  MX_SURF_t mesh = MX_ENTITY_null;
  if (const int code = ToMXApi::Face::AskSurf(request.topology, mesh)) return code;
  if (mesh == MX_ENTITY_null || ToMXApi::Common::AskEntityClass(mesh) != MX_CLASS_mesh) {
    return MX_ERROR_no_unique_answer;
  }
  std::vector<MX_VECTOR_t> positions;
  ToMXApi::Common::AskMeshVertexPositions(mesh, positions);
  ToMXApi::Common::AskMeshFacetCentroids(mesh, positions, Existing::kKeep);
  if (positions.empty()) return MX_ERROR_none;
  KernelArray<MX_VECTOR_t> points;
  // The copy is made before the request is touched, so a failed allocation leaves the former
  // points in place.
  if (const int code = ToMXApi::Common::AllocCopy(positions, points)) return code;
  request.test_points = std::move(points);
  // Parameters left from an earlier sampling would be paired with points they do not belong to.
  request.test_parameters = {};
  return MX_ERROR_none;
}

// Takes the area from the mass properties if it is above kSmallestArea, else sums triangles over a
// grid on the face's parameter box, which also counts what trimming has cut away. `area` is
// written on success alone, and a mesh gets no grid.
int EstimateFaceArea(MX_FACE_t face, double& area) {
  double found = 0.0, periphery = 0.0;
  MX_VECTOR_t centre{};
  std::vector<MX_VECTOR_t> inertia;
  if (ToMXApi::Face::EvalMassPropsVector(face, found, periphery, centre, inertia, kMassAccuracy) ==
          MX_ERROR_none &&
      found > kSmallestArea) {
    area = found;
    return MX_ERROR_none;
  }
  bool mesh = false;
  if (ToMXApi::Body::CategoriseGeom(face, mesh) != MX_ERROR_none || mesh)
    return MX_ERROR_no_unique_answer;
  const ScopedSessionFlag unchecked(SessionFlag::kCheckSelfIntersection, false);
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = ToMXApi::Face::AskSurf(face, surf)) return code;
  if (surf == MX_ENTITY_null) return MX_ERROR_missing_geometry;
  MX_UVBOX_t box{};
  if (const int code = ToMXApi::Face::FindUVBox(face, box)) return code;
  MX_VECTOR_t grid[kAreaGrid][kAreaGrid];
  double sum = 0.0;
  for (int i = 0; i < kAreaGrid; ++i) {
    for (int j = 0; j < kAreaGrid; ++j) {
      // Dividing by 8 rather than 7 ends the samples at 7/8 of each side, so 49/64 of the box is
      // covered, about 0.766; times 1.3 that is 0.995.
      const double u = box.umin + (box.umax - box.umin) * i / kAreaGrid;
      const double v = box.vmin + (box.vmax - box.vmin) * j / kAreaGrid;
      if (const int code = ToMXApi::Surf::EvalAt(surf, u, v, grid[i][j])) return code;
      // A cell needs its neighbours at i - 1 and j - 1, so the first row and column are only
      // stored; the other 49 nodes each close a cell of two triangles.
      if (i == 0 || j == 0) continue;
      sum += TriangleArea({grid[i - 1][j - 1], grid[i - 1][j], grid[i][j - 1]});
      sum += TriangleArea({grid[i][j - 1], grid[i][j], grid[i - 1][j]});
    }
  }
  area = sum * kAreaGridAllowance;
  return MX_ERROR_none;
}

}  // namespace mendrix
