// Curves cut into nearly straight pieces and surfaces into nearly flat patches, with their boxes in
// a hierarchy: where global searches start. No piece or patch crosses a break.
#pragma once

#include "geometry/box_tree.h"
#include "geometry/surface.h"

namespace standin {

struct CurvePiece {
  Interval interval;
  Vec3 start, end;
  double sag = 0;  // the piece stays this close to its chord
  Box box;
};

struct CurvePieces {
  std::vector<CurvePiece> pieces;  // ascending
  BoxTree tree;
};

struct SurfacePatch {
  UvBox uvBox;
  Vec3 centre, normal;   // at the middle of uvBox
  double thickness = 0;  // the patch stays this close to its tangent plane there
  Box box;
  // Cut from a span in which, away from a collapsed side, the surface all but stands still in one
  // parameter, as at a row of control points moved onto its neighbour or beside a side shrunk
  // nearly to a point. A descent there may take steps too short to arrive.
  bool isUneven = false;
};

struct SurfacePatches {
  std::vector<SurfacePatch> patches;
  BoxTree tree;
};

// Tangents turn by a quarter of a radian at most, except next to cusps and collapsed sides. A curve
// keeps its pieces over its range and over the last few intervals asked for, so that asking again
// costs a copy.
CurvePieces CutIntoPieces(const Curve& curve, Interval interval);
// The same, cut anew: what a curve keeps.
CurvePieces CutIntoPiecesAnew(const Curve& curve, Interval interval);
SurfacePatches CutIntoPatches(const Surface& surface, const UvBox& box);

// A part of the range that holds all of the geometry inside `region`. It narrows unbounded
// parameters only.
Interval RangeCovering(const Curve& curve, const Box& region);
UvBox RangeCovering(const Surface& surface, const Box& region);

}  // namespace standin
