// The body of a vertex, and the faces at it. Containers and counts are reset first.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Vertex {

int AskBody(MX_VERTEX_t vertex, MX_BODY_t& body);

int CountFaces(MX_VERTEX_t vertex, int& count);
int AskFacesVector(MX_VERTEX_t vertex, std::vector<int>& faces);
int AskFacesSet(MX_VERTEX_t vertex, std::set<int>& faces, Existing existing = Existing::kClear);
// These two skip a vertex that cannot be asked.
int AskFacesOfVerticesSet(const std::set<int>& vertices, std::set<int>& faces);
int AskFacesOfVertexVector(const std::vector<int>& vertices, std::set<int>& faces);

// One entry per face that has a surface.
int AskFaceSurfsVector(MX_VERTEX_t vertex, std::vector<int>& surfs);

}  // namespace mendrix::ToMXApi::Vertex
