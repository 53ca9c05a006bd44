// A surface's parameter plane as faces see it: every closed direction repeats, whether or not the
// surface is periodic in it, and a collapsed side is a pole.
#pragma once

#include <cmath>
#include <vector>

#include "geometry/closest_point.h"

namespace standin {

// A side of the parameter box that is a single point: a sphere's pole, a cone's apex.
struct Pole {
  ParamDir fixed = ParamDir::kV;  // the parameter that is constant along the side
  double value = 0;
  bool isHigh = false;
  Vec3 position;
};

class Chart {
 public:
  explicit Chart(SurfacePtr surface);

  const Surface& Base() const { return *surface_; }
  // A mesh's parameters only name its facets and jump between them, so nothing can be traced on it.
  bool IsMesh() const { return surface_->Kind() == SurfaceKind::kMesh; }
  const std::vector<Pole>& Poles() const { return poles_; }

  // 0 in a direction that is not closed.
  double Period(ParamDir dir) const { return period_[dir]; }
  // The whole periods that take `uv` as near to `target` as it gets.
  Uv ShiftTowards(Uv uv, Uv target) const {
    Uv shift;
    for (const ParamDir dir : kParamDirs) {
      const double period = period_[dir];
      if (period > 0) shift[dir] = period * std::round((target[dir] - uv[dir]) / period);
    }
    return shift;
  }
  Uv Nearest(Uv uv, Uv target) const { return uv + ShiftTowards(uv, target); }
  // Closed parameters moved into the surface's range. Every evaluation asks it.
  Uv Wrap(Uv uv) const {
    for (const ParamDir dir : kParamDirs) {
      if (period_[dir] > 0) {
        uv[dir] = ParamRange::Periodic(surface_->Param(dir).range).Wrap(uv[dir]);
      }
    }
    return uv;
  }

  // These take parameters of any period.
  SurfaceJet Eval(Uv uv, int order) const { return surface_->Eval(Wrap(uv), order); }
  Vec3 Point(Uv uv) const { return Eval(uv, 0).point; }
  Vec3 Normal(Uv uv) const;

  // The foot of a position, in the period nearest to `hint`. The search starts at the hint, and is
  // global only if it ends more than `expectedGap` away.
  SurfacePoint FootNear(Vec3 position, Uv hint, double expectedGap) const;

  // Ascending values, with both ends of `interval`, between which the surface is smooth and turns
  // little enough for a low-order rule.
  std::vector<double> Cells(ParamDir dir, Interval interval) const;

 private:
  SurfacePoint FootAcrossSeams(Vec3 position, Uv hint) const;
  std::vector<double> Breaks(ParamDir dir, Interval interval) const;
  double LongestCell(ParamDir dir, Interval interval) const;

  SurfacePtr surface_;
  Uv period_;
  std::vector<Pole> poles_;
};

}  // namespace standin
