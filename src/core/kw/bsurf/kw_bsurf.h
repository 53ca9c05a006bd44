// The wrapper of a kernel B-surface, whose repairs edit a copy of its data.
//
// A repair that answers kChanged has changed the cache, and perhaps the working surface: the caller
// commits. A working tag of 0 means that the wrapper has no surface of its own: the next commit
// makes it from the cache.
#pragma once

#include <memory>
#include <vector>

#include <vormel/types.h>

#include "core/kw/spline/bsurf_cache.h"
#include "core/kw/surf.h"
#include "core/util/topology/periodic_box.h"

namespace mendrix {

class KW_BSurf : public KW_Surf {
 public:
  explicit KW_BSurf(MX_BSURF_t bsurf) : KW_Surf(bsurf) {}
  // Deletes a working surface that the wrapper made, unless the keep flag is set.
  ~KW_BSurf() override;

  // True when this call attached a cache, whether or not the kernel gave the data: a refused
  // surface gives an empty cache. A cache that is there already, edited or not, is kept.
  bool LoadCache();
  // Null until loaded.
  BSurfCache* Cache() { return cache_.get(); }
  void DropCache() { cache_.reset(); }

  // A new surface, the caller's, from the given cache or else the wrapper's; 0 if there is neither
  // or the kernel refuses. Nothing of the wrapper changes.
  MX_GEOM_t CreateEntity() override { return CreateEntity(nullptr); }
  MX_BSURF_t CreateEntity(const BSurfCache* cache);

  // Discards the cache and reads it again; false, keeping it, when there is no working surface.
  bool RefreshData() override;

  // Corrupt data: periodic knots that do not repeat, closure flags that the net does not bear out,
  // and weights that are not positive.
  StepResult Repair(double tolerance) override;
  bool RepairPeriodicKnots(double tolerance, int behaviour, bool& changed);
  bool ClearUnsupportedClosure(int behaviour);
  bool RepairWeights(bool& changed);

  // Makes the closure flags agree with the ends of the net, moving end points that nearly meet onto
  // one. With `force` both directions are examined and the new surface is kept even with faults.
  // The angle tolerance is not used.
  StepResult RepairEnds(double angleTolerance, double tolerance, bool force) override;
  bool IsColumnCollapsed(int column, double tolerance) const;
  bool IsRowCollapsed(int row, double tolerance) const;
  // The common end point of a column (row) that makes the surface smooth across the seam; false
  // when it is not within the tolerance of both ends.
  bool SeamPointU(int column, double tolerance, ControlPoint& point) const;
  bool SeamPointV(int row, double tolerance, ControlPoint& point) const;

  // Rounds off creases. kDoneInPlace when some that the kernel lists remain, which the heal routine
  // counts as a success without a change.
  StepResult SmoothG1Discontinuities(double angleTolerance, double tolerance);
  void CollectFullMultiplicityKnots(const std::vector<double>& kernelU,
                                    const std::vector<double>& kernelV, std::vector<double>& uKnots,
                                    std::vector<double>& vKnots);
  int RepairDiscontinuitiesInDirection(ParamDirection direction, const PeriodicUVBox& box,
                                       const std::vector<double>& params, double angleTolerance,
                                       double tolerance);
  static bool IsDiscontinuityRepairable(MX_BSURF_t bsurf, ParamDirection direction, double t,
                                        const PeriodicUVBox& box);
  std::unique_ptr<BSurfCache> TryRepairDiscontinuityAt(ParamDirection direction, double t,
                                                       const ParamInterval& other,
                                                       double angleTolerance, double tolerance);

  // Makes a direction that is closed but not periodic periodic.
  StepResult RepairWithIsoparams(double tolerance);
  StepResult MarkClosedAsPeriodic();

  // Sides that have shrunk almost to a point become poles; 2 when the check found faults of that
  // kind.
  StepResult CureSelfIntersections(double tolerance) override;
  bool CollapseDegenerateSides(double tolerance);

  // Merges the few control points near a single degeneracy into their centroid, and commits.
  // Nothing is done when those points already lie together.
  StepResult Rebuild(double tolerance) override;

 private:
  // Deletes the old working surface unless it is the original, works on the new one and reloads.
  void ReplaceWorkingSurface(MX_BSURF_t bsurf);
  void ReloadCache();
  // Sets the working tag to the original when the wrapper has no surface of its own.
  void EnsureWorkingSurface();
  StepResult RepairSeam(ParamDirection direction, double tolerance, int gridCount);
  bool SeamPoint(ParamDirection direction, int line, double tolerance, ControlPoint& point) const;
  // The steps of RepairEnds. The first sets the closure flags of the cache by its net's ends and
  // answers whether they or the net changed; the second moves the ends of each line that nearly
  // meet onto one point and answers whether every line had a seam point; the last makes the new
  // surface the working one, and answers false, with the working surface as it was, when it cannot
  // be made or has faults that `force` does not excuse.
  bool AlignClosureWithNetEnds(double tolerance, bool force);
  bool JoinNearlyMeetingEnds(ParamDirection direction, int overlap, double tolerance);
  bool CommitRepairedEnds(bool force);

  std::unique_ptr<BSurfCache> cache_;
};

// The position at (u, v); false when the kernel cannot evaluate it.
bool EvalSurfPoint(MX_SURF_t surf, double u, double v, MX_VECTOR_t& point);

}  // namespace mendrix
