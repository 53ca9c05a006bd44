// Triangles that follow a trimmed face, and chords that follow an edge.
#pragma once

#include <algorithm>
#include <array>
#include <memory>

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

// The widths for which each comparison of a length with the width limit goes as it went: those
// that no length found within it exceeds, and that stay short of every length found beyond it.
struct WidthBracket {
  double low = -kInfinity;
  double high = kInfinity;

  void Within(double length) { low = std::max(low, length); }
  void Beyond(double length) { high = std::min(high, length); }
  bool Holds(double width) const { return low <= width && width < high; }
};

// The last few facetings, by the face's value and the limits. A faceting is handed back for
// another width where no comparison with the width would go otherwise and neither width has the
// face take a lattice: the faceter would make the same facets again, to the bit. A face that
// gives too few points is often faceted again at once at a lesser width, which none of its sides
// reaches. Used by one thread at a time.
class FacetingMemo {
 public:
  // Valid until the next call.
  const Faceting& Facet(const TrimmedSurfacePtr& face, const FacetLimits& limits);

  // How many facetings were handed back.
  std::size_t Reused() const { return reused_; }

  // What a faceting needs of the width to be made again alike.
  struct Reach {
    WidthBracket chords;  // of the lesser of the width and the chord length, along the boundary
    WidthBracket sides;   // of the width, inside
    Uv window;            // the window's size, which the lattice is laid over
    double share = 0;     // of the window, that the face's triangles cover
  };

 private:
  struct Entry {
    std::weak_ptr<const TrimmedSurface> face;
    FacetLimits limits;
    Reach reach;
    Faceting faceting;
  };
  static constexpr std::size_t kEntries = 4;
  // Larger facetings are not kept: those asked again at once are of few points.
  static constexpr std::size_t kMostKeptPoints = 1024;

  std::array<Entry, kEntries> entries_;
  std::size_t next_ = 0;  // the entry to give way
  Faceting unkept_;
  std::size_t reused_ = 0;
};

// Ascending parameters, with both ends, that cut a stretch of a curve into chords.
std::vector<double> ChordParams(const Curve& curve, Interval interval, const FacetLimits& limits);

}  // namespace standin
