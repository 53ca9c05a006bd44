// The fixes of the faults that the kernel's geometry check finds in the surface of a face.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/fault_record.h"

namespace mendrix {

// The surfaces that successful fixes make stay the model's; the fixer only lists them.
struct FaceSurfFaultFixer {
  FaceSurfFaultFixer(MX_SURF_t surf, MX_ENTITY_t owningTopol, int version, double tolerance,
                     double angularTolerance, bool useRepairTolerance, double repairTolerance,
                     bool suppressSurfModification, bool removeDiscontinuity, bool onAllFaces,
                     bool cleanNominalGeom)
      : geometry(surf),
        owner(owningTopol),
        replaceOnAllFaces(onAllFaces),
        tolerance(tolerance),
        tightTolerance(0.33 * tolerance),
        angularTolerance(angularTolerance),
        useRepairTolerance(useRepairTolerance),
        repairTolerance(repairTolerance),
        behaviourVersion(version),
        suppressSurfModification(suppressSurfModification),
        removeDiscontinuity(removeDiscontinuity),
        cleanNominalGeom(cleanNominalGeom) {}

  MX_SURF_t geometry;
  std::vector<int> newSurfaces;
  MX_ENTITY_t owner;  // the face (or edge) whose surface it is; 0 for none
  bool replaceOnAllFaces;
  FaultRecord fault;
  double tolerance;
  double tightTolerance;
  double angularTolerance;
  bool useRepairTolerance;
  double repairTolerance;
  int behaviourVersion;
  bool suppressSurfModification;
  bool removeDiscontinuity;
  bool cleanNominalGeom;
};

// Stores the fault in the fixer and fixes it by its token; whether it was fixed.
bool FixFaceSurfFault(FaceSurfFaultFixer& fixer, const FaultRecord& fault);

}  // namespace mendrix
