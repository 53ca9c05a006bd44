// The growth with size of edge healing, with every hole of a plate a hair off its place.
#include <mendrix/heal.h>
#include <vormel/tracking.h>

#include "figure.h"
#include "support/builders.h"
#include "support/damage.h"

namespace {

// A plate whose every hole is shifted across its axis, so that its edges are bad, in a new session
// each time.
double SecondsToHeal(int holeCount) {
  MX_BODY_t plate = 0;
  return bench::SecondsInNewSessions(
      [&] {
        plate = support::DrilledPlate(holeCount);
        const support::Tags faces = support::Faces(plate);
        for (std::size_t i = 6; i < faces.size(); ++i)
          support::ShiftSurface(faces[i], {2e-7, 0, 0});
      },
      [&] {
        const MND_BODY_heal_edges_o_t options = MND_BODY_heal_edges_o_defaults;
        MND_BODY_heal_edges_r_t results{};
        MX_TOPOL_track_r_t tracking{};
        MND_BODY_heal_edges(plate, &options, &results, &tracking);
        MND_BODY_heal_edges_r_f(&results);
        MX_TOPOL_track_r_f(&tracking);
      });
}

const bench::Figure kHealing("edge healing, 10 times the holes", bench::AtMost(13),
                             [] { return SecondsToHeal(200) / SecondsToHeal(20); });

}  // namespace
