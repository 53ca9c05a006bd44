// Faces of clashing pairs that lie on each other: gathered in a graph, split into groups, and
// resolved group by group by removing the cheapest faces first.

#include <algorithm>
#include <map>

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/heap.h"
#include "core/util/sort/keys.h"
#include "kernel/common/entity.h"
#include "kernel/face/coincidence.h"
#include "kernel/face/measures.h"
#include "kernel/face/neighbours.h"
#include "kernel/topol/boxes.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

// Clash faults become edges of a graph of faces, which is split into groups round by round while
// faces still change. For each group the fault points tell whether whole faces, edges or vertices
// touch; these seed candidate face sets, which are grown across smooth edges, priced by area and
// tried from two kinds of min-heap. The outcome of a group decides whether its pairs leave the
// graph, keep their faults or have their shells deleted. The graph, the caches and the kept pairs
// are shared by the rounds, and the fault list is trimmed only at the end.
bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// Bounds the rounds, since each one may change faces and leave pairs for the next.
constexpr int kMaxRounds = 32;
// Counts the members of a group, not its faces; a group with more is given up.
constexpr std::size_t kMostMembers = 3;
constexpr std::size_t kLargeGroup = 7;
constexpr double kContactThreshold = 0.1;
// Costs this close are popped as one batch. From 16 upwards the addition is lost in a double, so
// there only equal costs tie.
constexpr double kTie = 1e-15;
// Added to the area of a growth that fell back: a rejected set of area 2 costs 1002 and is tried
// after an accepted one of area 50.
constexpr double kRejectedGrowth = 1000.0;
// The body's box when it cannot be had.
constexpr double kWorldHalfSize = 10.0;

// The outcomes of a group.
constexpr int kGiveUp = 0;
// The pairs leave the graph but are remembered as kept, so their faults survive the final
// trimming. With kGiveUp they leave the graph without being kept, and their faults are erased.
constexpr int kKeepFaults = 1;
// The group's remaining pairs stay in the graph for another round.
constexpr int kNothingYet = 2;
constexpr int kDeleteShellFaces = 3;

// The clash kinds of a face pair that is not coincident.
constexpr int kLaminarContact = 2;
constexpr int kContactNearSharedEdge = 3;
constexpr int kOtherContact = 4;

// Larger tag squared plus the smaller.
std::uint64_t FacePairKey(int a, int b) { return UnorderedPairKey(a, b, IdCoding::kRaw); }

// Undoes FacePairKey: faces 5 and 3 have the key 25 + 3 = 28 in either order, which comes back as
// 3 and 5.
void FacesOfPairKey(std::uint64_t key, int& smaller, int& larger) {
  std::uint32_t x = 0, y = 0;
  UnpairKey(key, x, y);
  smaller = static_cast<int>(x);
  larger = static_cast<int>(y);
}

// Odd values are negative and even ones are not: 0, 1, 2, 3, 4 decode to 0, -1, 1, -2, 2.
int ZigZagDecoded(std::uint32_t value) {
  return (value & 1U) != 0 ? -static_cast<int>((value + 1) / 2) : static_cast<int>(value / 2);
}

// A (member, signed side number) pair of an edge-chain candidate.
void UnpairMemberSide(std::uint64_t key, int& member, int& side) {
  std::uint32_t x = 0, y = 0;
  UnpairKey(key, x, y);
  member = ZigZagDecoded(x);
  side = ZigZagDecoded(y);
}

// Each pair was joined in both directions, so both go; a one-way rest would still count as an edge
// in HasAnyEdge. Faces left without edges are dropped with them.
void RemovePairEdges(WeightedGraph& graph, const std::set<std::uint64_t>& keys) {
  for (const std::uint64_t key : keys) {
    int a = 0, b = 0;
    FacesOfPairKey(key, a, b);
    graph.RemoveEdge(a, b);
    graph.RemoveEdge(b, a);
  }
  graph.RemoveIsolatedNodes();
}

bool HasAnyEdge(const WeightedGraph& graph) {
  return std::ranges::any_of(graph.Nodes(), [&](int node) {
    std::set<int> successors;
    graph.GetSuccessors(node, successors);
    return !successors.empty();
  });
}

}  // namespace

// Costs and keys are swapped in step, so index i always speaks of one entry. Pushing 1 onto the
// costs 2, 5, 3 puts it at index 3, swaps it with 5 at index 1, then with 2 at the root, giving 1,
// 2, 3, 5.
void PairKeyMinHeap::Push(double cost, std::uint64_t key) {
  costs_.push_back(cost);
  keys_.push_back(key);
  for (std::size_t i = costs_.size() - 1; i > 0;) {
    const std::size_t parent = (i - 1) / 2;
    // The comparison is strict, so a new entry stays below an older one of equal cost.
    if (!(costs_[parent] > costs_[i])) break;
    std::swap(costs_[parent], costs_[i]);
    std::swap(keys_[parent], keys_[i]);
    i = parent;
  }
}

// The last entry replaces the root and sinks to its place, so the heap must not be empty. From 1,
// 2, 3, 5 the 5 moves to the root, then swaps with the smaller child 2, leaving 2, 5, 3.
void PairKeyMinHeap::Pop() {
  costs_.front() = costs_.back();
  keys_.front() = keys_.back();
  costs_.pop_back();
  keys_.pop_back();
  for (std::size_t i = 0;;) {
    const std::size_t left = 2 * i + 1;
    const std::size_t right = left + 1;
    std::size_t smallest = i;
    if (left < costs_.size() && costs_[left] < costs_[smallest]) smallest = left;
    if (right < costs_.size() && costs_[right] < costs_[smallest]) smallest = right;
    if (smallest == i) break;
    std::swap(costs_[smallest], costs_[i]);
    std::swap(keys_[smallest], keys_[i]);
    i = smallest;
  }
}

bool PopPairHeapWithin(PairKeyMinHeap& heap, std::vector<std::uint64_t>& keys, double tolerance) {
  keys.clear();
  if (heap.Empty()) return false;
  // The limit is fixed before anything is popped, so ties do not chain: costs 0, 0.6 and 1.2 with
  // a tolerance of 1 give up the first two and keep the third.
  const double limit = heap.TopCost() + tolerance;
  while (!heap.Empty() && heap.TopCost() <= limit) {
    keys.push_back(heap.TopKey());
    heap.Pop();
  }
  std::stable_sort(keys.begin(), keys.end());
  return true;
}

// Sorts the clash faults into joined and kept pairs, then resolves the joined ones in rounds. The
// groups are made anew in each round from the edges that are left.
void RemoveBodyErrors::FixCoincidentFaces() {
  // Before 37.1.8 the repair tolerance can widen the coincidence test; the removal of faces below
  // uses the plain tolerance in either case.
  double tolerance = options->tolerance;
  if (!From(behaviourVersion, Release(37, 1, 8)) &&
      options->use_repair_tolerance == MX_LOGICAL_true) {
    tolerance = std::max(tolerance, options->repair_tolerance);
  }
  WeightedGraph graph(behaviourVersion);
  std::map<std::uint64_t, MX_VECTOR_t> points;
  std::set<std::uint64_t> coincidentPairs;
  std::set<std::uint64_t> keptPairs;
  CoincidenceCaches caches;
  for (const FaultRecord& fault : faults) {
    if (fault.token != MX_FAULT_faces_clash) continue;
    const MX_FACE_t a = fault.entity1;
    const MX_FACE_t b = fault.entity2;
    const std::uint64_t key = FacePairKey(a, b);
    const auto join = [&] {
      graph.AddEdgeAndNodes(a, b);
      graph.AddEdgeAndNodes(b, a);
      // When several faults name the same pair, the point of the last one counts.
      points[key] = fault.point;
    };
    bool coincident = false;
    if (ToMXApi::Face::IsCoincident(a, b, 2 * tolerance, coincident) == MX_ERROR_none &&
        coincident) {
      coincidentPairs.insert(key);
      join();
      continue;
    }
    int kind = kOtherContact;
    if (!ClassifyCoincidentPair(a, b, fault.point, caches.chordTrees, caches.edgePairFractions,
                                kind) ||
        kind == kLaminarContact || kind == kContactNearSharedEdge) {
      // A pair that could not be classified is treated like these two contacts: it stays out of
      // the graph and its fault is kept.
      keptPairs.insert(key);
    } else if (kind == kOtherContact) {
      join();
    }
  }
  // Taken before any pair is resolved. It limits how far candidates may grow, and does not shrink
  // when faces leave the graph later.
  const std::set<int> graphFaces = graph.Nodes();
  TopolBoxCache boxes;
  MX_BOX_t bodyBox{};
  if (ToMXApi::Topol::FindBox(body, bodyBox) != MX_ERROR_none) {
    bodyBox = {-kWorldHalfSize, -kWorldHalfSize, -kWorldHalfSize,
               kWorldHalfSize,  kWorldHalfSize,  kWorldHalfSize};
  }
  // Has to be in place before the groups are resolved, since the growth reads from the same box
  // cache.
  boxes[0] = bodyBox;
  std::set<int> adjacentFaces;
  for (int round = 0; round < kMaxRounds; ++round) {
    std::set<int> changedThisRound;
    std::vector<CoincidentGroup> groups;
    std::vector<std::set<std::uint64_t>> groupKeys;
    if (GroupCoincidentFaces(graph, groups, groupKeys)) {
      // Groups this large are above the member limit and will be given up, but the faces next to
      // them are gathered here and handed to the face removal in all later steps.
      if (round == 0 && From(behaviourVersion, Release(37, 1, 8))) {
        for (const CoincidentGroup& group : groups) {
          if (group.size() <= kLargeGroup) continue;
          for (const std::vector<int>& member : group) {
            ToMXApi::Face::AskAdjacentFacesOfFacesSet(member, adjacentFaces, {}, Existing::kKeep);
          }
        }
      }
      for (std::size_t g = 0; g < groups.size(); ++g) {
        std::set<int> changed;
        int outcome = kNothingYet;
        ResolveCoincidentFaces(graph, groups[g], points, groupKeys[g], graphFaces, caches, boxes,
                               changed, coincidentPairs, adjacentFaces, outcome);
        changedThisRound.insert(changed.begin(), changed.end());
        // The pairs still joined in the graph are left there, to be grouped again if another round
        // follows.
        if (outcome == kNothingYet) continue;
        RemovePairEdges(graph, groupKeys[g]);
        if (outcome == kDeleteShellFaces) DeleteCoincidentShells(groups[g], boxes);
        if (outcome == kKeepFaults) keptPairs.insert(groupKeys[g].begin(), groupKeys[g].end());
      }
    }
    // Giving up or deleting shells does not fill `changed`, so neither brings another round by
    // itself.
    if (changedThisRound.empty() || !HasAnyEdge(graph)) break;
  }
  // What is settled leaves the faults, so that the dispatch does not work on it again.
  std::erase_if(faults, [&](const FaultRecord& fault) {
    // A clash fault stays if its pair was kept or is still joined in the graph, as can happen when
    // the rounds run out. Other kinds of fault are not touched.
    return fault.token == MX_FAULT_faces_clash &&
           !keptPairs.contains(FacePairKey(fault.entity1, fault.entity2)) &&
           !graph.HasEdge(fault.entity1, fault.entity2);
  });
}

// Works out where the group's pairs touch, then tries to remove faces in up to three phases: whole
// faces, sides of edge chains, faces round vertices. A later phase runs only if the earlier ones
// changed nothing. The result is always true; what happened is told by `outcome` and `changed`.
// Pairs no longer in the graph are also erased from `groupKeys`, except on the two early returns.
bool RemoveBodyErrors::ResolveCoincidentFaces(WeightedGraph& graph, const CoincidentGroup& group,
                                              const std::map<std::uint64_t, MX_VECTOR_t>& points,
                                              std::set<std::uint64_t>& groupKeys,
                                              const std::set<int>& graphFaces,
                                              CoincidenceCaches& caches, TopolBoxCache& boxes,
                                              std::set<int>& changed,
                                              const std::set<std::uint64_t>& coincidentPairs,
                                              const std::set<int>& adjacentFaces, int& outcome) {
  outcome = kNothingYet;
  changed.clear();
  if (group.size() > kMostMembers) {
    outcome = kGiveUp;
    return true;
  }
  // Gives the index of the member that holds a face, used below to file contacts by side.
  std::map<int, int> memberOf;
  for (std::size_t m = 0; m < group.size(); ++m) {
    for (const int face : group[m]) memberOf[face] = static_cast<int>(m);
  }
  std::set<int> coincidentFaces;
  if (!coincidentPairs.empty()) {
    for (const std::uint64_t key : groupKeys) {
      if (!coincidentPairs.contains(key)) continue;
      int a = 0, b = 0;
      FacesOfPairKey(key, a, b);
      coincidentFaces.insert({a, b});
    }
    // True when each face of the group is in some coincident pair. Pairs (1, 5) and (2, 6) cover
    // the faces 1, 2, 5, 6; a further face 7 that touches in another way breaks the match, and the
    // group goes on to the phases.
    if (coincidentFaces.size() == memberOf.size() &&
        std::ranges::all_of(
            memberOf, [&](const auto& entry) { return coincidentFaces.contains(entry.first); })) {
      outcome = kDeleteShellFaces;
      return true;
    }
  }
  const bool vertexContacts = From(behaviourVersion, Release(37, 1, 8));
  const bool newer = From(behaviourVersion, Release(38, 1, 0));
  const std::size_t members = group.size();
  std::vector<std::set<int>> wholeFaces(members), edges(members), vertices(members);
  std::vector<std::uint64_t> gone;
  for (const std::uint64_t key : groupKeys) {
    int a = 0, b = 0;
    FacesOfPairKey(key, a, b);
    if (!graph.HasEdge(a, b)) {
      // Only noted here, because erasing the key would invalidate the loop over groupKeys.
      gone.push_back(key);
      continue;
    }
    const int ia = memberOf[a];
    const int ib = memberOf[b];
    // From 38.1.0 a coincident pair counts as whole faces without asking where its point lies;
    // earlier behaviour sends it through the point test like any other.
    if (newer && coincidentPairs.contains(key)) {
      wholeFaces[ia].insert(a);
      wholeFaces[ib].insert(b);
    }
    // A face that already coincides with another settles its pairs, so their weaker contacts add
    // no candidates.
    if (newer && (coincidentFaces.contains(a) || coincidentFaces.contains(b))) continue;
    const auto point = points.find(key);
    if (point == points.end()) continue;
    MX_TOPOL_t onA = MX_ENTITY_null;
    MX_TOPOL_t onB = MX_ENTITY_null;
    // Finds whether the fault's point falls on the face itself, one of its edges or one of its
    // vertices. The two answers choose the branch below.
    if (ToMXApi::Face::ContainsVectors(a, point->second, onA, false) != MX_ERROR_none) {
      onA = MX_ENTITY_null;
    }
    if (ToMXApi::Face::ContainsVectors(b, point->second, onB, false) != MX_ERROR_none) {
      onB = MX_ENTITY_null;
    }
    if (onA == MX_ENTITY_null || onB == MX_ENTITY_null) continue;
    const MX_CLASS_t classA = ToMXApi::Common::AskEntityClass(onA);
    const MX_CLASS_t classB = ToMXApi::Common::AskEntityClass(onB);
    const bool faceA = classA == MX_CLASS_face, faceB = classB == MX_CLASS_face;
    const bool edgeA = classA == MX_CLASS_edge, edgeB = classB == MX_CLASS_edge;
    const bool vertexA = classA == MX_CLASS_vertex, vertexB = classB == MX_CLASS_vertex;
    if (faceA && faceB) {
      wholeFaces[ia].insert(a);
      wholeFaces[ib].insert(b);
    } else if (faceA && edgeB) {
      // An edge of b meets the inside of a: the edges of b that lie on a for more than a tenth of
      // their length go to b's member, and a counts as a whole face only if there is such an edge.
      if (CollectEdgesOnFace(a, b, caches.chordTrees, caches.facetTrees, caches.edgeOnFaceFractions,
                             kContactThreshold, edges[ib])) {
        wholeFaces[ia].insert(a);
      }
    } else if (edgeA && faceB) {
      if (CollectEdgesOnFace(b, a, caches.chordTrees, caches.facetTrees, caches.edgeOnFaceFractions,
                             kContactThreshold, edges[ia])) {
        wholeFaces[ib].insert(b);
      }
    } else if (edgeA && edgeB) {
      // Files the overlapping edges on both sides, so either member can supply the faces to
      // remove.
      CollectOverlappingEdges(a, b, caches.chordTrees, caches.edgePairFractions, kContactThreshold,
                              edges[ia], edges[ib]);
    } else if (vertexContacts) {
      // Contacts at vertices: a face, edge or vertex on one side and a vertex on the other.
      if (faceA) wholeFaces[ia].insert(a);
      if (faceB) wholeFaces[ib].insert(b);
      // Here the edge found at the point is taken as it is, with no share measured.
      if (edgeA) edges[ia].insert(onA);
      if (edgeB) edges[ib].insert(onB);
      if (vertexA) vertices[ia].insert(onA);
      if (vertexB) vertices[ib].insert(onB);
    }
  }

  // The removal of candidate face sets, cheapest first.
  std::set<std::uint64_t> resolved;
  FaceCheckStateCache checkStates;
  int lastMember = -1;
  // A candidate is removed while nothing has changed, or when it is of the member removed last;
  // answers whether the phase goes on.
  const auto removeCandidate = [&](int member, const std::set<int>& faces, bool& removed) {
    removed = false;
    // Once a member has lost faces, taking some from another member as well could remove both
    // sides of a contact, so the first candidate of another member ends the phase.
    if (!changed.empty() && member != lastMember) return false;
    if (OffsetCoincidentFaceSet(faces, changed, checkStates, graph, resolved, adjacentFaces,
                                options->tolerance)) {
      removed = true;
      lastMember = member;
    }
    // A failed attempt also goes on, which lets the next cheapest candidate be tried.
    return true;
  };
  const auto grow = [&](const std::vector<int>& seeds, std::set<int>& grown) {
    const bool accepted =
        GrowSmoothFaceSet(seeds, graphFaces, grown, caches.facetTrees, caches.areas, boxes);
    return SumFaceAreas(grown, caches.areas, caches.facetTrees) +
           (accepted ? 0.0 : kRejectedGrowth);
  };

  if (changed.empty() &&
      std::ranges::any_of(wholeFaces, [](const auto& s) { return !s.empty(); })) {
    // Each candidate goes into the heap under its seed face, which orders near-ties.
    MinHeap heap;
    std::map<int, std::pair<int, std::set<int>>> candidates;
    std::set<int> inCandidate;
    for (std::size_t m = 0; m < members; ++m) {
      for (const int face : wholeFaces[m]) {
        // A face that an earlier candidate has grown over would lead to much the same set, so it
        // is not used as a seed.
        if (inCandidate.contains(face)) continue;
        std::set<int> grown;
        const double cost = grow({face}, grown);
        inCandidate.insert(grown.begin(), grown.end());
        // This heap takes the id first and the cost second, the other way round from
        // PairKeyMinHeap.
        heap.Push(face, cost);
        candidates.try_emplace(face, static_cast<int>(m), std::move(grown));
      }
    }
    std::vector<int> seeds;
    for (bool goOn = true; goOn && PopMinHeapWithin(heap, seeds, kTie);) {
      for (const int seed : seeds) {
        const auto& [member, faces] = candidates.at(seed);
        bool removed = false;
        // Stops further batches only; the rest of this batch of ties is still offered to
        // removeCandidate.
        if (!removeCandidate(member, faces, removed)) goOn = false;
      }
    }
  }

  if (changed.empty() && std::ranges::any_of(edges, [](const auto& s) { return !s.empty(); })) {
    PairKeyMinHeap heap;
    std::map<std::uint64_t, std::set<int>> candidates;
    // Runs on across the members, so a number names one chain of the whole group. It is raised
    // before use because 0 could not carry the sign that tells the two sides apart.
    int chainNumber = 0;
    for (std::size_t m = 0; m < members; ++m) {
      std::vector<std::vector<int>> chains;
      std::vector<ChainSides> sides;
      ChainCoincidentEdges(edges[m], behaviourVersion, chains, sides);
      for (const ChainSides& side : sides) {
        ++chainNumber;
        for (const auto& [faces, number] :
             {std::pair{&side.first, chainNumber}, std::pair{&side.second, -chainNumber}}) {
          if (faces->empty()) continue;
          std::set<int> grown;
          const double cost = grow(*faces, grown);
          // Chain 2 of member 1 gives the pairs (1, 2) for its first side and (1, -2) for its
          // second.
          const std::uint64_t key = PairKey(static_cast<int>(m), number);
          heap.Push(cost, key);
          candidates[key] = std::move(grown);
        }
      }
    }
    std::set<int> excludedSides;
    std::vector<std::uint64_t> keys;
    for (bool goOn = true; goOn && PopPairHeapWithin(heap, keys, kTie);) {
      for (const std::uint64_t key : keys) {
        int member = 0, side = 0;
        UnpairMemberSide(key, member, side);
        if (excludedSides.contains(side)) continue;
        bool removed = false;
        if (!removeCandidate(member, candidates[key], removed)) goOn = false;
        // The other side of a chain whose one side went stays.
        if (removed) excludedSides.insert(-side);
      }
    }
  }

  if (changed.empty() && std::ranges::any_of(vertices, [](const auto& s) { return !s.empty(); })) {
    MinHeap heap;
    struct Candidate {
      int member;
      int seed;
      std::set<int> faces;
    };
    std::vector<Candidate> candidates;
    std::set<int> seeded;
    std::set<int> inCandidate;
    for (std::size_t m = 0; m < members; ++m) {
      for (const int vertex : vertices[m]) {
        std::vector<int> faces;
        if (ToMXApi::Vertex::AskFacesVector(vertex, faces) != MX_ERROR_none) continue;
        for (const int face : faces) {
          // From 38.1.0 a face is seeded once and not when an earlier candidate covers it. Before
          // that, a face round two contact vertices gives two candidates, which is why the heap
          // holds indices here and not faces.
          if (newer && (seeded.contains(face) || inCandidate.contains(face))) continue;
          seeded.insert(face);
          std::set<int> grown;
          const double cost = grow({face}, grown);
          inCandidate.insert(grown.begin(), grown.end());
          // The size is read before the push below, so the id is the index the candidate is about
          // to get.
          heap.Push(static_cast<int>(candidates.size()), cost);
          candidates.push_back({static_cast<int>(m), face, std::move(grown)});
        }
      }
    }
    std::set<int> marked;
    std::vector<int> ids;
    for (bool goOn = true; goOn && PopMinHeapWithin(heap, ids, kTie);) {
      for (const int id : ids) {
        const Candidate& candidate = candidates[id];
        // Keeps a face that seeded several candidates from being removed a second time.
        if (marked.contains(candidate.seed)) continue;
        bool removed = false;
        if (!removeCandidate(candidate.member, candidate.faces, removed)) goOn = false;
        if (removed) marked.insert(candidate.seed);
      }
    }
  }

  for (const std::uint64_t key : gone) groupKeys.erase(key);
  // With nothing resolved the remaining pairs keep their faults. If no pair remains, the outcome
  // stays kNothingYet and the caller has nothing to do for the group.
  if (resolved.empty()) {
    if (outcome == kNothingYet && !groupKeys.empty()) outcome = kKeepFaults;
  } else {
    // Only the resolved pairs leave the graph; the others wait for the next round.
    RemovePairEdges(graph, resolved);
  }
  return true;
}

}  // namespace mendrix
