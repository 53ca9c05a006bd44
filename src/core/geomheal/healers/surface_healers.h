// The healers of B-surfaces, offset and spun surfaces, and the step that puts a healed surface back
// on the faces that use it.
#pragma once

#include "core/geomheal/framework/self_heal.h"

namespace mendrix {

class Self_Heal_Surf : public Self_Heal_Geom<MXGeomCheck> {
 public:
  // Registers the self-intersection and degeneracy faults that the options ask for.
  explicit Self_Heal_Surf(const SelfHealOptions& options);

  // Puts the results on the faces that use the surface and checks their surfaces again.
  bool PostStep() override;

  // The repairs of the faces that used the healed surface; each answers true when done.
  bool ReplaceFaceSurface(SelfHealFaultInfo* info, MX_FACE_t face);
  bool ExtendSurface(SelfHealFaultInfo* info, MX_FACE_t face);
  bool RepairFace(MX_FACE_t face);
  bool RefillFace(MX_FACE_t face);
  bool SplitFaceForPieces(MX_FACE_t face);
  bool RemoveSliverFaces(const std::vector<MX_FACE_t>& faces);
  void DropCollapsedResults();
  bool CurveAlongFaceEdge(MX_FACE_t face, MX_CURVE_t curve);
  bool PickFacePiece(MX_SURF_t surf, MX_FACE_t face, const std::vector<MX_FACE_t>& newFaces,
                     const std::vector<MX_EDGE_t>& newEdges, MX_FACE_t& piece);
};

class Self_Heal_BSurf : public Self_Heal_Surf {
 public:
  explicit Self_Heal_BSurf(const SelfHealOptions& options);
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);

  bool RepairFault(Self_Heal_Fault* fault) override;
  // The framework's find, then the smoothing of the corners of every B-surface result.
  bool FindFaults(bool attached) override;
  // A lofted replacement for a degenerate or self-intersecting surface; 0 when the records name
  // neither fault.
  bool ReplaceByLoft(const std::vector<FaultRecord>& faultRecords, MX_GEOM_t& surf) override;

  // Smooths the G1 corners of the surface and repairs its isoparameters; `smoothed` is the new
  // surface, or 0 when none was made.
  bool SmoothG1(MX_SURF_t surf, bool attached, MX_SURF_t& smoothed);
};

class Self_Heal_Offset : public Self_Heal_Surf {
 public:
  explicit Self_Heal_Offset(const SelfHealOptions& options);
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);
};

class Self_Heal_Spun : public Self_Heal_Surf {
 public:
  explicit Self_Heal_Spun(const SelfHealOptions& options);
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);
};

}  // namespace mendrix
