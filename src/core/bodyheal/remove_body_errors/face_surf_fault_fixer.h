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

  // Whether the owner is a face.
  bool OwnerIsFace() const;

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

// Puts the surface on the owner face, and with `allFaces` on every face of the owner's surface,
// each face keeping its side unless `skipSenseCheck` takes the new surface to run as the old. All
// or nothing: after a failure the surface is deleted unless something uses it. False unless the
// owner is a face.
bool ReplaceSurfOnFaces(FaceSurfFaultFixer& fixer, MX_SURF_t surf, bool allFaces,
                        bool skipSenseCheck);
// Moves what was built on the old geometry onto the new: the fin curves in its parameter space, and
// the precisions of the edges on its intersection curves. All or nothing.
bool RepairPrecisionsOfGeomOwners(FaceSurfFaultFixer& fixer, MX_GEOM_t old, MX_GEOM_t replacement);
// An exact B-surface of the B-surface over the box; false, leaving none, when the kernel can only
// approximate it.
bool MakeExactBSurf(FaceSurfFaultFixer& fixer, MX_BSURF_t bsurf, const MX_UVBOX_t& box,
                    double tolerance, MX_SURF_t& exact);
// A copy of the B-surface without its tangent discontinuities, or the surface itself when it has
// none.
bool RemoveBSurfG1Discontinuities(FaceSurfFaultFixer& fixer, MX_BSURF_t bsurf, MX_BSURF_t& smooth);

}  // namespace mendrix
