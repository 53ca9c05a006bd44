// The rebuilding of a surface by approximation, beside the lofter.
#include <algorithm>

#include <vormel/errors.h>

#include "core/geomheal/surface_lofter.h"
#include "kernel/geom/checks.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"

namespace mendrix {
namespace {

constexpr int kMostFaultsSought = 20;
// A box narrower than this in u or v stands for the whole surface.
constexpr double kLeastBoxWidth = 1e-8;
constexpr double kBoxMargin = 0.05;
constexpr double kLeastApproximationTolerance = 1e-6;

}  // namespace

bool IsGeomFaultFree(MX_GEOM_t geom) {
  int faultCount = 0;
  // A check that could not run counts against the geometry, just as a reported fault does.
  return ToMXApi::Geom::Check(geom, faultCount, kMostFaultsSought) == MX_ERROR_none &&
         faultCount == 0;
}

int ApproxBSurfInBox(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, MX_SURF_t& result) {
  MX_UVBOX_t own{};
  ToMXApi::Surf::AskUVBox(surf, own);
  MX_UVBOX_t region = own;
  const double uWidth = box.umax - box.umin, vWidth = box.vmax - box.vmin;
  // Both widths must pass: a box that is wide in u but flat in v leaves the region at the whole
  // surface, and so does an inverted box, whose widths are negative.
  if (uWidth > kLeastBoxWidth && vWidth > kLeastBoxWidth) {
    // The widened box is clamped to the surface's own: for u from 0.2 to 0.6 on a surface that
    // starts at 0.19, umin would move to 0.18 and stops at 0.19.
    region = {std::max(box.umin - kBoxMargin * uWidth, own.umin),
              std::max(box.vmin - kBoxMargin * vWidth, own.vmin),
              std::min(box.umax + kBoxMargin * uWidth, own.umax),
              std::min(box.vmax + kBoxMargin * vWidth, own.vmax)};
  }
  return ToMXApi::Surf::MakeBSurfInBoxTolerant(
      surf, region, std::max(tolerance, kLeastApproximationTolerance), result);
}

// Unlike ApproxBSurfInBox, passes the tolerance on without a lower limit.
int ApproxBSurfOfUVBox(MX_SURF_t surf, double tolerance, MX_SURF_t& result) {
  return ToMXApi::Surf::MakeBSurfOfUVBox(surf, tolerance, result);
}

}  // namespace mendrix
