// MND_BODY_simplify_geom: the body's sliver faces go, the kernel simplifies what it can, then face
// surfaces, blends, edge curves and SP-curves are simplified in place, and every new geometry is
// listed.
#pragma once

#include <memory>

#include <mendrix/simplify.h>

#include "api/operation.h"
#include "core/simplify/body_simplify_data.h"
#include "core/simplify/geom_simplifier.h"

namespace mendrix {

struct RepConstraintRecord;

class VHL_BodySimplifyGeom final : public VHL_API {
 public:
  explicit VHL_BodySimplifyGeom(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}

  // Output preprocessing hands in constraints that every new face surface must meet.
  int CheckOptions(MX_BODY_t body, const MND_BODY_simplify_geom_o_t* options,
                   const RepConstraintRecord* constraints);
  // The new geometry in one kernel array, the kernel's own first; the array is left alone when
  // there is none.
  int Output(int* count, int** array) const;

  MX_ENTITY_t GetTargetEntity() const override;
  MX_PMARK_t GetSharedPmark() const override;

 private:
  int Run() override;

  std::unique_ptr<MND_BODY_simplify_geom_o_t> options_;
  std::unique_ptr<BodySimplifyGeomData> data_;
  std::unique_ptr<VHL_GeomSimplifier> simplifier_;
  int version_ = 0;
};

// The two steps of a run after the kernel's own simplification.
bool SimplifySurfacesAndBlends(BodySimplifyGeomData& data);
bool SimplifyEdgeCurves(BodySimplifyGeomData& data);

}  // namespace mendrix
