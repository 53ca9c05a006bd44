// A B-curve's data, copied out of the kernel, and the exact edits that the B-curve repairs make to
// it. None of them calls the kernel; a new curve is made from the cache by KW_BCurve::CreateEntity.
//
// p is the degree, n the number of control points, U the expanded knot sequence.
#pragma once

#include <numbers>
#include <vector>

#include <vormel/types.h>

#include "core/kw/spline/control_point.h"
#include "core/kw/spline/knot_vector.h"

namespace mendrix {

// An angle limit above the turn of every polygon corner, so that a corner cut with it takes each
// corner.
inline constexpr double kEveryCorner = 2 * std::numbers::pi;

struct BCurveCache {
  int Degree() const { return static_cast<int>(knots.degree); }
  int PointCount() const { return static_cast<int>(points.size()); }

  // The span s with U[s] <= t < U[s + 1]; n - 1 at the end of the curve. A parameter beyond the
  // ends gives the span at that end. False for a cache without points or knots, or whose knots do
  // not fit its points.
  bool FindSpan(double t, int& span) const;
  // The p + 1 basis functions that do not vanish at t in span s.
  bool BasisFunctions(int span, double t, std::vector<double>& basis) const;
  // The Cartesian point of the curve at t; false when the span cannot be found.
  bool Evaluate(double t, MX_VECTOR_t& point) const;

  // Makes t a knot of multiplicity r without changing the shape. A t at or below the first knot,
  // or one whose span is empty, is not inserted; a knot's multiplicity is never lowered. A t within
  // the knot tolerance below a knot counts as that knot.
  void InsertKnot(double t, int r);

  // The index of the control point at the corner of distinct knot k, of multiplicity at least p;
  // -1 when it lies outside the points.
  int CornerPointIndex(int k) const;

  // At an interior knot whose polygon turns by at most `angleLimit`, replaces the corner point by
  // two, at 90% of the span before it and 10% into the span after. A sharper corner stays, and the
  // answer is true; false when t is no interior knot.
  bool CutCornerAtKnot(double t, double angleLimit);

  // Moves the last control point onto the first and flags the curve closed. False, changing
  // nothing, for a cache without points.
  bool ClosePolygon();

  // For a curve clamped at both ends: adds knots at 5% and 10% of the first and last spans, each
  // divided by `divisor`, and makes the curve periodic (UnclampToPeriodic). False when it is not
  // clamped.
  bool InsertEndKnots(int divisor);
  // Unclamps both ends, so that the first p control points are the last p, and flags the curve
  // periodic. False, changing nothing, for a cache that is not clamped at both ends with at least
  // 2p points.
  bool UnclampToPeriodic();

  ControlPointArray points;
  KnotVector knots;
  bool closed = false;
  bool periodic = false;
  bool rational = false;
};

}  // namespace mendrix
