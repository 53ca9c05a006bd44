// The pass over the clashes of face pairs that runs before the ordinary rounds: faces on closed
// surfaces re-applied to their own surfaces, coincident faces resolved, then every fault of a full
// check dispatched, with the follow-up faults that repairs leave retried.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>

#include "api/scoped_mark.h"
#include "api/session_guards.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/inspect/unfixed_faults.h"
#include "core/util/graph/weighted_graph.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

constexpr int kSolidOrSheetClass = 1;
constexpr int kUnknownClass = 0;
constexpr int kDispatchRounds = 5;

// Angles between the normals of an edge's faces.
constexpr double kSharpBelow = 2.0943951;  // 120 degrees
constexpr double kFoldedAbove = 3.054326;  // 175 degrees

// The pair check one way: whether it ran and found a clash.
bool PairClashes(MX_FACE_t first, MX_FACE_t second) {
  int count = 0;
  return ToMXApi::Face::CheckPair(first, second, count, false) == MX_ERROR_none && count > 0;
}

// A face whose edges make it look folded over onto its neighbours.
bool IsFoldCandidate(MX_FACE_t face) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  int sharp = 0, wide = 0, folded = 0;
  for (const MX_EDGE_t edge : edges) {
    double angle = 0.0;
    if (!EdgeNormalAngle(edge, angle)) continue;
    if (angle < kSharpBelow) {
      ++sharp;
    } else {
      ++wide;
      if (angle > kFoldedAbove) ++folded;
    }
  }
  return (sharp == 0 && wide > 1) || folded > sharp;
}

// The nodes of a graph by their number of successors, kept up to date as nodes leave.
class OutDegreeBuckets {
 public:
  explicit OutDegreeBuckets(const WeightedGraph& graph) {
    for (const int node : graph.Nodes()) {
      std::set<int> successors;
      graph.GetSuccessors(node, successors);
      Place(node, static_cast<int>(successors.size()));
    }
  }

  // The nodes with at least one successor, from the most successors down.
  const std::map<int, std::set<int>, std::greater<>>& Groups() const { return buckets_; }

  // `node` leaves; each of its predecessors has one successor fewer.
  void Remove(int node, const std::set<int>& predecessors) {
    Place(node, 0);
    degree_.erase(node);
    for (const int predecessor : predecessors) {
      const auto found = degree_.find(predecessor);
      if (found != degree_.end() && found->second > 0) Place(predecessor, found->second - 1);
    }
  }

 private:
  void Place(int node, int degree) {
    if (const auto old = degree_.find(node); old != degree_.end() && old->second > 0) {
      auto& bucket = buckets_[old->second];
      bucket.erase(node);
      if (bucket.empty()) buckets_.erase(old->second);
    }
    degree_[node] = degree;
    if (degree > 0) buckets_[degree].insert(node);
  }

  std::map<int, int> degree_;
  std::map<int, std::set<int>, std::greater<>> buckets_;
};

}  // namespace

void RemoveBodyErrors::FixFacePairClashes() {
  if (bodyClass == kUnknownClass) return;
  if (From(behaviourVersion, Release(36, 1, 0))) {
    bool unacceptable = false;
    if (ToMXApi::Body::CheckByVersion(body, unacceptable, behaviourVersion, true) ==
            MX_ERROR_none &&
        unacceptable) {
      return;
    }
  }
  if (bodyClass != kSolidOrSheetClass || options->clean_fa_fa_error != MX_LOGICAL_true) return;
  int faceCount = 0;
  if (ToMXApi::Body::CountFaces(body, faceCount) != MX_ERROR_none) faceCount = 0;
  if (static_cast<int>(trackedSets.Faces().size()) > (faceCount + 1) / 2) return;
  SetBodyCheckOptions(0);
  const SmpSessionGuard smp(From(behaviourVersion, Release(37, 0, 0)));
  faults.clear();
  CheckBody();
  if (!faults.empty()) {
    precisionResetFaces.clear();
    bool fixed = false;
    if (From(behaviourVersion, Release(31, 0, 10))) {
      const std::size_t found = faults.size();
      FixFacePairsByGraph(faults);
      fixed = faults.size() < found;
    }
    if (From(behaviourVersion, Release(37, 0, 7))) {
      faults.clear();
      CheckBody();
      const std::size_t found = faults.size();
      FixCoincidentFaces();
      fixed = fixed || faults.size() < found;
    }
    fixed = DispatchFacePairFaults() || fixed;
    // The later rounds check without the face pairs, so nothing would see a clash that a fix
    // answered as mended and left: the face pairs are checked once more, with no repair, and
    // everything found stays unfixed.
    if (fixed && reportFaults) {
      faults.clear();
      CheckBody();
    }
  }
  if (reportFaults) AddUnfixedFaults(faults, false, 0);
}

// Up to five rounds; a repair that leaves a fault of another kind has it retried in the next.
// Answers whether any fault was answered as fixed.
bool RemoveBodyErrors::DispatchFacePairFaults() {
  std::vector<FaultRecord> unfixed;
  bool fixed = false;
  for (int round = 1;; ++round) {
    std::vector<FaultRecord> retry;
    for (const FaultRecord& fault : faults) {
      currentFault = fault;
      if (FixFault()) {
        fixed = true;
        continue;
      }
      if (currentFault.token != fault.token && From(behaviourVersion, Release(30, 1, 0))) {
        retry.push_back(currentFault);
      } else {
        unfixed.push_back(fault);
      }
    }
    if (retry.empty()) break;
    if (round >= kDispatchRounds) {
      unfixed.insert(unfixed.end(), retry.begin(), retry.end());
      break;
    }
    faults = std::move(retry);
  }
  faults = std::move(unfixed);
  return fixed;
}

bool RemoveBodyErrors::FixFacePairsByGraph(std::vector<FaultRecord>& faultList) {
  WeightedGraph clashes(behaviourVersion);
  for (const FaultRecord& fault : faultList) {
    const bool first = IsClosedSingleLoopFace(fault.entity1);
    const bool second = IsClosedSingleLoopFace(fault.entity2);
    if ((!first && !second) || !PairClashes(fault.entity1, fault.entity2)) continue;
    if (first) clashes.AddEdgeAndNodes(fault.entity1, fault.entity2);
    if (second) clashes.AddEdgeAndNodes(fault.entity2, fault.entity1);
  }
  WeightedGraph::NodeLists components;
  clashes.ConnectedComponents(components, false);
  std::set<int> repaired;
  for (const std::vector<int>& component : components) {
    WeightedGraph subgraph(behaviourVersion);
    WeightedGraph::CopySubgraph(clashes, component, subgraph);
    OutDegreeBuckets buckets(subgraph);
    for (bool again = true; again;) {
      again = false;
      for (const auto& [count, group] : buckets.Groups()) {
        std::vector<int> repairedHere;
        for (const MX_FACE_t face : group) {
          if (IsFoldCandidate(face) && ReapplyClashingFace(face, clashes)) {
            repairedHere.push_back(face);
          }
        }
        if (repairedHere.empty()) continue;
        // Faces repaired leave the walk, which starts again with what is left.
        for (const MX_FACE_t face : repairedHere) {
          std::set<int> predecessors;
          subgraph.GetPredecessors(face, predecessors);
          buckets.Remove(face, predecessors);
          subgraph.RemoveNode(face);
          repaired.insert(face);
        }
        again = true;
        break;
      }
    }
  }
  if (repaired.empty()) return true;
  std::erase_if(faultList, [&](const FaultRecord& fault) {
    if (!repaired.contains(fault.entity1) && !repaired.contains(fault.entity2)) return false;
    int count = 0;
    const int code = ToMXApi::Face::CheckPair(fault.entity1, fault.entity2, count, false);
    return code == MX_ERROR_none && count == 0;
  });
  return true;
}

// The face's own surface applied again, kept only when it no longer clashes with the faces it
// clashed with.
bool RemoveBodyErrors::ReapplyClashingFace(MX_FACE_t face, const WeightedGraph& clashes) {
  std::set<int> successors;
  clashes.GetSuccessors(face, successors);
  ScopedMark mark;
  const bool kept = [&] {
    if (!mark.Exists()) return false;
    if (From(behaviourVersion, Release(38, 0, 4)) &&
        ToMXApi::Topol::DeleteRedundantSingle(face) != MX_ERROR_none) {
      return false;
    }
    if (!ReapplyFaceSurf(face, behaviourVersion, true, false, true)) return false;
    return std::ranges::none_of(successors, [&](int other) { return PairClashes(face, other); });
  }();
  if (!kept) mark.RollBack();
  return kept;
}

}  // namespace mendrix
