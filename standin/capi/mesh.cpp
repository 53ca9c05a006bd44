/*
 * Lets C callers count, visit and query the elements of a mesh, evaluate it at a parameter pair
 * and extract its boundaries as polylines. An element travels as a mesh tag with a number:
 * negative for vertices, from 1 up for facets, and after the last facet for fins. On the way in
 * such numbers become zero-based indices and are refused when out of range; the Mesh then does the
 * lookup, and the handle functions number the answer again.
 */
#include <algorithm>

#include "capi/call.h"
#include "capi/mesh_elements.h"
#include "capi/values.h"
#include "geometry/derived_curves.h"

using namespace standin;

namespace {

// Takes a long long so that callers can subtract from an int near its lower limit without overflow
// before the range is tested.
int InIndex(long long index, int count) {
  Require(index >= 0 && index < count, MX_ERROR_bad_argument);
  return static_cast<int>(index);
}

int InVertex(MX_MVERTEX_t vertex) {
  return InIndex(-1LL - vertex.number, MeshOf(vertex.mesh).VertexCount());
}

int InFacet(MX_MFACET_t facet) {
  return InIndex(facet.number - 1LL, MeshOf(facet.mesh).FacetCount());
}

// In a mesh of 4 facets, number 7 becomes 7 - 1 - 4 = 2. Number 4 belongs to a facet, gives -1 and
// is refused.
int InFin(MX_MFIN_t fin) {
  const Mesh& mesh = MeshOf(fin.mesh);
  return InIndex(fin.number - 1LL - mesh.FacetCount(), mesh.FinCount());
}

// Counts inside Call but visits after it has returned, so the visitor does not run within that
// wrapper. After an error count is still 0 and nothing is visited. The count is taken once, before
// the first visit, and a visitor that sets another status ends the walk without causing an error.
MX_ERROR_t Walk(const char* function, Tag mesh, int (Mesh::*countOf)() const,
                MX_MTOPOL_t (*handle)(Tag, int), MX_MTOPOL_visit_f_t visit, MX_POINTER_t context) {
  int count = 0;
  const MX_ERROR_t error = Call(function, [&] {
    Require(visit != nullptr, MX_ERROR_bad_argument);
    count = (MeshOf(mesh).*countOf)();
  });
  MX_WALK_t status = MX_WALK_go_on;
  for (int index = 0; index < count && status == MX_WALK_go_on; ++index) {
    visit(handle(mesh, index), context, &status);
  }
  return error;
}

MX_MTOPOL_t SmallestHolder(Tag tag, int facet, Vec3 position) {
  const Mesh& mesh = MeshOf(tag);
  // Vertices go first: a position at a corner also lies on the fins that meet there, so an earlier
  // test of the fins would hide the vertex.
  for (int vertex : mesh.facets[facet]) {
    if (Distance(mesh.positions[vertex], position) <= kLengthResolution) {
      return VertexHandle(tag, vertex);
    }
  }
  // Facet 2 has the fins 6, 7 and 8.
  for (int fin = 3 * facet; fin < 3 * facet + 3; ++fin) {
    const Vec3 from = mesh.positions[mesh.Tail(fin)], to = mesh.positions[mesh.Head(fin)];
    if (DistanceToSegment(position, from, to) <= kLengthResolution) return FinHandle(tag, fin);
  }
  return FacetHandle(tag, facet);
}

bool PassesAny(const std::vector<Vec3>& chain, const std::vector<Vec3>& positions) {
  return std::ranges::any_of(positions, [&](Vec3 position) {
    // adjacent_find serves as a walk along the segments: its predicate gets neighbouring points,
    // and a hit means that the position lies on the segment between them. A chain of one point has
    // no segment and never matches.
    return chain.end() != std::ranges::adjacent_find(chain, [&](Vec3 from, Vec3 to) {
             return DistanceToSegment(position, from, to) <= kLengthResolution;
           });
  });
}

}  // namespace

MX_ERROR_t MX_MESH_ask_n_mfacets(MX_MESH_t mesh, int* n_mfacets) {
  return Call(__func__, [&] { Out(n_mfacets) = MeshOf(mesh).FacetCount(); });
}

MX_ERROR_t MX_MESH_ask_n_mvertices(MX_MESH_t mesh, int* n_mvertices) {
  return Call(__func__, [&] { Out(n_mvertices) = MeshOf(mesh).VertexCount(); });
}

MX_ERROR_t MX_MESH_do_for_all_mfacets(MX_MESH_t mesh, MX_MTOPOL_visit_f_t visit,
                                      MX_POINTER_t context) {
  return Walk(__func__, mesh, &Mesh::FacetCount, FacetHandle, visit, context);
}

MX_ERROR_t MX_MESH_do_for_all_mvertices(MX_MESH_t mesh, MX_MTOPOL_visit_f_t visit,
                                        MX_POINTER_t context) {
  return Walk(__func__, mesh, &Mesh::VertexCount, VertexHandle, visit, context);
}

MX_ERROR_t MX_MFACET_ask_mvertices(MX_MFACET_t mfacet, MX_MVERTEX_t mvertices[3]) {
  return Call(__func__, [&] {
    std::ranges::transform(MeshOf(mfacet.mesh).facets[InFacet(mfacet)], &Out(mvertices),
                           [&](int vertex) { return VertexHandle(mfacet.mesh, vertex); });
  });
}

MX_ERROR_t MX_MFACET_ask_positions(MX_MFACET_t mfacet, MX_VECTOR_t positions[3]) {
  return Call(__func__, [&] {
    std::ranges::transform(MeshOf(mfacet.mesh).Corners(InFacet(mfacet)), &Out(positions),
                           OutVector);
  });
}

MX_ERROR_t MX_MFIN_ask_mfacet(MX_MFIN_t mfin, MX_MFACET_t* mfacet) {
  return Call(__func__, [&] { Out(mfacet) = FacetHandle(mfin.mesh, Mesh::FacetOf(InFin(mfin))); });
}

MX_ERROR_t MX_MFIN_ask_mfin_adjacent(MX_MFIN_t mfin, MX_MFIN_t* adjacent) {
  return Call(__func__, [&] {
    // For kNoFin the handle comes out zeroed, so a missing neighbour is an answer and not an
    // error.
    Out(adjacent) = FinHandle(mfin.mesh, MeshOf(mfin.mesh).Adjacent(InFin(mfin)));
  });
}

MX_ERROR_t MX_MFIN_ask_mvertex(MX_MFIN_t mfin, MX_MVERTEX_t* mvertex) {
  return Call(__func__,
              [&] { Out(mvertex) = VertexHandle(mfin.mesh, MeshOf(mfin.mesh).Head(InFin(mfin))); });
}

MX_ERROR_t MX_MFIN_ask_previous_in_mfacet(MX_MFIN_t mfin, MX_MFIN_t* previous) {
  return Call(__func__, [&] { Out(previous) = FinHandle(mfin.mesh, Mesh::Previous(InFin(mfin))); });
}

MX_ERROR_t MX_MVERTEX_ask_mfin(MX_MVERTEX_t mvertex, MX_MFIN_t* mfin) {
  return Call(__func__, [&] {
    Out(mfin) = FinHandle(mvertex.mesh, MeshOf(mvertex.mesh).FinTo(InVertex(mvertex)));
  });
}

MX_ERROR_t MX_MVERTEX_ask_position(MX_MVERTEX_t mvertex, MX_VECTOR_t* position) {
  return Call(__func__,
              [&] { Out(position) = ToC(MeshOf(mvertex.mesh).positions[InVertex(mvertex)]); });
}

MX_ERROR_t MX_MESH_eval_with_mtopol(MX_MESH_t mesh, MX_UV_t uv,
                                    const MX_MESH_eval_with_mtopol_o_t* options,
                                    MX_VECTOR_t* position, MX_MFACET_t* mfacet,
                                    MX_MTOPOL_t* mtopol) {
  return Call(__func__, [&] {
    const int facet = MeshOf(mesh).FacetAt(InUv(uv));
    const Vec3 point = MeshOf(mesh).Point(FromC(uv));
    // The search for a vertex or fin runs only on request; otherwise the handle is zeroed.
    SetOptional(mtopol,
                In(options).want_mtopol ? SmallestHolder(mesh, facet, point) : MX_MTOPOL_t{});
    SetOptional(position, ToC(point));
    SetOptional(mfacet, FacetHandle(mesh, facet));
  });
}

// No mesh stores normals.
MX_ERROR_t MX_MESH_discard_normals(MX_MESH_t mesh, const MX_MESH_discard_normals_o_t*) {
  return Call(__func__, [&] { MeshOf(mesh); });
}

MX_ERROR_t MX_MESH_find_laminar_mfins(MX_MESH_t mesh, const MX_MESH_find_laminar_mfins_o_t* options,
                                      MX_MESH_find_laminar_mfins_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    const Mesh& value = MeshOf(mesh);
    const std::vector<Vec3> wanted = InVectors(In(options).n_positions, In(options).positions);
    if (!options->want_plines) return;
    std::vector<Tag> plines;
    for (const std::vector<int>& boundary : value.Boundaries()) {
      std::vector<Vec3> chain;
      for (int vertex : boundary) chain.push_back(value.positions[vertex]);
      // Without wanted positions every boundary is kept. The test has to come before pop_back,
      // while a closed chain still ends where it began, or its last segment would be missed.
      if (!wanted.empty() && !PassesAny(chain, wanted)) continue;
      const bool closed = boundary.front() == boundary.back();
      // The boundary 3, 7, 9, 3 gives four positions. The repeated one goes, and closed tells the
      // Polyline that it returns to its start.
      if (closed) chain.pop_back();
      plines.push_back(CreateCurve(std::make_shared<Polyline>(std::move(chain), closed)));
    }
    HandOut(plines, &result->n_plines, &result->plines);
  });
}

MX_ERROR_t MX_MESH_find_laminar_mfins_r_f(MX_MESH_find_laminar_mfins_r_t* result) {
  return Call(__func__, [&] {
    // Only the array of tags is given back; the curves that they name are not deleted here.
    Release(Out(result).plines);
    *result = {};
  });
}
