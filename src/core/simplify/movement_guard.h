// How far an edit moves a face and its edges: points taken from them before it, measured after it.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Points taken from a face or an edge. A face's points along its boundary keep the fin that each
// was taken from.
struct MovementPoints {
  std::vector<MX_VECTOR_t> positions;
  std::vector<MX_FIN_t> fins;  // one for each position, null off the boundary; or none at all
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
  // or of the face where the edge has gone. A point that cannot be measured has moved.
  bool Kept(double tolerance) const;

 private:
  struct Sample {
    MX_TOPOL_t topol = MX_ENTITY_null;
    MovementPoints points;
  };

  bool FaceKept(const MovementPoints& points, double tolerance) const;

  MX_FACE_t face_ = MX_ENTITY_null;
  std::vector<Sample> samples_;
};

}  // namespace mendrix
