// The face pass's record of one surface of the body: what it needs, at what tolerance, which faces
// still carry it, and the new surfaces made for it.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

#include "core/healutil/replacement/rep_constraints.h"

namespace mendrix {

// A face offered a new surface.
struct FaceCandidate {
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  MX_UVBOX_t box{};
};

// Owns its new surface until a face takes it.
class FacePrepSurface {
 public:
  FacePrepSurface(MX_SURF_t surf, int version, const MND_GEOM_convert_to_bspline_o_t* conversion,
                  const MND_GEOM_ensure_continuity_o_t* continuity,
                  const MND_GEOM_rep_constraints_o_t* constraints, double fallbackTolerance);
  FacePrepSurface(const FacePrepSurface&) = delete;
  FacePrepSurface& operator=(const FacePrepSurface&) = delete;
  ~FacePrepSurface();

  void Reset(MX_SURF_t surf, const MND_GEOM_convert_to_bspline_o_t* conversion,
             const MND_GEOM_ensure_continuity_o_t* continuity,
             const MND_GEOM_rep_constraints_o_t* constraints, double fallbackTolerance);
  // Always 0; a record left without faces has no work.
  int Classify();
  // 0, or the code of a failed face or surface query.
  int ComputeWorkingBox(MX_UVBOX_t& box);
  void AskSurfaceAndBox(MX_SURF_t& surf, MX_UVBOX_t& box) const;
  bool CollectCandidates(bool perFace, bool continuity, double& tolerance,
                         std::vector<FaceCandidate>& candidates);
  // 0, or 914 when the conversion failed.
  int MakeSplineSurface(const MX_UVBOX_t* box);
  // 0; 914 for a box that cannot be used; 1060 when no exact surface could be made; or a code.
  int MakeExactSplineSurface(const MX_UVBOX_t* box);
  // A tolerance below 1e-8 gives the record its own again.
  void SetTolerance(double t);
  // The largest distance of the faces' boundaries from the new surface, 1000 beyond `t`.
  bool MeasureDeviation(double t, double& deviation);

  // Putting new surfaces on the record's faces.
  int ReplaceFaceSurfaces();
  int ReplaceExactInFaceBoxes();
  bool DropReplacedFaces(const std::set<int>& replaced, const std::map<int, int>& table);
  int MakeExplicit(const std::vector<int>* faceList);
  int SplitAtDiscontinuities();

  bool continuityWanted = false;
  bool convert = false;
  bool hasDiscontinuities = false;
  double tolerance = 0.0;
  double fallbackTolerance = 0.0;
  double angularTolerance = 0.0;
  std::vector<int> faces;
  MX_SURF_t newSurf = MX_ENTITY_null;
  MX_UVBOX_t newSurfBox{};
  int faceCount = 0;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t workingBox{};
  MX_UVBOX_t surfBox{};
  MX_CLASS_t surfClass = 0;
  bool newSurfInUse = false;
  const MND_GEOM_convert_to_bspline_o_t* splineConversion = nullptr;
  const MND_GEOM_ensure_continuity_o_t* ensureContinuity = nullptr;
  const MND_GEOM_rep_constraints_o_t* representationConstraints = nullptr;
  RepConstraintRecord constraints;
  std::vector<int> discontinuityKinds;
  std::vector<int> discontinuityDirections;
  std::vector<double> discontinuityParams;
  int version = 0;

 private:
  void Initialise(MX_SURF_t surface, const MND_GEOM_convert_to_bspline_o_t* conversion,
                  const MND_GEOM_ensure_continuity_o_t* continuity,
                  const MND_GEOM_rep_constraints_o_t* constraintOptions, double fallback);
  bool WantsContinuity() const;
  void DeleteUnusedNewSurf();
};

}  // namespace mendrix
