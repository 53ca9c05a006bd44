// Box trees over the chords of curves and the triangles of faces, with their exact searches.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/box_tree.h"
#include "core/util/boxtree/searches.h"
#include "core/util/geometry/segments.h"

namespace mendrix {

// Item i is the chord from starts[i] to ends[i].
class ChordBoxTree : public BoxTree {
 public:
  explicit ChordBoxTree(int behaviourVersion, double chordTolerance = 0.0)
      : BoxTree(behaviourVersion), tolerance(chordTolerance) {}

  // Takes the points as one polyline, or else in pairs. Empties the tree: call Build next.
  void SetChords(std::span<const MX_VECTOR_t> points, bool polyline);
  // Indexes the chords afresh; false at the first one that is not finite.
  bool Build();

  MX_BOX_t Chord(int id) const;
  double TotalLength() const;

  std::vector<MX_VECTOR_t> starts;
  std::vector<MX_VECTOR_t> ends;
  double tolerance;  // how far the chords stray from the curve; widens every search
};

// Item i, a multiple of 3, is the triangle whose vertices are named by corners[i] to corners[i +
// 2].
class FacetBoxTree : public BoxTree {
 public:
  explicit FacetBoxTree(int behaviourVersion, double facetTolerance = 0.0)
      : BoxTree(behaviourVersion), tolerance(facetTolerance) {}

  // Indexes the triangles afresh; false at the first one that is not finite.
  bool Build();

  TriangleCorners Facet(int id) const;
  double TotalArea() const;

  std::vector<MX_VECTOR_t> vertices;
  std::vector<int> corners;
  double tolerance;  // how far the triangles stray from the surface; widens every search
};

// The evaluators refer to their trees, which must outlive them.
class ChordClashEval final : public VHL_TreeTreeClashEval {
 public:
  ChordClashEval(const ChordBoxTree& a, const ChordBoxTree& b) : a_(a), b_(b) {}
  bool Evaluate(int idA, int idB, double tolerance, bool& accept) override;

 private:
  const ChordBoxTree& a_;
  const ChordBoxTree& b_;
};

class ChordFacetClashEval final : public VHL_TreeTreeClashEval {
 public:
  ChordFacetClashEval(const ChordBoxTree& chords, const FacetBoxTree& facets)
      : chords_(chords), facets_(facets) {}
  bool Evaluate(int chordId, int facetId, double tolerance, bool& accept) override;

 private:
  const ChordBoxTree& chords_;
  const FacetBoxTree& facets_;
};

class ChordPvecEval final : public VHL_TreeClosestEval {
 public:
  ChordPvecEval(const MX_VECTOR_t& point, const ChordBoxTree& chords)
      : point_(point), chords_(chords) {}
  bool Evaluate(int id, double& nearDistance, double& farDistance) override;

 private:
  MX_VECTOR_t point_;
  const ChordBoxTree& chords_;
};

// The pairs that are closer than tolerance plus both trees' own; the outputs are emptied first.
bool ClashChordTrees(const ChordBoxTree& a, const ChordBoxTree& b, std::vector<int>& idsA,
                     std::vector<int>& idsB, double tolerance);
bool ClashChordFacetTrees(const ChordBoxTree& chords, const FacetBoxTree& facets,
                          std::vector<int>& chordIds, std::vector<int>& facetIds, double tolerance);

// TreeClosest by exact distance to the chords, with the tree's tolerance added.
bool FindClosestChord(const ChordBoxTree& chords, const MX_VECTOR_t& point, std::vector<int>& ids,
                      double& distance, double maxDistance, double tolerance);

}  // namespace mendrix
