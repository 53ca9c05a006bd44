// The verdict of the full body check, for tests that end with a clean body.
#pragma once

#include "kernel/body/checks.h"
#include "support/kernel_test.h"

namespace support {

inline int FaultCount(MX_BODY_t body) {
  int count = 0;
  EXPECT_OK(mendrix::ToMXApi::Body::CountFaults(body, count));
  return count;
}

}  // namespace support
