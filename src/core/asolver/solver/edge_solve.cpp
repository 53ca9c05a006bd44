// The edge-driven solve: the surfaces on either side of the body's edges between analytic faces
// are related, and each node's surface is moved onto the faces that carry it.

#include <vector>

#include "core/asolver/edges/edge_record.h"
#include "core/asolver/relations/dispatch.h"
#include "core/asolver/relations/relation_context.h"
#include "core/asolver/solver/asolver.h"
#include "core/fit/surface_queries.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/util/relations/surface_groups.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/faces.h"

namespace mendrix {
namespace {

// The tolerance within which a face must lie on its moved surface.
constexpr double kMoveTolerance = 1e-6;

// An exact pair needs no correction, yet it is linked all the same: without the link, a later move
// of one surface would leave the other behind.
bool Relates(RelationResult relation) {
  return relation == RelationResult::kExact || relation == RelationResult::kCorrectable;
}

}  // namespace

// Folds each result other than exact and correctable into kUnrelated. With `move` false the node
// and its faces stay as they are, and `transform` carries the correction out to the caller.
RelationResult ASolverNode::Solve(RigidTransform& transform, bool move) {
  const RelationResult relation = MoveSurface(transform, move);
  if (relation == RelationResult::kCorrectable || relation == RelationResult::kExact) {
    return relation;
  }
  return RelationResult::kUnrelated;
}

// Relates the surface to the current tags of all the node's targets at once. The targets have to
// be solved first, since one that moves gets a new tag.
RelationResult ASolverNode::MoveSurface(RigidTransform& transform, bool move) {
  std::vector<MX_SURF_t> related;
  for (const ASolverNode* target : targets_) related.push_back(target->Tag());
  const RelationContext context(tag_, related, static_cast<int>(related.size()), version_);
  const RelationResult relation = SolveNodeRelation(context, transform);
  if (relation != RelationResult::kCorrectable || !move) return relation;

  MX_SURF_t moved = MX_ENTITY_null;
  transform.TransformSurface(tag_, moved);
  if (moved == MX_ENTITY_null) return RelationResult::kUnrelated;
  // The list is taken before the first replacement, because each face that takes the moved surface
  // leaves tag_.
  std::vector<int> faces;
  ToMXApi::Surf::AskFacesVector(tag_, faces);
  // Several faces take the one new surface, so a face that refuses it must not delete it: that is
  // left to the end, and only when no face took it.
  const FaceSurfReplacement how{.optimiseVertices = true, .deleteOnFailure = false};
  bool taken = false;
  for (const MX_FACE_t face : faces) {
    bool sense = true;
    ToMXApi::Face::AskOrientation(face, sense);
    int code = 0;
    if (ReplaceFaceSurf(face, moved, kMoveTolerance, code, sense, how)) taken = true;
  }
  // One willing face is enough for the node to take the new tag, which the nodes adapting to this
  // one then read as their reference. Faces that refused keep the old surface.
  if (taken) {
    tag_ = moved;
  } else {
    ToMXApi::Geom::DeleteIfUnused(moved);
  }
  return RelationResult::kCorrectable;
}

// A failed query is cached as a zero vector, so it is not tried again for that surface.
MX_VECTOR_t ASolver::SurfaceCentre(int surface) {
  const auto [entry, added] = centreCache_.try_emplace(surface);
  if (added && !SurfFacesBoxSize(surface, entry->second)) entry->second = {};
  return entry->second;
}

int ASolver::BuildEdgeGraph() {
  std::vector<int> edges;
  ToMXApi::Body::AskEdgesVector(body_, edges);
  for (const MX_EDGE_t edge : edges) {
    if (ASolverEdgeRecord(edge).AskRepairKind() == 0) continue;
    MX_SURF_t s1 = MX_ENTITY_null, s2 = MX_ENTITY_null;
    EdgeFaceSurfaces(edge, s1, s2);
    if (s1 == MX_ENTITY_null || s2 == MX_ENTITY_null || s1 == s2) continue;
    const MX_GROUP_t g1 = SurfaceGroupOfEntity(s1), g2 = SurfaceGroupOfEntity(s2);
    if (g1 != MX_ENTITY_null && g1 == g2) continue;
    const int t1 = g1 != MX_ENTITY_null ? g1 : s1;
    const int t2 = g2 != MX_ENTITY_null ? g2 : s2;
    ASolverNode* node1 = FindNode(t1);
    ASolverNode* node2 = FindNode(t2);
    const bool linked = node1 && node2 && node1->FindNeighbour(t2);
    // A linked pair of plain surfaces has nothing to add, but a group may bring another member.
    // Say group 50 holds 11 and 12, both beside 20: edge 11/20 makes the link and the pair (11,
    // 20), and edge 12/20 adds only the pair (12, 20).
    if (linked && g1 == MX_ENTITY_null && g2 == MX_ENTITY_null) continue;
    RelationContext context(s1, &s2, 1, version_);
    context.SetCentre(SurfaceCentre(s1));
    RigidTransform discarded;
    if (!Relates(SolveNodeRelation(context, discarded))) continue;
    LinkNodes(node1, node2, t1, t2, s1, s2, linked);
  }
  return 0;
}

int ASolver::Solve() {
  BuildEdgeGraph();
  if (FindComponents() < 0) return 0;
  for (ASolverComponent* component : components_) OrientComponent(component);
  // ClassifyLinks passes over free links and appends to its lists, so it runs once for each node
  // and after the orientation.
  for (ASolverNode* node : nodes_) node->ClassifyLinks();
  for (ASolverComponent* component : components_) {
    std::vector<ASolverNode*> order;
    OrderComponent(component, order);
    // OrderComponent puts dependents before their targets; walking backwards solves each target
    // before the nodes that adapt to it. Nodes without targets are not in the order and stay where
    // they are.
    for (auto node = order.rbegin(); node != order.rend(); ++node) {
      RigidTransform transform;
      (*node)->Solve(transform, true);
    }
  }
  return 0;
}

}  // namespace mendrix
