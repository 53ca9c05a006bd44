// The steps of preparing a body for output, each a member of one holder that the operation makes
// once its options have passed their checks.
#pragma once

#include <mendrix/preprocess.h>
#include <vormel/types.h>

namespace mendrix {

class VHL_PreProcessOperations {
 public:
  VHL_PreProcessOperations(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options,
                           int version)
      : body(body), options(options), version(version) {}
  virtual ~VHL_PreProcessOperations() = default;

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
