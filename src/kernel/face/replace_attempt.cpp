/*
 * Makes one kernel replacement on construction and then answers questions about how it went. The
 * constructor fills in option defaults, adds the mesh seams to the edge and vertex data, and then
 * changes the faces through ReplaceSurfsChecked or, before release 38.0, through the kernel's own
 * call. The code, tracking and result that this leaves behind are what the other methods read.
 */
#include "kernel/face/replace_attempt.h"

#include "api/kernel_option_defaults.h"
#include "api/track_record.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/face/edits.h"
#include "kernel/face/mesh_seams.h"
#include "kernel/face/replace_checked.h"

namespace mendrix::ToMXApi::Face {

namespace {

bool ReplacesByFaceChange() { return BehaviourAtLeast(Release(38, 0, 0)); }
bool PassesEmptySeamLists() { return BehaviourAtLeast(Release(33, 1, 0)); }

}  // namespace

ReplaceAttempt::ReplaceAttempt(const NewSurfs& given, double tolerance,
                               MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules)
    : options_(options) {
  KernelOptionDefaults::FillReplaceSurfsOptions(options);
  TellOfMeshSeams(given, tolerance);
  if (ReplacesByFaceChange()) {
    code_ = ReplaceSurfsChecked(given, tolerance, options, BehaviourInEffect(), tracking_, result_,
                                rules);
  } else {
    code_ = MX_FACE_replace_surfs_3(CountOf(given.faces), given.faces.data(), given.surfs.data(),
                                    given.senses.data(), tolerance, &options, &tracking_, &result_);
  }
}

ReplaceAttempt::~ReplaceAttempt() {
  // The options may by now point into seamLists_, which dies with this object. The given data was
  // saved by member initialisers, so before the constructor's body touched the options.
  options_.edge_data = givenEdges_;
  options_.vertex_data = givenVertices_;
}

void ReplaceAttempt::TellOfMeshSeams(const NewSurfs& given, double tolerance) {
  if (!AddMeshSeamTolerances(given, options_, tolerance, seamLists_)) return;
  const bool hasEdges = !seamLists_.edges.edges.empty();
  // With no seam edges, behaviour from release 33.1 still sets an empty list, marked as hints;
  // earlier behaviour leaves the edge data as it was.
  if (hasEdges || PassesEmptySeamLists())
    options_.edge_data =
        seamLists_.edges.Data(hasEdges ? MX_EDGE_CURVES_given : MX_EDGE_CURVES_hints);
  if (!seamLists_.vertices.vertices.empty() || PassesEmptySeamLists())
    options_.vertex_data = seamLists_.vertices.Data();
}

std::span<const MX_ENTITY_t> ReplaceAttempt::Blamed() const {
  return {result_.entities, static_cast<std::size_t>(result_.n_entities)};
}

int ReplaceAttempt::Verdict() const {
  // A kernel error outranks the status, which counts only if the call itself succeeded.
  if (code_ != MX_ERROR_none) return code_;
  if (result_.status == MX_LOCAL_done || result_.status == MX_LOCAL_done_with_remarks)
    return MX_ERROR_none;
  return result_.status == MX_LOCAL_faulty_faces ? kFaultyFaces : kGoalNotReached;
}

bool ReplaceAttempt::MayRetryLeniently() const {
  // The strictness is read as it is now, so options that are already permissive lead to no further
  // lenient attempt.
  return RetriesPermissively() && Verdict() == kFaultyFaces &&
         options_.strictness == MX_REPLACE_strict;
}

void ReplaceAttempt::FollowSmoothEdges(const ReplaceRules& rules) const {
  if (rules.smoothEdges) CollectReplaceResults(tracking_, *rules.smoothEdges);
}

void ReplaceAttempt::RecordTracking() const {
  GetCurrentTrackList().AppendKernelTracking(tracking_);
}

bool RetriesPermissively() { return !BehaviourAtLeast(Release(32, 0, 0)); }

bool KeptSmoothEdges(const ReplaceRules& rules) {
  return !rules.smoothEdges || AreEdgesSmooth(*rules.smoothEdges, rules.smoothAngle);
}

void RecordReplacedFaces(std::span<const MX_FACE_t> faces) {
  TrackRecordList& list = GetCurrentTrackList();
  if (list.Mode() != TrackMode::kReportRecords) return;
  for (const MX_FACE_t face : faces)
    list.Append({face, MX_CLASS_face, TrackType::kGeometryReplaced, face});
}

}  // namespace mendrix::ToMXApi::Face
