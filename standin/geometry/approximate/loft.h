// B-surfaces through a series of sections.
#pragma once

#include <span>

#include "geometry/bcurve.h"
#include "geometry/bsurface.h"

namespace standin {

// The surface through two or more sections that run the same way. u runs along them, over the
// first one's range, and v across them from 0 to 1. Sections with few knots between them are met
// exactly, others within `tolerance`. A last section that repeats the first gives a periodic
// surface. Null if neighbouring sections coincide, or the tolerance cannot be met.
BSurfacePtr Loft(std::span<const BCurvePtr> sections, double tolerance);

}  // namespace standin
