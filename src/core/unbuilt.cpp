// Calls into code that does not exist yet. Each changes nothing and gives its own
// failure result, so its callers take the path they would take after a failed repair.

#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/remove_body_errors/face_fix_support.h"
#include "core/bodyheal/remove_body_errors/face_surf_fault_fixer.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/simplify/body_simplify_data.h"
#include "kernel/codes.h"

namespace mendrix {

bool RemoveBodyErrors::ClassifyCoincidentPair(MX_FACE_t, MX_FACE_t, const MX_VECTOR_t&,
                                              ChordTreeCache&, EdgePairFractionCache&, int&) {
  return false;
}

bool RemoveBodyErrors::GroupCoincidentFaces(WeightedGraph&, std::vector<CoincidentGroup>& groups,
                                            std::vector<std::set<std::uint64_t>>& groupPairKeys) {
  groups.clear();
  groupPairKeys.clear();
  return true;
}

bool RemoveBodyErrors::OffsetCoincidentFaceSet(const std::set<int>&, std::set<int>&,
                                               FaceCheckStateCache&, WeightedGraph&,
                                               std::set<std::uint64_t>&, const std::set<int>&,
                                               double) {
  return false;
}

bool GrowSmoothFaceSet(const std::vector<int>& seeds, const std::set<int>&, std::set<int>& grown,
                       FacetTreeCache&, FaceAreaCache&, TopolBoxCache&) {
  grown = {seeds.begin(), seeds.end()};
  return false;
}

bool ChainCoincidentEdges(const std::set<int>&, int, std::vector<std::vector<int>>& chains,
                          std::vector<ChainSides>& sides) {
  chains.clear();
  sides.clear();
  return true;
}

void DeleteCoincidentShells(const CoincidentGroup&, TopolBoxCache&) {}

}  // namespace mendrix
