// Constructions with circles in space. A circle is a centre, a unit normal and a radius; a line an
// origin and a unit direction. Things touch when they come within kLinearResolution.
#pragma once

#include <array>

#include <vormel/types.h>

namespace mendrix {

struct SpaceCircle {
  MX_VECTOR_t centre;
  MX_VECTOR_t normal;
  double radius;
};

// Up to two points; those beyond count are zero.
struct MeetingPoints {
  unsigned count = 0;
  std::array<MX_VECTOR_t, 2> points{};
};

// The normal is the one about which the points run anticlockwise. False, with zeroed outputs, for
// collinear or coincident points.
bool CircleFromThreePoints(const MX_VECTOR_t& p0, const MX_VECTOR_t& p1, const MX_VECTOR_t& p2,
                           MX_VECTOR_t& centre, double& radius, MX_VECTOR_t* normal = nullptr);

// False, with closest untouched, for a point on the circle's axis.
bool ClosestPointOnCircle(const MX_VECTOR_t& point, const SpaceCircle& circle,
                          MX_VECTOR_t& closest);

// The unit directions from a point in the circle's plane to where its two tangents touch. False,
// with zeroed outputs, for a point on or inside the circle.
bool TangentDirectionsFromPoint(const MX_VECTOR_t& point, const SpaceCircle& circle,
                                MX_VECTOR_t& first, MX_VECTOR_t& second);

// Each intersection returns whether the two meet.
//
// A circle lying in the plane meets it in no points, with coplanar set.
bool CirclePlaneIntersection(const SpaceCircle& circle, const MX_VECTOR_t& planeOrigin,
                             const MX_VECTOR_t& planeNormal, MeetingPoints& meeting,
                             bool& coplanar);

// Circles in different planes meet only where each crosses the other's plane in the same points,
// so two that share one crossing but not the other do not.
bool CircleCircleIntersection(const SpaceCircle& a, const SpaceCircle& b, MeetingPoints& meeting);

// False for concentric circles, and unless the normals point the same way.
bool CoplanarCircleIntersection(const SpaceCircle& a, const SpaceCircle& b, MeetingPoints& meeting);

bool LineCircleIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                            const SpaceCircle& circle, MeetingPoints& meeting);

// False for a line outside the circle's plane. Of two points, the first is farther along the line.
bool CoplanarLineCircleIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                                    const SpaceCircle& circle, MeetingPoints& meeting);

}  // namespace mendrix
