// Merging a small face with one loop into the neighbour that it leans on.
//
// The loop is cut into chains at the vertices where three or more edges meet. If exactly one chain
// has fewer sharp ends than all others, the face is merged with the face across that chain.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

class LoopChainWalker {
 public:
  enum class Outcome { kMerged = 0, kNotQualified = 1, kFailed = 2 };

  LoopChainWalker(MX_FACE_t face, double tolerance) : face_(face), tolerance_(tolerance) {}

  // To be called for each fin in loop order. A fin without vertices is passed over; a fin that
  // cannot be asked makes Finish fail without a change.
  void VisitFin(MX_FIN_t fin);

  // Anything but kMerged leaves the model as it was. After a merge, the face's edges that survive
  // are appended to `keptEdges`.
  Outcome Finish(std::vector<int>* keptEdges = nullptr);

 private:
  struct ChainRecord {
    std::vector<int> edges;
    MX_VERTEX_t start = MX_ENTITY_null;
    MX_VERTEX_t end = MX_ENTITY_null;
  };

  void JoinAcrossLoopStart();
  int CountBluntEnds(const ChainRecord& chain) const;
  bool IsSharpEnd(MX_EDGE_t edge, MX_VERTEX_t vertex) const;
  const ChainRecord* FindOnlyBestChain(int fewestBluntEnds) const;
  bool OtherChainsAreFree(const ChainRecord& best) const;
  bool Merge(const ChainRecord& best, MX_FACE_t neighbour) const;
  bool TakeSurfaceOf(MX_FACE_t neighbour) const;

  MX_FACE_t face_;
  double tolerance_;
  std::vector<ChainRecord> chains_;
  bool failed_ = false;
};

}  // namespace mendrix
