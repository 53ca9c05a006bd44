// Topology optimisation's groupings by property: faces whose surfaces have nearly the same
// direction, axis line or radius are given one common value. Each reads the working surfaces that
// earlier groupings recorded, so the order normal, location, scale matters.
#pragma once

#include <set>
#include <vector>

#include "core/asolver/properties/surface_snapping.h"

namespace mendrix {

// Surfaces of fixed faces keep their values; those of guarded faces take another only within 0.15
// of the tolerance. sweepFits (the caller's, or null) gives directions and axes to B-surfaces.
// Every face whose working surface changes joins changedFaces. True when every step succeeded,
// also with nothing to group; false, with nothing snapped, when a step before the snapping fails.
bool GroupByNormal(const int& version, const std::vector<int>& faces,
                   const std::set<int>& guardedFaces, const std::set<int>& fixedFaces,
                   SweepFitMap* sweepFits, std::set<int>& changedFaces);
bool GroupByLocation(const int& version, const std::vector<int>& faces,
                     const std::set<int>& guardedFaces, const std::set<int>& fixedFaces,
                     SweepFitMap* sweepFits, std::set<int>& changedFaces);
bool GroupByScale(const int& version, const std::vector<int>& faces,
                  const std::set<int>& guardedFaces, const std::set<int>& fixedFaces,
                  std::set<int>& changedFaces);

}  // namespace mendrix
