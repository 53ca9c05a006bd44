// Where a vertex is. A failure leaves the position as it was.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Vertex {

int AskPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position);
int AskPrecisionAndPosition(MX_VERTEX_t vertex, MX_VECTOR_t& position, double& precision);

// Whether the position lies in the vertex's precision sphere widened by `margin`.
int IsPositionWithinPrecision(MX_VERTEX_t vertex, const MX_VECTOR_t& position, bool& near,
                              double margin);

}  // namespace mendrix::ToMXApi::Vertex
