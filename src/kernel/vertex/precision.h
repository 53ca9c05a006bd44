// Changing the precision of a vertex.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Vertex {

struct OptimiseFlags {
  bool checkIntervals = false;
  bool setIfUnchanged = false;  // set a precision that the kernel reports but does not apply
};
// Lowers the precision to what the vertex needs; 10 for a tag that is no vertex.
int OptimiseAndSetPrecision(MX_VERTEX_t vertex, OptimiseFlags flags = {}, bool* reduced = nullptr);

// Gives the vertex a position and a precision together. When the kernel refuses the precision,
// `blockingEdges` lists the edges whose far vertex is too near.
int SetPrecisionAndMove(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision,
                        std::vector<int>* blockingEdges = nullptr);

}  // namespace mendrix::ToMXApi::Vertex
