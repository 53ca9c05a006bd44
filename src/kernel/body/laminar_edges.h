// The open boundaries of a body: chains of edges with one fin, each in connected order.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Body {

// Appends the edges of all chains.
int FindLaminarEdgesVector(MX_BODY_t body, std::vector<int>& edges);
// The same into an emptied vector.
int AskLaminarEdges(MX_BODY_t body, std::vector<int>& edges);
int FindLaminarEdges(MX_BODY_t body, std::vector<std::vector<int>>& chains);

// The chains of the faces' body that run along those faces only. MX_ERROR_unsuitable_entity without
// faces, or when their body or edges cannot be asked.
int FindLaminarEdgesOfFaces(const std::vector<int>& faces, std::vector<std::vector<int>>& chains);

}  // namespace mendrix::ToMXApi::Body
