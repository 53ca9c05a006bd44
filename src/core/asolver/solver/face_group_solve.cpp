// The face-group solve of the older releases of topology optimisation: the working surfaces of the
// given faces are related across their edges, and each moved surface is recorded on the faces of
// the old one.

#include <vector>

#include "core/asolver/relations/dispatch.h"
#include "core/asolver/relations/relation_context.h"
#include "core/asolver/solver/asolver.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/relations/surface_groups.h"
#include "kernel/body/geometry.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

// A range check on the class codes, so it relies on those from plane to torus being consecutive
// analytic kinds.
bool IsAnalyticClass(MX_CLASS_t surfaceClass) {
  return surfaceClass >= MX_CLASS_plane && surfaceClass <= MX_CLASS_torus;
}

// Tells which end of a link is held. The two values are never combined, because BuildFaceGraph
// skips an edge whose faces are both held.
enum FixSide : int { kNeitherFixed = 0, kFirstFixed = 1, kSecondFixed = 2 };

}  // namespace

// A non-empty `given` also holds every face outside it. With given {3, 4}, an edge between 4 and 9
// has 9 held: face 4 may adapt to it, but no moved surface is recorded on 9. An empty set adds no
// restriction.
bool ASolver::IsHeldFace(int face, const std::set<int>& given) const {
  return heldFaces_.contains(face) || (!given.empty() && !given.contains(face));
}

// Gives `moved` to the body's part and makes it the working surface of each free face collected
// for `surface`. On false nothing was recorded, and `moved` is still the caller's to delete.
bool ASolver::RecordMovedSurface(int surface, MX_SURF_t moved, int origin) {
  const std::set<int>& faces = surfaceFaces_[surface];
  if (faces.empty()) return false;
  MX_BODY_t body = MX_ENTITY_null;
  ToMXApi::Face::AskBody(*faces.begin(), body);
  ToMXApi::Body::AddGeomToPart(body, moved);
  for (const MX_FACE_t face : faces) {
    MX_SURF_t old = MX_ENTITY_null;
    bool sense = true, found = false;
    // The old record has to be read before Set overwrites it: it supplies the sense that is kept
    // and the surface whose owner is released.
    AskFaceWorkingSurf(face, old, sense, found);
    FaceSimpSurfAttrib(face).Set(moved, sense, origin);
    int count = 0;
    AddSurfOwners(count, moved, 1);
    // Owners are counted per face. If two faces share an old surface with count 2, the first
    // release leaves 1 and the second 0, and only then is its deletion tried.
    if (found && ReleaseSurfOwners(count, old, 1) && count == 0) {
      ToMXApi::Geom::DeleteIfUnused(old);
    }
  }
  return true;
}

// Collects the free faces of each analytic surface and links the surfaces that meet at an edge.
// The edges of given faces also lead to neighbours outside the list, which thereby serve as held
// references.
int ASolver::BuildFaceGraph() {
  std::vector<int> edges;
  const std::set<int> given(faces_.begin(), faces_.end());
  if (faces_.empty()) {
    ToMXApi::Body::AskEdgesVector(body_, edges);
  } else {
    ToMXApi::Face::AskEdgesOfFacesVector(faces_, edges);
  }
  surfaceFaces_.clear();
  for (const MX_EDGE_t edge : edges) {
    std::vector<int> faces;
    if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() != 2) continue;
    const bool fixed0 = IsHeldFace(faces[0], given), fixed1 = IsHeldFace(faces[1], given);
    if (fixed0 && fixed1) continue;
    const int fixSide = fixed0 ? kFirstFixed : fixed1 ? kSecondFixed : kNeitherFixed;
    std::array<MX_SURF_t, 2> surfaces{};
    std::array<bool, 2> analytic{};
    for (int k = 0; k < 2; ++k) {
      bool sense = true;
      analytic[k] = AskFaceWorkingSurfNoFlag(faces[k], surfaces[k], sense) &&
                    IsAnalyticClass(ToMXApi::Common::AskEntityClass(surfaces[k]));
      // Filled even if the other side is not analytic or the pair turns out unrelated, so a
      // surface moved because of one edge is recorded on its faces found at other edges too. Held
      // faces stay out and keep their surface.
      if (analytic[k] && !(k == 0 ? fixed0 : fixed1)) surfaceFaces_[surfaces[k]].insert(faces[k]);
    }
    if (analytic[0] && analytic[1]) LinkSurfaces(surfaces[0], surfaces[1], fixSide);
  }
  return 0;
}

// True only when the pair was related and passed on to LinkNodes, which may add just a member pair
// to an existing link.
bool ASolver::LinkSurfaces(const int& surface1, const int& surface2, int fixSide) {
  if (surface1 == surface2) return false;
  const MX_GROUP_t g1 = SurfaceGroupOfEntity(surface1), g2 = SurfaceGroupOfEntity(surface2);
  if (g1 != MX_ENTITY_null && g1 == g2) return false;
  const int t1 = g1 != MX_ENTITY_null ? g1 : surface1;
  const int t2 = g2 != MX_ENTITY_null ? g2 : surface2;
  ASolverNode* node1 = FindNode(t1);
  ASolverNode* node2 = FindNode(t2);
  const bool linked = node1 && node2 && node1->FindNeighbour(t2);
  if (linked && g1 == MX_ENTITY_null && g2 == MX_ENTITY_null) return false;
  const MX_SURF_t related = surface2;
  RelationContext context(surface1, &related, 1, version_);
  context.SetCentre(SurfaceCentre(surface1));
  RigidTransform discarded;
  const RelationResult relation = SolveNodeRelation(context, discarded);
  if (relation != RelationResult::kExact && relation != RelationResult::kCorrectable) return false;
  LinkNodes(node1, node2, t1, t2, surface1, surface2, linked);
  // Only after LinkNodes are both node pointers sure to be set, as it creates the missing nodes
  // through its reference parameters. The held mark sorts a node behind the others before links
  // are handed out.
  if (fixSide == kFirstFixed) node1->SetHeld();
  if (fixSide == kSecondFixed) node2->SetHeld();
  return true;
}

int ASolver::SolveFaceGroups() {
  BuildFaceGraph();
  // Without nodes this fails and leaves no component, so the loops below have nothing to do.
  FindComponents();
  for (ASolverComponent* component : components_) OrientComponent(component);
  for (ASolverNode* node : nodes_) node->ClassifyLinks();
  // Moved surfaces that no face records are only related to; they go at the end.
  std::vector<MX_SURF_t> unrecorded;
  for (ASolverComponent* component : components_) {
    std::vector<ASolverNode*> order;
    OrderComponent(component, order);
    for (auto entry = order.rbegin(); entry != order.rend(); ++entry) {
      ASolverNode* node = *entry;
      RigidTransform transform;
      // An exact node needs no new surface and an unrelated one has no usable transform; both keep
      // their tag.
      if (node->Solve(transform, false) != RelationResult::kCorrectable) continue;
      MX_SURF_t moved = MX_ENTITY_null;
      if (!transform.TransformSurface(node->Tag(), moved)) continue;
      if (!RecordMovedSurface(node->Tag(), moved, kWorkingSurfSolved)) unrecorded.push_back(moved);
      // The tag changes after the recording, since surfaceFaces_ is keyed by the old one. Nodes
      // solved later relate to the moved surface through it, which is why even an unrecorded one
      // must live until the loop ends.
      node->SetTag(moved);
    }
  }
  for (const MX_SURF_t moved : unrecorded) ToMXApi::Geom::DeleteIfUnused(moved);
  return 0;
}

}  // namespace mendrix
