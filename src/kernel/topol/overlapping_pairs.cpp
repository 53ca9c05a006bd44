#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/boxtree/box_tree.h"
#include "kernel/topol/boxes.h"
#include "kernel/topol/relation.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Topol {

int RelateOverlappingPairs(const std::set<int>& topols, Relation& relation) {
  BoxTree tree(BehaviourInEffect());
  for (const MX_TOPOL_t topol : topols) {
    MX_BOX_t box;
    if (FindBox(topol, box) == MX_ERROR_none) tree.Insert(topol, box);
  }
  std::vector<int> overlapping;
  for (const MX_TOPOL_t topol : topols) {
    tree.FindOverlapsOfItem(topol, overlapping, kLinearResolution);
    for (const MX_TOPOL_t other : overlapping) {
      if (relation.Relate(other, topol) == Relation::kStop) return MX_ERROR_none;
    }
    tree.Remove(topol);  // so that no pair is offered from both sides
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Topol
