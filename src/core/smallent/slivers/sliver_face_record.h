// The removal of one sliver face: its loop is cut into chains at the corners, the short ends are
// collapsed into the corners and the two long sides joined.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// One run of the loop between two corners.
struct SliverChain {
  std::vector<int> fins;              // in loop order
  MX_CURVE_t curve = MX_ENTITY_null;  // of the one fin, when there is one
  double length = 0.0;
};

// 0 and the chain's first and last vertices in loop order, or -1 for a chain without fins.
int ChainEndVertices(const SliverChain& chain, MX_VERTEX_t& start, MX_VERTEX_t& end);

// Owns no kernel entity.
class SliverFaceRecord {
 public:
  SliverFaceRecord(MX_FACE_t sliver, double width, int behaviourVersion, bool guardShort,
                   bool repairSeam, bool tryLoop);

  // 0 when the face is gone, 2 when it is no sliver that can be removed (nothing merged, split or
  // collapsed), -1 when a step failed (what was done stays), else a kernel code or the result of
  // a small-face removal. Appends the edges that need repair.
  int Remove(std::vector<int>& edgesToRepair);

  // The runs of the loop between corners; the modern walk samples the edges, the early one asks
  // the angle between edges.
  void BuildChains();
  int BuildChainsLegacy();
  // Joins the first chain onto the last when the loop starts in the middle of a side.
  int JoinWrapAroundChain();
  // Measures the chains and sorts them into long sides and short ends.
  int ClassifyChains();
  // Merges every short end into the corner of the first long side that it touches: 0 or -1.
  int CollapseWidthwiseChains();
  // Links the short edges at the corners and the small or sliver neighbours to the face's
  // tiny-feature attribute; `noShortEdges` is false when a short edge stands at a corner.
  int LinkSliverNeighbours(bool& noShortEdges);
  // Collapses the edges to repair whose vertex tolerances meet; entries collapsed become 0 and
  // leave the list when all went well.
  bool CollapseEdgesWithinTolerance(std::vector<int>& edgesToRepair);

  // A face of two edges: unslit into one edge, kept as `edge` where that is possible.
  int CollapseByUnslit(MX_EDGE_t edge, std::vector<int>& edgesToRepair);
  // Widens the surviving edge's precision to cover its fin curves: 0, 2, -1 or a kernel code.
  int RepairSeamEdge(MX_EDGE_t edge);
  // Removes the new slivers beside the edge; `edge` becomes 0 when one went.
  int RemoveNewSlivers(MX_EDGE_t& edge, std::vector<int>& edgesToRepair);
  // Splits a face whose sides have several edges into two slivers and removes both: 0 or -1.
  int Split(std::vector<int>& edgesToRepair);
  // The fin of the chain that ends at the point nearest the vertex, splitting an edge there when
  // needed: 0, -1 (none near enough) or a kernel code.
  int MatchPointOnChain(MX_VERTEX_t vertex, int chain, MX_FIN_t& fin);

  MX_FACE_t face = MX_ENTITY_null;
  std::vector<SliverChain> chains;
  double tolerance = 0.0;
  std::vector<int> lengthwise;  // indices into chains, the longest first
  std::vector<int> widthwise;
  bool guardShortEdges = false;
  bool repairSeamEdge = false;
  int version = 0;
  bool tryLoopRemoval = false;
};

}  // namespace mendrix
