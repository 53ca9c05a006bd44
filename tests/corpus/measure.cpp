// Whether each solid arrives in the stand-in with the area and volume that Open CASCADE finds.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corpus/command.h"
#include "support/measures.h"
#include "support/queries.h"

namespace corpus {
namespace {

// Bounds the area and the volume error alike, inclusively; the summary's "within 0.1%" is fixed
// text, so the two have to change together.
constexpr double kAllowedError = 1e-3;
// Edges with a precision above this fill the "tolerant" column; the count plays no part in the
// verdict.
constexpr double kExactPrecision = 5e-9;

// A solid without faces measures 0 on both sides.
double RelativeError(double value, double reference) {
  // The equality test comes first because 0 / 0 would give NaN, which fails every bound. The sign
  // is kept: 1.002 against 1 gives about +2e-3, too large an area or volume.
  return value == reference ? 0 : value / reference - 1;
}

// A solid that doesn't load counts as not agreeing, and returns before its row is printed.
bool MeasureOne(const support::CorpusSolid& solid) {
  std::optional<MX_BODY_t> body;
  const double loading = Timed([&] { body = TryLoad(solid); });
  if (!body) return false;

  double area = 0, volume = 0;
  const double measuring = Timed([&] {
    area = support::Area(*body);
    volume = support::Volume(*body);
  });
  const double areaError = RelativeError(area, support::ReferenceArea(solid));
  const double volumeError = RelativeError(volume, support::ReferenceVolume(solid));
  const bool agrees =
      std::abs(areaError) <= kAllowedError && std::abs(volumeError) <= kAllowedError;

  const support::Tags edges = support::Edges(*body);
  const auto tolerant = std::ranges::count_if(
      edges, [](MX_EDGE_t edge) { return support::Precision(edge) > kExactPrecision; });
  std::printf("%-32s %5zu %5zu %8td %+11.1e %+11.1e %7.3f %9.3f%s\n", solid.name.c_str(),
              support::Faces(*body).size(), edges.size(), tolerant, areaError, volumeError, loading,
              measuring, agrees ? "" : "  differs");
  return agrees;
}

const Command kMeasure("measure", "compares areas and volumes with Open CASCADE's",
                       [](Solids solids) {
                         std::printf("%-32s %5s %5s %8s %11s %11s %7s %9s\n", "solid", "faces",
                                     "edges", "tolerant", "area error", "vol. error", "load s",
                                     "measure s");
                         // The count calls MeasureOne on each solid, which prints its row, so the
                         // header has to be printed first.
                         const auto agreeing = std::ranges::count_if(solids, MeasureOne);
                         std::printf("within 0.1%%: %td of %zu\n", agreeing, solids.size());
                         return agreeing == std::ssize(solids) ? 0 : 1;
                       });

}  // namespace
}  // namespace corpus
