// The search for the narrowest rounding of a crease that stays within the tolerance.
#pragma once

namespace mendrix {

// Levels run from 1 (the widest rounding) to 100; the search tends to the smallest level that
// passes.
struct RepairLevelSearch {
  int level = 1;
  int low = 1;
  int high = 100;
  bool accepted = false;       // the verdict on `level`, set by the caller before each step
  bool finalAccepted = false;  // whether the level where the search ends passes
  bool found = false;          // whether any level has passed
};

// Moves to the next level to try; false when the search is over. A passing level ends it when it is
// the first one tried or a passing level was found before; after a pass the search narrows towards
// lower levels, and a failure after a pass goes back to the last level that passed.
bool NextRepairLevel(RepairLevelSearch& search);

}  // namespace mendrix
