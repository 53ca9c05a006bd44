// The growth with size of body simplification, the library's recognisers doing all the work.
#include <mendrix/simplify.h>
#include <vormel/memory.h>
#include <vormel/standin.h>

#include "figure.h"
#include "support/builders.h"

namespace {

// A spline copy of a plate with the holes, in a new session each time, so that nothing is cached.
double SecondsToSimplify(int holeCount) {
  MX_BODY_t plate = 0;
  return bench::SecondsInNewSessions(
      [&] {
        MX_STANDIN_set_simplification(MX_LOGICAL_false);
        plate = support::AsSplines(support::DrilledPlate(holeCount));
      },
      [&] {
        const MND_BODY_simplify_geom_o_t options = MND_BODY_simplify_geom_o_defaults;
        int count = 0;
        MX_GEOM_t* made = nullptr;
        MND_BODY_simplify_geom(plate, &options, &count, &made);
        if (made != nullptr) MX_MEMORY_free(made);
      });
}

const bench::Figure kSimplification("body simplification, 10 times the holes", bench::AtMost(15),
                                    [] { return SecondsToSimplify(200) / SecondsToSimplify(20); });

}  // namespace
