// Sewing must cost in proportion to the sheets.
#include "figure.h"
#include "support/builders.h"
#include "support/sewing.h"

namespace {

// A floor of square tiles with gaps between them.
double SecondsToSew(int rows, int columns) {
  constexpr double kPitch = 0.01, kGap = 1e-5;
  MX_STANDIN_start();
  support::Tags tiles;
  const auto layTiles = [&] {
    if (!tiles.empty()) MX_ENTITY_delete(1, tiles.data());  // the first has absorbed the others
    tiles.clear();
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        tiles.push_back(support::RectangleSheet(kPitch - kGap, kPitch - kGap,
                                                {column * kPitch, row * kPitch, 0}));
      }
    }
  };
  const double seconds = bench::Seconds(layTiles, [&] { support::Sew(tiles, 10 * kGap); });
  MX_STANDIN_stop();
  return seconds;
}

const bench::Figure kSewing("sewing, 10 times the sheets", bench::AtMost(15),
                            [] { return SecondsToSew(100, 100) / SecondsToSew(25, 40); });

}  // namespace
