// Bodies whose shells and regions do not fit together: the shell repair, or the body taken apart
// into pieces that are related in a graph and put together again.

#include <algorithm>
#include <map>

#include <vormel/body.h>

#include "api/entity_tracker.h"
#include "api/group_manager.h"
#include "api/scoped_mark.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/regions/region_graph.h"
#include "core/util/graph/weighted_graph.h"
#include "kernel/body/regions.h"
#include "kernel/body/sewing.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/face/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

// From 14.0.0 both region faults go to the shell repair first.
bool RepairsRegionsThroughShells() {
  const VersionedFlag kThroughShells(false,
                                     {{false, Release(13, 1, 0)}, {true, Release(14, 0, 0)}});
  return kThroughShells.Select().value;
}

// Sheet pieces are sewn from a 256th of the tolerance up to the tolerance, doubling; steps too
// fine for the kernel are left out.
std::vector<double> SewingLadder(double tolerance) {
  // With a tolerance of 1e-6 the steps start at 3.9e-9, and the first three fall below the limit,
  // so six remain, from 3.125e-8 up to 1e-6. A tolerance of 2e-8 or less gives an empty ladder.
  constexpr double kFinest = 2e-8;
  std::vector<double> ladder;
  double step = tolerance / 256.0;
  for (int rung = 0; rung < 9; ++rung, step *= 2.0) {
    if (step > kFinest) ladder.push_back(step);
  }
  return ladder;
}

bool BodyIsSolid(MX_BODY_t body) {
  // A failed query reads as not solid, which sends the rebuild down the sheet route.
  bool solid = false;
  return ToMXApi::Body::IsType5601(body, solid) == MX_ERROR_none && solid;
}

int RegionCount(MX_BODY_t body) {
  int count = 0;
  // The value -1 marks a failed query. It matches no real count, so such a piece cannot pass the
  // test for two regions.
  return ToMXApi::Body::CountRegions(body, count) == MX_ERROR_none ? count : -1;
}

}  // namespace

// The graph repair runs only if the shell repair reports failure. In the older behaviour the flag
// asks for pieces by shell.
bool RemoveBodyErrors::RebuildRegionsByDisjoin() {
  if (RepairsRegionsThroughShells()) return RepairShells() || RepairRegionsByGraph();
  return RebuildRegionsFromPieces(true);
}

// Same order of repairs as for the disjoin fault. In the older behaviour the pieces are made by
// connected sets of faces instead of by shell.
bool RemoveBodyErrors::RebuildRegionsByOrientation() {
  if (RepairsRegionsThroughShells()) return RepairShells() || RepairRegionsByGraph();
  return RebuildRegionsFromPieces(false);
}

// The rebuild of the releases before 14.0.0: pieces made as the fault asks, then one solid or
// one sheet made of them.
bool RemoveBodyErrors::RebuildRegionsFromPieces(bool byDisjoin) {
  // The groups and the tracker are set up from the body before anything is cut, as the cutting
  // changes the entities that they have to follow.
  MND_GroupManager groups(body, MX_CLASS_group);
  MND_Tracker tracker(behaviourVersion, body, MX_CLASS_group);
  // Splitting the body itself is allowed only when the input may be changed. Otherwise the pieces
  // are sheets copied from its faces.
  const bool inPlace = options->clean_copy == MND_ENTITY_copy_input_no;
  std::vector<int> pieces;
  if (byDisjoin) {
    // If the in-place split fails, its list comes back empty, and sheet copies are tried in its
    // place.
    if (!(inPlace && DisjoinIntoShellSolids(body, pieces)) && !MakeShellSheetBodies(body, pieces)) {
      return false;
    }
  } else {
    const bool made = inPlace ? SplitFaceComponentsToSolids(body, pieces)
                              : MakeComponentSheetBodies(body, pieces);
    if (!made) {
      ToMXApi::Common::DeleteExistingEntities(pieces);
      return false;
    }
  }
  // The solid route needs every piece to have an enclosed region that can be filled, which means
  // exactly two regions. One open sheet among the pieces is enough to choose the union. An empty
  // list passes this test, so it is turned away separately below.
  const bool solid = BodyIsSolid(body) &&
                     std::ranges::all_of(pieces, [](int piece) { return RegionCount(piece) == 2; });
  if (pieces.empty()) return false;
  if (pieces.size() == 1) {
    std::vector<int> regions;
    // A single piece needs no boolean. Its enclosed region is made solid if the body was solid,
    // and the piece is adopted as it stands.
    if (solid && ToMXApi::Body::AskRegionsVector(pieces[0], regions) == MX_ERROR_none &&
        regions.size() == 2) {
      ToMXApi::Common::MakeRegionSolid(regions[1]);
    }
    AdoptRebuiltBody(pieces[0], groups, tracker);
    return true;
  }
  std::vector<int> sheets;
  std::vector<int> others;
  for (const int piece : pieces) {
    bool openSheet = false;
    if (ToMXApi::Body::IsType5602WithOneRegion(piece, openSheet) != MX_ERROR_none) {
      ToMXApi::Common::DeleteExistingEntities(pieces);
      return false;
    }
    (openSheet ? sheets : others).push_back(piece);
  }
  // Unsewn, the sheets would be in no list and outlive the repair as bodies of their own.
  if (!sheets.empty() && !SewPieces(sheets, others, true)) {
    ToMXApi::Common::DeleteExistingEntities(sheets);
    ToMXApi::Common::DeleteExistingEntities(others);
    return false;
  }
  bool rebuilt = false;
  // From here the sewn sheets are in the same list as the other pieces, so both routes and the
  // clean-up after a failure work on that one list.
  if (solid) {
    MX_BODY_t result = MX_ENTITY_null;
    if (NestSolidsAndSubtract(others, result) && result != MX_ENTITY_null) {
      AdoptRebuiltBody(result, groups, tracker);
      rebuilt = true;
    }
  } else {
    rebuilt = UniteRebuiltBodies(others, groups, tracker);
  }
  if (!rebuilt) ToMXApi::Common::DeleteExistingEntities(others);
  return rebuilt;
}

// Rebuilds the body through two graphs: the nesting of its regions as they are, and the nesting of
// its peeled sheets as their clashes show it. The steps are chained, so the first failure skips
// the rest. The region graph has to come first, because peeling takes the faces off the body.
bool RemoveBodyErrors::RepairRegionsByGraph() {
  WeightedGraph regionGraph(behaviourVersion);
  WeightedGraph pieceGraph(behaviourVersion);
  MND_GroupManager groups;
  MND_Tracker tracker(behaviourVersion);
  // The group members are read and handed to the tracker before the first change, so that the last
  // step can update the groups from what became of them.
  if (!groups.ResetFromKernelGroups(body)) return false;
  std::set<MX_ENTITY_t> members;
  groups.CopyMemberSet(members);
  tracker.ResetTrackedSet(members);
  ScopedMark mark;
  // This copy of the tag is what AssembleBodyFromNesting may replace. The member keeps the old tag
  // until all steps have succeeded.
  MX_BODY_t rebuilt = body;
  std::vector<int> pieces;
  const bool done = BuildRegionGraph(body, regionGraph) &&
                    PeelFaceComponentsToSheets(body, pieces) &&
                    BuildSheetNestingGraph(pieces, regionGraph, pieceGraph) &&
                    ReduceToSingleParents(regionGraph, pieceGraph) &&
                    AssembleBodyFromNesting(rebuilt, pieces, pieceGraph) &&
                    UpdateRegionRepairTracking(rebuilt, groups, tracker);
  if (!done) {
    // Nothing of the rebuild stays, and the remover keeps the body it had.
    mark.RollBack();
    return false;
  }
  if (rebuilt != body) {
    // The replacement is recorded when the input body itself was cleaned.
    if (options->clean_copy == MND_ENTITY_copy_input_no) RecordBodyReplacement(body, rebuilt);
    body = rebuilt;
  }
  return true;
}

// Leaves each node of the piece graph with at most one incoming edge, which
// AssembleBodyFromNesting needs to merge every sheet once. Nodes with one predecessor or none are
// not touched, so the counting starts at two.
bool RemoveBodyErrors::ReduceToSingleParents(WeightedGraph& regionGraph,
                                             WeightedGraph& pieceGraph) {
  WeightedGraph::NodeGroups byCount;
  int maxCount = 0;
  pieceGraph.GroupNodesByInDegree(byCount, maxCount, true);
  for (int count = 2; count <= maxCount; ++count) {
    const auto group = byCount.find(count);
    if (group == byCount.end()) continue;
    for (const int node : group->second) {
      std::set<int> piecePredecessors;
      std::set<int> regionPredecessors;
      pieceGraph.GetPredecessors(node, piecePredecessors);
      regionGraph.GetPredecessors(node, regionPredecessors);
      if (piecePredecessors.empty()) continue;
      // A predecessor that the region graph also names wins; otherwise the lowest tag is kept.
      // With piece predecessors 12 and 40 and region predecessor 40, the edge from 40 stays. If
      // the region graph names neither, it is the one from 12.
      int kept = *piecePredecessors.begin();
      for (const int candidate : regionPredecessors) {
        if (piecePredecessors.contains(candidate)) {
          kept = candidate;
          break;
        }
      }
      // All incoming edges go and the chosen one is put back, so the node ends with one parent
      // however many it had.
      pieceGraph.RemoveInEdges(node);
      pieceGraph.AddEdge(kept, node);
    }
  }
  return true;
}

// Sews the bodies and puts both the joined and the unsewn ones into the list, so callers need not
// tell them apart. With append set, what the list already holds stays in front. It returns false
// only when no mark could be set, and then nothing has been sewn.
bool RemoveBodyErrors::SewPieces(const std::vector<int>& bodies, std::vector<int>& sewn,
                                 bool append) {
  if (!append) sewn.clear();
  if (bodies.empty()) return true;
  ScopedMark mark;
  if (!mark.Exists()) return false;
  std::vector<int> joined;
  std::vector<int> unsewn;
  if (ToMXApi::Body::SewBodiesWithOptions(bodies, SewingLadder(options->tolerance), true, joined,
                                          unsewn) != MX_ERROR_none) {
    // No body is lost: the pieces go on as they came.
    mark.RollBack();
    sewn.insert(sewn.end(), bodies.begin(), bodies.end());
    return true;
  }
  sewn.insert(sewn.end(), joined.begin(), joined.end());
  sewn.insert(sewn.end(), unsewn.begin(), unsewn.end());
  return true;
}

// Removes shortcut edges around the pairs just added, where each pair runs from firstNodes to
// secondNodes at the same index. With 1→2 and 1→3 in the graph and 2→3 new, 1 is a predecessor of
// both 2 and 3, so 1→3 goes and 1→2→3 remains.
bool RemoveBodyErrors::PruneRegionGraph(std::vector<int>& firstNodes, std::vector<int>& secondNodes,
                                        WeightedGraph& graph) {
  if (firstNodes.size() != secondNodes.size()) return false;
  std::vector<std::pair<int, int>> doomed;
  for (std::size_t i = 0; i < firstNodes.size(); ++i) {
    const int a = firstNodes[i];
    const int b = secondNodes[i];
    std::set<int> aPredecessors, bPredecessors, aSuccessors, bSuccessors;
    graph.GetPredecessors(a, aPredecessors);
    graph.GetPredecessors(b, bPredecessors);
    graph.GetSuccessors(a, aSuccessors);
    graph.GetSuccessors(b, bSuccessors);
    for (const int x : aPredecessors) {
      if (bPredecessors.contains(x)) doomed.emplace_back(x, b);
    }
    for (const int y : aSuccessors) {
      // Both nodes of the pair lead to this one, so it is reached from the first through the
      // second, and the direct edge is not needed.
      if (bSuccessors.contains(y)) doomed.emplace_back(a, y);
    }
    // A node lies between the two, so the pair's own edge is the shortcut.
    if (std::ranges::any_of(aSuccessors, [&](int z) { return bPredecessors.contains(z); })) {
      doomed.emplace_back(a, b);
    }
  }
  // Every set above is the graph's as it was at the call.
  for (const auto& [from, to] : doomed) graph.RemoveEdge(from, to);
  return true;
}

// Searches the dependents of a geometry, and theirs in turn, for one that fails the kernel check.
// The answer is in found, as the return is true on every path. The geometry itself is not checked.
// Both maps belong to the caller, so results carry over from one call to the next.
bool FindInvalidDependentGeom(int geom, bool& found, std::map<int, bool>& validity,
                              std::map<int, bool>& checked) {
  constexpr int kMaxFaults = 20;
  found = false;
  if (const auto known = validity.find(geom); known != validity.end()) {
    found = !known->second;
    return true;
  }
  std::vector<int> stack;
  ToMXApi::Geom::AskDependentsVector(geom, stack);
  while (!stack.empty() && !found) {
    const int g = stack.back();
    stack.pop_back();
    // A geometry with a known result is not expanded again. Shared dependents are therefore
    // visited once, and a ring of dependents cannot keep the loop going.
    if (const auto known = validity.find(g); known != validity.end()) {
      found = !known->second;
      continue;
    }
    // The kernel check runs only when the geometry is new to this map, so each is checked once
    // however often it is met.
    auto [entry, fresh] = checked.try_emplace(g, false);
    if (fresh) {
      int faultCount = 0;
      entry->second =
          ToMXApi::Geom::Check(g, faultCount, kMaxFaults) == MX_ERROR_none && faultCount == 0;
    }
    if (!entry->second) {
      std::set<int> owners;
      ToMXApi::Geom::AskOwnersSet(g, owners);
      // The owners of a faulty geometry are marked invalid too, so a later call for one of them is
      // answered at once from the map.
      for (const int owner : owners) validity[owner] = false;
      validity[g] = false;
      found = true;
      continue;
    }
    std::vector<int> dependents;
    ToMXApi::Geom::AskDependentsVector(g, dependents);
    stack.insert(stack.end(), dependents.begin(), dependents.end());
    validity[g] = true;
  }
  return true;
}

// Lists the shells that have at least one face of true sense, leaving out the outer skin. The skin
// is recognised by the shells that AskShells gives for a face of the first region.
// SplitInnerShellsToSolids cuts out what is listed here, so a skin shell in the list would take
// the piece's own outer faces away.
bool RemoveBodyErrors::CollectShellsWithPositiveFace(MX_BODY_t of, std::vector<int>& shells) {
  shells.clear();
  std::vector<int> regions;
  std::vector<MX_SHELL_t> firstShells;
  if (ToMXApi::Body::AskRegionsVector(of, regions) != MX_ERROR_none || regions.empty() ||
      ToMXApi::Common::AskRegionShells(regions[0], firstShells) != MX_ERROR_none ||
      firstShells.empty()) {
    return false;
  }
  std::array<MX_SHELL_t, 2> reference{MX_ENTITY_null, MX_ENTITY_null};
  for (const MX_SHELL_t shell : firstShells) {
    std::vector<MX_FACE_t> faces;
    std::vector<bool> senses;
    if (ToMXApi::Common::AskShellFacesAndSenses(shell, faces, senses) != MX_ERROR_none) break;
    // A shell without faces cannot lead to the skin, so the next one is tried.
    if (faces.empty()) continue;
    if (ToMXApi::Face::AskShells(faces[0], reference) != MX_ERROR_none) {
      reference = {MX_ENTITY_null, MX_ENTITY_null};
    }
    // The first face that yields a shell in the first place settles the skin. If none does, the
    // null tags match no shell and nothing is left out below.
    if (reference[0] != MX_ENTITY_null) break;
  }
  if (reference[0] == MX_ENTITY_null && reference[1] != MX_ENTITY_null) return false;
  for (const int region : regions) {
    std::vector<MX_SHELL_t> regionShells;
    if (ToMXApi::Common::AskRegionShells(region, regionShells) != MX_ERROR_none) return false;
    for (const MX_SHELL_t shell : regionShells) {
      if (shell == reference[0] || shell == reference[1]) continue;
      std::vector<MX_FACE_t> faces;
      std::vector<bool> senses;
      if (ToMXApi::Common::AskShellFacesAndSenses(shell, faces, senses) != MX_ERROR_none) {
        return false;
      }
      if (std::ranges::find(senses, true) != senses.end()) shells.push_back(shell);
    }
  }
  return true;
}

}  // namespace mendrix
