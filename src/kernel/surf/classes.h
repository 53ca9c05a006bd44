// What class of surface a tag is. Flags are false after a failure.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// Whether it is a plane, cylinder, cone, sphere or torus.
int IsElementary(MX_SURF_t surf, bool& elementary);
int IsClass4004(MX_SURF_t surf, bool& isSphere);
int IsClass4006(MX_SURF_t surf, bool& isBSurf);
int IsClass4007(MX_SURF_t surf, bool& isBlend);
int IsClass4008(MX_SURF_t surf, bool& isOffset);
int IsMesh(MX_SURF_t surf, bool& isMesh);

// The B-surface, or the B-curve that is swept or spun, beneath any offsets; 0 if there is none.
int FindBSplineBasis(MX_SURF_t surf, bool& found, MX_GEOM_t& basis);

// Orders plane, cylinder, sphere, torus, cone, swept, with any other class before all of these.
// Two other classes give kGoalNotReached and leave the flag untouched.
int ClassRankLess(MX_CLASS_t first, MX_CLASS_t second, bool& less);

}  // namespace mendrix::ToMXApi::Surf
