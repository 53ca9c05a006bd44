// How far an edit moves a face and its edges: points taken from them before it, measured after it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <vormel/types.h>

#include "kernel/scoped_geom.h"

namespace mendrix {

// Points taken from a face or an edge. A face's points along its boundary keep the fin that each
// was taken from. An edge's keep a copy of the stretch of its curve where it lay, shared by every
// copy of the points: a new curve may run through each point and still stray between them, so a
// changed curve is measured against the old one too.
struct MovementPoints {
  std::vector<MX_VECTOR_t> positions;
  std::vector<MX_FIN_t> fins;  // one for each position, null off the boundary; or none at all
  // For an edge: its curve and the stretch of it when the points were taken, and a copy of that
  // stretch, null where none could be made.
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  std::shared_ptr<const ScopedGeomTag> path;
};

// Points of faces and edges where they lay when first asked for, so that edits made one after
// another are all measured from there, and small movements do not add up beyond the tolerance.
class MovementOrigins {
 public:
  const MovementPoints& PointsOf(MX_TOPOL_t topol, bool isFace);
  void Clear() { points_.clear(); }

 private:
  std::map<MX_TOPOL_t, MovementPoints> points_;
};

class MovementGuard {
 public:
  // Takes points of the face and of each of its edges, where they lie now, or where `origins`
  // first found them.
  explicit MovementGuard(MX_FACE_t face, MovementOrigins* origins = nullptr);

  // Whether each point still lies within `tolerance` of the face or edge that it was taken from,
  // or of the face where the edge has gone, and an edge that has another curve lies within it of
  // where the old one ran. A point that cannot be measured has moved.
  bool Kept(double tolerance) const;

 private:
  struct Sample {
    MX_TOPOL_t topol = MX_ENTITY_null;
    MovementPoints points;
  };

  bool FaceKept(const MovementPoints& points, double tolerance) const;
  static bool PathKept(MX_EDGE_t edge, const MovementPoints& points, double tolerance);

  MX_FACE_t face_ = MX_ENTITY_null;
  std::vector<Sample> samples_;
};

}  // namespace mendrix
