// Measuring stored test points against the model as it is now.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include <mendrix/fidelity.h>
#include <vormel/range.h>

#include "core/inspect/fidelity_attrib.h"

namespace mendrix {

// What a check call keeps from one topology to the next.
struct FidelityCheck {
  // A test point is faithful within this distance of the model, with a slack of 1e-8.
  double tolerance = 1e-6;
  MND_BODY_find_infidelity_t find_infidelity = MND_BODY_find_infidelity_first;
  bool ignore_missing_info = true;

  // Each application entity is measured once, at the first topology that carries it.
  std::set<int> checkedIds;
  int infidelityCount = 0;
  std::vector<MND_BODY_check_fidelity_r_t> infidelities;
  // With MND_BODY_find_infidelity_worst: the one record, and its deviation.
  std::optional<std::size_t> worstRecord;
  double greatestDeviation = 0.0;
  FidelityOwnerIndex owners;
};

// Measures the information on one topology and on every topology of its body that carries the same
// application entity, and records what `check` asks for. With `runKernelChecks`, an entity whose
// topologies check clean is measured against them, boundaries included; otherwise against their
// bare geometry. MND_ERROR_kernel_mild when the topologies cannot be gathered or a measurement
// fails.
int CheckFidelityOfTopols(FidelityCheck& check, MX_TOPOL_t topology, bool runKernelChecks);

// Each records the unfaithful points in `record`, and stops at the first with `firstOnly`. False
// when a topology has no geometry or a distance cannot be found.
bool CheckTestPointsOnTopols(FidelityInfoRecord& record, double tolerance, bool firstOnly);
bool CheckTestPointsOnGeometry(FidelityInfoRecord& record, double tolerance, bool firstOnly);

// Whether a point that lies off the record's geometry lies within a tolerant vertex of its edges
// instead, near the curve position that the range found.
bool IsDeviationAtTolerantVertex(const FidelityInfoRecord& record, const MX_VECTOR_t& point,
                                 const MX_RANGE_record_t& range, double tolerance);

// The point of a vertex, the curve along which an edge is measured, the surface of a face; 0 when
// there is none or for another class.
MX_GEOM_t AskTopolGeometry(MX_TOPOL_t topology);

}  // namespace mendrix
