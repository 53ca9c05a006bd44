// An editable copy of the parameter-space curve of an SP-curve.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/kw/spline/knot_vector.h"

namespace mendrix {

// A vertex as the kernel's form holds it: u and v weighted for a rational curve, the weight last.
struct UVControlPoint {
  double u = 0.0;
  double v = 0.0;
  double w = 0.0;
};

// The edits are those of a B-curve's cache, every blend acting on all three values.
struct SPCurveCache {
  // Removes the first control point that lies on the point, and one multiplicity of its knot.
  // Nothing changes when no control point lies there.
  void RemoveControlPointAt(const MX_UV_t& uv);
  // Moves interior control points that lie on the point by the resolution away from a neighbour
  // that coincides with them. The weights stay. True when a point moved or a neighbour was too
  // close.
  bool SeparateCoincidentControlPoints(const MX_UV_t& uv);

  // t becomes a knot of the multiplicity; false, with nothing changed, when a span it needs has no
  // length.
  bool InsertKnot(double t, int multiplicity);
  // The angle between the polygon legs at the corner point of knot t; pi when t is no knot of
  // multiplicity at least the degree.
  double TangentAngleAtKnot(double t) const;
  // Removes the corner point of knot t and lowers its multiplicity by one.
  bool RemoveKnotPoint(double t);
  // Cuts the polygon corner at an interior knot whose angle is at most the limit; true, changing
  // nothing, for a sharper one.
  bool CutCornerAtKnot(double t, double angleLimit);
  // The last control point becomes the first; the curve is flagged closed.
  void ClosePolygon();
  // Unclamps both ends and merges the wrapped points; the curve is flagged periodic. A curve that
  // is not clamped at both ends, or has fewer than twice the degree of points, is left as it is.
  bool UnclampToPeriodic();
  // Knots near both clamped ends at the end spans divided by 20 and 10 times the divisor, then
  // UnclampToPeriodic; false when not clamped at both ends.
  bool InsertEndKnots(int divisor);

  std::vector<UVControlPoint> points;
  KnotVector knots;
  bool closed = false;
  bool periodic = false;
  bool rational = false;
};

}  // namespace mendrix
