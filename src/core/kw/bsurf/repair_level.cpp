/*
 * Steps a search driven by the caller's verdicts: failures climb by a third of the remaining
 * range, and a first pass leads to at most one lower try.
 */
#include "core/kw/bsurf/repair_level.h"

namespace mendrix {

bool NextRepairLevel(RepairLevelSearch& search) {
  if (search.accepted && search.found) {
    search.low = search.level;
    search.finalAccepted = true;
    return false;
  }
  if (search.accepted) {
    search.high = search.level;
    search.found = true;
    if (search.low >= search.high) return false;
    search.level = search.low + (search.high - search.low) / 3;
    return true;
  }
  if (search.found) {
    // Repeat the last level that passed: it passes again and ends the search.
    if (search.level >= search.high) return false;
    search.level = search.high;
    search.low = search.high;
    search.accepted = true;
    search.finalAccepted = true;
    return true;
  }
  search.low = search.level;
  search.finalAccepted = false;
  if (search.low >= search.high) return false;
  const int step = (search.high - search.low) / 3;
  // From 98 the step is 2 / 3 = 0, so the level goes straight to 100; adding the step would try 98
  // again.
  search.level = step < 1 ? search.high : search.low + step;
  return true;
}

}  // namespace mendrix
