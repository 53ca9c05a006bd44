#include "core/kw/face.h"

#include "core/kw/sliver_face.h"
#include "kernel/face/checks.h"

namespace mendrix {

using namespace ToMXApi;

void KW_Face::Check(std::vector<FaultRecord>&) {}

void KW_Face::CheckIntoList(std::vector<FaultRecord>& faults) {
  Face::CheckFaultsByVersion(WorkingTag(), faults, Existing::kKeep);
}

void KW_Face::CheckState13804(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  if (Face::CheckFaultsByVersion2(WorkingTag(), found) != 0) return;
  AppendFaultsWithToken(found, MX_FAULT_boundary_crosses, faults);
}

void KW_Face::CheckState13826(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Face::CheckFaultsByVersion3(WorkingTag(), found);
  AppendFaultsWithToken(found, MX_FAULT_inconsistent_loops, faults);
}

bool KW_Face::IsSliver(double width) {
  double measured = 0.0;
  return IsSliverMeasured(width, measured);
}

bool KW_Face::IsSliverMeasured(double width, double& measuredWidth) {
  return IsSliverFace(WorkingTag(), width, &measuredWidth);
}

}  // namespace mendrix
