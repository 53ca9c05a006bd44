// The fields of kernel option records that make the kernel behave as an earlier release did.
// Each Fill function sets the `behaviour` field of a record that is otherwise ready, to suit the
// behaviour version in effect. They are templates only to keep the records' headers out of here.
#pragma once

namespace mendrix::KernelOptionDefaults {

// The token that the local operations share.
int GetBehaviourToken();

namespace detail {
int BooleanToken();
int BooleanMatchToken();
int FillHoleToken();
int LoftToken();
int AttachCurvesToken();
int MakeBSurfToken();
int CurveSelfIntToken();
int EdgeOptimiseToken();
int CheckToken();
int GeomCheckToken(int given);
}  // namespace detail

void FillEdgeDeleteOptions(auto& options) { options.behaviour = GetBehaviourToken(); }
void FillFaceChangeOptions(auto& options) { options.behaviour = GetBehaviourToken(); }
void FillIdentifyBlendsOptions(auto& options) { options.behaviour = GetBehaviourToken(); }
void FillReplaceSurfsOptions(auto& options) { options.behaviour = GetBehaviourToken(); }
// For MX_FACE_offset_2.
void FillLocalOperationOptions(auto& options) { options.behaviour = GetBehaviourToken(); }
// For MX_VERTEX_optimise.
void FillOptimiseOptions(auto& options) { options.behaviour = GetBehaviourToken(); }

void FillBooleanMatchOptions(auto& options) { options.behaviour = detail::BooleanMatchToken(); }
// Also fills the match options that the record points to, if any.
void FillBooleanOptions(auto& options) {
  options.behaviour = detail::BooleanToken();
  if (options.match != nullptr) FillBooleanMatchOptions(*options.match);
}

void FillFillHoleOptions(auto& options) { options.behaviour = detail::FillHoleToken(); }
void FillLoftOptions(auto& options) { options.behaviour = detail::LoftToken(); }
void FillEdgeAttachCurvesOptions(auto& options) { options.behaviour = detail::AttachCurvesToken(); }
void FillMakeBSurfOptions(auto& options) { options.behaviour = detail::MakeBSurfToken(); }
void FillCurveFixSelfIntOptions(auto& options) { options.behaviour = detail::CurveSelfIntToken(); }
void FillEdgeOptimiseOptions(auto& options) { options.behaviour = detail::EdgeOptimiseToken(); }

void FillBodyCheckOptions(auto& options) { options.behaviour = detail::CheckToken(); }
void FillEdgeCheckOptions(auto& options) { options.behaviour = detail::CheckToken(); }
void FillFaceCheckOptions(auto& options) { options.behaviour = detail::CheckToken(); }
// Asks for the fine `detail` from release 29.0; leaves the record as it is before.
void FillGeomCheckOptions(auto& options) {
  options.detail = detail::GeomCheckToken(options.detail);
}

}  // namespace mendrix::KernelOptionDefaults
