/*
 * Counts the faults of a face set on construction and counts again in Gained, so the object must
 * be built before the change and asked after it.
 */
#include "core/healutil/queries/faults_round.h"

#include <vormel/errors.h>

#include "kernel/edge/faces.h"
#include "kernel/existing.h"
#include "kernel/face/checks.h"

namespace mendrix {

FaultsRound::FaultsRound(const std::vector<int>& edges, bool contactsOnly)
    : contactsOnly_(contactsOnly) {
  for (const int edge : edges) {
    // Leaving here keeps before_ at -1, which Measured reads as not measured.
    if (ToMXApi::Edge::AskNeighbourFacesSet(edge, faces_, Existing::kKeep) != MX_ERROR_none) return;
  }
  int count = 0;
  if (ToMXApi::Face::CountFaultsOfExistingFaces(faces_, count, contactsOnly_) == MX_ERROR_none) {
    before_ = count;
  }
}

bool FaultsRound::Gained() const {
  if (!Measured()) return false;
  int after = 0;
  return ToMXApi::Face::CountFaultsOfExistingFaces(faces_, after, contactsOnly_) != MX_ERROR_none ||
         after > before_;
}

}  // namespace mendrix
