#include "kernel/topol/equivalence_grouper.h"

namespace mendrix::ToMXApi::Topol {

EquivalenceGrouper::EquivalenceGrouper(int behaviourVersion, const std::set<int>& topols,
                                       Matcher& matcher)
    : matches_(behaviourVersion), matcher_(matcher) {
  for (const MX_TOPOL_t topol : topols) matches_.AddNode(topol);
}

int EquivalenceGrouper::Relate(MX_TOPOL_t first, MX_TOPOL_t second) {
  if (matcher_.Match(second, first)) {
    matches_.AddEdgeAndNodes(second, first);
    matches_.AddEdge(first, second);
  }
  return kGoOn;
}

std::vector<std::vector<int>> EquivalenceGrouper::Groups() const {
  std::vector<std::vector<int>> groups;
  matches_.StronglyConnectedComponents(groups, /*keepSingletons=*/false);
  return groups;
}

std::vector<int> EquivalenceGrouper::Singles() const {
  std::vector<int> singles;
  matches_.CollectIsolatedNodes(singles);
  return singles;
}

}  // namespace mendrix::ToMXApi::Topol
