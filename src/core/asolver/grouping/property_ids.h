// The first steps of the property groupings: the distinct working surfaces of the faces, the
// property ids that an evaluator makes of them with a category and an eligibility, and a size
// weight for every id.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

class PropertyEvaluator;

// How far an id's surface may move.
enum PropertyCategory : int {
  kPropertyFree = 0,     // no entry
  kPropertyFixed = 1,    // its surface carries a fixed face
  kPropertyGuarded = 2,  // it carries a guarded face and no fixed one
  kPropertySeed = 3      // a seed direction
};

// Scores and weights that decide a choice are compared to multiples of 2^-kChoiceBits.
inline constexpr int kChoiceBits = 10;

// The category of an id; free without an entry.
int CategoryOf(const std::map<int, int>& category, int id);

// Each distinct working surface once, in the order the faces reach it, with its faces and the
// origin value of the last of them; a face whose surface cannot be asked is left out. The outputs
// must be empty. True.
bool CollectFaceSurfaces(const std::vector<int>& faces, const std::set<int>& fixedFaces,
                         const std::set<int>& guardedFaces, std::vector<int>& surfaces,
                         std::set<int>& fixedSurfaces, std::set<int>& guardedSurfaces,
                         std::map<int, std::set<int>>& surfaceFaces,
                         std::map<int, int>& surfaceOrigin);

// Resets the evaluator and extracts the surfaces' values. An id may become a group's value when the
// origin of its surface suits the evaluator's kind; a surface without an origin is given 0. False
// when the extraction fails.
bool ExtractPropertyIds(const std::vector<int>& surfaces, const std::set<int>& fixedSurfaces,
                        const std::set<int>& guardedSurfaces, PropertyEvaluator& evaluator,
                        std::vector<int>& propertyIds, std::map<int, int>& category,
                        std::map<int, int>& surfaceOrigin, std::set<int>& eligibleIds);

// The summed box diagonals of the faces, to 2^-16, less a tie-break below 1e-5 that is smaller the
// nearer the faces' mean box centre lies to a fixed point. An id without faces weighs more than
// every id with faces. False when an id cannot be resolved; the weights then stop before it.
// Throws std::out_of_range for a surface that has no entry in surfaceFaces.
bool ComputeIdWeights(const std::vector<int>& propertyIds, const PropertyEvaluator& evaluator,
                      const std::map<int, std::set<int>>& surfaceFaces,
                      std::map<int, double>& idWeights);

// Heaviest first. Throws std::out_of_range for an id without a weight, unless there are none.
void SortIdsByWeight(std::vector<int>& propertyIds, const std::map<int, double>& idWeights);

}  // namespace mendrix
