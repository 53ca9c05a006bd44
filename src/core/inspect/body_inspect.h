// MND_BODY_inspect: the faults of a body, found by the kernel's checks in a fixed order of stages,
// without changing the body.
#pragma once

#include <set>
#include <vector>

#include <mendrix/inspect.h>
#include <vormel/check.h>

#include "api/operation.h"
#include "core/inspect/inspect_checks.h"
#include "kernel/fault_record.h"

namespace mendrix {

class VHL_BodyInspect final : public VHL_API {
 public:
  explicit VHL_BodyInspect(Caller caller) : VHL_API(caller) {}

  // Copies, journals and checks the options; an unknown layout gives MND_ERROR_bad_value.
  int CheckOptions(MX_BODY_t body, const MND_BODY_inspect_o_t* options);
  // Hands the faults to the caller in kernel memory; none is a null array.
  int Output(int& nFaults, MND_inspect_fault_t*& faults) const;

  MX_ENTITY_t GetTargetEntity() const override { return body_; }

  // Write the release whose checks inspection imitates into a check record.
  static void SelectBodyCheckToken(MX_BODY_check_o_t& record) { SelectCheckToken(record); }
  static void SelectEdgeCheckToken(MX_EDGE_check_o_t& record) { SelectCheckToken(record); }
  static void SelectFaceCheckToken(MX_FACE_check_o_t& record) { SelectCheckToken(record); }

 private:
  static void SelectCheckToken(auto& record) { record.behaviour = InspectCheckBehaviour(); }

  // What the stages of one run share.
  struct Progress {
    // Lowered by every fault that a stage after the first is told of; whole stages are skipped
    // once it is used up.
    int remaining = 0;
    // Edges whose curve or fins have been reported.
    std::set<int> reportedEdges;
    // Faces next to something already reported.
    std::set<int> coveredFaces;
  };

  int Run() override;
  int RunStages();
  bool CopyOptions(const MND_BODY_inspect_o_t* options);
  // The code with which the arguments are refused, or 0.
  int ArgumentRefusal(MX_BODY_t body) const;
  int CollectEntities();

  // Appends under the limit on the faults. AddFault records an entity whose check failed, or for
  // entity1 0 the one that the thread's last kernel error names; false if that cannot be asked.
  void AddFaultRecord(const MND_inspect_fault_t& fault);
  bool AddFault(MX_ENTITY_t entity1, MX_ENTITY_t entity2);
  // Converts and appends the faults in order.
  int AddConverted(const std::vector<FaultRecord>& faults);
  // After a check of `entity` failed with `code`: 0 when it is recorded as a fault (from 32.1.1),
  // else `code`.
  int RecordFailure(MX_ENTITY_t entity, int code);

  // The stages, in the order in which Run calls them.
  int CheckBody(bool& found);
  int CheckPartGeometry(Progress& progress);
  int CheckNominalGeometry(Progress& progress);
  int CheckEdgeCurves(Progress& progress);
  int CheckTolerantEdgeCurves(MX_EDGE_t edge, Progress& progress, std::set<int>& reportedGeometry,
                              std::set<int>& seenEntities);
  int CheckExactEdgeCurve(MX_EDGE_t edge, Progress& progress, std::set<int>& reportedGeometry,
                          std::set<int>& seenEntities);
  int CheckFaceSurfaces(Progress& progress);
  int CheckDependentGeometry(Progress& progress);
  int CheckEdges(Progress& progress);
  int CheckFaces(Progress& progress);
  int CheckBodyFallback(Progress& progress);
  int CheckFaceClashes(Progress& progress);
  int CheckFacePair(MX_FACE_t first, MX_FACE_t second, MX_FACE_check_pair_o_t& options,
                    Progress& progress);
  int CheckFacesSharingVertices(Progress& progress);
  int CheckFacesWithOverlappingBoxes(Progress& progress);

  // The faults of an edge's curve, else of the trimmed curve that owns it on the edge.
  int CheckEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, bool thorough, int remaining,
                     std::vector<FaultRecord>& faults, MX_GEOM_t& faultyGeometry);
  // Appends the faults of a curve unless they were reported before; false ends the stage.
  enum class OnConversionFailure { kSkipFault, kEndStage };
  int AddCurveFaults(const std::vector<FaultRecord>& faults, MX_GEOM_t faultyGeometry,
                     OnConversionFailure onFailure, Progress& progress,
                     std::set<int>& reportedGeometry, std::set<int>& seenEntities);

  void LogOptions(MX_BODY_t body, const MND_BODY_inspect_o_t* options) const;
  void LogResults(int nFaults, const MND_inspect_fault_t* faults) const;

  MX_BODY_t body_ = MX_ENTITY_null;
  MND_BODY_inspect_o_t options_ = MND_BODY_inspect_o_defaults;
  std::set<int> edges_;
  std::set<int> faces_;
  std::vector<MND_inspect_fault_t> faults_;
  // Reported after the main list, and never limited.
  std::vector<MND_inspect_fault_t> nominalFaults_;
  int maxFaults_ = 0;
  int version_ = 0;
  // Geometry is checked thoroughly from release 31.0.
  bool geomCheckFlag_ = false;
};

}  // namespace mendrix
