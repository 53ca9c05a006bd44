// Calls into code that does not exist yet. Each changes nothing and gives its own
// failure result, so its callers take the path they would take after a failed repair.

#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/intersected_fins.h"
#include "core/geomheal/faults/corrupt_state_faults.h"
#include "core/geomheal/faults/geom_faults.h"
#include "core/geomheal/healers/surface_healers.h"
#include "core/geomheal/surface_lofter.h"
#include "kernel/codes.h"

namespace mendrix {

int ApproxBSurfInBox(MX_SURF_t, const MX_UVBOX_t&, double, MX_SURF_t& result) {
  result = MX_ENTITY_null;
  return MX_ERROR_failed;
}

SurfaceLofter::SurfaceLofter(MX_SURF_t, double, int, bool, const MX_UV_t&) {}
int SurfaceLofter::Loft(bool) { return MX_ERROR_failed; }
MX_SURF_t SurfaceLofter::GetResult() const { return MX_ENTITY_null; }
bool SurfaceLofter::LoftFromSamples(MX_SURF_t, double, int, MX_SURF_t&) { return false; }

int SurfaceLofter::CheckDeviation(MX_SURF_t, MX_SURF_t, bool& accepted) {
  accepted = false;
  return MX_ERROR_none;
}

bool RepairIntersectedFinsOfFault(const FaultRecord&, const MND_BODY_clean_o_t&, int) {
  return false;
}

RemoveEdgeErrors::RemoveEdgeErrors(MX_EDGE_t edge, const MND_BODY_clean_o_t* options, int version,
                                   std::vector<MX_TOPOL_track_r_t>* trackResults,
                                   TrackedEntitySets* trackedSets)
    : edge_(edge),
      options_(options),
      version_(version),
      trackResults_(trackResults),
      trackedSets_(trackedSets) {}

bool RemoveEdgeErrors::RepairEdge() { return false; }
void RemoveEdgeErrors::Run() {}

std::unique_ptr<Self_Heal_Fault> CreateSelfIntCurveFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateDegenerateCurveFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateSelfIntSurfFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateDegenerateSurfFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptBCurveFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptSPCurveFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptBSurfFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptOffsetSurfFault(const SelfHealFaultContext*) {
  return nullptr;
}
std::unique_ptr<Self_Heal_Fault> CreateCorruptSpunSurfFault(const SelfHealFaultContext*) {
  return nullptr;
}

bool Self_Heal_Surface_Fault::LoftReplacement(MX_SURF_t, bool, const MX_UV_t*) { return false; }
bool Self_Heal_Surface_Fault::AcceptReplacement(MX_SURF_t, double) { return false; }
bool Self_Heal_Surface_Fault::RegionBox(MX_UVBOX_t&) { return false; }

bool Self_Heal_Surf::ReplaceFaceSurface(SelfHealFaultInfo*, MX_FACE_t) { return false; }
bool Self_Heal_Surf::ExtendSurface(SelfHealFaultInfo*, MX_FACE_t) { return false; }
bool Self_Heal_Surf::RepairFace(MX_FACE_t) { return false; }
bool Self_Heal_Surf::RefillFace(MX_FACE_t) { return false; }
bool Self_Heal_Surf::SplitFaceForPieces(MX_FACE_t) { return false; }
bool Self_Heal_Surf::RemoveSliverFaces(const std::vector<MX_FACE_t>&) { return false; }
void Self_Heal_Surf::DropCollapsedResults() {}
bool Self_Heal_Surf::CurveAlongFaceEdge(MX_FACE_t, MX_CURVE_t) { return false; }
bool Self_Heal_Surf::PickFacePiece(MX_SURF_t, MX_FACE_t, const std::vector<MX_FACE_t>&,
                                   const std::vector<MX_EDGE_t>&, MX_FACE_t& piece) {
  piece = MX_ENTITY_null;
  return false;
}

}  // namespace mendrix
