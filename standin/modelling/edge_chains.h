// Chains of edges, and single curves along them.
#pragma once

#include <span>

#include "geometry/bcurve.h"
#include "topology/handles.h"

namespace standin {

struct ChainLink {
  Edge edge;
  bool forward = true;

  Vertex Start() const { return edge.VertexAt(!forward); }
  Vertex End() const { return edge.VertexAt(forward); }
};
using EdgeChain = std::vector<ChainLink>;

// The connected runs of the edges. Refuses a vertex at which more than two of them meet.
std::vector<EdgeChain> ChainsOf(std::span<const Edge> edges);
void Reverse(EdgeChain& chain);

// One smooth curve within the tolerance of the chain, or a refusal.
BCurvePtr SmoothCurveAlong(const EdgeChain& chain, double tolerance);

// The shape of a wire or minimum body from a vertex on, which may be null. Each edge takes an equal
// share of the parameter.
BCurvePtr ProfileCurve(Body profile, Vertex start);

}  // namespace standin
