// New places for vertices and new curves for edges whose faces are about to change their surfaces.
// Fitting changes nothing, so that a whole edit can be planned before any of it is made.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "topology/handles.h"

namespace standin {

// The surfaces that faces are to get. Any other face keeps its own.
class FutureSurfaces {
 public:
  void Set(Face face, Tag surface) { surfaces_[face] = surface; }
  bool Changes(Face face) const { return surfaces_.contains(face); }
  Tag Of(Face face) const { return Changes(face) ? surfaces_.at(face) : face.SurfaceTag(); }
  // Each once, and none for a bare face.
  std::vector<SurfacePtr> ValuesOf(const std::vector<Face>& faces) const;
  std::vector<Tag> TagsOf(const std::vector<Face>& faces) const;

 private:
  std::map<Tag, Tag> surfaces_;
};

struct VertexFit {
  Vec3 position;
  double precision = kExactPrecision;
};

// Whether a vertex that is within its tolerance of the new surfaces moves to where they meet.
enum class Sliding { kAllowed, kForbidden };

// Where the surfaces meet near `seed`; failing that, a place within `tolerance` of them all.
std::optional<VertexFit> FitVertex(Vertex vertex, const FutureSurfaces& surfaces, Vec3 seed,
                                   double tolerance, Sliding sliding);

// The faces at the vertex whose surfaces end before they reach another of them near `position`.
std::vector<Face> FacesFallingShort(Vertex vertex, const FutureSurfaces& surfaces, Vec3 position);

struct EdgeRequest {
  Tag curve = 0;                                  // to be used if it fits, and otherwise followed
  double tolerance = 0;                           // the most that the edge's precision may become
  std::optional<VertexFit> start = {}, end = {};  // none for a ring
};

struct EdgeFit {
  CurveUse own;  // of an exact edge; its tag is 0 for a new curve
  // Of a tolerant edge: an SP-curve for each fin, running with the edge.
  std::vector<CurveUse> ofFins = {};
  double precision = kExactPrecision;
};

// An exact edge is made tolerant only if it must be; a tolerant one stays so if it can.
std::optional<EdgeFit> FitEdge(Edge edge, const FutureSurfaces& surfaces,
                               const EdgeRequest& request);

// Widens the vertices as far as the new curves need.
void ApplyFit(Edge edge, const EdgeFit& fit, const FutureSurfaces& surfaces);

}  // namespace standin
