/*
 * Measures many positions against one geometry in a single kernel call and reduces the records to
 * the outputs each function wants. VisitRanges makes the call, then passes the records, in the
 * order of the positions, to a visitor that does the reducing. The visitor runs only after a
 * successful call, so on an error the outputs keep the state they were given beforehand.
 */
#include "kernel/geom/range_many.h"

#include <algorithm>

#include "kernel/collect.h"
#include "kernel/range_options.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Geom {

namespace {

// Calls visit(record, found) for each position, unless the kernel call fails.
template <class Visit>
int VisitRanges(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                const std::vector<MX_UV_t>* hints, const MX_RANGE_limits_t& limits, Visit visit) {
  const std::size_t count = positions.size();
  std::vector<MX_RANGE_guess_t> guesses;
  // The options carry no number of guesses, so a list shorter than the positions must not reach
  // the kernel. It leaves `guesses` empty, and a null pointer is passed instead.
  if (hints && hints->size() >= count) {
    for (const auto& [u, v] : *hints) guesses.push_back({MX_RANGE_guess_parameters, {u, v}});
  }
  const MX_GEOM_range_vector_many_o_t options{.o_t_version = 1,
                                              .limits = limits,
                                              .guesses = guesses.empty() ? nullptr : guesses.data(),
                                              .effort = MX_RANGE_effort_usual};
  std::vector<MX_RANGE_result_t> results(count);
  std::vector<MX_RANGE_record_t> records(count);
  if (const int code = MX_GEOM_range_vector_many(geom, CountOf(positions), positions.data(),
                                                 &options, results.data(), records.data()))
    return code;
  for (std::size_t i = 0; i < count; ++i) visit(records[i], results[i] == MX_RANGE_found);
  return MX_ERROR_none;
}

}  // namespace

int RangeVectorMany(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions, double& largest,
                    double* mean, const std::vector<MX_UV_t>* hints, double bound) {
  largest = 0.0;
  if (hints && hints->size() != positions.size()) hints = nullptr;
  // A bound at or below kLinearResolution counts as none, so the default of 0.0 measures without a
  // limit.
  const bool bounded = bound > kLinearResolution;
  bool allFound = true;
  double sum = 0.0;
  const auto measure = [&](const MX_RANGE_record_t& record, bool found) {
    allFound &= found;
    largest = std::max(largest, record.distance);
    sum += record.distance;
  };
  if (const int code = VisitRanges(geom, positions, hints, UpperBound(bound, bounded), measure))
    return code;
  // Overrules whatever maximum the records gave: with a bound of 0.5, distances of 0.2 and 0.4 and
  // a third position not found, the result is kModelSize, not 0.4.
  if (bounded && !allFound) largest = kModelSize;
  // The divisor is the number of positions, found or not; without positions it would be zero.
  if (mean && !positions.empty()) *mean = sum / CountOf(positions);
  return MX_ERROR_none;
}

int RangeVectorManyMax(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions, double& largest,
                       std::vector<MX_UV_t>& parameters) {
  largest = 0.0;
  parameters.clear();
  return VisitRanges(geom, positions, nullptr, {}, [&](const auto& record, bool found) {
    // A skipped position shortens `parameters`, so its indexes match those of the positions only
    // if all were found.
    if (!found) return;
    largest = std::max(largest, record.distance);
    parameters.push_back(ParametersOf(record.end));
  });
}

int RangeVectorManyPoints(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<MX_VECTOR_t>& points, double& largest) {
  largest = 0.0;
  points.clear();
  // The found flag is ignored to keep one point per position: points[i] belongs to positions[i].
  return VisitRanges(geom, positions, nullptr, {}, [&](const auto& record, bool) {
    largest = std::max(largest, record.distance);
    points.push_back(record.end.position);
  });
}

int RangeVectorManyPointsWithin(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                                std::vector<MX_VECTOR_t>& points, Existing existing, double limit) {
  if (existing == Existing::kClear) points.clear();
  return VisitRanges(geom, positions, nullptr, {}, [&](const auto& record, bool) {
    // The comparison is strict: with a limit of 0.5 and distances of 0.2, 0.5 and 0.7, only the
    // first point is added. A limit of 0 adds none.
    if (limit < 0.0 || record.distance < limit) points.push_back(record.end.position);
  });
}

int RangeVectorManyDistanceVector(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                                  std::vector<double>& distances) {
  return RangeVectorManyFull(geom, positions, &distances, nullptr, nullptr, nullptr);
}

int RangeVectorManyWithin(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<MX_UV_t>& parameters, double bound) {
  parameters.clear();
  // Any positive bound counts here, even one such as 5e-9 that RangeVectorMany would ignore.
  const bool bounded = bound > 0.0;
  return VisitRanges(geom, positions, nullptr, UpperBound(bound, bounded),
                     [&](const auto& record, bool found) {
                       // Without a bound each position gets an entry, found or not, so the indexes
                       // match the positions. With one they may not.
                       if (found || !bounded) parameters.push_back(ParametersOf(record.end));
                     });
}

int RangeVectorManyHinted(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                          const std::vector<MX_UV_t>& hints, std::vector<double>& distances,
                          std::vector<MX_UV_t>& parameters) {
  return RangeVectorManyFull(geom, positions, &distances, nullptr, &parameters, &hints);
}

// Null outputs are skipped. `hints` must not be the same vector as `parameters`, because the
// clearing below comes before VisitRanges reads the hints and would leave none. More hints than
// positions are accepted, unlike in RangeVectorMany.
int RangeVectorManyFull(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                        std::vector<double>* distances, std::vector<MX_VECTOR_t>* points,
                        std::vector<MX_UV_t>* parameters, const std::vector<MX_UV_t>* hints) {
  if (distances) distances->clear();
  if (points) points->clear();
  if (parameters) parameters->clear();
  return VisitRanges(geom, positions, hints, {}, [&](const auto& record, bool) {
    if (distances) distances->push_back(record.distance);
    if (points) points->push_back(record.end.position);
    if (parameters) parameters->push_back(ParametersOf(record.end));
  });
}

}  // namespace mendrix::ToMXApi::Geom
