// Which loop of a face lies inside which, told in the surface's parameter space.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

#include "core/util/bounds/kdop.h"

namespace mendrix {

// Outer loops lie at even depths of the nesting, holes at odd ones. Winding loops go round a
// periodic direction and come ordered along the other, so that each pair (0 and 1, 2 and 3, ...)
// bounds a band. A hole's owner is the outer loop that directly holds it, or the first loop of the
// band that does.
struct LoopNesting {
  std::vector<int> outer;
  std::vector<int> winding;
  std::vector<int> inner;
  std::map<int, int> owners;

  void Clear() { *this = {}; }
};

// False for loops whose parameter polygons cross or touch (from release 35.0.5), for a surface
// closed in every direction (from 36.0.6), for an outer loop whose orientation cannot be told (from
// 33.1.8), and when sampling or a query fails. Loops that lie within the sphere of one of the
// face's very tolerant vertices go nowhere (from 36.0.6), and so do those on a cycle of
// containment. Changes nothing in the model.
bool NestLoopsInParamSpace(MX_FACE_t face, int behaviour, LoopNesting& nesting);

// The same from the kernel's loop types, without owners. False for a faulty loop or an odd number
// of winding loops.
bool ClassifyFaceLoopsByType(MX_FACE_t face, LoopNesting& nesting);

// Orders loops that wind round the one periodic direction of their surface by where they cross a
// parameter line of the other. False, with the list unchanged, for an odd count.
bool OrderWindingLoops(std::vector<int>& loops);

// Whether the polytopes overlap, or the first lies inside the second, under some shift by whole
// periods; a period below 1e-8 allows no shift. The shifts are measured as the early releases that
// use these did (Kdop2D::OverlapsShiftedAbsCos).
bool Kdop2DOverlapAnyShift(const Kdop2D& a, const Kdop2D& b, double uPeriod, double vPeriod);
bool Kdop2DContainedAnyShift(const Kdop2D& a, const Kdop2D& b, double uPeriod, double vPeriod);

// Strictly inside an anticlockwise polygon under some shift by whole periods; a point within 1e-8
// of it is not.
bool PointInsideUVPolygon(const std::vector<MX_UV_t>& polygon, const MX_UV_t& point, double uPeriod,
                          double vPeriod);

void TranslateBox(MX_BOX_t& box, double du, double dv, double dw);

// The positions and precisions of the face's vertices whose precision is at least the minimum.
// False after a failed query, but the other vertices are still visited.
bool FaceVertexPointsWithPrecision(MX_FACE_t face, std::vector<MX_VECTOR_t>& positions,
                                   std::vector<double>& precisions, double minimum);

}  // namespace mendrix
