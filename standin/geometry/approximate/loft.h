// B-surfaces through a series of sections.
#pragma once

#include <span>

#include "geometry/bcurve.h"
#include "geometry/bsurface.h"

namespace standin {

// The surface through two or more sections that run the same way. u runs along them, over the
// first one's range, and v across them from 0 to 1. Sections with few knots between them are met
// exactly, others within `tolerance`. A last section that repeats the first gives a periodic
// surface. Null if neighbouring sections coincide, or the tolerance cannot be met. `sectionParams`,
// if given, receives the v of each section.
BSurfacePtr Loft(std::span<const BCurvePtr> sections, double tolerance,
                 std::vector<double>* sectionParams = nullptr);

// The loft bent between its sections, at the v of `sectionParams`, so that it runs along each
// guide: a curve that meets every section at one u of the loft. Each guide moves the loft by its
// distance from it along that u, blended linearly in u towards the guides beside it. Null when a
// guide misses a section by more than the tolerance, or the bent surface cannot be fitted within
// it.
BSurfacePtr SteerByGuides(const BSurface& loft, std::span<const double> sectionParams,
                          std::span<const BCurvePtr> guides, double tolerance);

}  // namespace standin
