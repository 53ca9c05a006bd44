// Converting surfaces to B-surfaces within a parameter box and a tolerance. A conversion that
// misses its accuracy, or that of an offset, swept or spun surface that intersects itself, is
// deleted and never handed out. A new surface is the caller's.
#pragma once

#include <vector>

#include <vormel/bform.h>
#include <vormel/geom.h>
#include <vormel/types.h>

#include "core/healutil/replacement/rep_constraints.h"

namespace mendrix {

// Tries a fifth of the tolerance first. False, with a null result, when the kernel cannot convert
// the surface or the conversion of an offset, swept or spun surface intersects itself.
bool SplineConvertSurfaceGeometry(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic,
                                  bool polynomial, double tolerance, MX_SURF_t& result);

// How a conversion may bend its rules.
struct ConversionLeeway {
  // From release 37.1 a conversion within this is accepted too; where it exceeds what was reached,
  // a self-intersection may be cut out within the difference.
  double secondTolerance = 0.0;
  // A box that comes within this fraction of a collapsed side of the surface is widened to it.
  double snapFraction = 0.0;
};

// Tries half the tolerance first, with the kernel's option tokens for the constraints' conversion
// mode.
bool SplineConvertSurfaceGeometryInBox(MX_SURF_t surf, MX_UVBOX_t box, double tolerance,
                                       const RepConstraintRecord& constraints, MX_SURF_t& result,
                                       const ConversionLeeway& leeway = {});

// The same for many surfaces in one kernel call, with the smoothing given; the boxes are widened
// in place. One result, 0 for none, is appended per surface; false when the kernel call fails.
bool SplineConvertSurfacesInBoxes(const std::vector<int>& surfs, std::vector<MX_UVBOX_t>& boxes,
                                  double tolerance, MX_BFORM_SMOOTHING_t smoothing,
                                  MX_CONTINUITY_t continuity, std::vector<int>& results,
                                  const ConversionLeeway& leeway = {});

// B-surfaces and other surfaces go in separate calls, each with its tokens; surfaces of the body
// further by their own constraints' conversion mode (0, 1 or 2; others are not converted). One
// result, 0 for none, is appended per surface. True when some call succeeded, one with no surfaces
// counting as success.
bool SplineConvertFaceSurfaces(const std::vector<int>& surfs, const std::vector<MX_UVBOX_t>& boxes,
                               double tolerance, const RepConstraintRecord& constraints,
                               std::vector<int>& results, const ConversionLeeway& leeway = {});
bool SplineConvertBodySurfaces(const std::vector<int>& surfs, const std::vector<MX_UVBOX_t>& boxes,
                               double tolerance,
                               const std::vector<RepConstraintRecord>& constraints,
                               std::vector<int>& results, const ConversionLeeway& leeway = {});

// Cuts the surface's self-intersections out within the tolerance. `usable` says whether the surface
// can be used: as it is, where it has none and `fixed` is 0, or as `fixed`. False when the kernel
// fails, or when there are some and the tolerance is below 1e-8.
bool FixSurfSelfIntersections(MX_SURF_t surf, MX_SURF_t& fixed, double tolerance, bool& usable);

// Extends the open sides of the surface in place by a tenth of its range. False, with nothing
// changed, unless the kernel extends it at least in part.
bool ExtendSurfaceSides(MX_SURF_t surf);

// A new surface made from the same data: a plane, cylinder, sphere, torus, B-surface, offset,
// swept or spun surface. False for any other class, a cone included.
bool RecreateSurface(MX_SURF_t surf, MX_SURF_t& copy);

}  // namespace mendrix
