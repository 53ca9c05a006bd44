// Small queries of the repairs of faulty faces and face pairs.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/bodyheal/remove_body_errors/coincidence_caches.h"

namespace mendrix {

// Whether the face passes its check, asked once per face: 3 when it does, 0 when it does not or
// cannot be checked. The caller keeps states 1 and 2 for its own use.
int CachedFaceCheckState(MX_FACE_t face, FaceCheckStateCache& states);

// Appends the laminar edges at the place of the topology nearest the point: those at a nearest
// vertex, or a nearest edge itself. False only when the nearest place cannot be found.
bool CollectType3701EdgesNearPoint(MX_TOPOL_t topol, const MX_VECTOR_t& point,
                                   std::vector<int>& edges);

}  // namespace mendrix
