// Optimising a solid of spline faces must cost in proportion to its faces.
#include <mendrix/optimise.h>

#include "block_ring.h"
#include "figure.h"

namespace {

constexpr double kTurn = 0.7;  // no two faces in one plane

double SecondsToOptimise(int segments) {
  MX_BODY_t body = 0;
  return bench::SecondsInNewSessions(
      [&] { body = support::AsSplines(bench::BlockRing(segments, kTurn)); },
      [&] {
        const MND_TOPOL_optimise_o_t options = MND_TOPOL_optimise_o_defaults;
        const MX_TOPOL_t topols[] = {body};
        MND_TOPOL_optimise_r_t results{};
        if (MND_TOPOL_optimise(1, topols, &options, &results) == 0)
          MND_TOPOL_optimise_r_f(&results);
      });
}

// A ring of turned blocks whose planes and lines are all given as splines: 80 faces, then 800.
const bench::Figure kOptimise("optimise a body of spline faces, 10 times the faces",
                              bench::AtMost(13),
                              [] { return SecondsToOptimise(200) / SecondsToOptimise(20); });

}  // namespace
