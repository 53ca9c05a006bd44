// Exact directions that the grouping of face directions snaps onto: coordinate axes and diagonals
// that the model's directions come close to and, from release 38.0.1, directions found by
// clustering the model's directions perpendicular to such an axis.
#pragma once

#include <array>
#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class NormalEvaluator;
class NormalPropertyDirectory;

// The thirteen seeds: the axes, the face diagonals and the space diagonals of a cube.
using SeedDirections = std::array<MX_VECTOR_t, 13>;
const SeedDirections& SeedDirectionTable();

// The category that marks a seed's id among the grouping's property ids.
inline constexpr int kSeedCategory = 3;

// Adds an id for every accepted seed to the evaluator, the directory and the driver's containers:
// propertyIds, eligibleIds, category (kSeedCategory) and surfaceFaces (an empty set). The
// directory must be in parallel mode and hold the evaluator's values. False when a box cannot be
// inserted; the seeds added before stay.
bool AddSeedDirections(const int& version, std::vector<int>& propertyIds,
                       std::set<int>& eligibleIds, NormalEvaluator& evaluator,
                       NormalPropertyDirectory& directory, std::map<int, int>& category,
                       std::map<int, std::set<int>>& surfaceFaces);

// Appends the directions of clusters perpendicular to each seed to candidates. Leaves the
// directory in parallel mode. True.
bool AddPerpendicularDirections(const int& version, const SeedDirections& seeds,
                                std::vector<MX_VECTOR_t>& candidates,
                                NormalPropertyDirectory& directory,
                                const NormalEvaluator& evaluator);

// The index in [begin, end) of the value in [lo, hi] nearest their middle, the earliest on a tie;
// -1 for none.
int FindValueClosestToMid(const std::vector<double>& values, int begin, int end, double lo,
                          double hi);

// Whether no direction of the list lies within the tolerance of v, as lines.
bool IsFarFromDirections(const MX_VECTOR_t& v, const std::vector<MX_VECTOR_t>& list,
                         double tolerance);

}  // namespace mendrix
