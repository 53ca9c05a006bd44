// Ways to break a sound B-curve or B-surface. Each gives a damaged copy and leaves the given
// geometry as it is. The copy keeps the parameters of the original, so the two agree wherever the
// damage does not reach.
#pragma once

#include <vormel/types.h>

namespace support {

enum class GeometryDamage {
  kSlightCrease,     // the tangent turns by 0.05 rad at a knot of full multiplicity
  kSharpCrease,      // by 0.5 rad
  kCollapsedSide,    // a surface's side row shrunk to 1e-7 m; a curve's second point on its first
  kCollapsedInside,  // an inner row moved onto its neighbour
  kCloseKnots,       // two knots 5e-11 apart, the shape kept
  kFold              // a loop in a curve; a strip of a surface that folds over itself
};
inline constexpr GeometryDamage kGeometryDamages[] = {
    GeometryDamage::kSlightCrease,    GeometryDamage::kSharpCrease, GeometryDamage::kCollapsedSide,
    GeometryDamage::kCollapsedInside, GeometryDamage::kCloseKnots,  GeometryDamage::kFold};

const char* NameOf(GeometryDamage damage);

// Where the damage goes: at a share of the parameter range of a curve, or of a surface's u range
// (its v range when `alongV`). A collapsed side is at the low end.
struct DamageSite {
  double at = 0.5;
  bool alongV = false;
};

// Null for a periodic geometry, and for one that is not a B-curve or B-surface.
MX_GEOM_t DamagedCopy(MX_GEOM_t bgeom, GeometryDamage damage, DamageSite site);

}  // namespace support
