// Cutting lists of faces into connected groups of bounded size, and ordering faces and surfaces by
// where they lie rather than by their tags.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

using FaceGroups = std::vector<std::vector<int>>;

// Groups of at most `maxSize` faces: edge-connected components first, those still too large cut
// by a box tree of the faces' boxes; from release 26 small components are pooled and cut
// together. With `singles`, faces that end up alone go there instead. False when a box or
// adjacency query fails, with the groups made so far kept.
bool PartitionFacesIntoGroups(const std::vector<int>& faces, int maxSize, FaceGroups& groups,
                              int behaviour, std::vector<int>* singles = nullptr);

// The edge-connected components among the faces. By index, each lists its faces in input order.
bool GroupFacesByAdjacency(const std::vector<int>& faces, int behaviour, FaceGroups& components,
                           bool keepSingles, bool byIndex);

// Appends spatial clusters of the faces, taken from ever lower levels of a box tree. Groups of at
// most `smallLimit` faces go to the pool when one is given.
bool SplitFacesByBoxTree(const std::vector<int>& faces, int maxSize, int smallLimit,
                         FaceGroups& groups, int behaviour, std::vector<int>* singles = nullptr,
                         std::vector<int>* pool = nullptr);

// Sorts the items by the diagonal of their boxes, largest first to 1/65536, then by the distance of
// their centres from a fixed point, nearest first. An item whose box cannot be asked still gets a
// key.
bool GroupByBoxGrid(std::vector<int>& items, std::map<int, double>* keys = nullptr);

// The same for surfaces, by the boxes of their faces, which may be given (a surface missing from
// the map gets an empty set there, and sorts as if at the fixed point). The keys are stored
// negated, so that the first surface has the largest.
bool GroupSurfacesByBoxGrid(std::vector<int>& surfs,
                            std::map<int, std::set<int>>* facesOfSurf = nullptr,
                            std::map<int, double>* negatedKeys = nullptr);

}  // namespace mendrix
