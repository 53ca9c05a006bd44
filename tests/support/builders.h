// Sound bodies for tests, in metres. Blocks reach from the origin into the positive octant, and
// round bodies lie about the z axis.
#pragma once

#include <vector>

#include "support/geometry.h"
#include "support/geoms.h"
#include "support/queries.h"

namespace support {

using Polygon = std::vector<MX_VECTOR_t>;

// Solids

// The faces come in the order bottom, top, front (y = 0), back, left (x = 0), right.
MX_BODY_t Block(double x = 0.1, double y = 0.1, double z = 0.1, MX_VECTOR_t corner = {0, 0, 0});

// Standing on z = 0, with ring edges. The faces are the side, the base and the top.
MX_BODY_t CylinderBody(double radius = 0.02, double height = 0.05);
MX_BODY_t ConeBody(double baseRadius = 0.02, double topRadius = 0, double height = 0.05);

MX_BODY_t SphereBody(double radius = 0.02);
MX_BODY_t TorusBody(double majorRadius = 0.05, double minorRadius = 0.01);

// A polygon, anticlockwise seen from above, swept up along z: bottom, top, then a face per side.
MX_BODY_t Prism(const Polygon& base, double height);

// Planar faces, given as indices of corners, anticlockwise seen from outside or from the front.
MX_BODY_t Polyhedron(const Polygon& corners, const std::vector<std::vector<int>>& faces,
                     MX_BODY_type_t type = MX_BODY_type_solid);

// A plate with holes on the smallest square grid that holds them. Hole 0 is centred at half a
// pitch in x and y. The faces are a block's, then one per hole.
inline constexpr double kPlatePitch = 0.02, kPlateThickness = 0.01, kPlateHoleRadius = 0.005;
MX_BODY_t DrilledPlate(int holeCount);

// A cube whose upright edge at x = y = side is rounded. The last face is the fillet.
MX_BODY_t FilletedBlock(double side = 0.1, double radius = 0.02);

// A 0.1 cube whose upright edge at x = y = 0.1 is replaced by a planar strip of the given width.
// Its faces are bottom, top, front, right, the strip, back and left.
struct ChamferedBlock {
  explicit ChamferedBlock(double width);
  MX_BODY_t body;
  MX_FACE_t strip;
  MX_EDGE_t right, back;  // the strip's long edges, towards the right and the back face
  MX_EDGE_t bottom, top;  // its short edges
};

// A 0.1 cube whose corner at (0.1, 0.1, 0.1) is cut off by an equilateral triangle of the given
// side.
struct CorneredBlock {
  explicit CorneredBlock(double side);
  MX_BODY_t body;
  MX_FACE_t triangle;
};

// A unit block whose top is two faces on one plane, split by the edge from (0.5, 0, 1) to
// (0.5, 1, 1). The faces are the bottom, the two halves of the top (x below 0.5 first), front,
// back, left and right.
MX_BODY_t BlockWithSplitTop();
// A cube with a cubic cavity: two shells of six faces.
MX_BODY_t HollowBlock(double side = 0.1, double wall = 0.02);

// A cube with `count` cubic cavities in a row along x, `wall` from the sides and from each other.
MX_BODY_t BlockWithCavities(int count, double side = 0.1, double wall = 0.01);

// Sheets and wires

// One planar face; the outline runs anticlockwise about its normal and the holes clockwise.
MX_BODY_t PolygonSheet(const Polygon& outline, const std::vector<Polygon>& holes = {});

// A unit square in z = 0 with a crack from its centre that opens to `width` at the bottom side.
struct CrackedSheet {
  explicit CrackedSheet(double width);
  MX_BODY_t body;
  MX_EDGE_t left, right;  // the crack's sides
};

// A square of side 0.1 in z = 0, facing up, made of two halves whose common edge opens, towards
// the lower side, into a gash: a V that reaches `length` up from that side and is `width` wide
// there. `inward` and `outward` are its sides on the left and the right half, `tip` their end.
struct GashedSquare {
  explicit GashedSquare(double width, double length = 0.05);
  MX_BODY_t body;
  MX_FACE_t left, right;
  MX_EDGE_t inward, outward;
  MX_VERTEX_t tip;
};

// A square of side 0.1 in z = 0, facing up, whose loop runs from the corner (0.1, 0, 0) through
// the vertices of the slit to its end and back the same way, used by the loop in both directions.
MX_BODY_t SlitSquare(const Polygon& slit);

// In z = 0, facing up. The edges start with the one along the x axis.
MX_BODY_t RectangleSheet(double x = 0.1, double y = 0.1, MX_VECTOR_t corner = {0, 0, 0});

// A cube without its top.
MX_BODY_t OpenBox(double side = 0.1);

// Half of a cylinder's side about the z axis, where y >= 0, from z = 0 to the height: arcs of half
// a circle joined by straight edges.
MX_BODY_t HalfCylinderSheet(double radius = 0.02, double height = 0.05);

// A bicubic face with a bump and a dip, over a square in z = 0 whose sides are B-curves.
MX_BODY_t SplineSheet(double side = 0.1, double bump = 0.02);

// Straight edges from corner to corner; closed if the last corner repeats the first.
MX_BODY_t Wire(const Polygon& corners);

// Changes that keep a body sound; each returns the body.

MX_BODY_t CopyOf(MX_BODY_t body);
MX_BODY_t Translate(MX_BODY_t body, MX_VECTOR_t shift);
MX_BODY_t Rotate(MX_BODY_t body, MX_AXIS_t axis, double angle);

// A copy of a body with exact edges, in which every curve and surface is a B-spline of the same
// shape.
MX_BODY_t AsSplines(MX_BODY_t body);

// Puts a B-surface of the same shape, reaching a little beyond the face, in place of the face's
// surface unless that is one already.
void GiveSplineSurface(MX_FACE_t face);
// The same, for a caller that can do without: false, and the face as it was, where the kernel
// makes no spline of the surface. A polynomial spline is only near the surface, as real models
// carry them.
bool TryGiveSplineSurface(MX_FACE_t face, SplineKind kind = SplineKind::kExact);
// Puts a B-curve of the edge's curve over its interval in place of the curve unless that is one
// already, or the edge has none of its own; false, and the edge as it was, where the kernel makes
// no spline of it.
bool TryGiveSplineCurve(MX_EDGE_t edge, SplineKind kind = SplineKind::kExact);

// Gives the faces of a body, or one face, meshes of facets within the tolerance, and their edges
// polylines; returns what it was given.
MX_TOPOL_t Faceted(MX_TOPOL_t bodyOrFace, double tolerance);

// Makes a straight edge between planar faces tolerant, with an SP-curve on each fin.
void MakeTolerant(MX_EDGE_t edge, double precision);

}  // namespace support
