/*
 * Counts boundary contacts round faces, and runs an edge repair as a trial that is rolled back if
 * it adds contacts.
 */
#include "core/asolver/edges/boundary_contacts.h"

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "core/healutil/queries/faults_round.h"
#include "kernel/face/checks.h"

namespace mendrix {

int CountBoundaryContactsOf(const std::set<int>& faces) {
  int count = 0;
  return ToMXApi::Face::CountFaultsOfExistingFaces(faces, count, /*contactsOnly=*/true) ==
                 MX_ERROR_none
             ? count
             : -1;
}

bool RepairUnlessFacesCross(MX_EDGE_t edge, const std::function<bool()>& repair) {
  // Built before the repair runs, so that Gained has an earlier state to compare with.
  const FaultsRound round({edge}, /*contactsOnly=*/true);
  ScopedMark mark(round.Measured());
  const bool repaired = repair();
  if (!round.Gained()) return repaired;
  mark.RollBack();
  return false;
}

}  // namespace mendrix
