// The working surfaces of a face list, sorted into the five analytic classes, with the faces that
// carry each.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

struct AnalyticClassLists {
  std::vector<int> planes, cylinders, cones, spheres, tori;
};

// Appends to the class lists, in ascending tag order or, from release 37, largest total face-box
// size first (sizeWeights then gets each surface's size weight). surfaceFaces and surfaceOrigin are
// replaced; fixedSurfaces gains the surfaces of fixed faces. A face whose surface cannot be asked
// is left out; false when the class of some surface cannot be asked.
bool CollectSurfacesByClass(const int& version, const std::vector<int>& faces,
                            const std::set<int>& fixedFaces, std::vector<int>& planes,
                            std::vector<int>& cylinders, std::vector<int>& cones,
                            std::vector<int>& spheres, std::vector<int>& tori,
                            std::map<int, std::set<int>>& surfaceFaces,
                            std::set<int>& fixedSurfaces, std::map<int, int>* surfaceOrigin,
                            std::map<int, double>* sizeWeights);

}  // namespace mendrix
