// Sides that have nearly shrunk to a point, and clusters of control points at a degeneracy.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "core/kw/bsurf/kw_bsurf.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/bsurf.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/boxes.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

constexpr int kSideCount = 4;
// A degeneracy gathers the control points within this many tolerances of it, and at most this many.
constexpr double kClusterRadius = 2.0;
constexpr int kLargestCluster = 6;

struct SideCurve {
  bool inU;      // an isoparameter at constant u
  double param;  // where it is asked first
  double retry;  // and where, if the kernel refuses that
};

// The boundary curves of sides 1 to 4, or 0 where the kernel cannot make one.
std::array<ScopedSingleGeomTag, kSideCount> SideCurves(MX_BSURF_t bsurf) {
  MX_UVBOX_t box{};
  ToMXApi::Surf::AskUVBox(bsurf, box);
  const SideCurve sides[kSideCount] = {{true, box.umin, box.umin + kLinearResolution},
                                       {true, box.umax, box.umax - kLinearResolution},
                                       {false, box.vmin, box.vmin + kLinearResolution},
                                       {false, box.vmax, box.vmax - kLinearResolution}};
  std::array<ScopedSingleGeomTag, kSideCount> curves;
  for (int k = 0; k < kSideCount; ++k) {
    const auto [inU, param, retry] = sides[k];
    if (ToMXApi::Common::MakeBSurfIsoparam(bsurf, inU, param, curves[k].Out()) != MX_ERROR_none ||
        !curves[k]) {
      ToMXApi::Common::MakeBSurfIsoparam(bsurf, inU, retry, curves[k].Out());
    }
  }
  return curves;
}

bool Coincide(const ScopedSingleGeomTag& first, const ScopedSingleGeomTag& second) {
  bool coincident = false;
  return ToMXApi::Geom::IsCoincident(first.Get(), second.Get(), coincident) == MX_ERROR_none &&
         coincident;
}

Vector3 Cartesian(const ControlPoint& point, bool rational) {
  const Vector3 weighted(point.x, point.y, point.z);
  return rational ? weighted / point.w : weighted;
}

}  // namespace

StepResult KW_BSurf::CureSelfIntersections(double tolerance) {
  std::vector<FaultRecord> faults;
  {
    const ScopedSessionFlag checked(SessionFlag::kCheckSelfIntersection, true);
    FindSelfIntOrDegeneracies(faults);
  }
  if (faults.empty()) return StepResult::kNothingDone;
  LoadCache();
  CollapseDegenerateSides(tolerance);
  return StepResult::kChanged;
}

bool KW_BSurf::CollapseDegenerateSides(double tolerance) {
  LoadCache();
  BSurfCache& cache = *cache_;
  const std::array<ScopedSingleGeomTag, kSideCount> curves = SideCurves(WorkingTag());
  double lengths[kSideCount];
  for (int k = 0; k < kSideCount; ++k) {
    const int side = k + 1;
    MX_INTERVAL_t interval{};
    if (!curves[k] || ToMXApi::Curve::AskInterval(curves[k].Get(), interval) != MX_ERROR_none ||
        ToMXApi::Curve::FindLength(curves[k].Get(), interval, lengths[k]) != MX_ERROR_none) {
      lengths[k] = cache.SideLength(side);
    }
  }

  // Sides that are points decide; only without any do the short ones.
  const auto qualifying = [&](auto qualifies) {
    std::vector<int> sides;
    for (int k = 0; k < kSideCount; ++k) {
      if (qualifies(lengths[k])) sides.push_back(k + 1);
    }
    return sides;
  };
  std::vector<int> sides =
      qualifying([](double length) { return std::abs(length) < kLinearResolution; });
  if (sides.empty()) sides = qualifying([&](double length) { return length < tolerance; });
  const auto marks = [&](NetSide first, NetSide second) {
    return std::ranges::any_of(sides, [&](int side) {
      return side == static_cast<int>(first) || side == static_cast<int>(second);
    });
  };
  const bool uMarked = marks(NetSide::kFirstRow, NetSide::kLastRow);
  const bool vMarked = marks(NetSide::kFirstColumn, NetSide::kLastColumn);

  if (!sides.empty() && !(uMarked && vMarked)) {
    if (sides.size() == 1) {
      cache.CollapseSide(sides.front());
    } else if (!uMarked) {
      cache.CollapseSide(static_cast<int>(NetSide::kFirstColumn));
      cache.CollapseSide(static_cast<int>(NetSide::kLastColumn));
    } else {
      cache.CollapseSide(static_cast<int>(NetSide::kFirstRow));
      cache.CollapseSide(static_cast<int>(NetSide::kLastRow));
    }
  }
  if (!uMarked && !cache.uClosed && Coincide(curves[0], curves[1])) cache.uClosed = true;
  if (!vMarked && !cache.vClosed && Coincide(curves[2], curves[3])) cache.vClosed = true;
  return true;
}

StepResult KW_BSurf::Rebuild(double tolerance) {
  LoadCache();
  std::vector<FaultRecord> faults;
  FindDegeneracies(faults);
  if (faults.size() != 1) return StepResult::kNothingDone;

  // The points are measured and merged where they lie, their weights kept.
  BSurfCache& cache = *cache_;
  const Vector3 at(faults.front().point);
  struct Index {
    int row;
    int column;
  };
  std::vector<Index> cluster;
  Vector3 sum;
  for (int i = 0; i < cache.RowCount(); ++i) {
    for (int j = 0; j < cache.ColumnCount(); ++j) {
      const Vector3 position = Cartesian(cache.PointAt(i, j), cache.rational);
      if (Distance(position, at) - kClusterRadius * tolerance >= kLinearResolution) continue;
      cluster.push_back({i, j});
      sum = sum + position;
    }
  }
  if (cluster.empty() || static_cast<int>(cluster.size()) > kLargestCluster) {
    return StepResult::kNothingDone;
  }
  const Vector3 centroid = sum / static_cast<double>(cluster.size());
  // Points that already lie together (a row moved onto its neighbour) gain nothing from the merge;
  // a new surface made of the same net would only report a change that was never made.
  const bool movesAny = std::ranges::any_of(cluster, [&](const Index& index) {
    const Vector3 position = Cartesian(cache.PointAt(index.row, index.column), cache.rational);
    return Distance(position, centroid) > kLinearResolution;
  });
  if (!movesAny) return StepResult::kNothingDone;
  ControlNet merged = cache.net;
  for (const auto [row, column] : cluster) {
    const double weight = cache.PointAt(row, column).w;
    merged[row][column] =
        ControlPoint(MX_VECTOR_t(cache.rational ? centroid * weight : centroid), weight);
  }
  cache.SetNetRows(merged);
  return Commit() ? StepResult::kChanged : StepResult::kNothingDone;
}

}  // namespace mendrix
