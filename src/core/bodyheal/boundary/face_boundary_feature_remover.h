// Cleans the boundaries of the faces of a sheet body: closes gaps in loops, deletes loops that are
// too small, removes small edges, spikes and hairpins along the loops. No pass throws; a kernel
// error only skips the loop, face or edge in hand.
#pragma once

#include <memory>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class VHL_LoopFeatureRemover;

class FaceBoundaryFeatureRemover {
 public:
  // The limits of one clean of a sheet.
  FaceBoundaryFeatureRemover(MX_BODY_t body, double tolerance, bool useRepairTolerance,
                             double repairTolerance, double angularTolerance, double minLength,
                             double spikeTolerance, bool reportFaults, bool removeSpikes);
  // For the repair of one hairpin: every limit is the tolerance, the angular one 1e-5.
  FaceBoundaryFeatureRemover(MX_BODY_t body, double tolerance, bool reportFaults,
                             bool removeSpikes);
  virtual ~FaceBoundaryFeatureRemover();

  FaceBoundaryFeatureRemover(const FaceBoundaryFeatureRemover&) = delete;
  FaceBoundaryFeatureRemover& operator=(const FaceBoundaryFeatureRemover&) = delete;

  // The passes may leave the body under another tag.
  MX_BODY_t GetBody() const { return body_; }
  bool SetBody(MX_BODY_t body);
  bool CloseLoopGaps();
  bool DeleteSmallLoops();
  // False when a loop's small-edge removal reported false; the loops after it are left.
  bool RemoveSmallEdges();
  // One loop remover per loop of the body as it is now.
  void RebuildLoopRemovers();
  bool RemoveLoopSpikes();
  bool RemoveHairpins();
  // Glues the two halves of a hairpin edge; false, with every change rolled back, when it cannot.
  bool RemoveHairpinAtEdge(MX_EDGE_t edge);
  // Whether an end of the interval is the end of a hairpin; `kept` is the part to keep.
  bool FindMinRadiusPoint(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_INTERVAL_t& kept,
                          double tolerance);
  // Cuts a hairpin off the edge's curve. False when the curve cannot be measured or is shorter
  // than four spike tolerances.
  bool ReplaceEdgeCurveByBCurve(MX_EDGE_t edge, MX_CURVE_t curve);

 private:
  bool reportFaults_;
  MX_BODY_t body_;
  std::vector<std::unique_ptr<VHL_LoopFeatureRemover>> loopRemovers_;
  double tolerance_;
  bool useRepairTolerance_;
  double repairTolerance_;
  double angularTolerance_;
  double minLength_;
  double spikeTolerance_;
  bool removeSpikes_;
};

}  // namespace mendrix
