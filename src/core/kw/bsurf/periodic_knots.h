// Knot vectors of periodic directions that repeat with their period.
#pragma once

namespace mendrix {

// Moves each knot that lies a little off its partner one period away onto it; the knots in the
// range stay where they are and those beyond it follow. False, with the knots moved so far left
// moved, when a knot is off by more than 5% of the period. The multiplicities are read only to find
// the range: they must sum to more than the degree from either end.
bool MakePeriodicKnotsConsistent(int degree, int knotCount, double* knots,
                                 const int* multiplicities, bool& changed);

}  // namespace mendrix
