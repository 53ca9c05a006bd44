// Sliver faces, bounded by two edges within the tolerance of each other, are removed before a
// body is simplified; those that must stay are remembered, and the faces and edges next to them
// are left alone.

#include <algorithm>
#include <set>
#include <vector>

#include <vormel/body.h>
#include <vormel/errors.h>

#include "api/track_record.h"
#include "api/version.h"
#include "core/healutil/merging/knitting.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/unexpected_failure.h"
#include "kernel/body/topology.h"
#include "kernel/common/shells.h"
#include "kernel/face/deletion.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/throwing/measures.h"
#include "kernel/throwing/topology.h"

namespace mendrix {
namespace {

// A shell made only of slivers is kept whole from this release.
bool ProtectsSliverShells(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
bool GuardsEdgeMerge(int version) { return IsVersionAtLeast(version, Release(31, 1, 1)); }

// What face_delete needs to know of the body. RemoveSliverFaces fills it once for its whole loop,
// so nothing here may depend on the number of faces, which drops as slivers go.
struct DeletionContext {
  MX_BODY_t body = MX_ENTITY_null;
  MX_BODY_type_t bodyType = MX_BODY_type_unspecified;
  int version = 0;
  double tolerance = 0.0;
};

// Edges of the laminar kind bound a sheet; a face with one is a sliver only within the tolerance,
// others within twice it.
bool IsFaceSliver(const double* tolerance, MX_FACE_t face) {
  return UnlessUnexpected("IsFaceSliver", false, [&] {
    const KernelIntArray edges = MXCall::FaceAskEdges(face);
    // A face with one edge, or with three, is no sliver however thin it is. The test also keeps
    // the two indexes below within range.
    if (edges.Count() != 2) return false;
    const double distance = MXCall::EdgeDistanceEitherWay(edges[0], edges[1]);
    // With a tolerance of 1e-5 and edges 1.5e-5 apart, a face with a laminar edge stays (limit
    // 1e-5) while another face is a sliver (limit 2e-5).
    const double limit = MXCall::FaceHasEdgeOfType3701(face) ? *tolerance : 2.0 * *tolerance;
    return distance <= limit;
  });
}

bool face_delete(const DeletionContext& context, MX_FACE_t face) {
  return UnlessUnexpected("face_delete", false, [&] {
    int faceCount = 0;
    // The count is asked anew for each face because earlier deletions lower it. The last face of a
    // body is refused, and so is any face when the count fails.
    if (ToMXApi::Body::CountFaces(context.body, faceCount) != MX_ERROR_none || faceCount < 2) {
      return false;
    }
    if (context.bodyType == MX_BODY_type_sheet && MXCall::FaceHasEdgeOfType3701(face)) {
      return ToMXApi::Face::DeleteFromSheetBody(face, /*allowDisconnected=*/false) == MX_ERROR_none;
    }
    // Away from a sheet's boundary the face is closed up by merging its two edges, so its
    // neighbours meet.
    return MergeFaceEdges(face, context.tolerance, GuardsEdgeMerge(context.version));
  });
}

DeletionContext ContextOfBody(MX_BODY_t body, int version, double tolerance) {
  return {.body = body,
          .bodyType = MXCall::BodyAskType(body),
          .version = version,
          .tolerance = tolerance};
}

// The faces of every shell that would be left empty.
std::set<int> ProtectedFaces(const std::set<int>& slivers) {
  std::set<int> shells, protectedFaces;
  ToMXApi::Face::AskShellsOfFacesSet(slivers, shells);
  for (const int shell : shells) {
    std::set<int> faces;
    if (ToMXApi::Common::AskShellFacesSet(shell, faces) != MX_ERROR_none) continue;
    // Comparing sizes first spares the walk over big shells. With slivers {4, 7, 9}, shell {4, 7}
    // is protected, while shell {9, 12} is not, because 12 would remain in it.
    if (faces.size() <= slivers.size() &&
        std::ranges::all_of(faces, [&](int face) { return slivers.contains(face); })) {
      protectedFaces.insert(faces.begin(), faces.end());
    }
  }
  return protectedFaces;
}

void CollectEdgeFaces(MX_EDGE_t edge, std::set<int>& faces) {
  const KernelIntArray edgeFaces = MXCall::EdgeAskFaces(edge);
  faces.insert(edgeFaces.begin(), edgeFaces.end());
}

}  // namespace

// The list is both input and output: deleted faces leave it, so the caller keeps no dead tags. All
// faces are classified before the first deletion, because merging edges can change the neighbours.
void VHL_GeomSimplifier::RemoveSliverFaces(std::vector<int>& faces, double tol) {
  std::set<int> slivers;
  for (const int face : faces) {
    if (IsFaceSliver(&tol, face)) slivers.insert(face);
  }
  // This also covers an empty list, for which front() below would be undefined.
  if (slivers.empty()) return;
  MX_BODY_t body = MX_ENTITY_null;
  // The body of the first face stands for all, so the faces must belong to one body.
  ToMXApi::Face::AskBody(faces.front(), body);
  const DeletionContext context = ContextOfBody(body, version, tol);
  const std::set<int> kept =
      ProtectsSliverShells(version) ? ProtectedFaces(slivers) : std::set<int>{};
  for (auto it = faces.begin(); it != faces.end();) {
    const int face = *it;
    if (!slivers.contains(face)) {
      ++it;
    } else if (kept.contains(face) || !face_delete(context, face)) {
      // Protected faces and failed deletions end up here alike; IsEdgeOfSliver later looks them
      // up.
      sliverFaces.insert(face);
      ++it;
    } else {
      it = faces.erase(it);
      GetCurrentTrackList().Append(TrackRecord({face}, {MX_CLASS_face}, TrackType::kDeleted, {}));
    }
  }
}

// Each face is tested when its turn comes, so it is judged by the edges that earlier deletions
// left.
void VHL_GeomSimplifier::RemoveSliverFacesOfBody(MX_BODY_t body, double tol) {
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(body, faces);
  for (const int face : faces) {
    if (!IsFaceSliver(&tol, face)) continue;
    if (!face_delete(ContextOfBody(body, version, tol), face)) sliverFaces.insert(face);
  }
}

bool VHL_GeomSimplifier::IsEdgeOfSliver(MX_EDGE_t edge) const {
  // The fallback is true, unlike in IsFaceSliver: an edge that cannot be examined counts as next
  // to a sliver and is left alone.
  return UnlessUnexpected("IsEdgeOfSliver", true, [&] {
    std::set<int> faces;
    CollectEdgeFaces(edge, faces);
    return std::ranges::any_of(faces, [&](int face) { return sliverFaces.contains(face); });
  });
}

bool VHL_GeomSimplifier::HasSliverNeighbour(MX_FACE_t face) const {
  const KernelIntArray edges = MXCall::FaceAskEdges(face);
  return std::any_of(edges.begin(), edges.end(), [&](int edge) { return IsEdgeOfSliver(edge); });
}

}  // namespace mendrix
