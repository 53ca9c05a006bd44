// The face half of preparing a body for output: new surfaces for the faces whose surfaces the
// options ask to convert, make continuous or constrain.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

#include "core/preprocess/faces/face_prep_surface.h"

namespace mendrix {

class FacePrepPass {
 public:
  FacePrepPass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options, int version);
  FacePrepPass(const FacePrepPass&) = delete;
  FacePrepPass& operator=(const FacePrepPass&) = delete;
  ~FacePrepPass();

  // 0, or the kernel code that stopped the collection of surfaces.
  int Run();

  // The stages of the run.
  int CollectSurfaces();
  void ReplaceByCandidates(bool perFace, bool continuity);
  void ConvertSurfacesTogether();
  // The candidates, ordered by face, in groups and then one by one; the faces that took their new
  // surfaces go into `replaced`.
  void ReplaceFaceSurfaces(const std::vector<FaceCandidate>& table, double tolerance,
                           std::set<int>& replaced);
  int ReplaceRecordsOneByOne();
  int Finish();
  int ReplaceWithFallbackTolerance(double tolerance, bool cleanEachRecord);
  // Whether small entities were found around the record's faces, or all records' faces.
  bool RemoveSmallEntities(double tolerance, FacePrepSurface* record);
  // Every record's new surface from one conversion of all the surfaces that need one.
  bool CollectJointConversion(double tolerance, std::vector<FaceCandidate>& candidates);
  void ClearRecords();

  const std::vector<FacePrepSurface*>& Records() const { return records_; }

 private:
  // Replaces the candidates and drops the records left without faces.
  void ReplaceAndDrop(const std::vector<FaceCandidate>& candidates, double tolerance);
  // Drops the records for which `done` holds and that have no faces left.
  template <class Done>
  void DropFinished(Done done);

  MX_BODY_t body_;
  int version_;
  double fallbackTolerance_;
  std::vector<FacePrepSurface*> records_;  // owned
  const MND_GEOM_convert_to_bspline_o_t* splineConversion_;
  const MND_GEOM_ensure_continuity_o_t* ensureContinuity_;
  const MND_GEOM_rep_constraints_o_t* representationConstraints_;
};

}  // namespace mendrix
