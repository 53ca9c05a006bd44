// Triangles that follow a trimmed face, and chords that follow an edge.
#pragma once

#include "mesh/mesh.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {

struct FacetLimits {
  double width = kInfinity;             // of a facet's side
  double chordLength = kInfinity;       // of a side along an edge
  double curveTolerance = kInfinity;    // from a side to its edge
  double surfaceTolerance = kInfinity;  // from a side to the surface
  double angle = kPi / 4;               // by which an edge or the surface turns along a side
};

struct FacetPoint {
  Vec3 position;
  Uv uv;
  Tag edge = 0;
  Tag vertex = 0;
  bool onSeam = false;

  Tag Holder() const { return vertex ? vertex : edge; }
};

struct Faceting {
  std::vector<FacetPoint> points;  // each position once
  std::vector<Triangle> facets;    // facing as the face does
  std::vector<Tag> finEdges;  // per fin, as a mesh numbers them: the edge that it lies on, or 0
};

// A face without area gets no facets, and a face on a mesh those of the mesh. Refuses limits that
// would take millions of points.
Faceting FacetFace(const TrimmedSurface& face, const FacetLimits& limits);

// Ascending parameters, with both ends, that cut a stretch of a curve into chords.
std::vector<double> ChordParams(const Curve& curve, Interval interval, const FacetLimits& limits);

}  // namespace standin
