// Removing an edge by the kernel's Euler operations.
#pragma once

#include <vormel/types.h>

namespace mendrix {

struct EdgeDeletion {
  bool withMark = true;          // undo a failed deletion
  bool optimiseVertices = true;  // of the vertices that remain
};

// An edge with a free end goes with that vertex; otherwise the edge goes, joining its two loops or
// splitting its one loop in two. Whether it was deleted.
bool DeleteEdge(MX_EDGE_t edge, EdgeDeletion how = {});

}  // namespace mendrix
