// Questions that the geometry simplifier asks before it replaces geometry.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/healutil/replacement/rep_constraints.h"

namespace mendrix {

// False for an empty list and when the classes cannot be asked.
bool ListHasEntityOfClass(const std::vector<int>& entities, MX_CLASS_t entityClass);

inline int AskConversionMode(const RepConstraintRecord& constraints) {
  return constraints.conversionMode;
}

// Empty the list first, then collect the edges between two faces that meet within the angle
// (radians); the second form takes each edge of the faces once, ascending. Edges that cannot be
// asked are passed over. True when an edge was collected.
bool CollectSmoothFaceEdges(MX_FACE_t face, double angle, std::vector<int>& edges);
bool CollectSmoothFaceEdgesSet(const std::vector<int>& faces, double angle,
                               std::vector<int>& edges);

// Whether the second curve runs the way the first does over the interval, going by the tangents at
// `count` samples, of which more than two thirds must agree. False, with `sameWay` untouched, when
// the samples do not decide.
bool CurvesRunSameWay(MX_CURVE_t first, const MX_INTERVAL_t& interval, MX_CURVE_t second,
                      bool& sameWay, int count);

}  // namespace mendrix
