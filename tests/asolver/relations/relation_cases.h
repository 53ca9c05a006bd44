// Near-exact arrangements of analytic surfaces, and the check that a relation test corrects them.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <vormel/types.h>

#include "core/util/relations/comparators.h"
#include "support/kernel_test.h"

namespace mendrix::relation_cases {

using Surfaces = std::vector<MX_SURF_t>;
// The relation of the first surface to the others, as one test answers it.
using Relation = std::function<RelationResult(const Surfaces&, RigidTransform&)>;
// The surfaces, with the first one `error` away from where the relation holds.
using Arrangement = std::function<Surfaces(double error)>;

struct NearCase {
  const char* name;
  Relation relation;
  Arrangement make;
  double error = 5e-5;  // within the default tolerances of 1e-4
};

// Exact surfaces relate with kExact, near ones with kCorrectable; the first near surface moved by
// the answer relates with kExact again, and lies within `reach` of where it was.
void ExpectCorrectedExactly(const NearCase& near, double reach = 1e-3);

// The direction turned by `angle` about an axis at right angles to it.
MX_VECTOR_t Tilted(const MX_VECTOR_t& direction, double angle);

// Leaves the relation tolerances as they were when it was made.
class DefaultTolerances {
 public:
  DefaultTolerances() { SetASolverTolerances(1e-4, 0); }
  ~DefaultTolerances() { SetASolverTolerances(1e-4, 0); }
};

// The fixture of the relation tests: a kernel session under the default relation tolerances.
class RelationTest : public support::KernelTest {
 protected:
  DefaultTolerances tolerances_;
};

}  // namespace mendrix::relation_cases
