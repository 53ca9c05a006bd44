// One chain of blend faces that topology optimisation may merge into fewer faces of one radius:
// its faces, the faces under each of them, and its boundary edges. Copyable.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <vormel/blends.h>

#include "api/track_record.h"

namespace mendrix {

class BlendChain {
 public:
  explicit BlendChain(int behaviourVersion);
  BlendChain(std::vector<int> chainFaces, double chainRadius, int chainKind, double fitTolerance,
             int behaviourVersion);

  // Empties everything, then takes the faces, radius, kind and tolerance given.
  void Reset(const std::vector<int>& chainFaces, double chainRadius, int chainKind,
             double fitTolerance);

  // Adopts `e` as the edge tolerance unless it is smaller than the chain's tolerance by 1e-8 or
  // more; whether it did.
  bool SetEdgeTolerance(double e);
  // Asks the kernel for the faces under each chain face at `tol` (the chain's tolerance when about
  // 0), then at `fallbackTol` where that fails and the fallback differs. True when some face got
  // its under-faces.
  bool FindUnderFaces(double tol, double fallbackTol);
  // Sorts the edges used once by the chain's faces into those on an under-face and the others.
  bool ClassifyBoundaryEdges();
  // For a chain of one face: false when, along a support edge, the neighbouring face curves at
  // least as strongly as the blend in the blend's sense over most of the edge.
  bool CheckNeighbourCurvature();

  // Appends, ascending, the chain faces that lie over `face`.
  bool FacesOver(int face, std::vector<int>& over) const;
  // The union of the under-faces of every chain face.
  bool CollectUnderFaces(std::set<int>& under);
  // Moves `face` with its entries into `split`, a new chain of the same radius, kind and
  // tolerances; false when the chain would be left empty or does not hold the face.
  bool SplitOffFace(int face, BlendChain& split);

  // For each under-face, how many chain faces lie over it.
  bool CountUnderFaces(std::map<int, int>& counts);
  // The chain's size, for ordering chains: the summed diagonals of its faces' boxes, quantised,
  // plus a small share of the distance of their mean centre from a fixed point. False when the
  // chain has no faces or a box cannot be found.
  bool SortKey(double& key);

  // Brings the chain up to date before a merge: drops the faces and under-faces that no longer
  // exist, classifies the boundary again, and asks the kernel afresh which faces are blends.
  bool Refresh();
  bool PruneVanished();
  // False when the kernel cannot identify the blends; every flag is then false.
  bool UpdateFaceFlags();

  // Has the kernel make the chain's faces blends of its radius between their under-faces. The
  // retry entities go to the kernel with their tolerances; `records` (emptied first) receives what
  // the kernel's report names when it refuses the change. With `ownMark` a failure is rolled back.
  // Both sets are empty after a failure.
  bool ChangeFaces(std::set<int>& changedSurfaceFaces, std::set<int>& keptFaces,
                   const std::set<int>* retryEntities, std::vector<TrackRecord>* records,
                   bool ownMark);

  double radius = 0.0;
  double tolerance = 0.0;
  double edgeTolerance = 0.0;  // 0 until SetEdgeTolerance adopts one
  int avoidFaceFace = 0;
  int kind = MX_BLEND_CONVEXITY_unset;  // no particular kind, as merged chains have
  std::vector<int> faces;
  std::vector<int> supportEdges;  // boundary edges on an under-face, ascending
  std::vector<int> endEdges;      // the other boundary edges, ascending
  std::map<int, int> faceFlags;
  std::map<int, std::set<int>> underFaces;
  std::map<int, std::vector<std::vector<int>>> underFaceGroups;  // as the kernel listed them
  int version = 0;
};

}  // namespace mendrix
