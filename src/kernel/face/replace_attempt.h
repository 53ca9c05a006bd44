// The steps that the replacement of one face's surface shares with that of several.
#pragma once

#include <span>

#include <vormel/errors.h>

#include "kernel/face/boundary_lists.h"
#include "kernel/face/change.h"
#include "kernel/face/replace_surfs.h"

namespace mendrix::ToMXApi::Face {

// One run of the kernel's replacement, made on construction and never undone here. While it lives
// the options describe the boundary as the kernel was told it, mesh seams included; afterwards
// their edge and vertex data are the caller's again.
class ReplaceAttempt {
 public:
  ReplaceAttempt(const NewSurfs& given, double tolerance, MX_FACE_replace_surfs_3_o_t& options,
                 const ReplaceRules& rules);
  ReplaceAttempt(const ReplaceAttempt&) = delete;
  ReplaceAttempt& operator=(const ReplaceAttempt&) = delete;
  ~ReplaceAttempt();

  int KernelCode() const { return code_; }
  const MX_TOPOL_local_r_t& Result() const { return result_; }
  const MX_TOPOL_track_r_t& Tracking() const { return tracking_; }
  std::span<const MX_ENTITY_t> Blamed() const;

  // The code that ReplaceSurfs would give.
  int Verdict() const;
  // Whether this behaviour makes a second, permissive attempt after such an outcome.
  bool MayRetryLeniently() const;
  // Follows the rules' smooth edges through this attempt.
  void FollowSmoothEdges(const ReplaceRules& rules) const;
  // Adds the kernel's records to the operation's track list.
  void RecordTracking() const;

 private:
  void TellOfMeshSeams(const NewSurfs& given, double tolerance);

  MX_FACE_replace_surfs_3_o_t& options_;
  const MX_EDGE_data_t givenEdges_ = options_.edge_data;
  const MX_VERTEX_data_t givenVertices_ = options_.vertex_data;
  BoundaryLists seamLists_;
  ScopedTracking tracking_;
  ScopedLocalResult result_;
  int code_ = 0;
};

// Whether failed replacements are tried again permissively, as before release 32.0.
bool RetriesPermissively();

// Whether a replacement that ended with `code` stays in the model.
inline bool ResultStands(int code, const ReplaceRules& rules) {
  return code == MX_ERROR_none || (code == kFaultyFaces && rules.acceptFaultyFaces);
}

bool KeptSmoothEdges(const ReplaceRules& rules);

// Notes each face in the operation's track list, if that takes detailed records.
void RecordReplacedFaces(std::span<const MX_FACE_t> faces);

}  // namespace mendrix::ToMXApi::Face
