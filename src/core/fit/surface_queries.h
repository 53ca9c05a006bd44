// Judgements about a surface's parameterisation, and questions about what uses it. Each returns
// false when the kernel fails.
#pragma once

#include <set>

#include <vormel/types.h>

namespace mendrix {

// Twisted means that the two parameter directions are nearly parallel and also turn widely over the
// box, by default the surface's own. An elementary surface never is.
bool SurfIsoAngleClass(MX_SURF_t surf, bool& twisted, const MX_UVBOX_t* box = nullptr,
                       bool byChords = false);
// The same from the chords of a square grid, in place of derivatives.
bool SurfIsoAngleClassByChords(MX_SURF_t surf, int grid, const MX_UVBOX_t& box, bool& twisted);

struct DegenerateSides {
  bool uLow = false;
  bool uHigh = false;
  bool vLow = false;
  bool vHigh = false;
};

// Moves each of these sides inwards until the speed along it reaches the tolerance.
bool ShrinkBoxAtDegenerateBounds(MX_SURF_t surf, MX_UVBOX_t box, double tolerance,
                                 const DegenerateSides& sides, MX_UVBOX_t& shrunk);

// Whether the normals agree near the point, by default the middle of the old surface. The sense is
// true after a failure.
bool SurfPointDeviationPair(MX_SURF_t newSurf, MX_SURF_t oldSurf, bool& sameSense,
                            const MX_VECTOR_t* point = nullptr);

// Adds the offset surfaces that are built on the geometry.
bool OffsetSurfOwners(MX_GEOM_t geom, std::set<MX_SURF_t>& offsets);

// The box of all faces on the surface, and its centre. False when there are none.
bool SurfFacesBox(MX_SURF_t surf, MX_BOX_t& box);
bool SurfFacesBoxSize(MX_SURF_t surf, MX_VECTOR_t& centre);

}  // namespace mendrix
