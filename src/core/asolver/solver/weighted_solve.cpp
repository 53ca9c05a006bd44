// The weighted solve of topology optimisation: an exact graph of the surfaces that already relate
// exactly, an adaptation graph of which surface may move to fit which, pruned until it has no
// cycle, and a walk in which every surface is related to all its references at once.

#include <cmath>
#include <vector>

#include "api/version.h"
#include "core/asolver/relations/dispatch.h"
#include "core/asolver/relations/relation_context.h"
#include "core/asolver/solver/asolver.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/heap.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/edge/faces.h"
#include "kernel/face/face_lists.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/classes.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

// Blend faces only show exact relations, the angular tolerance is adapted to each surface, and
// only own surfaces join the anchors as partners.
constexpr int kAdaptedRelations = Release(16, 0, 0);
// Surfaces of nearly no size keep the angular tolerance.
constexpr int kTinySurfacesKeepTolerance = Release(38, 0, 5);
// Ready surfaces are taken by weight, and references by score.
constexpr int kWeightedOrder = Release(37, 0, 0);

constexpr double kTinySurface = 1e-8;
// Bounds the adapted angular tolerance in radians, unless the tolerance passed in is already wider
// than this.
constexpr double kWidestAngle = 0.005;
constexpr int kWeightBits = 20;

enum LinkKind : int {
  kBothFree = 0,
  kFirstHeld = 1,
  kSecondHeld = 2,
  kEvidenceOnly = 3  // added to the others where a blend face is on the edge
};

// x to a multiple of 2^-20, halfway cases away from zero.
double Quantised(double x) {
  return std::ldexp(std::round(std::ldexp(x, kWeightBits)), -kWeightBits);
}

// The share of the largest size; with no size at all, every surface counts as nothing.
double SizeShare(double size, double largest) {
  // The result runs from 0 to 0.5, so it can only break ties between whole numbers such as
  // out-degrees. With a largest size of 8, a surface of size 8 gets 0.5 and one of size 2 gets
  // 0.125.
  return largest > 0.0 ? size / (2.0 * largest) : 0.0;
}

// Replaces the thread's angular tolerance for one relation.
class ScopedAngularTolerance {
 public:
  // The old value is saved in the initialiser, before the body overwrites it. The destructor puts
  // it back on every way out of the scope, so a widened tolerance does not leak into later
  // relations on the thread.
  explicit ScopedAngularTolerance(double angular) : saved_(ThreadRelationTolerances().angular) {
    ThreadRelationTolerances().angular = angular;
  }
  ~ScopedAngularTolerance() { ThreadRelationTolerances().angular = saved_; }
  ScopedAngularTolerance(const ScopedAngularTolerance&) = delete;
  ScopedAngularTolerance& operator=(const ScopedAngularTolerance&) = delete;

 private:
  double saved_;
};

bool IsElementarySurf(MX_SURF_t surface, bool& elementary) {
  return ToMXApi::Surf::IsElementary(surface, elementary) == MX_ERROR_none;
}

}  // namespace

// A failed query gives an empty box that is not cached, so the next call asks the kernel again.
// The box covers all the faces gathered for the surface, which means surfaceFaces_ has to be
// filled first.
MX_BOX_t ASolver::SurfaceBox(int surface) {
  if (const auto cached = boxCache_.find(surface); cached != boxCache_.end()) return cached->second;
  MX_BOX_t box{};
  if (ToMXApi::Topol::FindBoxOfTopolSet(surfaceFaces_[surface], box) != MX_ERROR_none) return {};
  boxCache_[surface] = box;
  return box;
}

double ASolver::SurfaceSize(int surface) { return SegmentLength(SurfaceBox(surface)); }

// Widens the angular tolerance for small surfaces, where a larger tilt still keeps the far end
// within the linear tolerance. The result is never narrower than the angular tolerance passed in.
double ASolver::AdaptAngularTolerance(int surface, double linear, double angular) {
  const double size = SurfaceSize(surface);
  if (size < kTinySurface && IsVersionAtLeast(version_, kTinySurfacesKeepTolerance)) return angular;
  // The angle at which a surface of this size moves by the linear tolerance at its far end.
  const double subtended = linear / size;
  if (angular > subtended) return angular;
  // Three bounds apply: ten times the given angle, the widest angle and the subtended angle. With
  // linear 1e-5, angular 1e-6 and size 0.01, the subtended angle is 1e-3 and the result is 1e-5,
  // from the factor of ten. With size 2 it is 5e-6, from the subtended angle.
  return std::min({10.0 * angular, std::max(kWidestAngle, angular), subtended});
}

RelationResult ASolver::SolveAdapted(const RelationContext& context, RigidTransform& transform) {
  if (!IsVersionAtLeast(version_, kAdaptedRelations)) return SolveRelation(context, transform);
  const RelationTolerances& tolerances = ThreadRelationTolerances();
  // The tolerances are read as arguments before the guard's constructor changes the thread's
  // value, so the adaptation starts from the caller's tolerance and not from its own result.
  const ScopedAngularTolerance adapted(
      AdaptAngularTolerance(context.surface, tolerances.linear, tolerances.angular));
  return SolveRelation(context, transform);
}

// Gathers the elementary surfaces with their faces, then tests the pair of surfaces across each
// two-faced edge. It fails only when a face on such an edge cannot give its surface or tell
// whether that is elementary; a face that fails in the first loop is merely left out.
bool ASolver::BuildWeightedGraph(WeightedGraph& adaptation, WeightedGraph& exact,
                                 std::set<int>& ownSurfaces) {
  std::vector<int> edges;
  // An empty face list with a body set means the whole body. faces_ then serves as a temporary
  // list and is emptied again below, or the next call would take those faces for a given
  // selection.
  const bool wholeBody = faces_.empty() && body_ != MX_ENTITY_null;
  if (wholeBody) {
    ToMXApi::Body::AskFacesVector(body_, faces_);
    ToMXApi::Body::AskEdgesVector(body_, edges);
  } else {
    ToMXApi::Face::AskEdgesOfFacesVector(faces_, edges);
  }
  const std::set<int> given =
      wholeBody ? std::set<int>{} : std::set<int>(faces_.begin(), faces_.end());
  adaptation.Clear();
  exact.Clear();
  surfaceFaces_.clear();
  ownSurfaces.clear();

  for (const MX_FACE_t face : faces_) {
    MX_SURF_t surface = MX_ENTITY_null;
    bool sense = true, elementary = false;
    int origin = 0;
    if (AskFaceWorkingSurfNoFlag(face, surface, sense, &origin) &&
        IsElementarySurf(surface, elementary) && elementary) {
      // Several faces can share one working surface, and their faces are collected under it. It
      // counts as own as soon as one of them has no record and stands on its own surface.
      surfaceFaces_[surface].insert(face);
      if (origin == kWorkingSurfOwn) ownSurfaces.insert(surface);
    }
  }
  if (wholeBody) faces_.clear();

  const bool blendsAreEvidence = IsVersionAtLeast(version_, kAdaptedRelations);
  for (const MX_EDGE_t edge : edges) {
    std::vector<int> faces;
    if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() != 2) continue;
    const bool held0 = IsHeldFace(faces[0], given), held1 = IsHeldFace(faces[1], given);
    // With both faces held neither surface may move, so a relation between them could not be used.
    if (held0 && held1) continue;
    int kind = held0 ? kFirstHeld : held1 ? kSecondHeld : kBothFree;
    if (blendsAreEvidence && (blendFaces_.contains(faces[0]) || blendFaces_.contains(faces[1]))) {
      // Adding 3 keeps the held side readable: a second held face with a blend gives 2 + 3 = 5,
      // which AddWeightedLinks reads back as both held second and evidence only.
      kind += kEvidenceOnly;
    }
    std::array<MX_SURF_t, 2> surfaces{};
    std::array<bool, 2> elementary{};
    for (int k = 0; k < 2; ++k) {
      bool sense = true;
      if (!AskFaceWorkingSurfNoFlag(faces[k], surfaces[k], sense) ||
          !IsElementarySurf(surfaces[k], elementary[k])) {
        return false;
      }
    }
    if (elementary[0] && elementary[1]) {
      AddWeightedLinks(adaptation, exact, surfaces[0], surfaces[1], kind);
    }
  }
  return true;
}

// Relates two surfaces once and turns the outcome into links. An exact relation is noted in both
// directions; an adaptation link runs from the reference to the surface that may move to fit it.
bool ASolver::AddWeightedLinks(WeightedGraph& adaptation, WeightedGraph& exact, int surface0,
                               int surface1, int kind) {
  const bool hold0 = kind == kFirstHeld || kind == kFirstHeld + kEvidenceOnly;
  const bool hold1 = kind == kSecondHeld || kind == kSecondHeld + kEvidenceOnly;
  const bool evidenceOnly = kind >= kEvidenceOnly;
  // Only the adaptation graph is looked at. A pair linked there is settled by its first edge,
  // while a pair met so far only across a blend face is tested again and can still gain an
  // adaptation link from a later edge.
  if (surface0 == surface1 || adaptation.HasEdge(surface0, surface1) ||
      adaptation.HasEdge(surface1, surface0)) {
    return true;
  }
  // Tested from the surface that would move: the free one, else the smaller one.
  int primary = surface1, other = surface0;
  // With both free and sizes 2 and 5, surface0 is the smaller and becomes the primary. Equal sizes
  // leave surface1 as the primary.
  if (hold1 || (!hold0 && SurfaceSize(surface1) > SurfaceSize(surface0))) {
    primary = surface0;
    other = surface1;
  }
  RelationContext context(primary, other, version_);
  context.SetCentre(BoxCentre(SurfaceBox(primary)));
  RigidTransform discarded;
  const RelationResult relation = SolveAdapted(context, discarded);
  // Both directions are added so that a node's out-degree in the exact graph equals the number of
  // surfaces it relates to exactly.
  if (relation == RelationResult::kExact) {
    exact.AddEdgeAndNodes(surface0, surface1);
    exact.AddEdgeAndNodes(surface1, surface0);
  }
  if ((relation == RelationResult::kExact || relation == RelationResult::kCorrectable) &&
      !evidenceOnly) {
    // A held surface gets no incoming link, since an incoming link is what makes RelateAndMove try
    // to move it. Two free surfaces get a link each way, a cycle that PruneGraph has to break.
    if (!hold1) adaptation.AddEdgeAndNodes(surface0, surface1);
    if (!hold0) adaptation.AddEdgeAndNodes(surface1, surface0);
  }
  return true;
}

// Anchors are the surfaces with at least two exact partners, joined by those partners themselves.
// If A relates exactly to B and C, A is an anchor through its degree, and B and C join through A.
bool ASolver::CollectAnchors(const WeightedGraph& exact, const std::set<int>& ownSurfaces,
                             std::set<int>& anchors) {
  anchors.clear();
  WeightedGraph::NodeGroups byDegree;
  int largest = -1;
  exact.GroupNodesByOutDegree(byDegree, largest, true);
  for (const auto& [degree, nodes] : byDegree) {
    if (degree >= 2) anchors.insert(nodes.begin(), nodes.end());
  }
  const bool ownPartnersOnly = IsVersionAtLeast(version_, kAdaptedRelations);
  // The walk goes over a copy because anchors grows inside the loop. Partners added here therefore
  // do not bring in their own partners in turn.
  const std::set<int> surfacesWithPartners = anchors;
  for (const int anchor : surfacesWithPartners) {
    for (const int partner : exact.SuccessorSet(anchor)) {
      if (!ownPartnersOnly || ownSurfaces.contains(partner)) anchors.insert(partner);
    }
  }
  return true;
}

// Walks the pruned graph from references to dependents and moves each surface that a correction
// can bring into relation with its references. It fails only when no topological order is found.
bool ASolver::RelateAndMove(WeightedGraph& adaptation, const std::set<int>& anchors) {
  std::vector<int> nodes;
  adaptation.GetNodes(nodes);
  const int nodeCount = static_cast<int>(nodes.size());
  double largest = 0.0;
  for (const int node : nodes) largest = std::max(largest, SurfaceSize(node));
  for (const int node : nodes) {
    // Weights lie between 1 and 1.5, the largest surface having 1.5. Rounding them to steps of
    // 2^-20 gives sizes that differ only by numerical noise the same weight in most cases.
    adaptation.SetNodeWeight(node, 1.0 + Quantised(SizeShare(SurfaceSize(node), largest)));
  }
  const bool weighted = IsVersionAtLeast(version_, kWeightedOrder);
  std::vector<int> order;
  if (!adaptation.TopologicalOrder(order, weighted, false)) return false;

  std::map<int, MX_SURF_t> moved;
  std::vector<MX_SURF_t> unrecorded;  // moved surfaces that no face records; they go at the end
  // The first surface in a topological order has no predecessors, so it has nothing to be related
  // to and is skipped.
  for (std::size_t position = 1; position < order.size(); ++position) {
    const int surface = order[position];
    std::vector<int> references;
    adaptation.GetPredecessorList(surface, references);
    if (references.empty()) continue;
    std::vector<MX_SURF_t> related;
    if (references.size() == 1) {
      related = references;
    } else if (!weighted) {
      // Selection from the front: anchors first, then those with more successors.
      for (std::size_t i = 0; i < references.size(); ++i) {
        std::size_t choice = i;
        for (std::size_t j = i + 1; j < references.size(); ++j) {
          const bool anchor = anchors.contains(references[j]);
          const bool choiceAnchor = anchors.contains(references[choice]);
          if ((anchor && !choiceAnchor) ||
              (anchor == choiceAnchor && adaptation.OutDegreeOrZero(references[j]) >
                                             adaptation.OutDegreeOrZero(references[choice]))) {
            choice = j;
          }
        }
        std::swap(references[i], references[choice]);
        related.push_back(references[i]);
      }
    } else {
      MinHeap byScore;
      for (const int reference : references) {
        // An out-degree is at most nodeCount - 1 and the size share at most 0.5, so this bonus
        // puts any anchor before any other reference. With 10 nodes, a plain reference scores at
        // most 9.5 and an anchor at least 11.
        const double anchorScore = anchors.contains(reference) ? nodeCount + 1 : 0;
        const double score = adaptation.OutDegreeOrZero(reference) + anchorScore +
                             SizeShare(SurfaceSize(reference), largest);
        // The heap gives its smallest entry first, so the score is negated to take the highest one
        // first.
        byScore.Push(reference, -score);
      }
      std::vector<int> group;
      while (PopMinHeapWithin(byScore, group, WeightedGraph::kTieTolerance)) {
        related.insert(related.end(), group.begin(), group.end());
      }
    }
    // The order guarantees that the references were visited before this surface, so their moves
    // are already known. Relating to the moved copies lets corrections build on one another; a
    // reference that stayed put is used as it is.
    for (MX_SURF_t& reference : related) {
      if (const auto replaced = moved.find(reference); replaced != moved.end()) {
        reference = replaced->second;
      }
    }
    RelationContext context(surface, related, static_cast<int>(references.size()), version_);
    context.SetCentre(BoxCentre(SurfaceBox(surface)));
    RigidTransform transform;
    const RelationResult relation = SolveAdapted(context, transform);
    MX_SURF_t made = MX_ENTITY_null;
    // Only a correctable relation is followed by a move. A surface that is already exact, or that
    // cannot be related or transformed, stays where it is, and its dependents are related to it in
    // its old place.
    if (relation != RelationResult::kCorrectable || !transform.TransformSurface(surface, made)) {
      continue;
    }
    if (!RecordMovedSurface(surface, made, kWorkingSurfSimplified)) unrecorded.push_back(made);
    // Entered even when no face recorded the new surface, because later surfaces may still be
    // related to it. That is why unrecorded surfaces are deleted after the walk and not here.
    moved[surface] = made;
  }
  for (const MX_SURF_t made : unrecorded) ToMXApi::Geom::DeleteIfUnused(made);
  return true;
}

// The steps depend on this order and the first failure stops the rest: anchors come from the
// finished exact graph, pruning needs the anchors, and the topological order needs a graph without
// cycles. Only the adaptation graph carries node weights.
bool ASolver::SolveWeighted() {
  WeightedGraph exact(version_, {.edges = false, .nodes = false});
  WeightedGraph adaptation(version_, {.edges = false, .nodes = true});
  std::set<int> ownSurfaces, anchors;
  return BuildWeightedGraph(adaptation, exact, ownSurfaces) &&
         CollectAnchors(exact, ownSurfaces, anchors) &&
         PruneGraph(adaptation, anchors, ownSurfaces) && RelateAndMove(adaptation, anchors);
}

}  // namespace mendrix
