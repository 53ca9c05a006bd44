// The limits that output puts on the form of B-curves and B-surfaces, and imposing them.
#pragma once

#include <mendrix/preprocess.h>
#include <vormel/types.h>

namespace mendrix {

// The conversion mode under which surfaces are converted with the kernel's other option tokens.
inline constexpr int kAlternateTokensConversionMode = 2;

struct RepConstraintRecord {
  double tolerance = 1e-6;
  bool imposeClamping = false;
  bool fullyExplicit = false;
  bool degreeBounded = false;
  int lowestDegree = 1;
  int highestDegree = 32;
  bool weightsBounded = false;
  double lowestWeight = -1000.0;
  double highestWeight = 1000.0;
  int conversionMode = 0;  // chosen by output preprocessing
};

inline int AskConversionMode(const RepConstraintRecord& constraints) {
  return constraints.conversionMode;
}

// Null options give the defaults.
RepConstraintRecord& CopyRepConstraintOptions(RepConstraintRecord& record,
                                              const MND_GEOM_rep_constraints_o_t* options,
                                              int conversionMode);

// Clamps the knots of a B-curve or B-surface, brings its degrees within bounds and, for a
// B-surface, its weights, as the record asks. Clamping is done in place; the other steps may give a
// copy, and the copies that a later step replaces are deleted. A step that cannot be done leaves
// the geometry as it was, so this never fails; the given geometry is never deleted.
MX_GEOM_t ApplyRepresentationConstraints(const RepConstraintRecord& constraints, MX_GEOM_t geom);

// The geometry with its degrees within bounds: itself where they are, or where the bounds are off
// or it is no B-curve or B-surface; else the kernel's change, a copy when a degree was lowered. 0
// when that fails or the class cannot be asked.
MX_GEOM_t ApplyDegreeBounds(const RepConstraintRecord& constraints, MX_GEOM_t geom);

// True also when the degrees cannot be asked.
bool IsWithinDegreeBounds(const RepConstraintRecord& constraints, MX_GEOM_t geom);

}  // namespace mendrix
