// Runs of edges on a face whose curves become lines and arcs in the face surface's parameters, one
// new curve shared by neighbouring edges where the fit gives them the same one.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Chain index lists, by the face on whose surface each chain is simplified.
using ChainsByFace = std::map<int, std::set<int>>;
using EdgeChains = std::vector<std::vector<int>>;

class VHL_SurfEdgeSimplifier {
 public:
  VHL_SurfEdgeSimplifier(const std::vector<int>& faces, double tolerance, double edgeTolerance,
                         int version)
      : faces(faces), tolerance(tolerance), edgeTolerance(edgeTolerance), version(version) {}

  // `changedEdges` is emptied and receives the edges given new curves. False when the chains
  // cannot be found, or when every chain, or from 28.0 every face, failed.
  bool Run(std::set<int>& changedEdges);
  // False on a kernel failure.
  virtual bool FindChains(EdgeChains& chains, ChainsByFace& byFace) = 0;
  // Under a mark of its own: undone when the fit fails or, below 28.0, the face then clashes with
  // itself. False when that happened through a failure. Adds to `changedEdges` the edges given new
  // curves, unless the chain was undone.
  bool SimplifyChain(const std::vector<int>& chain, MX_FACE_t face, std::set<int>& changedEdges);

 protected:
  ~VHL_SurfEdgeSimplifier() = default;

  std::vector<int> faces;
  double tolerance;  // of the curve fits
  double edgeTolerance;
  int version;
};

// Runs of laminar edges of the faces' bodies whose face has an elementary surface.
class VHL_LaminarLoopSimplifier final : public VHL_SurfEdgeSimplifier {
 public:
  using VHL_SurfEdgeSimplifier::VHL_SurfEdgeSimplifier;
  bool FindChains(EdgeChains& chains, ChainsByFace& byFace) override;
  // One laminar loop, its edges in loop order. False when a run's first edge has no single face.
  bool SplitLoop(const std::vector<int>& loop, EdgeChains& chains, ChainsByFace& byFace);
};

// Runs of edges between two faces on one and the same elementary surface.
class VHL_MergeableEdgesimplifier final : public VHL_SurfEdgeSimplifier {
 public:
  using VHL_SurfEdgeSimplifier::VHL_SurfEdgeSimplifier;
  bool FindChains(EdgeChains& chains, ChainsByFace& byFace) override;
  // The run through the fin's edge, in loop order; false on a kernel failure.
  bool CollectRun(MX_FIN_t fin, std::vector<int>& run);
};

}  // namespace mendrix
