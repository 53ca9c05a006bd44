// MND_BODY_heal_and_sew: sheets are healed one by one, sewn into as few bodies as can be, their
// holes filled and closed sheets made solid; each returned body comes with the sewing faults that
// remain on it and the faults that the body check still finds.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include <mendrix/clean.h>

#include "api/operation.h"
#include "kernel/body/sewing.h"

namespace mendrix {

class VHL_BodyHealAndSew final : public VHL_API {
 public:
  explicit VHL_BodyHealAndSew(Caller caller);
  // Frees the fault records of the latest sewing. Deletes no body, and leaves the returned arrays
  // to the caller.
  ~VHL_BodyHealAndSew();

  int CheckOptions(int nBodies, const MX_BODY_t* bodies, double tolerance,
                   const MND_BODY_heal_and_sew_o_t* options);
  // After a run that returned 0. Both arrays are in kernel memory and belong to the caller: one
  // MND_BODY_fault_list_r_f per fault list, then MX_MEMORY_free of each array.
  int Output(int& nBodies, MX_BODY_t*& bodies, MND_BODY_fault_list_r_t*& faultLists);

  bool PrepareRollback() override;
  MX_ENTITY_t GetTargetEntity() const override;
  MX_PMARK_t GetSharedPmark() const override;

  // The tolerance at which each sheet is cleaned before sewing, for a sewing tolerance.
  double SheetCleanTolerance() const;

  // Healing each sheet before sewing.
  int HealSheets(double sheetTolerance, std::vector<int>& healed);
  void FillCleanSheetOptions(MND_BODY_clean_sheet_o_t& options, double sheetTolerance,
                             MX_PMARK_t mark) const;
  bool IsDiscardableSheet(MX_BODY_t body) const;

  // Taking out of `bodies` each body whose faces lie on those of another one.
  bool SeparateDuplicateBodies(std::vector<int>& bodies, double tolerance,
                               std::vector<int>& duplicates) const;

  // Filling the holes that sewing leaves.
  void FillHoles();
  bool IsSliverEdgeLoop(const std::vector<int>& edges, double width) const;
  bool IsPlanarHole(const std::vector<int>& edges) const;

  // The returned bodies and their fault lists.
  int BuildFaultList();

  // Sewing.
  int SewBodies(std::vector<int> healed, double duplicateTolerance);
  bool SewHealedSheets(std::vector<int> healed, double duplicateTolerance);
  void SplitOffAllSliverBodies(const std::vector<int>& bodies, double tolerance,
                               std::vector<int>& slivers, std::vector<int>& others) const;
  void ClassifyByBodyCheck(const std::vector<int>& bodies, std::vector<int>& clean,
                           std::vector<int>& faulty, std::vector<int>& grave) const;
  int SewManifold(std::vector<int> bodies, double tolerance, bool allowGeneral,
                  MX_SEW_DUPLICATES_t sewToken, std::vector<int>& sewn, std::vector<int>& unsewn,
                  std::vector<SewProblemGroup>& faults) const;
  static bool SameSewFaults(const std::vector<SewProblemGroup>& a,
                            const std::vector<SewProblemGroup>& b);
  static void FreeSewFaults(std::vector<SewProblemGroup>& faults);
  bool ResewTracked(std::vector<int>& bodies);
  bool SewWithToleranceLadder(const std::vector<int>& bodies, const std::vector<int>& slivers,
                              const std::vector<int>& faulty, MX_SEW_DUPLICATES_t sewToken);
  int SewProtected(std::vector<int> bodies, std::vector<double> ladder,
                   MX_SEW_DUPLICATES_t sewToken, std::vector<int>& sewn, std::vector<int>& unsewn,
                   std::vector<SewProblemGroup>& faults) const;
  void DeleteSliverBodies(std::vector<int>& bodies, double width) const;
  int CountNarrowFaces(MX_BODY_t body, double width) const;

  // Knitting and regrouping while sewing leaves gaps.
  struct GapEdgePair {
    MX_EDGE_t first = MX_ENTITY_null;
    MX_EDGE_t second = MX_ENTITY_null;  // 0 where the first bounds a sliver face
    double width = 0.0;
  };
  struct ClosestGapEdge {
    MX_EDGE_t edge = MX_ENTITY_null;
    double distance = 0.0;
  };
  void KnitGapEdges(std::vector<int>& bodies, const std::vector<SewProblemGroup>& faults) const;
  bool FindGapEdgePair(const SewProblemGroup& fault, GapEdgePair& pair) const;
  bool FindClosestGapEdge(const SewProblemGroup& fault, double width, MX_EDGE_t edge,
                          ClosestGapEdge& closest) const;
  static bool FindEdgeAcrossSliver(MX_FACE_t face, double width, MX_EDGE_t edge, MX_EDGE_t& across);
  static double MaxEdgeVertexPrecision(MX_EDGE_t edge);
  void CollectGapBodySets(const std::vector<SewProblemGroup>& faults, std::set<int>& unionSet,
                          std::vector<std::set<int>>& gapSets) const;
  void GroupBodiesByGaps(const std::vector<int>& bodies, const std::vector<SewProblemGroup>& faults,
                         std::vector<std::set<int>>& groups) const;
  static bool SetsIntersect(const std::set<int>& a, const std::set<int>& b);
  bool SewGroups(const std::vector<std::set<int>>& groups, std::vector<int>& bodies) const;

 private:
  int Run() override;
  void LogOptions(int nBodies, const MX_BODY_t* bodies, double tolerance) const;

  int nInputBodies_ = 0;
  const MX_BODY_t* inputBodies_ = nullptr;  // the caller's
  int sewMode_ = 1;
  MX_SEW_DUPLICATES_t sewToken_ = MX_SEW_DUPLICATES_keep;
  double tolerance_ = 1e-6;
  double duplicateTolerance_ = 1e-6;
  std::unique_ptr<MND_BODY_heal_and_sew_o_t> options_;
  std::vector<int> workingBodies_;
  bool deletesCopies_ = false;  // of the caller's bodies, until the output hands the work over
  std::vector<SewProblemGroup> sewFaults_;
  std::vector<int> resultBodies_;
  MX_BODY_t* outBodies_ = nullptr;
  MND_BODY_fault_list_r_t* outFaultLists_ = nullptr;
  int behaviourVersion_ = 0;
};

}  // namespace mendrix
