// Distances to and between topologies. Each gives MX_ERROR_no_range when the kernel finds no
// distance, or none within `bound`, and for an empty list.
#pragma once

#include <list>
#include <vector>

#include <vormel/range.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Topol {

int Range(MX_TOPOL_t first, MX_TOPOL_t second, MX_RANGE_pair_record_t& nearest);
int RangeWithin(MX_TOPOL_t first, MX_TOPOL_t second, double bound, MX_RANGE_pair_record_t& nearest);
int RangeArray(const std::vector<int>& first, const std::vector<int>& second,
               MX_RANGE_pair_record_t& nearest);
// `parameters` are those of the nearest point on the topology, `geomParameters` those on the
// nearest geometry. A failure writes nothing.
int RangeGeomArray(const std::vector<int>& geoms, MX_TOPOL_t topol, double& distance,
                   MX_UV_t* parameters = nullptr, MX_UV_t* geomParameters = nullptr);

// A bound of 0 is none.
int RangeVector(MX_TOPOL_t topol, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest,
                double bound = 0.0);
int RangeVectorBounded(MX_TOPOL_t topol, const MX_VECTOR_t& position, double bound,
                       MX_RANGE_record_t& nearest);
// A failure writes nothing.
int RangeVectorDistance(MX_TOPOL_t topol, const MX_VECTOR_t& position, double& distance);
// In these two a failure leaves zeros. The second measures to a temporary point and gives
// MX_ERROR_no_range for every failure.
int RangeVectorRecord(MX_TOPOL_t topol, const MX_VECTOR_t& position, MX_VECTOR_t& closest,
                      double& distance);
int RangeToPosition(MX_TOPOL_t topol, const MX_VECTOR_t& position, double& distance,
                    MX_VECTOR_t* closest = nullptr);

// To the nearest of several topologies. In the first two a bound under 1e-8 is none; the second
// leaves a distance of 1000 after a failure.
int RangeArrayVector(const std::vector<int>& topols, const MX_VECTOR_t& position,
                     MX_RANGE_record_t& nearest, double bound = 0.0);
int RangeArrayVectorWithin(const std::vector<int>& topols, const MX_VECTOR_t& position,
                           double& distance, double bound = 0.0);
int RangeListToPosition(const std::list<int>& topols, const MX_VECTOR_t& position,
                        MX_RANGE_record_t& nearest);
int RangeArrayVectorBounded(int count, const MX_TOPOL_t* topols, const MX_VECTOR_t& position,
                            double bound, MX_RANGE_record_t& nearest);
// Leaves an empty list to the kernel.
int RangeArrayVectorRecord(int count, const MX_TOPOL_t* topols, const MX_VECTOR_t& position,
                           MX_RANGE_record_t& nearest);

}  // namespace mendrix::ToMXApi::Topol
