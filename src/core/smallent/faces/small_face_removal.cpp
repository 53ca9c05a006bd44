// The removal of one small face: by its kind of geometry, the mesh route or a collapse; and the
// small edits that the collapses are made of.
#include <algorithm>
#include <set>
#include <vector>

#include <mendrix/base.h>
#include <vormel/errors.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>

#include "api/trace.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/faces/small_face_collapse.h"
#include "core/smallent/small_entities.h"
#include "kernel/edge/category.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/edits.h"
#include "kernel/face/mesh_content.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/classes.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

// The mesh route keeps to edges that bend less than this.
constexpr double kSmoothAngle = 0.349066;

// The longest smooth edge, or the first edge when a length cannot be found; 0 when none is smooth.
MX_EDGE_t LongestSmoothEdge(MX_FACE_t face, MX_EDGE_t firstEdge) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return firstEdge;
  MX_EDGE_t chosen = MX_ENTITY_null;
  double longest = 0.0;
  // Edges are compared by strict greater-than, so of two equally long smooth edges the earlier
  // stays chosen: lengths 3, 5, 5 give the second edge. An edge of zero length is never chosen,
  // since the running maximum starts at 0.
  for (const MX_EDGE_t edge : edges) {
    double length = 0.0;
    if (ToMXApi::Edge::FindLength(edge, length) != MX_ERROR_none) return firstEdge;
    bool smooth = false;
    ToMXApi::Edge::IsSmooth(edge, kSmoothAngle, smooth);
    if (length > longest && smooth) {
      chosen = edge;
      longest = length;
    }
  }
  return chosen;
}

// True for an empty list as well, in which case the mesh route hands the face to
// CollapseSmallFace, which keeps a face without edges.
bool AllMeshEdges(const std::vector<int>& edges) {
  return std::ranges::all_of(edges, [](MX_EDGE_t edge) {
    return ToMXApi::Edge::CategoriseGeom(edge) == GeomCategory::kMesh;
  });
}

// The links of step two of LinkSmallFaceNeighbours: the small or sliver faces that a short spoke
// edge bounds, else the edge.
int LinkShortSpoke(TinyFeatureFaceAttrib& links, MX_EDGE_t spoke, bool& partOfFeature) {
  const TinyFeatureEdgeAttrib spokeAttrib(spoke);
  std::vector<int> faces;
  bool found = false;
  // Small marks are asked before sliver marks, so a spoke that bounds both kinds is linked through
  // its small faces alone. SmallFaceFinder::Identify puts the small marks on the edges.
  int code = spokeAttrib.AskSmallFaces(found, faces);
  if (found) {
    partOfFeature = true;
    for (const MX_FACE_t small : faces) code = links.AddLinkedSmallFace(small);
    return code;
  }
  code = spokeAttrib.AskSliverFaces(found, faces);
  if (found) {
    partOfFeature = true;
    for (const MX_FACE_t sliver : faces) code = links.AddLinkedSliverFace(sliver);
    return code;
  }
  partOfFeature = false;
  return links.AddLinkedSmallEdge(spoke);
}

int LinkNeighbourFace(TinyFeatureFaceAttrib& links, MX_FACE_t neighbour) {
  const TinyFeatureFaceAttrib marks(neighbour);
  bool isSmall = false, isSliver = false;
  double value = 0.0;
  // Small takes precedence over sliver, so a neighbour marked as both is linked once, as small;
  // its sliver mark is then asked only for the trace.
  int code = marks.AskSmallFace(isSmall, value);
  if (isSmall) {
    if (marks.AskSliver(isSliver, value); isSliver) DebugTrace("face sliver as well as small\n");
    return links.AddLinkedSmallFace(neighbour);
  }
  code = marks.AskSliver(isSliver, value);
  return isSliver ? links.AddLinkedSliverFace(neighbour) : code;
}

// Whether the loop on the other side of a ring edge may take the small face's place.
bool IsRingNeighbourSuitable(MX_FIN_t otherFin) {
  MX_LOOP_t loop = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  bool sphere = false;
  int type = 0;
  // A failed query counts as unsuitable, so the ring face stays when its neighbour cannot be
  // judged. The loop type matters only off a sphere.
  if (ToMXApi::Fin::AskLoop(otherFin, loop) != MX_ERROR_none ||
      ToMXApi::Loop::AskSurf(loop, surf) != MX_ERROR_none ||
      ToMXApi::Surf::IsClass4004(surf, sphere) != MX_ERROR_none)
    return false;
  if (sphere) return true;
  return ToMXApi::Loop::AskType(loop, type) == MX_ERROR_none &&
         (type == MX_LOOP_type_inner || type == MX_LOOP_type_inner_2);
}

}  // namespace

int RemoveSmallFace(MX_FACE_t face, int version, double size, bool skipIfShortEdges,
                    MX_VERTEX_t* vertex) {
  // Cleared before the route is chosen: only the last route below passes the pointer on, and
  // CollapseSmallFace writes it only on success.
  if (vertex) *vertex = MX_ENTITY_null;
  std::vector<int> mixedEdges;
  const MeshContent content = ToMXApi::Face::ClassifyMeshContent(face, mixedEdges);
  // The mesh test comes first and applies from release 33.0; earlier versions collapse mesh faces
  // like others. Version 30.0 therefore takes the present collapse for any face, and 28.0 the
  // legacy one, whose refusals are 2 and -1.
  if (SendsMeshFacesApart(version) && content != MeshContent::kNone)
    return RemoveMeshSmallFace(face, version, size, skipIfShortEdges);
  if (!CollapsesByPresentRules(version))
    return CollapseSmallFaceLegacy(face, version, size, skipIfShortEdges);
  return CollapseSmallFace(face, version, size, skipIfShortEdges, vertex);
}

int RemoveMeshSmallFace(MX_FACE_t face, int version, double size, bool skipIfShortEdges) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none)
    return MND_ERROR_unsuitable_entity;
  std::vector<int> mixedEdges;
  const MeshContent content = ToMXApi::Face::ClassifyMeshContent(face, mixedEdges);
  const MX_EDGE_t firstEdge = edges.empty() ? MX_ENTITY_null : edges[0];
  if (content == MeshContent::kMeshSurf)
    return ToMXApi::Topol::DeleteRedundant(LongestSmoothEdge(face, firstEdge));
  // No vertex is requested here, so the caller of RemoveSmallFace gets a null vertex even when
  // this collapse succeeds. Faces of mixed content with some edge that is not mesh go on to the
  // search below.
  if (content == MeshContent::kBoth && AllMeshEdges(edges))
    return CollapseSmallFace(face, version, size, skipIfShortEdges, nullptr);
  for (const MX_EDGE_t edge : edges) {
    if (ToMXApi::Edge::CategoriseFaceGeoms(edge) == GeomCategory::kMesh)
      return ToMXApi::Topol::DeleteRedundant(edge);
  }
  return kSmallFaceKept;
}

int SpokeEdgesOfFace(MX_FACE_t face, std::vector<int>& spokes) {
  spokes.clear();
  std::vector<int> vertices, ownEdges;
  if (const int code = ToMXApi::Face::AskVerticesVector(face, vertices)) return code;
  if (const int code = ToMXApi::Face::AskEdgesVector(face, ownEdges)) return code;
  // Seeding the set with the face's own edges lets one insertion test do two jobs: it drops those
  // edges and lists a spoke that joins two of the face's vertices only once.
  std::set<int> met(ownEdges.begin(), ownEdges.end());
  for (const MX_VERTEX_t vertex : vertices) {
    std::vector<int> edges;
    if (const int code = ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges)) return code;
    for (const MX_EDGE_t edge : edges) {
      if (met.insert(edge).second) spokes.push_back(edge);
    }
  }
  return MX_ERROR_none;
}

int LinkSmallFaceNeighbours(MX_FACE_t face, double size, bool& noShortSpokes, double& shortest) {
  constexpr double kNoSpokeEdge = 1000.0;
  noShortSpokes = true;
  // Large enough that, without a spoke edge, the reach test in ExceedsLimits passes for ordinary
  // sizes: a required tolerance of 0.01 leaves 1000 - 0.02, so only the face's size limits the
  // collapse.
  shortest = kNoSpokeEdge;
  TinyFeatureFaceAttrib links(face);
  std::vector<int> spokes;
  int code = SpokeEdgesOfFace(face, spokes);
  for (const MX_EDGE_t spoke : spokes) {
    const double length = AskEdgeLength(spoke, false);
    bool partOfFeature = false;
    // With size 0.01, a spoke of 0.015 is short because 0.02 exceeds it, while one of exactly 0.02
    // is not.
    if (2.0 * size > length) {
      noShortSpokes = false;
      code = LinkShortSpoke(links, spoke, partOfFeature);
    }
    // A short spoke of a marked small or sliver face must not tighten the limit. Spokes of 0.015,
    // bounding such a face, and 0.5 give 0.5; counted, the 0.015 would make ExceedsLimits undo a
    // collapse that needs 0.01.
    if (!partOfFeature) shortest = std::min(shortest, length);
  }
  std::vector<int> edges;
  code = ToMXApi::Face::AskEdgesVector(face, edges);
  // The faces across the face's own edges are linked whatever the spoke lengths were.
  for (const MX_EDGE_t edge : edges) {
    MX_FACE_t neighbour = MX_ENTITY_null;
    code = OtherFaceOfEdge(face, edge, neighbour);
    if (neighbour != MX_ENTITY_null) code = LinkNeighbourFace(links, neighbour);
  }
  return code;
}

// Expects the face as MergeAllButTwoEdges leaves it. Nothing is undone here: if the merge fails
// after the unslit, the caller's mark must restore the face.
int UnslitAndMerge(MX_FACE_t face, MX_VERTEX_t& vertex) {
  std::vector<int> edges;
  int vertexCount = 0;
  ToMXApi::Face::AskEdgesVector(face, edges);
  if (edges.size() != 2) {
    DebugTrace("Unexpected slit face topol\n");
    return kSmallFaceKept;
  }
  if (ToMXApi::Face::CountVertices(face, vertexCount); vertexCount != 2) {
    DebugTrace("Unexpected slt face topol\n");
    return kSmallFaceKept;
  }
  const MX_EDGE_t kept = edges[0];
  if (const int code = ToMXApi::Face::EulerUnslit(face, kept)) {
    DebugTrace("Error in unslit %d\n", code);
    return code;
  }
  // The ends are read after the unslit, from the edge that was passed to it and is still there.
  ToMXApi::Edge::VertexPair ends{};
  if (const int code = ToMXApi::Edge::AskVertices(kept, ends)) return code;
  // The merge below removes ends[1], so ends[0] is the survivor. It is set before the merge and
  // means something only when the result is 0.
  vertex = ends[0];
  if (const int code = ToMXApi::Edge::MergeVertices(kept, ends[1])) {
    DebugTrace("Error in merge %d\n", code);
    return code;
  }
  return MX_ERROR_none;
}

int DeleteRingFace(MX_FACE_t face, int version) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_FIN_t positive = MX_ENTITY_null, negative = MX_ENTITY_null;
  MX_FACE_t positiveFace = MX_ENTITY_null;
  if (ToMXApi::Face::AskOnlyEdge(face, edge) != MX_ERROR_none ||
      ToMXApi::Edge::AskTwoFinsSenses(edge, positive, negative) != MX_ERROR_none ||
      ToMXApi::Fin::AskFace(positive, positiveFace) != MX_ERROR_none)
    return MND_ERROR_unsuitable_entity;
  // The side whose face goes: that of the positive fin when it is the small face.
  const bool positiveSideGoes = positiveFace == face;
  // The fin on the side that stays; its loop is the one judged below.
  const MX_FIN_t otherFin = positiveSideGoes ? negative : positive;
  if (ChecksRingNeighbour(version) && !IsRingNeighbourSuitable(otherFin))
    return MND_ERROR_unsuitable_entity;
  // The flag selects which side's face is deleted. If the positive fin lies on the small face it
  // is true and the negative side survives; inverted, it would delete the neighbour.
  return MX_EDGE_euler_delete_ring_face(edge, positiveSideGoes);
}

int DeleteEdgeWithFace(MX_FACE_t face) {
  std::vector<int> edges, fins;
  ToMXApi::Face::AskEdgesVector(face, edges);
  // Both collapses roll back to their mark on this code; the present one then reports
  // kSmallFaceKept instead.
  if (edges.size() != 1) return kLegacyCollapseFailed;
  const MX_EDGE_t edge = edges[0];
  MX_FIN_t onFace = MX_ENTITY_null;
  ToMXApi::Edge::AskFinsVector(edge, fins);
  // The closed edge also has a fin on the neighbouring face, so the one on this face is sought:
  // its sense tells the deletion below which face goes with the edge.
  for (const MX_FIN_t fin : fins) {
    MX_FACE_t finFace = MX_ENTITY_null;
    if (ToMXApi::Fin::AskFace(fin, finFace) == MX_ERROR_none && finFace == face) onFace = fin;
  }
  MX_LOGICAL_t positive = false;
  if (const int code = MX_FIN_is_positive(onFace, &positive)) return code;
  return MX_EDGE_euler_delete_with_face(edge, positive);
}

}  // namespace mendrix
