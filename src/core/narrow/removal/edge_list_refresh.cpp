// Bringing a waiting region's edge lists up to date with what earlier removals left: every edge
// is replaced by the live entities that stand for it now, in loop order and orientation.
#include <algorithm>
#include <set>

#include "api/version.h"
#include "core/healutil/chains/edge_chain_order.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"

namespace mendrix {
namespace {

// Replaces edges that were split, merged or deleted by the live entities the manager names for
// them. RefreshEdgeLists works through side A, side B, the start end and the finish end, and
// UpdateEdgeList does the same for one list; both rely on UpdateList. The version picks one of
// three ways there: dropping dead edges, replacing each edge in place, or collecting a group per
// old edge and joining the groups into a chain. The ends are rebuilt after the sides because they
// borrow the sides' outer edges.
bool RefreshesByGroups(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool RefreshesInPlace(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool TestsFirstGroupEdge(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

bool Touch(MX_EDGE_t first, MX_EDGE_t second) {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  return FindCommonVertex(first, second, vertex);
}

// The live entities that stand for `edge`, on the face when there is one, in chain order when
// they are more than two. False when they cannot be had or cannot be ordered; `group` still
// holds them then.
bool Descendants(NarrowFeatureManager& manager, MX_EDGE_t edge, const std::set<int>* faceEdges,
                 std::vector<int>& group) {
  if (!manager.ResolveCurrentEntities(edge, group)) return false;
  if (faceEdges) std::erase_if(group, [faceEdges](int e) { return !faceEdges->contains(e); });
  // One or two edges need no ordering here; the caller decides whether a pair has to be turned
  // round.
  return group.size() <= 2 || OrderEdgesIntoChain(group);
}

bool AskFaceEdges(MX_FACE_t face, std::set<int>& edges) {
  // Without a face the answer is true and the set stays empty. Callers must then pass a null set
  // on, because an empty one would filter out all edges.
  return face == MX_ENTITY_null || ToMXApi::Face::AskEdgesSet(face, edges) == MX_ERROR_none;
}

// The work of UpdateEdgeList, with the seed face's edges asked by the caller.
bool UpdateList(int version, NarrowFeatureManager& manager, const std::set<int>* onFace,
                std::vector<int>& list, MX_VERTEX_t anchor, bool reverse, bool& changed) {
  // On a false answer `list` may be partly rewritten or empty, so a caller that still needs the
  // old list must pass a copy.
  changed = false;
  if (!RefreshesInPlace(version)) {
    const std::size_t before = list.size();
    std::erase_if(list, [onFace](int edge) {
      return !IsEntity(edge) || (onFace && !onFace->contains(edge));
    });
    changed = list.size() < before;
    return true;
  }

  if (!RefreshesByGroups(version)) {
    for (std::size_t k = 0; k < list.size();) {
      const MX_EDGE_t edge = list[k];
      std::vector<int> group;
      if (!Descendants(manager, edge, onFace, group)) return false;
      if (group.empty()) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        changed = true;
        continue;
      }
      if (group.size() == 1) {
        if (group[0] != edge) {
          list[k] = group[0];
          changed = true;
        }
        ++k;
        continue;
      }
      bool turn = false;
      if (k > 0 && list[k - 1] != MX_ENTITY_null) {
        // The group has to continue from the edge before it. If 6 in the list 5, 6 became 8, 9 and
        // 9 is the one that touches 5, the group is turned and the list becomes 5, 9, 8.
        turn = !Touch(group.front(), list[k - 1]);
      } else {
        MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
        MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
        // With no edge before it, the group is checked against the recorded vertices of the old
        // edge, and is turned if its front edge has neither of them.
        turn = manager.LookupEdgeVertices(edge, first, second) &&
               ToMXApi::Edge::AskVertexPair(group.front(), start, end) == MX_ERROR_none &&
               first != start && first != end && second != start && second != end;
      }
      if (turn) std::reverse(group.begin(), group.end());
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), group.begin(), group.end());
      // Steps over the inserted edges, so that they are not resolved a second time.
      k += group.size();
      changed = true;
    }
    return true;
  }

  std::vector<int> original = list;
  list.clear();
  // The anchor belongs to the first edge of the working order. Side A meets the start end with its
  // last edge, so it is reversed here and turned back at the end.
  if (reverse) std::reverse(original.begin(), original.end());
  std::vector<std::vector<int>> groups;
  bool ordered = true;
  for (const int edge : original) {
    std::vector<int> group;
    ordered = Descendants(manager, edge, onFace, group);
    // An edge that resolves to itself alone is unchanged; a replaced, split or vanished one marks
    // the list as changed.
    if (group.size() != 1 || group[0] != edge) changed = true;
    if (!group.empty()) groups.push_back(std::move(group));
    if (!ordered) return false;
  }
  if (!groups.empty() && !changed) {
    list = original;
  } else if (!groups.empty()) {
    std::vector<int>& first = groups.front();
    if (first.size() > 1 && anchor == MX_ENTITY_null) {
      // Without an anchor the second group gives the direction: the first group's front edge must
      // not be the one that touches it. A single group keeps its order.
      if (groups.size() > 1 &&
          (Touch(first.front(), groups[1].front()) || Touch(first.front(), groups[1].back()))) {
        std::reverse(first.begin(), first.end());
      }
    } else if (first.size() > 1) {
      std::vector<int> anchors;
      if (manager.ResolveCurrentEntities(anchor, anchors) && !anchors.empty()) {
        MX_EDGE_t test = MX_ENTITY_null;
        if (TestsFirstGroupEdge(version)) {
          test = first.front();
        } else {
          std::vector<int> last;
          manager.ResolveCurrentEntities(original.back(), last);
          if (!last.empty()) test = last.front();
        }
        MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
        // A test edge that does not reach the anchor means the group starts at the wrong end. If
        // the test edge is the front one of 8, 9 and the anchor lies on 9, the group becomes 9, 8.
        if (test != MX_ENTITY_null &&
            ToMXApi::Edge::AskVertexPair(test, start, end) == MX_ERROR_none &&
            start != anchors.front() && end != anchors.front()) {
          std::reverse(first.begin(), first.end());
        }
      }
    }
    list = first;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      std::vector<int>& group = groups[g];
      // The first group's direction is fixed by now, so each later group is turned to start at the
      // edge that touches the chain built so far.
      if (group.size() > 1 && !Touch(group.front(), list.back())) {
        std::reverse(group.begin(), group.end());
      }
      list.insert(list.end(), group.begin(), group.end());
    }
  }
  if (reverse) std::reverse(list.begin(), list.end());
  return true;
}

}  // namespace

bool NarrowRegion::RefreshEdgeLists(NarrowFeatureManager& manager) {
  std::vector<int> listA = sideA;
  std::vector<int> listB = sideB;
  const MX_FACE_t face = AskSeedEntity(manager);
  std::set<int> faceEdges;
  if (!AskFaceEdges(face, faceEdges)) return false;
  const std::set<int>* onFace = face != MX_ENTITY_null ? &faceEdges : nullptr;
  const auto update = [&](std::vector<int>& list, MX_VERTEX_t anchor, bool reverse, bool& changed) {
    return UpdateList(version, manager, onFace, list, anchor, reverse, changed);
  };
  bool changedA = false, changedB = false;
  // Both sides are worked out on copies, and a side left without edges is a failure, so the
  // region's own sides stay as they were if either fails.
  if (!update(listA, start.vertexA, true, changedA) ||
      !update(listB, start.vertexB, false, changedB) || listA.empty() || listB.empty()) {
    return false;
  }
  sideA = listA;
  sideB = listB;

  std::vector<int> startEdges = start.endEdges;
  bool changedS = false;
  if (!update(startEdges, start.vertexA, false, changedS)) return false;
  if (changedA || changedB || changedS) {
    // A changed side is enough to rebuild the end, since its edgeA and edgeB are taken from the
    // sides. ComputeVertices comes last because it reads these edges and overwrites vertexA, which
    // served as an anchor above.
    start.edgeA = sideA.back();
    start.edgeB = sideB.front();
    start.endEdges = startEdges;
    start.ComputeVertices();
  }
  if (finish.IsEmpty()) return true;
  std::vector<int> finishEdges = finish.endEdges;
  bool changedF = false;
  if (!update(finishEdges, finish.vertexA, false, changedF)) return false;
  if (changedA || changedB || changedF) {
    // The finish end is passed in the opposite sense: its edgeA is the last edge of side B and its
    // edgeB the first edge of side A.
    finish.edgeA = sideB.back();
    finish.edgeB = sideA.front();
    finish.endEdges = finishEdges;
    finish.ComputeVertices();
  }
  return true;
}

bool NarrowRegion::UpdateEdgeList(NarrowFeatureManager& manager, MX_FACE_t face,
                                  std::vector<int>& list, MX_VERTEX_t anchor, bool reverse,
                                  bool& changed) {
  // Cleared before the face is asked, so that `changed` has a defined value when that query fails.
  changed = false;
  std::set<int> faceEdges;
  if (!AskFaceEdges(face, faceEdges)) return false;
  return UpdateList(version, manager, face != MX_ENTITY_null ? &faceEdges : nullptr, list, anchor,
                    reverse, changed);
}

}  // namespace mendrix
