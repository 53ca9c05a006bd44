// Faults of the kernel's entity checks gathered into groups of related entities, for the repair
// passes of a clean that work on groups.
#pragma once

#include <map>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/check.h>
#include <vormel/mesh.h>

#include "kernel/fault_record.h"

namespace mendrix {

struct FaultGroup {
  FaultGroup() {
    faults.reserve(8);
    entities.reserve(8);
  }
  void AddFault(const FaultRecord& fault) { faults.push_back(fault); }
  void AddEntity(int entity) { entities.push_back(entity); }
  // The faces of the group's entities, sorted by identifier, each once.
  void AskFaces(std::vector<int>& faces) const;

  std::vector<FaultRecord> faults;
  std::vector<int> entities;  // in the order in which the grouping met them
};

class EntityFaultCollector {
 public:
  // Takes the entities (edges and faces) over; `entities` is left empty.
  EntityFaultCollector(std::vector<int>& entities, int version);

  // The faults of the entities' checks, grouped. `facetQuality` may be null. Entities whose checks
  // fail give nothing.
  std::vector<FaultGroup> CollectEntityFaults(const MND_BODY_facet_quality_o_t* facetQuality);

  // The entity's kernel identifier; 0 when the kernel cannot give one.
  int IdentifierOf(int tag);

 private:
  std::vector<int> entities_;
  int version_;
  std::map<int, int> identifiers_;
};

// The mesh tolerances of the caller's facet quality, shared by the search for mesh defects and
// their repair: the degenerate and slit tolerances, the height tolerance where foldovers are
// treated, and the slit and height tolerances raised to the degenerate one.
void ApplyFacetQualityTolerances(const MND_BODY_facet_quality_o_t& quality,
                                 MX_MESH_tolerances_t& limits);

}  // namespace mendrix
