// The limits that output puts on the form of B-curves and B-surfaces, and imposing them.
#pragma once

#include <mendrix/preprocess.h>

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

// Null options give the defaults.
RepConstraintRecord& CopyRepConstraintOptions(RepConstraintRecord& record,
                                              const MND_GEOM_rep_constraints_o_t* options,
                                              int conversionMode);

}  // namespace mendrix
