// Whether two surfaces of one class are the same surface within the relation tolerances, whether
// exactly, and whether their normals are opposed.
//
// With a box, coincidence is judged over that region of space rather than by the defining data
// alone. `exact` is always written; `opposed` only for a related pair. Nothing throws: a kernel
// failure makes a pair unrelated.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// MX_CLASS_none asks the class of `first`, which `second` must share; any other class is trusted.
bool RelateByClass(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed, bool& exact,
                   MX_CLASS_t surfClass, const MX_BOX_t* box = nullptr);

bool RelatePlaneToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                             bool& exact, const MX_BOX_t* box = nullptr);
bool RelateCylToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                           bool& exact, const MX_BOX_t* box = nullptr);
// Cones whose axes point opposite ways are not related.
bool RelateConeToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                            bool& exact, const MX_BOX_t* box = nullptr);
bool RelateSphereToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                              bool& exact, const MX_BOX_t* box = nullptr);
bool RelateTorusToNeighbours(int version, MX_SURF_t first, MX_SURF_t second, bool& opposed,
                             bool& exact, const MX_BOX_t* box = nullptr);

// Whether the two lines stay within `tolerance` of each other over the box's corners; exact within
// 1e-8, which versions before 360105 never report.
bool LinesCoincideOverBox(int version, const MX_VECTOR_t& firstOrigin,
                          const MX_VECTOR_t& firstDirection, const MX_VECTOR_t& secondOrigin,
                          const MX_VECTOR_t& secondDirection, const MX_BOX_t& box, double tolerance,
                          bool& exact);

// The surface's closest points to 35 points spread over the box. With `append` they are added to
// what `points` holds. False, with `points` empty, if the kernel fails.
bool SampleSurfaceInBox(int version, MX_SURF_t surf, const MX_BOX_t& box,
                        std::vector<MX_VECTOR_t>& points, bool append);

}  // namespace mendrix
