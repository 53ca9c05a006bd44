// Sorts of doubles that carry a companion list of ints along. None is stable, but each leaves equal
// keys in one fixed order on every platform, and results depend on that order.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Ascending, in place. The companion must be at least as long as the values. False for no values.
bool SortWithCompanion(std::span<double> values, std::span<int> companion);

// The stages of SortWithCompanion, each on the positions [low, high).
//
// Quicksort down to runs of at most 32, which it leaves unsorted; heap sort once depth is used up.
void IntroSortPass(std::span<double> values, std::span<int> companion, int low, int high,
                   int depth);
// Afterwards [low, lowerEnd] is below the pivot, [upperStart, high) above it and the rest equal.
void PartitionWithCompanion(std::span<double> values, std::span<int> companion, int low, int high,
                            double pivot, int& lowerEnd, int& upperStart);
void HeapSortWithCompanion(std::span<double> values, std::span<int> companion, int low, int high);
void InsertionSortWithCompanion(std::span<double> values, std::span<int> companion, int low,
                                int high);

// Ascending sorts of a fixed few.
void SortFourWithCompanion(double* keys, int* ids);
void SortFiveWithCompanion(double* keys, int* ids);
void SortFive(double* keys);

// For a count from 2 to 6; any other count changes nothing.
void SortSmallArray(int count, double* keys);
void SortSmallWithCompanion(int count, double* keys, int* ids);

// The positions of the values, in the order of those values.
void SortIndicesByValue(std::span<const double> values, std::vector<int>& indices, bool ascending);

// Sorts by u, then by v, values within kParamResolution counting as equal; the indices move with
// their pairs. False, with nothing changed, when the two lists differ in length.
bool SortPairsWithIndex(std::span<MX_UV_t> pairs, std::span<int> indices, bool ascending);

}  // namespace mendrix
