// The relation that gathers matching topologies into groups.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "core/util/graph/weighted_graph.h"
#include "kernel/topol/relation.h"

namespace mendrix::ToMXApi::Topol {

// Matching is made transitive: a chain of matches is one group.
class EquivalenceGrouper : public Relation {
 public:
  // The matcher must outlive the grouper.
  EquivalenceGrouper(int behaviourVersion, const std::set<int>& topols, Matcher& matcher);

  // Never stops the walk.
  int Relate(MX_TOPOL_t first, MX_TOPOL_t second) override;

  // The groups of two or more.
  std::vector<std::vector<int>> Groups() const;
  // The topologies that match nothing, ascending.
  std::vector<int> Singles() const;

 private:
  WeightedGraph matches_;
  Matcher& matcher_;
};

}  // namespace mendrix::ToMXApi::Topol
