// The sliver faces of a list of faces, as the early releases find and remove them one by one, and
// the guarded removal of one sliver face that repair code elsewhere also uses.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// One removal run. Removals append to `edgesToRepair` the edges they leave in need of repair; the
// early loop repairs them, other callers may.
class SliverFaceSetup {
 public:
  // The body is that of the first face (0 when there is none).
  SliverFaceSetup(const std::vector<int>& faceList, double sliverTolerance, int behaviourVersion);
  // All faces of the body; none when they cannot be asked.
  SliverFaceSetup(MX_BODY_t inputBody, double sliverTolerance, int behaviourVersion);

  // Appends the sliver faces that are not marked small, each with width 0.0 (it is measured when
  // the face is removed), and marks them and their neighbours on their tiny-feature attributes.
  // The code of the last kernel query.
  int IdentifySlivers(std::vector<int>& slivers, std::vector<double>& widths);
  // Appends one bit per face, set when it was removed, then repairs the edges that the removals
  // left. The result of the last removal.
  int RemoveSlivers(const std::vector<int>& slivers, const std::vector<double>& widths,
                    std::vector<bool>& removed);

  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> faces;
  double tolerance = 0.0;
  std::vector<int> edgesToRepair;
  int version = 0;
};

// The face is not one sliver with a single loop: nothing was done.
inline constexpr int kSliverNotOneLoop = 2;

// Removes one sliver face under a mark and a recovery point of its own. A width below 1e-8 is
// measured. 0 when the face is gone; kSliverNotOneLoop; MX_ERROR_no_unique_answer when it is no
// sliver at its measured width (nothing done); MND_ERROR_kernel_rte when the removal failed or
// threw (rolled back); otherwise the removal's own result, or the code of a kernel error that
// ended it (rolled back). The application's exception is passed on after the rollback.
int RemoveSliverFaceGuarded(SliverFaceSetup& setup, MX_FACE_t face, double width);

// Repairs an edge that a removal left, and the tolerances of the edges at its vertices where
// those have grown: 0, or -1 when the edge itself could not be repaired.
int RepairAffectedEdge(int version, MX_EDGE_t edge, double tolerance);

// The middle extent of the face's box (or of its edges' boxes): false, with the width left, when
// there is no box.
bool EstimateSliverWidth(const SliverFaceSetup& setup, MX_FACE_t face, double& width);

}  // namespace mendrix
