// The passes over groups of entity faults: each hands on what it did not repair, together with
// the fresh faults of what it changed.

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/body/topology.h"
#include "kernel/face/queries.h"

namespace mendrix {
namespace {

using Pass = std::vector<FaultGroup> (RemoveBodyErrors::*)(std::vector<FaultGroup>&,
                                                           std::vector<int>&);

// The faults of the changed entities, then the groups that the pass left.
std::vector<FaultGroup> Refreshed(std::vector<int> changed, std::vector<FaultGroup> left,
                                  int version) {
  EntityFaultCollector collector(changed, version);
  std::vector<FaultGroup> groups = collector.CollectEntityFaults(nullptr);
  groups.insert(groups.end(), std::make_move_iterator(left.begin()),
                std::make_move_iterator(left.end()));
  return groups;
}

}  // namespace

void RemoveBodyErrors::RunEntityRepairPasses() {
  if (!IsVersionAtLeast(behaviourVersion, Release(34, 0, 1))) return;
  std::vector<int> faces;
  std::vector<int> meshFaces;
  if (ToMXApi::Body::AskFacesVector(body, faces) == MX_ERROR_none) {
    for (const MX_FACE_t face : faces) {
      MX_CLASS_t surfClass = 0;
      if (ToMXApi::Face::AskSurfClass(face, surfClass) == MX_ERROR_none &&
          surfClass == MX_CLASS_mesh) {
        meshFaces.push_back(face);
      }
    }
  }
  EntityFaultCollector collector(meshFaces, behaviourVersion);
  std::vector<FaultGroup> groups;
  std::vector<int> changed;
  const auto run = [&](Pass pass) {
    changed.clear();
    std::vector<FaultGroup> left = (this->*pass)(groups, changed);
    groups = Refreshed(changed, std::move(left), behaviourVersion);
  };
  if (IsVersionAtLeast(behaviourVersion, Release(35, 0, 0))) {
    groups = collector.CollectEntityFaults(options->facet_quality_options);
    run(&RemoveBodyErrors::FixMeshDefects);
    run(&RemoveBodyErrors::RepairEdgeCurveFaults);
    run(&RemoveBodyErrors::RepairEdgeCheckFaults);
  } else {
    groups = collector.CollectEntityFaults(nullptr);
  }
  run(&RemoveBodyErrors::RepairGroupEdges);
  run(&RemoveBodyErrors::FixMeshDefectsByFace);
  // The last pass: its leftovers and the fresh faults of its changes are what stays unfixed.
  run(&RemoveBodyErrors::RepairFinFaceFaults);
  if (!reportFaults) return;
  for (const FaultGroup& group : groups) AddUnfixedFaults(group.faults, false, 0);
}

}  // namespace mendrix
