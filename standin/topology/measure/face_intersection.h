// Where a face meets a curve, a surface or another face.
#pragma once

#include "geometry/intersect/surface_surface.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {

// The stretches, ascending, in which a curve that lies on the face's surface is in the face or on
// its boundary. They are cut wherever the curve meets the boundary; a lone contact has no length.
std::vector<Interval> ClipToFace(const Curve& curve, Interval interval, const TrimmedSurface& face);

enum class FaceContact { kCrossing, kTangent, kEntry, kExit };

struct FaceMeeting {
  FaceContact contact = FaceContact::kCrossing;  // entries and exits bound a stretch in the face
  double t = 0;
  Uv uv;
  Vec3 point;
  Tag holder = 0;  // the face, or an edge or vertex of it
};

// Ascending on the curve.
std::vector<FaceMeeting> IntersectCurveWithFace(const Curve& curve, Interval interval,
                                                const TrimmedSurface& face);

// The branches are cut down to the faces. Refuses if some contact cannot be followed.
SurfaceIntersection IntersectFaces(const TrimmedSurface& first, const TrimmedSurface& second);
SurfaceIntersection IntersectFaceWithSurface(const TrimmedSurface& face, const SurfacePtr& surface);

}  // namespace standin
