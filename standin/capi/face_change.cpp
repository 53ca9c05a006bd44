// Replacing, offsetting and reblending the surfaces of faces.
#include <algorithm>
#include <utility>
#include <vector>

#include <vormel/face_change.h>
#include <vormel/report.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "capi/values.h"
#include "geometry/derived_surfaces.h"
#include "model/geom.h"
#include "model/kernel_report.h"
#include "modelling/replacement/face_replacement.h"
#include "modelling/replacement/reblend.h"
#include "topology/domain/trimmed_surface.h"

using namespace standin;

namespace {

// A missing array and a zero entry both mean that no curve was given. Any other tag must be a
// curve.
Tag InCurveOrNull(const MX_CURVE_t* curves, int index) {
  return curves && curves[index] ? Checked(curves[index], MX_CLASS_curve) : 0;
}

double InToleranceOrZero(const double* tolerances, int index) {
  return tolerances ? InTolerance(tolerances[index]) : 0;
}

ReplacementRequest InRequest(double tolerance, MX_CHECK_face_pairs_t clashTest,
                             const MX_EDGE_data_t& edges = {},
                             const MX_VERTEX_data_t& vertices = {}) {
  ReplacementRequest request;
  request.tolerance = InTolerance(tolerance);
  // The default for callers that have no such option. MX_FACE_change overwrites it with its own.
  request.checkFaces = true;
  request.checkClashes = clashTest == MX_CHECK_face_pairs_on;
  // The curves and tolerances run parallel to the edges, so i steps with them. An edge listed
  // twice keeps its later entry.
  for (int i = 0; const Tag edge : InTags(edges.n_edges, edges.edges, MX_CLASS_edge)) {
    request.edges[edge] = {InCurveOrNull(edges.curves, i), InToleranceOrZero(edges.tolerances, i)};
    ++i;
  }
  for (int i = 0; Tag vertex : InTags(vertices.n_vertices, vertices.vertices, MX_CLASS_vertex)) {
    ReplacementRequest::VertexHint& hint = request.vertices[vertex];
    if (vertices.positions) hint.position = InVector(vertices.positions[i]);
    // The index steps here, in its last use, so the position has to be read above.
    hint.tolerance = InToleranceOrZero(vertices.tolerances, i++);
  }
  return request;
}

// Gives all the edges of a group one curve. It runs after InRequest, so a group's curve replaces
// one given for the edge itself, while the edge's tolerance is kept.
void AddGroups(const MX_EDGE_groups_t& groups, ReplacementRequest& request) {
  for (int i = 0; const MX_EDGE_group_t& group : InArray(groups.n_groups, groups.groups)) {
    const Tag curve = InCurveOrNull(groups.curves, i++);
    for (const Tag edge : InTags(group.n_edges, group.edges, MX_CLASS_edge))
      request.edges[edge].curve = curve;
  }
}

std::vector<Face> InFaces(int count, const MX_FACE_t* faces) {
  Require(count > 0, MX_ERROR_bad_argument);
  return HandlesOf<Face>(InTags(count, faces, MX_CLASS_face));
}

FaceReplacement InReplacement(Face face, Tag surface, bool sense, MX_FACE_MERGE_t merge) {
  // OffsetBy and Unchanged come through here too, so a face on a mesh is refused even if it is to
  // keep its surface.
  Require(SurfaceOf(surface)->Kind() != SurfaceKind::kMesh, MX_ERROR_mesh_not_supported, surface);
  return {face, surface, sense, merge == MX_FACE_MERGE_yes};
}

// A face that is not to change still enters the request, as a replacement by its own surface and
// sense.
FaceReplacement Unchanged(Face face) {
  Require(face.SurfaceTag() != 0, MX_ERROR_missing_geometry, face);
  return InReplacement(face, face.SurfaceTag(), face.Sense(), MX_FACE_MERGE_no);
}

// Whether moving along the surface normal takes the middle of the face to or past a centre of
// curvature, which turns it inside out.
bool OffsetCollapses(Face face, double along) {
  const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face);
  const std::optional<Uv> inside = trimmed ? trimmed->Domain().InteriorPoint() : std::nullopt;
  // Without an interior point there is nowhere to measure the curvature, and the offset is not
  // held back.
  if (!inside) return false;
  const PrincipalCurvatures bend = face.Surface()->Curvatures(*inside);
  // Moving by `along` scales each principal direction by 1 + along * curvature. With a curvature
  // of -0.5, a move of 1 leaves 0.5 and passes, while a move of 2 gives 0: the centre of curvature
  // is reached.
  return 1 + along * bend.curvatures[0] <= 0 || 1 + along * bend.curvatures[1] <= 0;
}

// Adds the new surface to `made`.
FaceReplacement OffsetBy(Face face, double distance, std::vector<Tag>& made) {
  FaceReplacement replacement = Unchanged(face);
  // The distance is measured along the face's normal, which is opposite to the surface's when the
  // sense is false. A distance of 3 on such a face moves the surface by -3.
  const double along = face.Sense() ? InNumber(distance) : -InNumber(distance);
  // Tested before CreateSurface, so a refused face adds no surface to the model.
  Require(!OffsetCollapses(face, along), MX_ERROR_request_refused, face);
  replacement.surface = CreateSurface(Offset(face.Surface(), along), {face.SurfaceTag()});
  made.push_back(replacement.surface);
  return replacement;
}

// Likewise. The blend remade must lie on the face within the tolerance: if it does not, it is not
// the blend that the face stands for, and the edges would be drawn onto it however far it lies.
FaceReplacement Reblended(Face face, double radius, double tolerance, std::vector<Tag>& made) {
  const std::optional<FaceReplacement> blend =
      Reblend(face, InTolerance(radius), InTolerance(tolerance));
  Require(blend.has_value(), MX_ERROR_not_supported, face);
  made.push_back(blend->surface);
  // A tolerance finer than the length resolution, such as zero, counts as the resolution, since
  // closer agreement cannot be expected.
  Require(FarthestFrom(face, *SurfaceOf(blend->surface)) <= std::max(tolerance, kLengthResolution),
          MX_ERROR_tolerance_not_met, face);
  return *blend;
}

FaceReplacement InChange(Face face, const MX_FACE_change_t& change, double tolerance,
                         std::vector<Tag>& made) {
  switch (change.kind) {
    case MX_CHANGE_none: return Unchanged(face);
    case MX_CHANGE_offset: return OffsetBy(face, change.offset_distance, made);
    case MX_CHANGE_replace:
      // The surface belongs to the caller and is not added to `made`, so Perform will not delete
      // it if it ends up unused.
      return InReplacement(face, change.surf, change.sense, In(change.replace_options).merge);
    case MX_CHANGE_blend: return Reblended(face, In(change.blend_options).radius, tolerance, made);
    default: Refuse(MX_ERROR_bad_token);
  }
}

// Picks the record type by the kind of entity blamed: vertices for a plain failure, edges for the
// two curve statuses and faces for the rest.
int RecordTypeFor(MX_LOCAL_t status) {
  if (status == MX_LOCAL_failed) return MX_RECORD_vertex_not_recomputed;
  const bool blamesEdges = status == MX_LOCAL_no_edge_curve || status == MX_LOCAL_unusable_curve;
  return blamesEdges ? MX_RECORD_edge_not_recomputed : MX_RECORD_obstructing_faces;
}

// The vertices of the changed faces, with their precisions before the change.
std::vector<std::pair<Vertex, double>> VertexPrecisions(const ReplacementRequest& request) {
  std::vector<std::pair<Vertex, double>> precisions;
  for (const FaceReplacement& replacement : request.faces) {
    for (const Vertex vertex : replacement.face.Vertices()) {
      // Neighbouring faces share vertices, and each vertex is to be listed once.
      if (std::ranges::find(precisions, vertex, &std::pair<Vertex, double>::first) ==
          precisions.end())
        precisions.emplace_back(vertex, vertex.Precision());
    }
  }
  return precisions;
}

// Names the vertices that are left with another precision.
void ReportPrecisionChanges(const std::vector<std::pair<Vertex, double>>& before) {
  std::vector<Tag> changed;
  for (const auto& [vertex, precision] : before) {
    // The edit can remove vertices, so liveness is tested before the precision is read. The
    // comparison is exact, so any difference is reported.
    if (IsLive(vertex) && vertex.Precision() != precision) changed.push_back(vertex);
  }
  if (!changed.empty()) ReportEntities(MX_RECORD_vertex_precision_changed, changed);
}

// The surfaces in `made` were made for this edit, and go if it is not carried out.
void Perform(const ReplacementRequest& request, const std::vector<Tag>& made, bool report,
             MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result) {
  // The pointer goes through Out here, before the model is changed, and is used directly after the
  // edit.
  Out(result);
  // Must exist before ReplaceSurfaces runs, since its tracks are taken from what happens in its
  // lifetime.
  const Tracking watch;
  // The old precisions can only be had before the edit. They are gathered only if a report is
  // wanted.
  const std::vector<std::pair<Vertex, double>> precisions =
      report ? VertexPrecisions(request) : std::vector<std::pair<Vertex, double>>{};
  const LocalOutcome outcome = ReplaceSurfaces(request);
  // A surface that now lies on a face is in use and stays. After a failed edit the new surfaces
  // have no face and go.
  for (const Tag surface : made) DeleteIfUnused(surface);
  if (report && !outcome.blamed.empty())
    ReportEntities(RecordTypeFor(outcome.status), outcome.blamed);
  if (report) ReportPrecisionChanges(precisions);
  HandOut(watch.Tracks(), tracking);
  result->status = outcome.status;
  HandOut(outcome.blamed, &result->n_entities, &result->entities);
}

}  // namespace

MX_ERROR_t MX_FACE_replace_surfs_3(int n_faces, const MX_FACE_t* faces, const MX_SURF_t* surfs,
                                   const MX_LOGICAL_t* senses, double tolerance,
                                   const MX_FACE_replace_surfs_3_o_t* options,
                                   MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result) {
  return Call(__func__, [&] {
    const MX_FACE_replace_surfs_3_o_t& how = In(options);
    ReplacementRequest request =
        InRequest(tolerance, how.clash_test, how.edge_data, how.vertex_data);
    // Called only for its check of the count and pointer; the loop below indexes the array
    // directly.
    InArray(n_faces, surfs);
    InArray(n_faces, senses);
    for (int i = 0; Face face : InFaces(n_faces, faces)) {
      request.faces.push_back(InReplacement(face, surfs[i], senses[i], how.merge));
      ++i;
    }
    // The list of made surfaces is empty because all of them came from the caller.
    Perform(request, {}, /*report=*/false, tracking, result);
  });
}

MX_ERROR_t MX_FACE_change(int n_faces, const MX_FACE_t* faces, const int* change_of_face,
                          int n_changes, const MX_FACE_change_t* changes, double tolerance,
                          const MX_FACE_change_o_t* options, MX_TOPOL_track_r_t* tracking,
                          MX_TOPOL_local_r_t* result) {
  return Call(__func__, [&] {
    const MX_FACE_change_o_t& how = In(options);
    ReplacementRequest request =
        InRequest(tolerance, how.clash_test, how.edge_data, how.vertex_data);
    // Must follow InRequest, which assigns whole edge entries and would wipe out a curve set by a
    // group.
    AddGroups(how.edge_groups, request);
    request.checkFaces = how.check_faces;
    request.reportSmallSurfaces = how.report_small_surfs;
    InArray(n_faces, change_of_face);
    InArray(n_changes, changes);
    std::vector<Tag> made;
    for (int i = 0; Face face : InFaces(n_faces, faces)) {
      // Each face names its change by index, so faces can share one: {0, 0, 1} applies the first
      // change to two faces and the second to the third.
      const int change = change_of_face[i++];
      // Has to come before changes[change] is read. An index equal to n_changes is already out of
      // range.
      Require(change >= 0 && change < n_changes, MX_ERROR_bad_argument);
      request.faces.push_back(InChange(face, changes[change], request.tolerance, made));
    }
    Perform(request, made, how.report == MX_CHANGE_REPORT_on, tracking, result);
  });
}

MX_ERROR_t MX_FACE_offset_2(int n_faces, const MX_FACE_t* faces, const double* distances,
                            double tolerance, const MX_FACE_offset_2_o_t* options,
                            MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result) {
  return Call(__func__, [&] {
    // The options give only the clash test, so the request carries no hints for edges or vertices.
    ReplacementRequest request = InRequest(tolerance, In(options).clash_test);
    InArray(n_faces, distances);
    std::vector<Tag> made;
    for (int i = 0; Face face : InFaces(n_faces, faces))
      request.faces.push_back(OffsetBy(face, distances[i++], made));
    Perform(request, made, /*report=*/false, tracking, result);
  });
}

MX_ERROR_t MX_TOPOL_local_r_f(MX_TOPOL_local_r_t* result) {
  return Call(__func__, [&] {
    // Frees the array that Perform handed out. The count is zeroed with it, so the structure no
    // longer claims any entries.
    Release(Out(result).entities);
    result->n_entities = 0;
  });
}
