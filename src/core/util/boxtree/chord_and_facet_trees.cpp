/*
 * Indexes chords and triangles by their boxes, then settles each candidate by exact distance. An
 * item's id is also its position in the tree's public arrays, from which the evaluators rebuild
 * the shape, so those arrays must stay as they were when Build ran. The order is to fill the
 * arrays, call Build, then search. The search functions add the trees' own tolerances to the
 * caller's and pass an evaluator to the general tree search.
 */
#include "core/util/boxtree/chord_and_facet_trees.h"

#include <algorithm>
#include <iterator>

#include "kernel/values/box.h"

namespace mendrix {
namespace {

constexpr int kCornersPerFacet = 3;

// Inserts the box around the points, unless one of them is not finite.
bool InsertAround(BoxTree& tree, int id, std::span<const MX_VECTOR_t> points) {
  // Needs at least one point. A finite coordinate beyond about 1e154 is refused as well, since its
  // square overflows.
  MX_BOX_t box = BoxFromCorners(points.front(), points.front());
  for (const MX_VECTOR_t& point : points) {
    if (!std::isfinite(LengthSquared(point))) return false;
    ExtendBoxByPoint(box, point);
  }
  return tree.Insert(id, box);
}

// Stands in for the facet distance when the triangle is degenerate. The box type carries a segment
// here, its two corners being the ends.
double DistanceToSides(const MX_BOX_t& chord, const TriangleCorners& triangle) {
  const auto& [p0, p1, p2] = triangle;
  return std::min({SegmentSegmentDistance(chord, BoxFromCorners(p0, p1)),
                   SegmentSegmentDistance(chord, BoxFromCorners(p1, p2)),
                   SegmentSegmentDistance(chord, BoxFromCorners(p2, p0))});
}

}  // namespace

void ChordBoxTree::SetChords(std::span<const MX_VECTOR_t> points, bool polyline) {
  starts.clear();
  ends.clear();
  // Four points give chords 0-1, 1-2 and 2-3 as a polyline, but 0-1 and 2-3 in pairs, where an odd
  // last point is dropped. Adding to i rather than subtracting from the size keeps an empty span
  // from wrapping round.
  for (std::size_t i = 0; i + 1 < points.size(); i += polyline ? 1 : 2) {
    starts.push_back(points[i]);
    ends.push_back(points[i + 1]);
  }
  Clear();
}

// After a failure the chords before the bad one remain in the tree.
bool ChordBoxTree::Build() {
  Clear();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (!InsertAround(*this, static_cast<int>(i), std::array{starts[i], ends[i]})) return false;
  }
  return true;
}

MX_BOX_t ChordBoxTree::Chord(int id) const {
  const auto i = static_cast<std::size_t>(id);
  return BoxFromCorners(starts[i], ends[i]);
}

double ChordBoxTree::TotalLength() const {
  double length = 0.0;
  for (std::size_t i = 0; i < starts.size(); ++i) length += Distance(starts[i], ends[i]);
  return length;
}

bool FacetBoxTree::Build() {
  Clear();
  // Seven corners give items 0 and 3; the incomplete last triple is ignored.
  for (int id = 0; id + kCornersPerFacet <= std::ssize(corners); id += kCornersPerFacet) {
    if (!InsertAround(*this, id, Facet(id))) return false;
  }
  return true;
}

TriangleCorners FacetBoxTree::Facet(int id) const {
  const auto vertex = [this](int corner) {
    return vertices[static_cast<std::size_t>(corners[static_cast<std::size_t>(corner)])];
  };
  return {vertex(id), vertex(id + 1), vertex(id + 2)};
}

double FacetBoxTree::TotalArea() const {
  double area = 0.0;
  for (int id = 0; id + kCornersPerFacet <= std::ssize(corners); id += kCornersPerFacet) {
    area += TriangleArea(Facet(id));
  }
  return area;
}

bool ChordClashEval::Evaluate(int idA, int idB, double tolerance, bool& accept) {
  // The comparison is strict, so at tolerance 0 even touching chords are refused.
  accept = SegmentSegmentDistance(a_.Chord(idA), b_.Chord(idB)) < tolerance;
  return true;
}

bool ChordFacetClashEval::Evaluate(int chordId, int facetId, double tolerance, bool& accept) {
  const MX_BOX_t chord = chords_.Chord(chordId);
  const TriangleCorners facet = facets_.Facet(facetId);
  const double distance = SegmentFacetDistance(chord, facet);
  accept =
      (distance == kDegenerateFacetDistance ? DistanceToSides(chord, facet) : distance) < tolerance;
  return true;
}

bool ChordPvecEval::Evaluate(int id, double& nearDistance, double& farDistance) {
  // The distance is exact, so the near and far bounds coincide.
  nearDistance = farDistance = PointSegmentDistance(point_, chords_.Chord(id));
  return true;
}

bool ClashChordTrees(const ChordBoxTree& a, const ChordBoxTree& b, std::vector<int>& idsA,
                     std::vector<int>& idsB, double tolerance) {
  idsA.clear();
  idsB.clear();
  ChordClashEval evaluator(a, b);
  // A tolerance of 0.1 with tree tolerances 0.02 and 0.03 searches at 0.15.
  return TreeTreeClash(a, b, idsA, idsB, tolerance + a.tolerance + b.tolerance, &evaluator);
}

bool ClashChordFacetTrees(const ChordBoxTree& chords, const FacetBoxTree& facets,
                          std::vector<int>& chordIds, std::vector<int>& facetIds,
                          double tolerance) {
  chordIds.clear();
  facetIds.clear();
  ChordFacetClashEval evaluator(chords, facets);
  return TreeTreeClash(chords, facets, chordIds, facetIds,
                       tolerance + chords.tolerance + facets.tolerance, &evaluator);
}

bool FindClosestChord(const ChordBoxTree& chords, const MX_VECTOR_t& point, std::vector<int>& ids,
                      double& distance, double maxDistance, double tolerance) {
  ChordPvecEval evaluator(point, chords);
  return TreeClosest(chords, point, ids, distance, maxDistance, tolerance + chords.tolerance,
                     &evaluator);
}

}  // namespace mendrix
