// Distances to and between geometries. Unless it hands out the kernel's result token, a function
// gives MX_ERROR_no_range when the kernel finds no distance. A distance is 0 after a failure.
#pragma once

#include <vector>

#include <vormel/range.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Geom {

int IsCoincident(MX_GEOM_t first, MX_GEOM_t second, bool& coincident);

// Range asks with MX_RANGE_kind_alternative, the other two with the usual kind.
int Range(MX_GEOM_t first, MX_GEOM_t second, double& distance);
int RangeDistance(MX_GEOM_t first, MX_GEOM_t second, double& distance);
int RangeRecord(MX_GEOM_t first, MX_GEOM_t second, MX_RANGE_pair_record_t& nearest);
// The same between two curves; where several pairs of points are as near, the pair nearest the
// parameters (one on each curve).
int RangeRecordNear(MX_CURVE_t first, double firstParam, MX_CURVE_t second, double secondParam,
                    MX_RANGE_pair_record_t& nearest);

int RangeVector(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest);
int DistanceToPosition(MX_GEOM_t geom, const MX_VECTOR_t& position, double& distance);
int ClosestPoint(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_VECTOR_t& point, double& distance);
int RangeVectorTolerant(MX_GEOM_t geom, const MX_VECTOR_t& position, double accuracy,
                        MX_RANGE_record_t& nearest);
// Only a distance of at most `bound`.
int RangeVectorPoint(MX_GEOM_t geom, const MX_VECTOR_t& position, double bound,
                     MX_RANGE_record_t& nearest);
// Despite its name, only a distance above `lowerBound`.
int RangeVectorWithin(MX_GEOM_t geom, const MX_VECTOR_t& position, double lowerBound,
                      double& distance);
int RangeVectorBounded(MX_GEOM_t geom, const MX_VECTOR_t& position, double lowerBound,
                       double upperBound, MX_RANGE_result_t& result, MX_RANGE_record_t& nearest);

// To the nearest of several geometries.
int RangeArrayVector(int count, const MX_GEOM_t* geoms, const MX_VECTOR_t& position,
                     double& distance);
int RangeArrayVectorWithin(int count, const MX_GEOM_t* geoms, const MX_VECTOR_t& position,
                           double lowerBound, MX_RANGE_result_t& result,
                           MX_RANGE_record_t& nearest);

// Every local minimum of the distance; `parameters` takes two for each.
int RangeLocalVector(MX_GEOM_t geom, const MX_VECTOR_t& position, std::vector<MX_VECTOR_t>& points,
                     std::vector<double>& distances, std::vector<double>& parameters);

}  // namespace mendrix::ToMXApi::Geom
