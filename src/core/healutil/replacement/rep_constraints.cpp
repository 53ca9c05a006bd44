#include "core/healutil/replacement/rep_constraints.h"

namespace mendrix {

RepConstraintRecord& CopyRepConstraintOptions(RepConstraintRecord& record,
                                              const MND_GEOM_rep_constraints_o_t* options,
                                              int conversionMode) {
  record = RepConstraintRecord{.conversionMode = conversionMode};
  if (!options) return record;
  record.tolerance = options->constraint_tolerance;
  record.imposeClamping = options->impose_clamping == MX_LOGICAL_true;
  record.fullyExplicit = options->fully_explicit == MX_LOGICAL_true;
  record.degreeBounded = options->degree_bounded == MX_LOGICAL_true;
  record.lowestDegree = options->degree_bounds[0];
  record.highestDegree = options->degree_bounds[1];
  record.weightsBounded = options->weights_bounded == MX_LOGICAL_true;
  record.lowestWeight = options->weights_bounds[0];
  record.highestWeight = options->weights_bounds[1];
  return record;
}

}  // namespace mendrix
