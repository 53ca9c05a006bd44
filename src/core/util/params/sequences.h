// Sequences of parameters: look-ups in knot vectors, and sampling orders that refine as they go.
#pragma once

#include <set>

namespace mendrix {

// Entry index of the knot vector written out with its repeats, clamped to its ends; 0 for no knots.
double KnotAtIndex(int index, int distinctCount, const double* values, const int* multiplicities);

// Inserts the midpoint of every knot span inside [low, high] that is longer than minGap. The set is
// emptied first unless keep is set. False when fewer than two knots lie in the range.
bool CollectKnotSpanMidpoints(double low, double high, int knotCount, const double* knots,
                              std::set<double>& midpoints, double minGap, bool keep);

// 0, 1/2, 1/4, 3/4, 1/8, ...: wherever it is stopped, the samples so far are evenly spread.
double ProgressiveParameter(int index);

// 0, 1, 1/2, 1/4, 3/4, 1/8, ...
double ProgressiveParameterWithEnds(int index);

}  // namespace mendrix
