// Other surfaces for a face that lies on the wrong part of a cone, spun surface or torus. A
// candidate is a new surface that the caller attaches or deletes; the face is never changed.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// Whether the face's vertices and fin curves lie within the tolerance of `surf`. The deviation is
// kModelSize unless they do.
int SurfDeviationFromBoundary(MX_FACE_t face, MX_SURF_t surf, double tolerance, bool& within,
                              double& deviation);

// The cone's other nappe, else the cone that widens the other way, whichever holds the face's
// boundary; 0 if neither does. With `firstOnly` the other nappe is given even if it does not.
MX_SURF_t ReplaceConeSurf(MX_FACE_t face, double tolerance, bool firstOnly);
// The same, and from release 33.1 also the part of a spun surface beyond its pole.
MX_SURF_t ReplaceRotationalSurf(MX_FACE_t face, double tolerance, bool firstOnly, int version);
// Whether that finds a candidate. It leaves none behind.
bool CanReplaceRotationalSurf(MX_FACE_t face, double tolerance, bool firstOnly, int version);

// The other part of a torus that cuts itself. Without a candidate, gives the code of the step that
// failed, or else MX_ERROR_unsuitable_entity.
int ReplaceTorusSurf(MX_FACE_t face, double tolerance, MX_SURF_t& candidate);

}  // namespace mendrix::ToMXApi::Face
