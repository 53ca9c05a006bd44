#include "kernel/geom/range.h"

#include <vormel/geom.h>

#include "kernel/collect.h"
#include "kernel/range_options.h"

namespace mendrix::ToMXApi::Geom {

namespace {

int RangeOfKind(MX_GEOM_t first, MX_GEOM_t second, MX_RANGE_kind_t kind,
                MX_RANGE_pair_record_t& nearest, MX_RANGE_guess_t firstGuess = kNoGuess,
                MX_RANGE_guess_t secondGuess = kNoGuess) {
  const MX_GEOM_range_o_t options{.o_t_version = 3,
                                  .guesses = {firstGuess, secondGuess},
                                  .kind = kind,
                                  .extents = {kWholeExtent, kWholeExtent},
                                  .effort = MX_RANGE_effort_usual};
  return RequireRange(
      [&](int* result) { return MX_GEOM_range(first, second, &options, result, &nearest); });
}

int DistanceOfKind(MX_GEOM_t first, MX_GEOM_t second, MX_RANGE_kind_t kind, double& distance) {
  MX_RANGE_pair_record_t nearest{};
  const int code = RangeOfKind(first, second, kind, nearest);
  distance = code == MX_ERROR_none ? nearest.distance : 0.0;
  return code;
}

int AskRange(MX_GEOM_t geom, const MX_VECTOR_t& position, const MX_RANGE_limits_t& limits,
             MX_RANGE_result_t* result, MX_RANGE_record_t& nearest) {
  const MX_GEOM_range_vector_o_t options{
      .o_t_version = 2, .limits = limits, .guess = kNoGuess, .effort = MX_RANGE_effort_usual};
  return MX_GEOM_range_vector(geom, position, &options, result, &nearest);
}

int FindRange(MX_GEOM_t geom, const MX_VECTOR_t& position, const MX_RANGE_limits_t& limits,
              MX_RANGE_record_t& nearest) {
  return RequireRange(
      [&](int* result) { return AskRange(geom, position, limits, result, nearest); });
}

int FindDistance(MX_GEOM_t geom, const MX_VECTOR_t& position, const MX_RANGE_limits_t& limits,
                 double& distance) {
  MX_RANGE_record_t nearest{};
  const int code = FindRange(geom, position, limits, nearest);
  distance = code == MX_ERROR_none ? nearest.distance : 0.0;
  return code;
}

int AskArrayRange(int count, const MX_GEOM_t* geoms, const MX_VECTOR_t& position,
                  const MX_RANGE_limits_t& limits, MX_RANGE_result_t* result,
                  MX_RANGE_record_t& nearest) {
  const MX_GEOM_range_array_vector_o_t options{
      .o_t_version = 2, .limits = limits, .effort = MX_RANGE_effort_usual};
  return MX_GEOM_range_array_vector(count, geoms, position, &options, result, &nearest);
}

}  // namespace

int IsCoincident(MX_GEOM_t first, MX_GEOM_t second, bool& coincident) {
  return AskFlag([&](MX_LOGICAL_t* flag) { return MX_GEOM_is_coincident(first, second, flag); },
                 coincident);
}

int Range(MX_GEOM_t first, MX_GEOM_t second, double& distance) {
  return DistanceOfKind(first, second, MX_RANGE_kind_alternative, distance);
}

int RangeDistance(MX_GEOM_t first, MX_GEOM_t second, double& distance) {
  return DistanceOfKind(first, second, MX_RANGE_kind_usual, distance);
}

int RangeRecord(MX_GEOM_t first, MX_GEOM_t second, MX_RANGE_pair_record_t& nearest) {
  return RangeOfKind(first, second, MX_RANGE_kind_usual, nearest);
}

int RangeRecordNear(MX_CURVE_t first, double firstParam, MX_CURVE_t second, double secondParam,
                    MX_RANGE_pair_record_t& nearest) {
  return RangeOfKind(first, second, MX_RANGE_kind_usual, nearest,
                     {.kind = MX_RANGE_guess_parameters, .parameters = {firstParam, 0}},
                     {.kind = MX_RANGE_guess_parameters, .parameters = {secondParam, 0}});
}

int RangeVector(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest) {
  return FindRange(geom, position, {}, nearest);
}

int DistanceToPosition(MX_GEOM_t geom, const MX_VECTOR_t& position, double& distance) {
  return FindDistance(geom, position, {}, distance);
}

int ClosestPoint(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_VECTOR_t& point,
                 double& distance) {
  distance = 0.0;
  MX_RANGE_record_t nearest{};
  if (const int code = RangeVector(geom, position, nearest)) return code;
  point = nearest.end.position;
  distance = nearest.distance;
  return MX_ERROR_none;
}

int RangeVectorTolerant(MX_GEOM_t geom, const MX_VECTOR_t& position, double accuracy,
                        MX_RANGE_record_t& nearest) {
  return FindRange(geom, position, {.accuracy = {true, accuracy}}, nearest);
}

int RangeVectorPoint(MX_GEOM_t geom, const MX_VECTOR_t& position, double bound,
                     MX_RANGE_record_t& nearest) {
  nearest.distance = 0.0;
  return FindRange(geom, position, UpperBound(bound), nearest);
}

int RangeVectorWithin(MX_GEOM_t geom, const MX_VECTOR_t& position, double lowerBound,
                      double& distance) {
  return FindDistance(geom, position, {.lower = {true, lowerBound}}, distance);
}

int RangeVectorBounded(MX_GEOM_t geom, const MX_VECTOR_t& position, double lowerBound,
                       double upperBound, MX_RANGE_result_t& result, MX_RANGE_record_t& nearest) {
  return AskRange(geom, position, {.upper = {true, upperBound}, .lower = {true, lowerBound}},
                  &result, nearest);
}

int RangeArrayVector(int count, const MX_GEOM_t* geoms, const MX_VECTOR_t& position,
                     double& distance) {
  MX_RANGE_record_t nearest{};
  const int code = RequireRange(
      [&](int* result) { return AskArrayRange(count, geoms, position, {}, result, nearest); });
  distance = code == MX_ERROR_none ? nearest.distance : 0.0;
  return code;
}

int RangeArrayVectorWithin(int count, const MX_GEOM_t* geoms, const MX_VECTOR_t& position,
                           double lowerBound, MX_RANGE_result_t& result,
                           MX_RANGE_record_t& nearest) {
  return AskArrayRange(count, geoms, position, {.lower = {true, lowerBound}}, &result, nearest);
}

int RangeLocalVector(MX_GEOM_t geom, const MX_VECTOR_t& position, std::vector<MX_VECTOR_t>& points,
                     std::vector<double>& distances, std::vector<double>& parameters) {
  points.clear();
  distances.clear();
  parameters.clear();
  const MX_GEOM_range_local_vector_o_t options{.o_t_version = 2, .effort = MX_RANGE_effort_usual};
  KernelArray<MX_RANGE_record_t> minima;
  if (const int code =
          MX_GEOM_range_local_vector(geom, position, &options, minima.CountOut(), minima.DataOut()))
    return code;
  for (const auto& [distance, end] : minima) {
    points.push_back(end.position);
    distances.push_back(distance);
    parameters.insert(parameters.end(), {end.parameters[0], end.parameters[1]});
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Geom
