// The geometry of edges, fins and face boundaries as plain values, with stand-ins for whatever is
// missing, so that measuring never has to ask whether the model is sound.
#pragma once

#include <optional>
#include <vector>

#include "geometry/surface.h"
#include "model/refusal.h"

namespace standin {

struct Corner {
  Tag vertex = 0;
  Vec3 position;
  double precision = 0;

  friend bool operator==(const Corner&, const Corner&) = default;
};

// An edge or fin as a stretch of a curve. An edge without any curve is the straight line between
// its vertices.
struct Path {
  Tag edge = 0;
  Tag fin = 0;  // 0 for the path of an edge
  CurvePtr curve;
  Interval interval;
  bool forward = true;   // it runs the way the curve does
  bool isChord = false;  // the edge has no curve, and this line only joins its vertices
  double precision = 0;
  std::optional<Corner> start, end;  // none on a ring, or where the vertex has no point

  // The parameter at a fraction of the way from the start to the end.
  double ParamAt(double fraction) const { return interval.At(forward ? fraction : 1 - fraction); }
  Vec3 PointAt(double fraction) const { return curve->Point(ParamAt(fraction)); }
  // Unit, in the path's direction, and at either end the limit from inside.
  Vec3 Tangent(double t) const;
  // Ascending parameters, with both ends, between which the curve is smooth and bends little.
  std::vector<double> Stations() const;

  // The same curve value, not only an equal one.
  friend bool operator==(const Path&, const Path&) = default;
};

struct LoopShape {
  Tag loop = 0;
  std::vector<Path> fins;  // in loop order, without those that have no geometry at all
  std::optional<Corner> isolatedVertex;

  friend bool operator==(const LoopShape&, const LoopShape&) = default;
};

struct FaceShape {
  Tag face = 0;
  SurfacePtr surface;  // may be null
  bool sense = true;   // the face's normal is the surface's
  std::vector<LoopShape> loops;

  friend bool operator==(const FaceShape&, const FaceShape&) = default;
};

}  // namespace standin
