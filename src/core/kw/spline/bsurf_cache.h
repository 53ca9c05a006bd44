// A B-surface's data, copied out of the kernel to be edited and made into a new B-surface.
#pragma once

#include <vormel/types.h>

#include "core/kw/spline/control_point.h"
#include "core/kw/spline/knot_vector.h"

namespace mendrix {

enum class ParamDirection { kU = 0, kV = 1 };

// The four sides of the control net.
enum class NetSide {
  kFirstRow = 1,     // the isoparameter at the low end of u
  kLastRow = 2,      // at the high end of u
  kFirstColumn = 3,  // at the low end of v
  kLastColumn = 4    // at the high end of v
};

// How the rounding of a crease went.
enum class KinkSmoothing {
  kNotAKnot = 1,
  kTooSharp = 3,  // the kink exceeds the angle tolerance
  kSmoothed = 6
};

// The distance of two control points in four dimensions, the weight being the fourth.
double ControlPointDistance(const ControlPoint& a, const ControlPoint& b);

struct BSurfCache {
  BSurfCache() = default;
  // The surface's data; empty, with degrees 0 and flags false, when it cannot be asked.
  explicit BSurfCache(MX_BSURF_t bsurf);

  // A new B-surface, the caller's; 0 when the kernel refuses it or the net is not rectangular.
  // Weights go to the kernel only when the cache is rational.
  MX_BSURF_t CreateBSurf() const;

  // The net: i is the row (u index), j the column (v index). Indices must lie inside the net.
  int RowCount() const { return static_cast<int>(net.size()); }
  int ColumnCount() const { return NetColumnCount(net); }
  ControlPoint& PointAt(int i, int j) { return net[i][j]; }
  const ControlPoint& PointAt(int i, int j) const { return net[i][j]; }
  void SetPoint(int i, int j, const ControlPoint& point) { net[i][j] = point; }
  void SetRow(int i, const ControlPointArray& points) { net[i] = points; }
  // Sets the first points.size() points of column j.
  void SetColumn(int j, const ControlPointArray& points);
  void SetNetRows(const ControlNet& rows) { net = rows; }
  void InsertRow(int i, const ControlPointArray& row);
  void EraseRow(int i);

  // The point at index `along` in the direction and `across` in the other, and the number of
  // points in the direction (rows for u) and across it.
  ControlPoint& PointAlong(ParamDirection direction, int along, int across) {
    return direction == ParamDirection::kU ? net[along][across] : net[across][along];
  }
  const ControlPoint& PointAlong(ParamDirection direction, int along, int across) const {
    return direction == ParamDirection::kU ? net[along][across] : net[across][along];
  }
  int CountAlong(ParamDirection direction) const {
    return direction == ParamDirection::kU ? RowCount() : ColumnCount();
  }
  int CountAcross(ParamDirection direction) const {
    return direction == ParamDirection::kU ? ColumnCount() : RowCount();
  }
  KnotVector& Knots(ParamDirection direction) {
    return direction == ParamDirection::kU ? uKnots : vKnots;
  }
  const KnotVector& Knots(ParamDirection direction) const {
    return direction == ParamDirection::kU ? uKnots : vKnots;
  }
  bool& Closed(ParamDirection direction) {
    return direction == ParamDirection::kU ? uClosed : vClosed;
  }
  bool& Periodic(ParamDirection direction) {
    return direction == ParamDirection::kU ? uPeriodic : vPeriodic;
  }
  bool IsClosed(ParamDirection direction) const {
    return direction == ParamDirection::kU ? uClosed : vClosed;
  }
  bool IsPeriodic(ParamDirection direction) const {
    return direction == ParamDirection::kU ? uPeriodic : vPeriodic;
  }

  // The largest angle, over the lines across a crease, between the polygon legs at the crease
  // point of a knot of full multiplicity; pi for any other parameter.
  double KinkAngleU(double t) const { return KinkAngle(ParamDirection::kU, t); }
  double KinkAngleV(double t) const { return KinkAngle(ParamDirection::kV, t); }
  double KinkAngle(ParamDirection direction, double t) const;

  // Makes t a knot of at least the multiplicity without changing the shape, as a B-curve's knot
  // insertion does to each line of the net.
  void InsertUKnot(double t, int multiplicity) { InsertKnot(ParamDirection::kU, t, multiplicity); }
  void InsertVKnot(double t, int multiplicity) { InsertKnot(ParamDirection::kV, t, multiplicity); }
  void InsertKnot(ParamDirection direction, double t, int multiplicity);

  // Removes the row (column) of crease points of a knot of full multiplicity and one multiplicity
  // of the knot; false, changing nothing, for any other parameter.
  bool RemoveUKnotRow(double t) { return RemoveCreaseLine(ParamDirection::kU, t); }
  bool RemoveVKnotColumn(double t) { return RemoveCreaseLine(ParamDirection::kV, t); }
  bool RemoveCreaseLine(ParamDirection direction, double t);

  // Rounds the crease at knot t off within a band that narrows as the level rises from 1.
  KinkSmoothing SmoothKinkAtKnot(ParamDirection direction, double t, double angleTolerance,
                                 int level);

  // Converts a clamped direction into periodic form, as a B-curve's end knots do to each line,
  // with the end spans divided by 20 and 10 times the factor; flags it closed and periodic.
  void MakeUPeriodic(int factor) { MakePeriodic(ParamDirection::kU, factor); }
  void MakeVPeriodic(int factor) { MakePeriodic(ParamDirection::kV, factor); }
  void MakePeriodic(ParamDirection direction, int factor);

  // The length of a side's control polygon, weights ignored; 1e6 for a number that is no side.
  // The net must have a row and a column.
  double SideLength(int side) const;
  // Puts every point of the side where its first point lies, each with its own weight.
  void CollapseSide(int side);

  ControlNet net;
  KnotVector uKnots;
  KnotVector vKnots;
  bool uClosed = false;
  bool uPeriodic = false;
  bool vClosed = false;
  bool vPeriodic = false;
  bool rational = false;
};

}  // namespace mendrix
