// The entities that the repairs of one clean, or of one edge, have changed, so that later repairs
// can pass them over or treat them with care.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Tags are never checked, and sets only grow: a tag may name an entity that has since gone. The
// thread's own set of tracked entities is in core/inspect/unfixed_faults.h.
class TrackedEntitySets {
 public:
  explicit TrackedEntitySets(int version) : version_(version) {}
  TrackedEntitySets(const TrackedEntitySets&) = delete;
  TrackedEntitySets& operator=(const TrackedEntitySets&) = delete;

  int Version() const { return version_; }

  // A failed query of the faces or edges adds nothing more and is not reported.
  void AddEdge(MX_EDGE_t edge, bool withFaces);
  void AddVertex(MX_VERTEX_t vertex, bool withEdges, bool withFaces);

  // Puts into the face set the faces of the edges in the edge set (`fromEdges`) and of the
  // vertices in the vertex set (`fromVertices`); with `onlyMissingCurves` only those that have an
  // edge without a curve. Failed queries add nothing.
  void UpdateFaceSets(bool fromEdges, bool fromVertices, bool onlyMissingCurves);

  // Whether any of the edges is in the edge set; false for none.
  bool AnyInSecondSet(std::span<const int> edges) const;
  // Whether a face of the face's connected set, the face included, is in the face set; false when
  // the kernel cannot tell. Faces that share no more than a vertex are connected.
  bool AnyAdjacentFaceInThirdSet(MX_FACE_t face) const;
  // Whether the entity is recorded as general topology, or next to such.
  bool HashContains(int tag) const { return generalTopology_.contains(tag); }

  const std::set<int>& Vertices() const { return vertices_; }
  const std::set<int>& Edges() const { return edges_; }
  const std::set<int>& Faces() const { return faces_; }
  std::set<std::uint64_t>& EdgeKeys() { return edgeKeys_; }
  std::unordered_map<int, std::vector<int>>& GeneralTopology() { return generalTopology_; }

 private:
  int version_;
  std::set<int> vertices_;
  std::set<int> edges_;
  std::set<int> faces_;
  std::set<std::uint64_t> edgeKeys_;
  std::unordered_map<int, std::vector<int>> generalTopology_;
};

}  // namespace mendrix
