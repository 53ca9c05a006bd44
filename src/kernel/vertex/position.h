// Where a vertex is. A failure leaves a tag, position or precision as it was, and a flag false.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// These answer false for a vertex without a point, and leave a distance of 0.
bool GetVertexPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position);
bool VertexDistance(MX_VERTEX_t first, MX_VERTEX_t second, double& distance);
bool VertexPointDistance(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double& distance);
bool VertexPointDistanceSquared(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double& squared);

namespace ToMXApi::Vertex {

int AskPoint(MX_VERTEX_t vertex, MX_POINT_t& point);
int AskPrecision(MX_VERTEX_t vertex, double& precision);
int AskPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position);
int AskPrecisionAndPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position, double& precision);
// Appends; a failure empties the vector.
int AskPositionsVector(const std::vector<int>& vertices, std::vector<MX_VECTOR_t>& positions);

// Whether the gap between the precision spheres is at most `margin`.
int AreWithinPrecisions(MX_VERTEX_t first, MX_VERTEX_t second, bool& within, double margin);
// Whether the position lies in the vertex's precision sphere widened by `margin`.
int IsPositionWithinPrecision(MX_VERTEX_t vertex, const MX_VECTOR_t& position, bool& near,
                              double margin);
// Whether its sphere holds a pole or an apex of the face's surface. Always returns MX_ERROR_none.
int IsAtSurfDegeneracy(MX_VERTEX_t vertex, MX_FACE_t face, bool& near);

}  // namespace ToMXApi::Vertex

}  // namespace mendrix
