// Sewing in one line.
#pragma once

#include <vormel/sewing.h>

#include "support/queries.h"

namespace support {

struct SewProblem {
  MX_SEW_PROBLEM_t kind;
  Tags entities;
};

// The code is recorded and not checked, so a test can expect a refusal; look at it before the
// lists.
struct Sewn {
  MX_ERROR_t code = MX_ERROR_none;
  Tags bodies, unsewn;
  std::vector<SewProblem> problems;
};

Sewn Sew(const Tags& sheets, double tolerance,
         const MX_BODY_sew_bodies_o_t& options = MX_BODY_sew_bodies_o_defaults);

}  // namespace support
