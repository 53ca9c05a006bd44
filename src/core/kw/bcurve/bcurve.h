// The wrapper of a kernel B-curve, and its repairs.
//
// Most repairs edit a cached copy of the curve's data and leave the caller to commit it; some make
// a new kernel curve at once and put it in place of the working curve (SetWorkingCurve). Either way
// the wrapper deletes every working curve it made, the last one when it ends: a caller that wants
// a lasting result makes it with CreateEntity and keeps that tag.
#pragma once

#include <memory>

#include "core/kw/bcurve/bcurve_cache.h"
#include "core/kw/curve.h"
#include "kernel/scoped_geom.h"

namespace mendrix {

// A new B-curve made from the cache, the caller's; 0 when the kernel refuses it.
MX_BCURVE_t CreateBCurveFromCache(const BCurveCache& cache);

class KW_BCurve : public KW_Curve {
 public:
  explicit KW_BCurve(MX_BCURVE_t bcurve) : KW_Curve(bcurve) {}
  ~KW_BCurve() override;

  // Loads the cache from the working curve unless one is loaded (then false). A curve whose data
  // cannot be asked gives an empty cache.
  bool LoadCache();
  // Null until loaded.
  BCurveCache* Cache() { return cache_.get(); }

  // A new curve from the cache, the caller's; 0 without a cache or when the kernel refuses it.
  MX_GEOM_t CreateEntity() override;
  // Reloads the cache from the working curve; false only for a null working tag.
  bool RefreshData() override;

  // Makes `bcurve` the working curve, deleting the previous one unless it is the original, and
  // drops the cache, loading it again if `reload`. Always true.
  bool SetWorkingCurve(MX_BCURVE_t bcurve, bool reload);
  // Keeps the exact B-curve of the part before t (`keepStart`) or after it, unless that would cut
  // off no more than the resolution. True when the working curve was replaced.
  bool TrimAt(double t, bool keepStart);
  // Clips the interval to the curve's, writing it back, and keeps the exact B-curve over it when
  // that is longer than the resolution.
  void TrimToInterval(MX_INTERVAL_t& interval);
  // Moves control points off `p` where they coincide with a neighbour; the caller makes a curve
  // from the cache. False when none was moved.
  bool SeparateCoincidentControlPoints(const MX_VECTOR_t& p);

  // The angle in radians between the legs of the control polygon at the corner point of knot t,
  // wrapping round a closed polygon; pi when t is no knot of multiplicity p or more.
  static double TangentAngleAtKnot(const BCurveCache& cache, double t);
  // Removes the corner point of knot t and lowers the knot's multiplicity by one; false when it has
  // no corner point.
  static bool RemoveKnotPoint(BCurveCache& cache, double t);

  // Corners at G1 discontinuities: see g1_smoothing.cpp.
  bool SmoothG1Discontinuities(double angleLimit);
  StepResult SmoothG1DiscontinuitiesWithin(double angleLimit, double tolerance);
  bool ApproximateAndReplace(double tolerance);

  // Closure and periodicity: see end_repair.cpp.
  StepResult RepairEnds(double angularTolerance, double tolerance, bool useCurveData) override;
  StepResult RepairSeamPeriodicity(double angularTolerance, double tolerance);
  StepResult InsertKnotsNearClosedEnds(double tolerance);

  // Weights and degeneracies: see weight_repair.cpp. Repair takes no tolerance.
  StepResult Repair(double tolerance) override;
  bool RepairWeights(bool& changed);
  StepResult Rebuild(double tolerance) override;

  // Self-intersections and spikes: see self_intersection.cpp.
  StepResult CureSelfIntersections(double tolerance) override;
  bool TrimEndSpike(double tolerance);
  bool CureSharpPoint(double tolerance);
  bool CutOutLoop(double t, double tolerance);

 private:
  // The approximation of ApproximateAndReplace. With `keepToCurve`, as for the corner smoothing,
  // a fit is taken only where it keeps within the tolerance along both curves: it holds at its
  // samples only and rounds a corner off between them. Without, as for the cure of a crossing,
  // whose fit is meant to leave a loop behind, the fit is held to its samples alone.
  bool ApproximateWithin(double tolerance, bool keepToCurve);
  // Splits the curve at s and, where the two halves cross, cuts the loop between the crossing and s
  // out on the shorter side and joins the rest. False, with nothing changed, when the kernel finds
  // no such crossing within the halves.
  bool CutOutLoopAt(double s);
  // The curve that the cache stands for: a new one made from it when it is loaded, which the
  // holder deletes, else the working curve.
  MX_BCURVE_t CurrentCurve(ScopedGeomTag& made);

  std::unique_ptr<BCurveCache> cache_;
};

// A copy of the curve with every G1 corner cut, or none when the cut curve cannot be made; the
// curve itself is not changed.
ScopedGeomTag SmoothG1DiscontinuitiesOfCopy(MX_BCURVE_t bcurve);

}  // namespace mendrix
