#include <vormel/edge_geometry.h>

#include "capi/call.h"
#include "capi/values.h"
#include "topology/domain/shapes.h"
#include "topology/measure/deviation.h"
#include "topology/measure/dihedral.h"

using namespace standin;

namespace {

// Normals that are found through feet on a surface are no better than this.
constexpr double kSmoothnessNoise = 1e-9;

std::vector<SideBySide> StretchesOf(const Path& first, const Path& second) {
  const bool isSame =
      first.edge == second.edge && (first.fin == second.fin || !first.fin || !second.fin);
  return isSame ? std::vector<SideBySide>{} : FindSideBySide(first, second);
}

void HandOutGaps(const std::vector<Gap>& gaps, int* count, double** widths, MX_VECTOR_t** onFirst,
                 MX_VECTOR_t** onSecond) {
  std::vector<double> values;
  std::vector<MX_VECTOR_t> first, second;
  for (const Gap& gap : gaps) {
    values.push_back(gap.Width());
    first.push_back(ToC(gap.first));
    second.push_back(ToC(gap.second));
  }
  HandOut(values, count, widths);
  HandOut(first, onFirst);
  HandOut(second, onSecond);
}

}  // namespace

MX_ERROR_t MX_EDGE_find_end_tangents(MX_EDGE_t edge, MX_VECTOR_t* start, MX_VECTOR_t* start_tangent,
                                     MX_VECTOR_t* end, MX_VECTOR_t* end_tangent) {
  return Call(__func__, [&] {
    const CurveUse use = Edge(edge).Geometry();
    Require(static_cast<bool>(use), MX_ERROR_missing_geometry, edge);
    SetOptional(start, OutVector(use.Start()));
    SetOptional(start_tangent, OutVector(use.Tangent(use.StartParam())));
    SetOptional(end, OutVector(use.End()));
    SetOptional(end_tangent, OutVector(use.Tangent(use.EndParam())));
  });
}

MX_ERROR_t MX_EDGE_is_smooth(MX_EDGE_t edge, double angle, MX_LOGICAL_t* is_smooth) {
  return Call(__func__, [&] {
    const double limit = std::max(InTolerance(angle), kSmoothnessNoise);
    Out(is_smooth) = Edge(edge).FinCount() == 2 && LargestDihedralAngle(Edge(edge)) <= limit;
  });
}

MX_ERROR_t MX_EDGE_find_deviation(MX_EDGE_t first, MX_EDGE_t second, int n_samples, int* n_points,
                                  double** deviations, MX_VECTOR_t** first_positions,
                                  MX_VECTOR_t** second_positions) {
  return Call(__func__, [&] {
    Require(n_samples > 0, MX_ERROR_bad_argument);
    const Path a = PathOf(first);
    const Path b = PathOf(second);
    std::vector<Gap> gaps;
    for (const SideBySide& stretch : StretchesOf(a, b)) {
      for (const Gap& gap : SpreadGaps(a, b, stretch, n_samples)) gaps.push_back(gap);
    }
    HandOutGaps(gaps, n_points, deviations, first_positions, second_positions);
  });
}

MX_ERROR_t MX_EDGE_find_deviation_2(MX_EDGE_t first, MX_EDGE_t second,
                                    const MX_EDGE_find_deviation_o_t*,
                                    MX_EDGE_find_deviation_r_t* results) {
  return Call(__func__, [&] {
    Out(results) = {};
    std::vector<MX_EDGE_deviation_t> records;
    for (const SideBySide& stretch : StretchesOf(PathOf(first), PathOf(second))) {
      MX_EDGE_deviation_t& record =
          records.emplace_back(MX_EDGE_deviation_t{.first_interval = ToC(stretch.firstParams),
                                                   .second_interval = ToC(stretch.secondParams)});
      HandOutGaps(stretch.gaps, &record.n_points, &record.deviations, &record.first_positions,
                  &record.second_positions);
    }
    HandOut(records, &results->n_records, &results->records);
  });
}

MX_ERROR_t MX_EDGE_find_deviation_r_f(MX_EDGE_find_deviation_r_t* results) {
  return Call(__func__, [&] {
    for (int i = 0; i < In(results).n_records; ++i) {
      MX_EDGE_deviation_t& record = results->records[i];
      Release(record.deviations, record.first_positions, record.second_positions);
    }
    Release(results->records);
    results->n_records = 0;
  });
}
