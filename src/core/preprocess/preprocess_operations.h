// The steps of preparing a body for output, each a member of one holder that the operation makes
// once its options have passed their checks.
#pragma once

#include <set>
#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

namespace mendrix {

class VHL_PreProcessOperations {
 public:
  VHL_PreProcessOperations(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options,
                           int version)
      : body(body), options(options), version(version) {}
  virtual ~VHL_PreProcessOperations() = default;

  // Puts the body's frames into its topology when asked; throws MND_ERROR_wrong_entity when that
  // fails (the body is put back first).
  bool ImprintFrames();
  // False only when facets were asked for and could not be made (the body is put back).
  bool ConvertToFacets();
  // The SP-curves of the body, when continuity of SP-curves is asked for; false (and an empty set)
  // when a curve cannot be classified.
  bool CollectSPCurves(std::set<int>& spcurves);
  // Runs a nested geometry simplification of the body when asked.
  bool SimplifySplineGeometry();

  // Degrees and weights within bounds, face surfaces that cover their faces, clamped knots.
  bool ApplyRepresentationConstraints();
  bool BoundDegrees();
  bool BoundWeights();
  bool MakeFacesExplicit();
  bool ClampKnots();

  // Gives the edges (all the body's when `edges` is null) curves in parameter space on their
  // faces, at `tolerance` (the options' when not above 0); the edges that fail are added to
  // `failed`. False only when the body's edges cannot be listed.
  bool EnsurePspaceLoops(std::set<int>& failed, const std::set<int>* edges, double tolerance);
  // Rescales badly parameterised B-surfaces along the failed edges and tries them again; the edges
  // that succeed leave `failed`.
  void ReparameteriseFaces(std::set<int>& failed, double tolerance);

  // Closes loop gaps or confines fin curves in parameter space; `loops` is left alone.
  bool ApplyLoopConstraintsIn2D(std::vector<int>& loops);
  // Closes the gaps of every loop and repairs the fins round them; `failed` receives the loops
  // whose gaps could not be closed. Whether none failed.
  bool TrimFinGeometry(std::vector<int>& failed);

  // Cuts the faces of periodic surfaces at their seams (and half periods, by the method), then
  // splits ring, short and singular edges and gives loopless faces a loop. Always true.
  bool SplitFaces(MND_periodic_split_type_t splitRingEdgeMethod,
                  MND_periodic_split_type_t splitPeriodicFaceMethod,
                  MND_seam_conceal_t concealFaceSeam);

  // Imprints a vertex where each periodic edge's curve starts its period and, by the method, half a
  // period on.
  void SplitRingEdges(MND_periodic_split_type_t method);
  // Whether [a, b] reaches across lo of the periodic range [lo, hi], or covers all of it.
  static bool CrossesPeriodStart(double lo, double hi, double a, double b);
  // Merges the two vertices of an edge whose ends meet, at `vertex` or else its first vertex.
  bool MergeCoincidentEdgeEnds(MX_EDGE_t edge, MX_VERTEX_t vertex);

  // Removes edges shorter than the options' minimum length.
  void RemoveShortEdges();
  // Splits the edges of faces where they pass a point to which a side of the surface collapses.
  bool SplitEdgesAtSingularPoints();
  // Gives each face without a loop a vertex. False when the faces cannot be read.
  bool ImprintLooplessFaces();

  MX_BODY_t body;
  const MND_BODY_output_preprocess_o_t* options;  // the operation's copy; not owned
  int version;
};

// Widens the vertex's precision, and the precisions of the edges at it, to reach the ends of the
// fin curves of `edge` that meet there.
void FitVertexPrecisionToFinEnds(MX_EDGE_t edge, MX_VERTEX_t vertex);

}  // namespace mendrix
