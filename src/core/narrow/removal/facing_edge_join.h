// What the managers share of joining two facing edges of a narrow region.
#pragma once

#include <initializer_list>
#include <optional>

#include <vormel/types.h>

namespace mendrix {

struct CurveEndSphere {
  MX_VECTOR_t centre{};
  double radius = 0.0;
};

// The sphere of the curve ends at the vertices, at least as large as their precisions and the
// gap; nullopt when a vertex or its curve ends cannot be asked.
std::optional<CurveEndSphere> CurveEndSphereAt(std::initializer_list<MX_VERTEX_t> vertices,
                                               double gap);

// Knits two free edges, each with two distinct vertices, after giving each that has no mesh
// geometry the gap as its precision where that is larger. True when they were knitted.
bool KnitFreeEdgePair(MX_EDGE_t a, MX_EDGE_t b, double gap);

}  // namespace mendrix
