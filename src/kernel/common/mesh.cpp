/*
 * Measures, samples and repairs facet meshes. The measuring and sampling functions hand a small
 * visitor to VisitAll, which runs it over all facets or vertices and gathers into state that lives
 * for that one call. Visitors cannot stop a walk or report an error: an element whose data cannot
 * be read is left out. Snapping instead starts from a range query and resolves each closest point
 * to a vertex, and the defect functions pass the kernel's results on to the caller's lists.
 */
#include "kernel/common/mesh.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/geom/range_many.h"
#include "kernel/kernel_result.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Common {
namespace {

using Positions = std::vector<MX_VECTOR_t>;
using Corners = std::array<MX_VECTOR_t, 3>;
using Walk = int (*)(MX_MESH_t, MX_MTOPOL_visit_f_t, MX_POINTER_t);

// The two walks need not give the same midpoints or the same order: one looks at three sides of
// each facet, the other at a single fin of each vertex. The behaviour release therefore affects
// what callers receive.
bool WalksFacetsForMidpoints() { return BehaviourAtLeast(Release(38, 0, 0)); }

bool IsNull(MX_MTOPOL_t element) { return element.mesh == MX_ENTITY_null && element.number == 0; }

// Calls visit(element, state) for each element of the walk.
template <class State>
int VisitAll(Walk walk, MX_MESH_t mesh, void (*visit)(MX_MTOPOL_t, State&), State& state) {
  // The kernel takes a plain function and a pointer, so the callback has no captures and gets this
  // lambda through the context pointer. The lambda lives on the stack and is valid only until the
  // walk returns.
  auto bound = [&](MX_MTOPOL_t element) { visit(element, state); };
  const auto callback = [](MX_MTOPOL_t element, MX_POINTER_t context, MX_WALK_t* status) {
    (*static_cast<decltype(bound)*>(context))(element);
    *status = MX_WALK_go_on;
  };
  return walk(mesh, callback, &bound);
}

// Prepares the output of a walk that gives one position for each element.
int MakeRoom(int (*askCount)(MX_MESH_t, int*), MX_MESH_t mesh, Positions& positions,
             Existing existing) {
  if (existing == Existing::kClear) positions.clear();
  int count = 0;
  if (const int code = askCount(mesh, &count)) return code;
  // Kept positions count towards the room: 5 kept and 12 elements reserve 17. The reservation is
  // only an upper estimate, since visitors may skip elements.
  positions.reserve(positions.size() + static_cast<std::size_t>(count));
  return MX_ERROR_none;
}

void CollectMeshFacetCentroid(MX_MFACET_t facet, Positions& centroids) {
  Corners corners{};
  if (MX_MFACET_ask_positions(facet, corners.data()) != MX_ERROR_none) return;
  centroids.push_back((corners[0] + corners[1] + corners[2]) * (1.0 / 3.0));
}

void MeshFacetAreaCallback(MX_MFACET_t facet, double& area) {
  Corners corners{};
  if (MX_MFACET_ask_positions(facet, corners.data()) != MX_ERROR_none) return;
  // Half the length of the cross product of two sides: legs of 3 and 4 at a right angle give 12,
  // and so an area of 6.
  area += 0.5 * Length(Cross(corners[1] - corners[0], corners[2] - corners[0]));
}

void CollectMeshVertexPosition(MX_MVERTEX_t vertex, Positions& positions) {
  MX_VECTOR_t position{};
  if (MX_MVERTEX_ask_position(vertex, &position) == MX_ERROR_none) positions.push_back(position);
}

struct MidpointSearch {
  Positions& midpoints;
  bool withBoundary;
  std::set<std::pair<int, int>> sidesMet{};  // by their vertex numbers, in the walk of facets
  std::set<int> finsTaken{};                 // in the walk of vertices
};

// Notes a facet's side, and says whether its edge is to be given now: at its first side if the
// boundary counts, else when the opposite side has been met before.
bool TakeSide(MidpointSearch& search, int from, int to) {
  // With the boundary, a side is stored without direction, so 4 to 7 and 7 to 4 are the same entry
  // and the first one met gives the midpoint.
  if (search.withBoundary) return search.sidesMet.insert(std::minmax(from, to)).second;
  // Here direction matters: 4 to 7 is only stored, and the neighbour's 7 to 4 then gives the
  // midpoint. A boundary side never meets its opposite and is never given. The insertion must come
  // first, or the first side would leave no trace for the second.
  return search.sidesMet.emplace(from, to).second && search.sidesMet.contains({to, from});
}

void MeshFacetEdgeMidpointCallback(MX_MFACET_t facet, MidpointSearch& search) {
  Corners corners{};
  std::array<MX_MVERTEX_t, 3> vertices{};
  if (MX_MFACET_ask_positions(facet, corners.data()) != MX_ERROR_none ||
      MX_MFACET_ask_mvertices(facet, vertices.data()) != MX_ERROR_none) {
    return;
  }
  // Corners and vertices are matched by index, and the remainder closes the triangle: 0 to 1, 1 to
  // 2, 2 to 0.
  for (std::size_t corner = 0; corner < corners.size(); ++corner) {
    const std::size_t next = (corner + 1) % corners.size();
    if (TakeSide(search, vertices[corner].number, vertices[next].number)) {
      search.midpoints.push_back(Midpoint(corners[corner], corners[next]));
    }
  }
}

bool AskFinEnd(MX_MFIN_t fin, MX_VECTOR_t& position) {
  MX_MVERTEX_t vertex{};
  return MX_MFIN_ask_mvertex(fin, &vertex) == MX_ERROR_none &&
         MX_MVERTEX_ask_position(vertex, &position) == MX_ERROR_none;
}

void MeshVertexEdgeMidpointCallback(MX_MVERTEX_t vertex, MidpointSearch& search) {
  MX_MFIN_t fin{}, adjacent{}, previous{};
  if (MX_MVERTEX_ask_mfin(vertex, &fin) != MX_ERROR_none ||
      MX_MFIN_ask_mfin_adjacent(fin, &adjacent) != MX_ERROR_none) {
    return;
  }
  // A fin with no adjacent fin lies on the boundary. Otherwise the edge is skipped if it was taken
  // from its other side: once fin 8 is taken, its adjacent fin 15 is not wanted.
  const bool wanted =
      IsNull(adjacent) ? search.withBoundary : !search.finsTaken.contains(adjacent.number);
  if (!wanted || !search.finsTaken.insert(fin.number).second) return;
  MX_VECTOR_t start{}, end{};
  // A fin gives only the vertex at its end, so its start is taken from the end of the previous fin
  // in the same facet.
  if (MX_MFIN_ask_previous_in_mfacet(fin, &previous) == MX_ERROR_none &&
      AskFinEnd(previous, start) && AskFinEnd(fin, end)) {
    search.midpoints.push_back(Midpoint(start, end));
  }
}

struct MeshVertex {
  MX_VECTOR_t position{};
  int number = 0;
};

// The corner nearest to the position, of the facet or of its neighbour across the fin.
int FindNearestCornerAtFin(MX_MFACET_t facet, MX_MFIN_t fin, const MX_VECTOR_t& position,
                           MeshVertex& nearest) {
  MX_MFIN_t adjacent{};
  if (const int code = MX_MFIN_ask_mfin_adjacent(fin, &adjacent)) return code;
  // The facet's own corner is stored first, so it stands if there is no neighbour or the neighbour
  // cannot be found. On a tie the neighbour's corner is taken.
  const double toOwn = FindNearestMFacetVertex(facet, position, nearest.position, nearest.number);
  MX_MFACET_t neighbour{};
  if (!IsNull(adjacent) && MX_MFIN_ask_mfacet(adjacent, &neighbour) == MX_ERROR_none) {
    MeshVertex other;
    if (FindNearestMFacetVertex(neighbour, position, other.position, other.number) <= toOwn)
      nearest = other;
  }
  return MX_ERROR_none;
}

}  // namespace

int AskMeshFacetCount(MX_MESH_t mesh, int& count) { return MX_MESH_ask_n_mfacets(mesh, &count); }
int AskMeshVertexCount(MX_MESH_t mesh, int& count) { return MX_MESH_ask_n_mvertices(mesh, &count); }

int FindMeshArea(MX_MESH_t mesh, double& area) {
  area = 0.0;
  return VisitAll(MX_MESH_do_for_all_mfacets, mesh, MeshFacetAreaCallback, area);
}

int AskMeshFacetCentroids(MX_MESH_t mesh, Positions& centroids, Existing existing) {
  if (const int code = MakeRoom(MX_MESH_ask_n_mfacets, mesh, centroids, existing)) return code;
  return VisitAll(MX_MESH_do_for_all_mfacets, mesh, CollectMeshFacetCentroid, centroids);
}

int AskMeshVertexPositions(MX_MESH_t mesh, Positions& positions, Existing existing) {
  if (const int code = MakeRoom(MX_MESH_ask_n_mvertices, mesh, positions, existing)) return code;
  return VisitAll(MX_MESH_do_for_all_mvertices, mesh, CollectMeshVertexPosition, positions);
}

int AskMeshEdgeMidpoints(MX_MESH_t mesh, Positions& midpoints, bool withBoundary,
                         Existing existing) {
  if (existing == Existing::kClear) midpoints.clear();
  // The search refers to the caller's list and writes straight into it. Its record of edges starts
  // empty, so midpoints kept from an earlier call are not checked for repeats.
  MidpointSearch search{midpoints, withBoundary};
  return WalksFacetsForMidpoints()
             ? VisitAll(MX_MESH_do_for_all_mfacets, mesh, MeshFacetEdgeMidpointCallback, search)
             : VisitAll(MX_MESH_do_for_all_mvertices, mesh, MeshVertexEdgeMidpointCallback, search);
}

double FindNearestMFacetVertex(MX_MFACET_t facet, const MX_VECTOR_t& position, MX_VECTOR_t& nearest,
                               int& vertexNumber) {
  Corners corners{};
  std::array<MX_MVERTEX_t, 3> vertices{};
  MX_MFACET_ask_positions(facet, corners.data());
  MX_MFACET_ask_mvertices(facet, vertices.data());
  const auto distanceTo = [&](const MX_VECTOR_t& corner) {
    return DistanceSquared(corner, position);
  };
  const auto corner = std::ranges::min_element(corners, {}, distanceTo);
  nearest = *corner;
  vertexNumber = vertices[static_cast<std::size_t>(corner - corners.begin())].number;
  // The result is a squared distance, fit for comparison with another result of this function, as
  // in FindNearestCornerAtFin, but not with a length.
  return distanceTo(nearest);
}

int SnapPositionsToMeshVertices(MX_MESH_t mesh, std::span<const MX_VECTOR_t> positions,
                                Positions& snapped, double bound, bool distinct) {
  snapped.clear();
  std::vector<double> distances;
  std::vector<MX_UV_t> closest;
  int code = Geom::RangeVectorManyFull(mesh, Positions(positions.begin(), positions.end()),
                                       &distances, nullptr, &closest, nullptr);
  int facetCount = 0;
  if (code == MX_ERROR_none) code = AskMeshFacetCount(mesh, facetCount);
  if (code != MX_ERROR_none) return code;

  const MX_MESH_eval_with_mtopol_o_t options{.o_t_version = 2, .want_mtopol = true};
  std::set<int> taken;
  for (std::size_t index = 0; index < closest.size(); ++index) {
    // A bound of zero or less means no limit. It applies to the distance from the mesh, not from
    // the vertex: a position just above the middle of a large facet passes, though its vertex is
    // far away. Skipped positions leave no gap, so `snapped` cannot be matched to `positions` by
    // index.
    if (bound > 0.0 && distances[index] > bound) continue;
    MeshVertex vertex;
    MX_MFACET_t facet{};
    MX_MTOPOL_t element{};
    code = MX_MESH_eval_with_mtopol(mesh, closest[index], &options, &vertex.position, &facet,
                                    &element);
    if (code != MX_ERROR_none) break;

    // The sign and size of the number tell what the closest point lies on, which is why the facet
    // count is needed beforehand. With 100 facets, -7 is a vertex, 130 a fin and 42 a facet. For a
    // vertex the evaluated position is already the answer.
    if (element.number < 0) {
      vertex.number = element.number;
    } else if (element.number > facetCount) {
      code = FindNearestCornerAtFin(facet, element, positions[index], vertex);
      if (code != MX_ERROR_none) continue;
    } else {
      FindNearestMFacetVertex(facet, positions[index], vertex.position, vertex.number);
    }
    // Repeats are recognised by vertex number, not by position, so distinct vertices at the same
    // place are both kept.
    if (!distinct || taken.insert(vertex.number).second) snapped.push_back(vertex.position);
  }
  return code;
}

int FindMeshLaminarFins(MX_MESH_t mesh, std::span<const MX_VECTOR_t> positions,
                        std::vector<MX_CURVE_t>& boundaries) {
  const MX_MESH_find_laminar_mfins_o_t options{
      .o_t_version = 2,
      .n_positions = CountOf(positions),
      .positions = positions.empty() ? nullptr : positions.data(),
      .want_plines = true,
      .split = MX_MESH_boundary_split_none};
  KernelResult<MX_MESH_find_laminar_mfins_r_t, MX_MESH_find_laminar_mfins_r_f> result;
  if (const int code = MX_MESH_find_laminar_mfins(mesh, &options, &result)) return code;
  // The tags are copied out here because `result` releases the kernel's arrays on return. They are
  // added behind whatever the list already holds.
  boundaries.insert(boundaries.end(), result.plines, result.plines + result.n_plines);
  return MX_ERROR_none;
}

int FindMeshDefects(MX_MESH_t mesh, const MX_MESH_find_defects_o_t& options,
                    std::vector<MX_MESH_defect_details_t>& defects) {
  // Collect expects a function of subject, count and array, so the options are bound in here.
  const auto find = [&](MX_MESH_t subject, int* count, MX_MESH_defect_details_t** found) {
    return MX_MESH_find_defects(subject, &options, count, found);
  };
  return Collect(find, mesh, defects, Existing::kKeep);
}

int FixMeshDefects(MX_MESH_t mesh, const MX_MESH_fix_defects_o_t& options,
                   MX_MESH_fix_status_t& status, std::vector<MX_MESH_t>& meshes,
                   std::vector<MX_MESH_defect_array_t>& remaining) {
  MX_MESH_fix_defects_r_t result{.status = MX_MESH_fix_status_complete};
  const int code = MX_MESH_fix_defects(mesh, &options, &result);
  // Both arrays get an owner before the code is considered, so they are released after a failure
  // too. They share one count: the defects at an index belong to the mesh at that index. As both
  // lists are appended to, this holds for the caller only if they start at equal lengths.
  const KernelArray made(result.meshes, result.n_meshes);
  const KernelArray defects(result.remaining_defects, result.n_meshes);
  status = result.status;
  AddAll(meshes, made);
  AddAll(remaining, defects);
  return code;
}

void DiscardMeshNormals(MX_MESH_t mesh) {
  const MX_MESH_discard_normals_o_t options{.o_t_version = 1};
  MX_MESH_discard_normals(mesh, &options);
}

}  // namespace mendrix::ToMXApi::Common
