// The merge of blend chains into fewer faces of one radius: which chains go together, in which
// order, and the smaller merges tried when a merge fails.

#include <vormel/errors.h>

#include "core/optimise/optimise_context.h"
#include "core/optimise/topol_optimise.h"

namespace mendrix {

// Both sets grow by union, so results of successive groups add up and a face recorded twice counts
// once. The changed faces matter later: FinishOptimisation walks trackedFaces_ and reports those
// that are still faces.
void VHL_TopolOptimise::RecordMerge(const std::set<int>& changedSurfaceFaces,
                                    const std::set<int>& keptFaces) {
  optimisedFaces_.insert(keptFaces.begin(), keptFaces.end());
  trackedFaces_.insert(changedSurfaceFaces.begin(), changedSurfaceFaces.end());
}

// Runs from 15.1 on. The refined flag and the watched edges are set on the context before the
// shared V2 loop starts; at 15.0 that loop is entered directly, without them.
PassResult VHL_TopolOptimise::MergeFacesPass(OptimiseContext& context) {
  if (blendMode_ != BlendMode::kMerge) return PassResult::kDone;
  context.refinedMerge = true;
  context.BuildWatchedEdges();
  return MergeFacesPassV2(context);
}

// A group of several chains is tried as a whole first, and only its failure leads to the smaller
// merges. Failed merges do not show in the result, which is kDone either way, so the later passes
// still run.
PassResult VHL_TopolOptimise::MergeFacesPassV2(OptimiseContext& context) {
  if (blendMode_ != BlendMode::kMerge) return PassResult::kDone;
  std::vector<ChainGroup> groups;
  context.GroupChains(groups);
  for (const ChainGroup& group : groups) {
    std::set<int> changedSurfaceFaces;
    std::set<int> keptFaces;
    if (group.size() > 1) {
      if (context.MergeChainGroup(group, changedSurfaceFaces, keptFaces))
        RecordMerge(changedSurfaceFaces, keptFaces);
      else
        MergeFaceChains(context, group);
    } else if (group.size() == 1 &&
               context.MergeChain(group.front(), changedSurfaceFaces, keptFaces)) {
      RecordMerge(changedSurfaceFaces, keptFaces);
    }
  }
  return PassResult::kDone;
}

// Used before 15.0. A failed group falls straight back to its single chains, with no split in
// between. If group {2, 5, 7} fails as a whole and then chain 5 fails alone, the faces of 2 and 7
// are still recorded.
PassResult VHL_TopolOptimise::MergeFacesPassV1(OptimiseContext& context) {
  if (blendMode_ != BlendMode::kMerge) return PassResult::kDone;
  std::vector<ChainGroup> groups;
  context.GroupChainsLegacy(groups);
  for (const ChainGroup& group : groups) {
    std::set<int> changedSurfaceFaces;
    std::set<int> keptFaces;
    if (group.size() > 1 && context.MergeChainGroup(group, changedSurfaceFaces, keptFaces)) {
      RecordMerge(changedSurfaceFaces, keptFaces);
      continue;
    }
    // Each chain alone; the successes add up over the group.
    std::set<int> allChanged;
    std::set<int> allKept;
    for (const int chain : group) {
      if (!context.MergeChain(chain, changedSurfaceFaces, keptFaces)) continue;
      allChanged.insert(changedSurfaceFaces.begin(), changedSurfaceFaces.end());
      allKept.insert(keptFaces.begin(), keptFaces.end());
    }
    RecordMerge(allChanged, allKept);
  }
  return PassResult::kDone;
}

// The group is taken by value because SplitChainGroup appends the chains it splits off to it,
// while the caller is looping over its own const group. The result is that of the split, not of
// the merges that follow.
bool VHL_TopolOptimise::MergeFaceChains(OptimiseContext& context, std::vector<int> group) {
  std::vector<ChainGroup> subgroups;
  bool changed = false;
  const bool result = context.SplitChainGroup(group, subgroups, changed);
  for (const ChainGroup& subgroup : subgroups) {
    std::set<int> changedSurfaceFaces;
    std::set<int> keptFaces;
    // A joint merge is tried only if the split reports a change; otherwise, or if it fails, the
    // chains of the subgroup are merged one by one.
    if (subgroup.size() > 1 && changed &&
        context.MergeChainGroup(subgroup, changedSurfaceFaces, keptFaces)) {
      RecordMerge(changedSurfaceFaces, keptFaces);
      continue;
    }
    for (const int chain : subgroup)
      if (context.MergeChain(chain, changedSurfaceFaces, keptFaces))
        RecordMerge(changedSurfaceFaces, keptFaces);
  }
  return result;
}

}  // namespace mendrix
