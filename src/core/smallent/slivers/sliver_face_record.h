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

// Owns no kernel entity.
class SliverFaceRecord {
 public:
  SliverFaceRecord(MX_FACE_t sliver, double width, int behaviourVersion, bool guardShort,
                   bool repairSeam, bool tryLoop);

  // 0 when the face is gone, 2 when it is no sliver that can be removed (nothing merged, split or
  // collapsed), -1 when a step failed (what was done stays), else a kernel code or the result of
  // a small-face removal. Appends the edges that need repair.
  int Remove(std::vector<int>& edgesToRepair);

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
