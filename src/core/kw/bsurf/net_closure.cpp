// Closure flags that agree with the ends of the control net.
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/geom.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/entity.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// Before these, the ends were always moved onto their midpoints, a net collapsed to a point counted
// as closed, and the verdict on v replaced that on u.
bool SeeksSeamPoints() { return BehaviourAtLeast(Release(30, 0, 0)); }
bool KeepsChangeOfU() { return BehaviourAtLeast(Release(37, 0, 0)); }

// How many lines at each end of the net must coincide for the direction to close.
int EndOverlap(const KnotVector& knots) {
  // A surface whose data could not be read has no knots to look at.
  if (knots.knots.empty() || knots.IsClamped()) return 1;
  const int degree = static_cast<int>(knots.degree);
  const int start = knots.StartKnotIndex();
  const int multiplicity = knots.knots[start].multiplicity;
  // With degree 3, a start knot of multiplicity 1 gives 3 lines and one of multiplicity 2 gives 2.
  // For multiplicity 4 the formula would give 0, so degree + 1 has to be a case of its own.
  return multiplicity == degree || multiplicity == degree + 1 ? 1 : degree - multiplicity + 1;
}

// Each point is compared with the first and not with its neighbour, so small steps cannot add up
// to a long line that still passes. The distance takes in the weight too. A line of a single point
// counts as collapsed.
bool IsLineCollapsed(const BSurfCache& cache, ParamDirection direction, int across,
                     double tolerance) {
  const ControlPoint& first = cache.PointAlong(direction, 0, across);
  for (int along = 1; along < cache.CountAlong(direction); ++along) {
    const double gap = ControlPointDistance(cache.PointAlong(direction, along, across), first);
    if (gap - tolerance > kLinearResolution) return false;
  }
  return true;
}

enum class Ends { kExactlyClosed, kOpen, kNearlyClosed };

struct EndsExamined {
  Ends ends = Ends::kOpen;
  // Complete only when the scan ran to its end; it stops at the first pair out of tolerance, so
  // with kOpen the count can fall short.
  int exactPairs = 0;
};

// Pairs line k at the start with line count - overlap + k at the end: with 7 points along and an
// overlap of 3 these are 0 and 4, 1 and 5, 2 and 6.
EndsExamined ExamineEnds(const BSurfCache& cache, ParamDirection direction, int overlap,
                         double tolerance) {
  const int count = cache.CountAlong(direction);
  const int lines = cache.CountAcross(direction);
  bool withinTolerance = true;
  int exact = 0;
  // Starting from false switches the collapse test off for the earlier behaviour, since the loop
  // can only clear the flag.
  bool allCollapsed = SeeksSeamPoints();
  for (int across = 0; across < lines && withinTolerance; ++across) {
    for (int k = 0; k < overlap && withinTolerance; ++k) {
      const double gap =
          ControlPointDistance(cache.PointAlong(direction, k, across),
                               cache.PointAlong(direction, count - overlap + k, across));
      if (gap - tolerance > kLinearResolution) {
        withinTolerance = false;
      } else if (std::abs(gap) < kLinearResolution) {
        ++exact;
      }
    }
    if (!IsLineCollapsed(cache, direction, across, tolerance)) allCollapsed = false;
  }
  // A net that is all one point closes nothing.
  if (allCollapsed) withinTolerance = false;
  if (exact == lines * overlap) return {Ends::kExactlyClosed, exact};
  return {withinTolerance ? Ends::kNearlyClosed : Ends::kOpen, exact};
}

}  // namespace

// The net queries read the cache as it is: the repairs load it first.
bool KW_BSurf::IsColumnCollapsed(int column, double tolerance) const {
  return IsLineCollapsed(*cache_, ParamDirection::kU, column, tolerance);
}

bool KW_BSurf::IsRowCollapsed(int row, double tolerance) const {
  return IsLineCollapsed(*cache_, ParamDirection::kV, row, tolerance);
}

bool KW_BSurf::SeamPointU(int column, double tolerance, ControlPoint& point) const {
  return SeamPoint(ParamDirection::kU, column, tolerance, point);
}

bool KW_BSurf::SeamPointV(int row, double tolerance, ControlPoint& point) const {
  return SeamPoint(ParamDirection::kV, row, tolerance, point);
}

// With equal end weights, the point on which both ends must lie for the end derivatives of the two
// sides, a(P1 - P0) and b(Pl - Pl1), to agree.
bool KW_BSurf::SeamPoint(ParamDirection direction, int line, double tolerance,
                         ControlPoint& point) const {
  const BSurfCache& cache = *cache_;
  const std::vector<KnotRecord>& knots = cache.Knots(direction).knots;
  const int last = cache.CountAlong(direction) - 1;
  const int knotCount = static_cast<int>(knots.size());
  if (last < 1 || knotCount < 2) return false;
  const double firstSpan = knots[1].value - knots[0].value;
  const double lastSpan = knots[knotCount - 1].value - knots[knotCount - 2].value;
  // Both spans are divisors below, so a repeated or falling knot at either end stops the attempt
  // here.
  if (firstSpan <= 0.0 || lastSpan <= 0.0) return false;

  const double degree = cache.Knots(direction).degree;
  const ControlPoint& p0 = cache.PointAlong(direction, 0, line);
  const ControlPoint& p1 = cache.PointAlong(direction, 1, line);
  const ControlPoint& pl = cache.PointAlong(direction, last, line);
  const ControlPoint& pl1 = cache.PointAlong(direction, last - 1, line);
  const auto weight = [&](const ControlPoint& p) { return cache.rational ? p.w : 1.0; };
  if (std::abs(weight(p0) - weight(pl)) >= kLinearResolution) return false;
  // The factors a and b of the end derivatives. With degree 3, spans 1 and 2 and unit weights,
  // alpha is 3 and beta 1.5; for p1 at x = 1 and pl1 at x = -2 the seam is (1.5 * -2 + 3 * 1) /
  // 4.5 = 0, and both derivatives are 3.
  const double alpha = degree / firstSpan * weight(p1) / weight(p0);
  const double beta = degree / lastSpan * weight(pl1) / weight(pl);
  const auto position = [](const ControlPoint& p) { return Vector3(p.x, p.y, p.z); };
  const Vector3 seam = (beta * position(pl1) + alpha * position(p1)) / (alpha + beta);
  // Written before the distance test, so after a false result the point can hold a candidate that
  // was turned down.
  point = ControlPoint(MX_VECTOR_t(seam), p0.w);
  return ControlPointDistance(point, p0) - tolerance <= kLinearResolution &&
         ControlPointDistance(point, pl) - tolerance <= kLinearResolution;
}

StepResult KW_BSurf::RepairEnds(double /*angleTolerance*/, double tolerance, bool force) {
  // Asked before LoadCache, because afterwards a cache that was already there could not be told
  // from one loaded for this call alone.
  const bool hadCache = cache_ != nullptr;
  LoadCache();
  const bool changed = AlignClosureWithNetEnds(tolerance, force);
  const bool committed = changed && CommitRepairedEnds(force);
  const StepResult result = committed ? StepResult::kChanged : StepResult::kNothingDone;
  if (hadCache) {
    // The alignment edited the cache in place and no entity took the edits over, so a cache that
    // outlives the call must not keep them.
    if (changed && !committed) RefreshData();
  } else if (!(SeeksSeamPoints() && result == StepResult::kChanged)) {
    DropCache();
  }
  return result;
}

bool KW_BSurf::AlignClosureWithNetEnds(double tolerance, bool force) {
  BSurfCache& cache = *cache_;
  const bool wasClosed[] = {cache.uClosed, cache.vClosed};
  bool changed = false;
  for (const ParamDirection direction : {ParamDirection::kU, ParamDirection::kV}) {
    const bool flaggedClosed = wasClosed[static_cast<int>(direction)];
    // An open direction is examined only under force, so without it this step can clear a closed
    // flag but not set a new one.
    if (!flaggedClosed && !force) continue;
    // The verdict on v replaced that on u before 37.0.0.
    const bool earlier = direction == ParamDirection::kV && !KeepsChangeOfU() ? false : changed;
    const int overlap = EndOverlap(cache.Knots(direction));
    const EndsExamined examined = ExamineEnds(cache, direction, overlap, tolerance);
    bool& closed = cache.Closed(direction);
    bool& periodic = cache.Periodic(direction);
    switch (examined.ends) {
      case Ends::kExactlyClosed:
        changed = earlier || !flaggedClosed;
        closed = true;
        break;
      case Ends::kOpen:
        changed = earlier || closed || periodic;
        closed = false;
        periodic = false;
        break;
      case Ends::kNearlyClosed:
        // Without force of habit from the flag, loosely meeting ends are not enough: an open
        // direction needs at least one exactly matching pair before the rest are joined. One
        // already flagged closed needs none.
        if (examined.exactPairs == 0 && !flaggedClosed) break;
        // The direction ends up periodic only if every line across had a seam point; a single line
        // joined at its midpoints clears the flag.
        periodic = JoinNearlyMeetingEnds(direction, overlap, tolerance);
        closed = true;
        changed = true;
        break;
    }
  }
  return changed;
}

bool KW_BSurf::JoinNearlyMeetingEnds(ParamDirection direction, int overlap, double tolerance) {
  BSurfCache& cache = *cache_;
  const int count = cache.CountAlong(direction);
  bool allSeamPoints = true;
  for (int across = 0; across < cache.CountAcross(direction); ++across) {
    ControlPoint seam;
    // Found before the loop below moves the ends it is computed from. A line without a seam point
    // falls back to midpoints, and the other lines still use theirs.
    const bool hasSeam = SeeksSeamPoints() && SeamPoint(direction, across, tolerance, seam);
    allSeamPoints = allSeamPoints && hasSeam;
    for (int k = 0; k < overlap; ++k) {
      ControlPoint& first = cache.PointAlong(direction, k, across);
      ControlPoint& second = cache.PointAlong(direction, count - overlap + k, across);
      const ControlPoint target = hasSeam ? seam : 0.5 * (first + second);
      first = target;
      second = target;
    }
  }
  return allSeamPoints;
}

bool KW_BSurf::CommitRepairedEnds(bool force) {
  const MX_BSURF_t rebuilt = CreateEntity(nullptr);
  if (rebuilt == MX_ENTITY_null) return false;
  std::vector<FaultRecord> faults;
  ToMXApi::Geom::CheckFaults(rebuilt, faults, kGeomCheckFaultLimit);
  // Under force a surface with faults is accepted; otherwise it is deleted here, as nothing else
  // holds its tag, and the working surface stays as it was.
  if (!faults.empty() && !force) {
    ToMXApi::Common::DeleteEntity(rebuilt);
    return false;
  }
  // Must come before SetWorkingTag, while WorkingTag still names the surface being replaced. The
  // original is spared, and only an intermediate result is deleted.
  if (WorkingTag() != OriginalTag()) ToMXApi::Geom::DeleteWithOwners(WorkingTag());
  SetWorkingTag(rebuilt);
  return true;
}

}  // namespace mendrix
