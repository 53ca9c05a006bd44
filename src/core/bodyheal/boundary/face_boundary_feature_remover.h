// Cleans the boundaries of the faces of a sheet body: closes gaps in loops, deletes loops that are
// too small, removes small edges, spikes and hairpins along the loops. No pass throws; a kernel
// error only skips the loop, face or edge in hand.
#pragma once

#include <vormel/types.h>

namespace mendrix {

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
  bool RemoveLoopSpikes();
  bool RemoveHairpins();
  // Glues the two halves of a hairpin edge; false, with every change rolled back, when it cannot.
  bool RemoveHairpinAtEdge(MX_EDGE_t edge);

 private:
  bool reportFaults_;
  MX_BODY_t body_;
  double tolerance_;
  bool useRepairTolerance_;
  double repairTolerance_;
  double angularTolerance_;
  double minLength_;
  double spikeTolerance_;
  bool removeSpikes_;
};

}  // namespace mendrix
