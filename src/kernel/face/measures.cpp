/*
 * Measures a face: its parameter box, whether it holds given positions, a point inside it, its
 * area and mass properties, and the largest precision on its edges and vertices. These are thin
 * layers over single kernel calls, with EvalMassProps and RaiseToEdgePrecisions as the shared
 * helpers. They differ in what a failure does to the outputs: some fill them after success, others
 * set a starting value first.
 */
#include "kernel/face/measures.h"

#include <algorithm>

#include <vormel/containment.h>
#include <vormel/face_geometry.h>
#include <vormel/measures.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/faces.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

struct MassProperties {
  double area = 0.0;
  double mass = 0.0;
  MX_VECTOR_t centre{};
  double moments[9] = {};
  double perimeter = 0.0;
};

int EvalMassProps(MX_FACE_t face, MX_MASS_wanted_t wanted, bool wantPerimeter, double accuracy,
                  MassProperties& found) {
  const MX_TOPOL_eval_mass_props_o_t options{
      .o_t_version = 7,
      .wanted = wanted,
      .periphery = wantPerimeter ? MX_MASS_periphery_yes : MX_MASS_periphery_no,
      .error_bounds = MX_MASS_error_bounds_no,
      .densities = {MX_MASS_density_default, MX_MASS_density_default},
      .method = MX_MASS_method_default,
      .variant = MX_MASS_variant_default,
      .scope = MX_MEASURE_scope_default};
  return MX_TOPOL_eval_mass_props(1, &face, accuracy, &options, &found.area, &found.mass,
                                  &found.centre, found.moments, &found.perimeter);
}

// `largest` is raised and never lowered, so the caller must give it a starting value. An edge that
// fails is skipped, and the code is that of the last edge: a failure followed by a success returns
// success.
int RaiseToEdgePrecisions(const std::vector<int>& edges, double& largest) {
  int code = MX_ERROR_none;
  for (const MX_EDGE_t edge : edges) {
    double precision = 0.0;
    code = Edge::AskPrecision(edge, precision);
    if (code == MX_ERROR_none) largest = std::max(largest, precision);
  }
  return code;
}

}  // namespace

int FindUVBox(MX_FACE_t face, MX_UVBOX_t& box) { return MX_FACE_find_uvbox(face, &box); }

int FindUVBoxOfFaces(const std::vector<int>& faces, MX_UVBOX_t& box) {
  // Without faces, this zero box is handed back with success.
  MX_UVBOX_t all{};
  MX_SURF_t commonSurf = MX_ENTITY_null;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (const int code = AskSurf(faces[i], surf)) return code;
    if (i == 0) commonSurf = surf;
    // Parameters of different surfaces cannot be compared, so a joint box needs one common
    // surface.
    if (surf != commonSurf) return kGoalNotReached;
    MX_UVBOX_t own{};
    if (const int code = FindUVBox(faces[i], own)) return code;
    // The first box replaces the zero box instead of joining it; otherwise a face with u from 3 to
    // 5 would give 0 to 5. A second face with u from 4 to 9 then widens it to 3 to 9.
    all = i == 0 ? own
                 : MX_UVBOX_t{std::min(all.umin, own.umin), std::min(all.vmin, own.vmin),
                              std::max(all.umax, own.umax), std::max(all.vmax, own.vmax)};
  }
  box = all;
  return MX_ERROR_none;
}

int IsUVBox(MX_FACE_t face, bool& coversSurf) {
  coversSurf = false;
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = AskSurf(face, surf)) return code;
  if (surf == MX_ENTITY_null) return MX_ERROR_missing_geometry;
  int faceCount = 0;
  // With several faces on the surface, none is taken to cover it: the answer is false, and the
  // code is success.
  if (const int code = Surf::CountFaces(surf, faceCount); code != MX_ERROR_none || faceCount > 1)
    return code;
  MX_UVBOX_t surfBox{}, faceBox{};
  MX_LOGICAL_t isBox = false;
  if (const int code = Surf::AskUVBox(surf, surfBox)) return code;
  if (const int code = MX_FACE_is_uvbox(face, &isBox, &faceBox)) return code;
  // Being a rectangle in parameters is not enough; the face's box must also pass the comparison
  // with the box of the surface.
  coversSurf = isBox && (UVBoxEqual(faceBox, surfBox) || UVBoxStrictlyInside(surfBox, faceBox));
  return MX_ERROR_none;
}

int ContainsVectors(MX_FACE_t face, const MX_VECTOR_t& position, MX_TOPOL_t& holder,
                    bool assumeOnSurf) {
  // The null tag stays in place if the call fails, because ContainsVectorsVector leaves its output
  // alone then.
  std::vector<int> holders{MX_ENTITY_null};
  const int code = ContainsVectorsVector(face, {position}, holders, assumeOnSurf);
  holder = holders.front();
  return code;
}

int ContainsVectorsVector(MX_FACE_t face, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<int>& holders, bool assumeOnSurf) {
  const MX_FACE_contains_vectors_o_t options{.o_t_version = 2,
                                             .n_positions = CountOf(positions),
                                             .positions = positions.data(),
                                             .assume_on_surface = assumeOnSurf};
  // Results land here first, so `holders` changes on success alone. Without positions the kernel
  // is not called and `holders` becomes empty.
  std::vector<int> found(positions.size());
  if (const int code = found.empty() ? 0 : MX_FACE_contains_vectors(face, &options, found.data()))
    return code;
  holders = std::move(found);
  return MX_ERROR_none;
}

int FindInteriorVec(MX_FACE_t face, MX_VECTOR_t& position, double& u, double& v) {
  const MX_FACE_find_interior_vec_o_t options{.o_t_version = 1};
  MX_UV_t uv{};
  // The outputs are overwritten on a failure too, unlike in EvalArea.
  position = {};
  const int code = MX_FACE_find_interior_vec(face, &options, &position, &uv);
  u = uv.u;
  v = uv.v;
  return code;
}

// A null pointer means that the value is not wanted, and the kernel is then not asked for it.
int EvalArea(MX_FACE_t face, double* area, double* perimeter, double accuracy) {
  MassProperties found;
  const MX_MASS_wanted_t wanted = area ? MX_MASS_wanted_amount : MX_MASS_wanted_nothing;
  if (const int code = EvalMassProps(face, wanted, perimeter != nullptr, accuracy, found))
    return code;
  if (area) *area = found.area;
  if (perimeter) *perimeter = found.perimeter;
  return MX_ERROR_none;
}

int EvalMassPropsVector(MX_FACE_t face, double& area, double& perimeter, MX_VECTOR_t& centre,
                        std::vector<MX_VECTOR_t>& moments, double accuracy) {
  MassProperties found;
  if (const int code = EvalMassProps(face, MX_MASS_wanted_all, true, accuracy, found)) return code;
  area = found.area;
  perimeter = found.perimeter;
  centre = found.centre;
  // Each number is where a row of the nine moments starts: 3 takes entries 3, 4 and 5. The three
  // rows are added to `moments` without emptying it, so a reused vector grows.
  for (const int row : {0, 3, 6})
    moments.push_back({found.moments[row], found.moments[row + 1], found.moments[row + 2]});
  return MX_ERROR_none;
}

int AskMaxEdgePrecision(MX_FACE_t face, double& precision) {
  // This is the floor of the result, and the answer for a face without edges.
  precision = kExactPrecision;
  std::vector<int> edges;
  if (const int code = AskEdgesVector(face, edges)) return code;
  return RaiseToEdgePrecisions(edges, precision);
}

int AskMaxVertexPrecision(MX_FACE_t face, double& precision) {
  precision = kExactPrecision;
  std::vector<int> vertices, edges;
  AskVerticesVector(face, vertices);
  if (const int code = AskEdgesVector(face, edges)) return code;
  for (const MX_VERTEX_t vertex : vertices) {
    double own = 0.0;
    // A vertex that fails ends the call, with `precision` at the largest value so far, whereas a
    // failing edge is skipped.
    if (const int code = Vertex::AskPrecision(vertex, own)) return code;
    precision = std::max(precision, own);
  }
  // The edges count as well as the vertices, so the result can exceed the precision of each
  // vertex.
  return RaiseToEdgePrecisions(edges, precision);
}

}  // namespace mendrix::ToMXApi::Face
