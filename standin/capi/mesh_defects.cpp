/*
 * Finds the defects of meshes and repairs them, either as new meshes made from a given one or in
 * place on faces. The caller's tolerances first become MeshLimits, which steer both the search and
 * the repair. After a repair the same limits are used to search again, and what is still found
 * decides the reported status. Results go out as arrays, some nested, which the functions ending
 * in _f release.
 */
#include "capi/call.h"
#include "capi/mesh_elements.h"
#include "capi/tracks.h"
#include "capi/values.h"
#include "mesh/defects.h"
#include "topology/attach.h"

using namespace standin;

namespace {

// A missing specific tolerance falls back on the general one, and that on kLengthResolution. A
// general 0.01 with a slit tolerance of 0.05 gives a slitWidth of 0.05 and 0.01 for the other two.
// Self-intersections and the fold angle are left for the caller to set.
MeshLimits InLimits(const MX_MESH_tolerances_t& given) {
  const auto limit = [](bool isGiven, double value, double otherwise) {
    return isGiven ? InTolerance(value) : otherwise;
  };
  const double general = limit(given.have_tolerance, given.tolerance, kLengthResolution);
  MeshLimits limits;
  limits.shortestSide = limit(given.have_degen_tolerance, given.degen_tolerance, general);
  limits.slitWidth = limit(given.have_slit_tolerance, given.slit_tolerance, general);
  limits.leastHeight = limit(given.have_height_tolerance, given.height_tolerance, general);
  return limits;
}

std::vector<MX_MESH_defect_details_t> DefectRecords(Tag mesh, const MeshLimits& limits) {
  std::vector<MX_MESH_defect_details_t> records;
  for (const MeshDefect& defect : FindDefects(MeshOf(mesh), limits)) {
    std::vector<MX_MTOPOL_t> facets;
    for (int facet : defect.facets) facets.push_back(FacetHandle(mesh, facet));
    // This reference holds only until the next emplace_back, so the record is filled within the
    // same round.
    MX_MESH_defect_details_t& record = records.emplace_back();
    record.defect = defect.kind;
    // The centre of the first facet stands for the whole defect, which must therefore name at
    // least one facet.
    record.position = ToC(MeshOf(mesh).Point(Mesh::CentreOf(defect.facets.front())));
    HandOut(facets, &record.n_mtopols, &record.mtopols);
  }
  return records;
}

// Whether the face ends up without defects. One whose mesh would fall apart is left as it is.
bool RepairMeshOf(Face face, const MeshLimits& limits, std::vector<Track>& tracks) {
  const SurfacePtr surface = face.Surface();
  const Mesh* mesh = surface ? surface->As<Mesh>() : nullptr;
  // A face without a mesh, or with nothing to repair, counts as done and leaves no track.
  if (!mesh || FindDefects(*mesh, limits).empty()) return true;
  const std::vector<MeshPtr> parts = Repaired(*mesh, limits);
  if (parts.size() != 1) return false;
  SetSurface(face, CreateSurface(parts.front()), face.Sense());
  tracks.push_back({TrackKind::kDerived, {face}, {MX_CLASS_face}, {face}});
  // The new mesh stays even if defects remain, so a face can be both tracked as changed and
  // reported as unfixed.
  return FindDefects(*parts.front(), limits).empty();
}

}  // namespace

MX_ERROR_t MX_MESH_defect_details_f(MX_MESH_defect_details_t* details) {
  return Call(__func__, [&] {
    Release(Out(details).mtopols);
    details->n_mtopols = 0;
  });
}

MX_ERROR_t MX_MESH_defect_array_f(MX_MESH_defect_array_t* defects) {
  return Call(__func__, [&] {
    // The inner arrays are reached through the outer one, so they have to go first.
    for (int i = 0; i < Out(defects).n_defects; ++i) Release(defects->defects[i].mtopols);
    Release(defects->defects);
    *defects = {};
  });
}

MX_ERROR_t MX_MESH_find_defects(MX_MESH_t mesh, const MX_MESH_find_defects_o_t* options,
                                int* n_defects, MX_MESH_defect_details_t** defects) {
  return Call(__func__, [&] {
    // Both results are cleared before the options are read, so a later error leaves an empty list.
    Out(n_defects) = 0;
    Out(defects) = nullptr;
    MeshLimits limits = InLimits(In(options).tolerances);
    limits.selfIntersections = options->find_self_ints == MX_MESH_find_self_ints_yes;
    if (options->find_foldovers == MX_MESH_find_foldovers_yes) {
      limits.foldAngle = InTolerance(options->max_foldover_angle);
    }
    HandOut(DefectRecords(mesh, limits), n_defects, defects);
  });
}

MX_ERROR_t MX_MESH_fix_defects(MX_MESH_t mesh, const MX_MESH_fix_defects_o_t* options,
                               MX_MESH_fix_defects_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    MeshLimits limits = InLimits(In(options).tolerances);
    limits.selfIntersections = options->fix_self_ints == MX_MESH_fix_self_ints_yes;
    if (options->fix_foldovers == MX_MESH_fix_foldovers_yes) {
      limits.foldAngle = InTolerance(options->max_foldover_angle);
    }
    std::vector<Tag> meshes;
    for (const MeshPtr& part : Repaired(MeshOf(mesh), limits))
      meshes.push_back(CreateSurface(part));
    // No mesh at all means failure. Otherwise the status starts as complete, and one mesh with
    // defects left is enough to turn it into partial.
    result->status = meshes.empty() ? MX_MESH_fix_status_failed : MX_MESH_fix_status_complete;
    std::vector<MX_MESH_defect_array_t> remaining;
    for (Tag made : meshes) {
      MX_MESH_defect_array_t& left = remaining.emplace_back();
      HandOut(DefectRecords(made, limits), &left.n_defects, &left.defects);
      if (left.n_defects > 0) result->status = MX_MESH_fix_status_partial;
    }
    HandOut(meshes, &result->n_meshes, &result->meshes);
    // There is one entry for each new mesh, in the same order, so n_meshes gives the length of
    // this array too.
    HandOut(remaining, &result->remaining_defects);
  });
}

MX_ERROR_t MX_FACE_fix_mesh_defects(int n_faces, const MX_FACE_t* faces,
                                    const MX_FACE_fix_mesh_defects_o_t* options,
                                    MX_ENTITY_track_r_t* tracking,
                                    MX_FACE_fix_mesh_defects_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    MX_MESH_tolerances_t tolerances{};
    // Only the general tolerance is passed on, so all three lengths share it, while
    // self-intersections and folds keep the defaults of MeshLimits.
    tolerances.have_tolerance = In(options).have_tolerance;
    tolerances.tolerance = options->tolerance;
    std::vector<Track> tracks;
    std::vector<Tag> unfixed;
    for (Tag face : InTags(n_faces, faces, MX_CLASS_face)) {
      if (!RepairMeshOf(Face(face), InLimits(tolerances), tracks)) unfixed.push_back(face);
    }
    HandOut(tracks, tracking);
    HandOut(unfixed, &result->n_unfixed_faces, &result->unfixed_faces);
  });
}

MX_ERROR_t MX_FACE_fix_mesh_defects_r_f(MX_FACE_fix_mesh_defects_r_t* result) {
  return Call(__func__, [&] {
    Release(Out(result).unfixed_faces);
    *result = {};
  });
}
