// Topology optimisation's grouping of faces whose analytic surfaces coincide: for each group of
// coinciding surfaces one representative, and on every face of the other members a record that it
// is to carry the representative's surface (or a copy of it). No geometry of the model changes;
// applying the records is a later step.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class WeightedGraph;

// Relates the surfaces class by class, pair by pair for at most 50 of a class and through value
// trees for more. Faces of fixed surfaces keep them unless they coincide exactly with their
// representative; with exactOnly only exact coincidence counts; with copySurfaces each member gets
// its own copy of the representative. Every re-pointed face joins changedFaces. False, with no
// record written, when a step before the recording fails.
bool GroupFacesByGraph(const int& version, const std::vector<int>& faces,
                       const std::set<int>& fixedFaces, std::set<int>& changedFaces,
                       const MX_BOX_t* bodyBox, bool exactOnly, bool copySurfaces);

// mergedSets gets the surfaces merged into each surface; groups maps each representative to the
// members that it covers. Merged surfaces weigh their count, and sizes add at most a half.
bool FormSurfaceGroups(WeightedGraph& graph, const std::map<int, int>& mergedInto,
                       std::map<int, std::set<int>>& groups,
                       const std::map<int, double>& sizeWeights,
                       std::map<int, std::set<int>>& mergedSets);

// Writes the records of the members' faces, the faces of the representatives left as they are. A
// member merged into another follows it, with the sense parity carried through. True.
bool RecordSurfaceGroups(const int& version, const std::map<int, std::set<int>>& groups,
                         const std::map<int, std::set<int>>& surfaceFaces,
                         const std::map<int, int>& surfaceOrigin,
                         std::set<std::uint64_t>& oppositePairs,
                         const std::map<int, std::set<int>>& mergedSets,
                         std::set<int>& changedFaces, bool copySurfaces);

}  // namespace mendrix
