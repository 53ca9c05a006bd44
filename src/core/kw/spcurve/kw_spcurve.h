// The wrapper of a kernel SP-curve: a curve on a surface given by a B-curve in the surface's
// parameter space. Its repairs edit a copy of that B-curve and put a new SP-curve on the same
// surface in place of the old one.
#pragma once

#include <memory>

#include <vormel/types.h>

#include "core/kw/curve.h"
#include "core/kw/spcurve/spcurve_cache.h"

namespace mendrix {

class KW_SPCurve : public KW_Curve {
 public:
  explicit KW_SPCurve(MX_SPCURVE_t spcurve) : KW_Curve(spcurve) {}
  // Never deletes a kernel entity.
  ~KW_SPCurve() override = default;

  // True when this call made the cache; a curve that cannot be asked gives an empty one.
  bool LoadCache();
  SPCurveCache* Cache() { return cache_.get(); }
  void DropCache() { cache_.reset(); }

  // A new parameter-space B-curve, rational, from the cache; the caller's. 0 if it cannot be made.
  MX_BCURVE_t CreateBCurveFromCache();
  // A new SP-curve on the working one's surface from the cache; 0 without a cache or on failure.
  MX_GEOM_t CreateEntity() override;
  // False when there is no working curve.
  bool RefreshData() override;

  // Makes the SP-curve the working one, deleting the old one if no geometry owns it and, from
  // 31.1.3, no edge uses it. Nothing happens for the working curve itself. Always true.
  virtual bool SetCurve(MX_SPCURVE_t spcurve, bool reload);

  // Separates the control points at a degeneracy; kChanged when the cache then gives a curve
  // without faults, for the caller to commit.
  StepResult Rebuild(double tolerance) override;

  // These put a new SP-curve in place themselves.
  // The parameter-space curve re-made with its start (or end) moved to t; false when the curve
  // stays as it was.
  bool TrimAt(double t, bool atEnd);
  bool TrimEndAt(double t) { return TrimAt(t, true); }
  bool TrimStartAt(double t) { return TrimAt(t, false); }
  // Clamps the interval into the curve's, writing it back, and re-makes the curve over it.
  void RebuildAsBCurveSPCurve(MX_INTERVAL_t& interval);
  // A straight stretch in parameter space from the end to the point, or from the point to the
  // start. 0, or the code of the step that failed.
  int ExtendEndTo(const MX_UV_t& uv);
  int ExtendStartFrom(const MX_UV_t& uv);
  // A new SP-curve on the parameter-space curve, when both are free of faults. The B-curve is taken
  // over, and deleted when it is not used.
  bool ReplaceBCurve(MX_BCURVE_t bcurve);

  // Edits of the cache alone, for the caller to commit.
  void RemoveControlPointAt(const MX_UV_t& uv);
  void SeparateControlPointsAt(const MX_UV_t& uv);

  // Cuts the corners of the parameter-space curve that are no sharper than the limit. Always
  // kChanged: the cache is for the caller to commit.
  StepResult SmoothG1Discontinuities(double angleLimit, double tolerance = 0.0);
  // Unclamps a closed cache that is not periodic. Always true.
  bool MakePeriodicIfClosed();
  // Closes the cache into a periodic curve within the tolerance of the working one; false, with the
  // cache read again, when no attempt comes that close.
  bool MakeClosedPeriodic(double tolerance);
  // Cuts off a spike near an end; true when it did.
  bool TrimEndSpike(double tolerance);
  StepResult CureSelfIntersections(double tolerance) override;

 private:
  void ReloadCache();

  // The steps of CureSelfIntersections. Each answers whether it changed the curve.
  // A spike cut off an end, and the curve rebuilt from the cache.
  bool TrimSpikeAndRebuild(double tolerance);
  // A curve whose ends nearly meet is closed into a periodic one.
  bool CloseIfNearlyClosed(double tolerance);
  // The piece on the short side of the crossing at t is trimmed off.
  bool TrimShortSideOfCrossing(double t, double tolerance);
  // Whether an approximation would keep the curve's closure: not for a closed or periodic curve
  // whose parameter-space curve is not periodic (asked only from 31.1.3).
  bool ApproximationKeepsClosure(int behaviour);
  // The curve is approximated by a B-curve, which is projected back onto the surface.
  bool ReplaceByApproximationOnSurface(double tolerance, int behaviour);
  // The curve is split at its sharpest point, and the pieces are joined smoothly again.
  bool CureBySplittingAtSharpestPoint(double tolerance);
  // The parameter-space curve: a new one from the cache, owned by `owned`, or else the working
  // curve's own.
  MX_BCURVE_t ParameterCurve(MX_BCURVE_t& owned);
  // Re-makes `curve` exactly over the interval and puts it on the surface; false when it cannot.
  bool RemakeOver(MX_BCURVE_t curve, const MX_INTERVAL_t& interval);
  int Extend(const MX_UV_t& uv, bool atEnd);

  std::unique_ptr<SPCurveCache> cache_;
};

}  // namespace mendrix
