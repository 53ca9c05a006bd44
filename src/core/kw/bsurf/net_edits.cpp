#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/kw/bcurve/bcurve.h"
#include "core/kw/spline/bsurf_cache.h"
#include "core/util/vector/vector3.h"

namespace mendrix {
namespace {

// A side number outside 1 to 4 measures as this.
constexpr double kNoSideLength = 1e6;
// The share of the neighbouring spans that a crease is rounded over at level 1: the double that
// 1 - 0.9 gives, not 0.1.
constexpr double kCreaseBand = 1.0 - 0.9;

ControlPointArray Column(const ControlNet& net, int column) {
  ControlPointArray points;
  points.reserve(net.size());
  for (const ControlPointArray& row : net) points.push_back(row[column]);
  return points;
}

// Applies an edit of B-curves to each column of the net, seen as a curve along u, and takes the
// knots of the first column for the surface. The edit must treat every column alike, so that all of
// them come out with the same knots and the same number of points.
template <class Edit>
void EditColumns(BSurfCache& cache, Edit edit) {
  const int columns = cache.ColumnCount();
  if (columns == 0) return;
  std::vector<ControlPointArray> edited;
  KnotVector knots = cache.uKnots;
  for (int j = 0; j < columns; ++j) {
    BCurveCache curve(Column(cache.net, j), cache.uKnots, cache.uClosed, cache.uPeriodic,
                      cache.rational);
    edit(curve);
    if (j == 0) knots = curve.knots;
    edited.push_back(std::move(curve.points));
  }
  const std::size_t rows = edited.front().size();
  ControlNet net(rows, ControlPointArray(columns));
  for (int j = 0; j < columns; ++j) {
    for (std::size_t i = 0; i < rows && i < edited[j].size(); ++i) net[i][j] = edited[j][i];
  }
  cache.net = std::move(net);
  cache.uKnots = knots;
}

// Exchanges the roles of u and v, so that the edits of u serve both directions.
void Transpose(BSurfCache& cache) {
  const int rows = cache.RowCount();
  const int columns = cache.ColumnCount();
  ControlNet transposed(columns, ControlPointArray(rows));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) transposed[j][i] = cache.net[i][j];
  }
  cache.net = std::move(transposed);
  // Assignments, unlike a copy, keep the knot tolerances.
  KnotVector uKnots;
  uKnots = cache.uKnots;
  cache.uKnots = cache.vKnots;
  cache.vKnots = uKnots;
  std::swap(cache.uClosed, cache.vClosed);
  std::swap(cache.uPeriodic, cache.vPeriodic);
}

}  // namespace

double ControlPointDistance(const ControlPoint& a, const ControlPoint& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  const double dw = a.w - b.w;
  return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
}

void BSurfCache::SetColumn(int column, const ControlPointArray& points) {
  for (std::size_t i = 0; i < points.size(); ++i) net[i][column] = points[i];
}

void BSurfCache::InsertRow(int row, const ControlPointArray& points) {
  net.insert(net.begin() + row, points);
}

void BSurfCache::EraseRow(int row) { net.erase(net.begin() + row); }

double BSurfCache::KinkAngle(ParamDirection direction, double t) const {
  BSurfCache lines = *this;
  if (direction == ParamDirection::kV) Transpose(lines);
  if (lines.ColumnCount() == 0) return 0.0;
  double largest = 0.0;
  for (int j = 0; j < lines.ColumnCount(); ++j) {
    const BCurveCache line(Column(lines.net, j), lines.uKnots, lines.uClosed, lines.uPeriodic,
                           lines.rational);
    largest = std::max(largest, KW_BCurve::TangentAngleAtKnot(line, t));
  }
  return largest;
}

void BSurfCache::InsertKnot(ParamDirection direction, double t, int multiplicity) {
  if (direction == ParamDirection::kV) Transpose(*this);
  EditColumns(*this, [&](BCurveCache& curve) { curve.InsertKnot(t, multiplicity); });
  if (direction == ParamDirection::kV) Transpose(*this);
}

bool BSurfCache::RemoveCreaseLine(ParamDirection direction, double t) {
  // Every line has its crease point at the same index, so the first speaks for all.
  int k = 0;
  const KnotVector& knots = Knots(direction);
  if (!knots.FindKnot(t, k) || knots.knots[k].multiplicity < static_cast<int>(knots.degree)) {
    return false;
  }
  bool removed = true;
  if (direction == ParamDirection::kV) Transpose(*this);
  EditColumns(*this, [&](BCurveCache& line) { removed = KW_BCurve::RemoveKnotPoint(line, t); });
  if (direction == ParamDirection::kV) Transpose(*this);
  return removed;
}

KinkSmoothing BSurfCache::SmoothKinkAtKnot(ParamDirection direction, double t,
                                           double angleTolerance, int level) {
  if (KinkAngle(direction, t) > angleTolerance) return KinkSmoothing::kTooSharp;
  const KnotVector& knots = Knots(direction);
  int k = 0;
  if (!knots.FindKnot(t, k) || k == 0 || k + 1 >= static_cast<int>(knots.knots.size())) {
    return KinkSmoothing::kNotAKnot;
  }
  // In this order: c / level may differ from it in the last place.
  const double share = (1.0 / level) * kCreaseBand;
  const double before = t - share * (t - knots.knots[k - 1].value);
  const double after = t + share * (knots.knots[k + 1].value - t);
  InsertKnot(direction, before, 1);
  InsertKnot(direction, after, 1);
  RemoveCreaseLine(direction, t);
  return KinkSmoothing::kSmoothed;
}

void BSurfCache::MakePeriodic(ParamDirection direction, int factor) {
  if (direction == ParamDirection::kV) Transpose(*this);
  EditColumns(*this, [&](BCurveCache& curve) { curve.InsertEndKnots(factor); });
  uPeriodic = true;
  uClosed = true;
  if (direction == ParamDirection::kV) Transpose(*this);
}

double BSurfCache::SideLength(int side) const {
  ControlPointArray points;
  switch (static_cast<NetSide>(side)) {
    case NetSide::kFirstRow: points = net.front(); break;
    case NetSide::kLastRow: points = net.back(); break;
    case NetSide::kFirstColumn: points = Column(net, 0); break;
    case NetSide::kLastColumn: points = Column(net, ColumnCount() - 1); break;
    default: return kNoSideLength;
  }
  double length = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const Vector3 leg(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y,
                      points[k].z - points[k - 1].z);
    length += Length(leg);
  }
  return length;
}

void BSurfCache::CollapseSide(int side) {
  // Each point goes where the side's first point lies and keeps its own weight: along a rational
  // side the weights shape the surface beside it, so making them alike would move the surface
  // there, even where the side already was one point.
  const auto collapse = [this](ControlPoint& point, const ControlPoint& first) {
    if (!rational || first.w == 0.0) {
      point = first;
      return;
    }
    const double scale = point.w / first.w;
    point = ControlPoint({first.x * scale, first.y * scale, first.z * scale}, point.w);
  };
  const int lastRow = RowCount() - 1;
  const int lastColumn = ColumnCount() - 1;
  switch (static_cast<NetSide>(side)) {
    case NetSide::kFirstRow:
    case NetSide::kLastRow: {
      ControlPointArray& row =
          static_cast<NetSide>(side) == NetSide::kFirstRow ? net.front() : net.back();
      for (int j = 1; j <= lastColumn; ++j) collapse(row[j], row.front());
      break;
    }
    case NetSide::kFirstColumn:
      for (int i = 1; i <= lastRow; ++i) collapse(net[i][0], net[0][0]);
      break;
    case NetSide::kLastColumn:
      for (int i = 1; i <= lastRow; ++i) collapse(net[i][lastColumn], net[0][lastColumn]);
      break;
  }
}

}  // namespace mendrix
