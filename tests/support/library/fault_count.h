// The kernel's verdicts, for tests that end with a clean body or look at a geometry's faults.
#pragma once

#include <vector>

#include "core/kw/geom.h"
#include "kernel/body/checks.h"
#include "kernel/geom/checks.h"
#include "support/kernel_test.h"

namespace support {

inline int FaultCount(MX_BODY_t body) {
  int count = 0;
  EXPECT_OK(mendrix::ToMXApi::Body::CountFaults(body, count));
  return count;
}

// The token of each fault that the geometry's check finds, in the check's order.
inline std::vector<MX_FAULT_t> GeomFaultTokens(MX_GEOM_t geom) {
  std::vector<mendrix::FaultRecord> faults;
  EXPECT_EQ(mendrix::ToMXApi::Geom::CheckFaults(geom, faults, mendrix::kGeomCheckFaultLimit), 0);
  std::vector<MX_FAULT_t> tokens;
  for (const mendrix::FaultRecord& fault : faults) tokens.push_back(fault.token);
  return tokens;
}

}  // namespace support
