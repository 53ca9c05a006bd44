/*
 * Splits bodies into manifold pieces and swaps the faces of one body for those of another while
 * its tag stays. ReplaceTopology lists the old faces and sets the mark; ExchangeFaces then works
 * in a fixed order: clear the regions, bring in the other body, run the callback, delete the old
 * faces, split and recombine. The list must be taken before the bodies are combined, since
 * afterwards old and new faces lie in the same body.
 */
#include "kernel/body/manifold.h"

#include <algorithm>
#include <unordered_set>

#include <vormel/entity.h>
#include <vormel/regions.h>
#include <vormel/topology.h>

#include "api/function_ref.h"
#include "api/group_manager.h"
#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "kernel/body/checks.h"
#include "kernel/body/regions.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/shells.h"
#include "kernel/face/deletion.h"

namespace mendrix::ToMXApi::Body {
namespace {

int SplitIntoManifolds(MX_BODY_t body, std::vector<int>& pieces) {
  if (const int code = Collect(MX_BODY_make_manifold_bodies, body, pieces)) return code;
  // The body itself counts as a piece, so a split that lists none is reported as a dead tag, and
  // callers can rely on at least one piece.
  return pieces.empty() ? MX_ERROR_dead_tag : MX_ERROR_none;
}

int SplitAndRecombine(MX_BODY_t body, int* pieceCount = nullptr) {
  std::vector<int> pieces;
  if (const int code = SplitIntoManifolds(body, pieces)) return code;
  if (pieceCount != nullptr) *pieceCount = static_cast<int>(pieces.size());
  if (pieces.size() == 1) return MX_ERROR_none;
  // The body is among its own pieces, and CombineRegions passes over it. For body 10 split into
  // {10, 14, 15}, 14 and 15 are put back.
  for (const MX_BODY_t piece : pieces) {
    if (const int code = CombineRegions(body, piece)) return code;
  }
  return MX_ERROR_none;
}

// Faces that meet only at a vertex are split there into pieces, and the pieces put back into the
// body are shells of their own that touch there and clash. A body that checks worse for that is no
// manifold form of the faces, and the caller keeps the body as it was.
int SplitAndRecombineUnlessWorse(MX_BODY_t body) {
  std::vector<FaultRecord> before;
  // The faults have to be taken before the split changes the body. If this check fails there is
  // nothing to compare with, and the result is accepted.
  const bool measured = CheckFaultsByVersion(body, before) == MX_ERROR_none;
  int pieces = 0;
  if (const int code = SplitAndRecombine(body, &pieces)) return code;
  // One piece means that nothing was recombined, so the second check is spared. The false argument
  // lets a result that cannot be checked pass as not worse.
  return measured && pieces > 1 && ChecksWorse(body, before, false) ? kGoalNotReached
                                                                    : MX_ERROR_none;
}

int DeleteShellOf(MX_FACE_t face, bool isSheet, std::unordered_set<int>& handled) {
  // Marked before the first query, so DeleteFacesByShell takes the face off its list even when its
  // shell cannot be found.
  handled.insert(face);
  MX_SHELL_t shells[2] = {};
  if (const int code = MX_FACE_ask_shells(face, shells)) return code;
  std::vector<int> faces;
  if (shells[0] == MX_ENTITY_null || Common::AskShellFacesVector(shells[0], faces) != MX_ERROR_none)
    return MX_ERROR_unsuitable_entity;
  // Noted before the deletion, as the caller's loop must skip the other faces of this shell, whose
  // tags are gone afterwards.
  AddAll(handled, faces);
  return isSheet ? Face::DeleteFromSheet(faces) : Face::DeleteAll(faces);
}

int ExchangeFaces(MX_BODY_t body, MX_BODY_t other, std::vector<int>& oldFaces,
                  FunctionRef<int()> whileCombined) {
  if (const int code = FixRegionOrientation(body, {.deleteBareFaces = true})) return code;
  // Clearing the regions also deleted faces without a surface, and some of these may be on the
  // list. A face whose query fails counts as gone.
  std::erase_if(oldFaces, [](MX_FACE_t face) {
    bool exists = false;
    AskFlag(MX_ENTITY_is, face, exists);
    return !exists;
  });
  if (const int code = CombineRegions(body, other)) return code;
  if (const int code = whileCombined()) return code;
  if (const int code = DeleteFacesByShell(body, oldFaces)) return code;
  return SplitAndRecombineUnlessWorse(body);
}

// `whileCombined` runs when the old and the new faces are both in the body.
int ReplaceTopology(MX_BODY_t body, MX_BODY_t other, FunctionRef<int()> whileCombined) {
  // With one and the same body there is nothing to exchange, but the callback still runs, here
  // without a mark.
  if (body == other) return whileCombined();
  std::vector<int> oldFaces;
  if (const int code = AskFacesVector(body, oldFaces)) return code;
  if (oldFaces.empty()) return MX_ERROR_unsuitable_entity;
  ScopedMark mark;
  if (!mark.Exists()) return MX_ERROR_no_mark;
  return mark.RollBackOnError(ExchangeFaces(body, other, oldFaces, whileCombined));
}

}  // namespace

int MakeManifoldVector(MX_BODY_t body, bool underMark, std::vector<int>* pieces) {
  ScopedMark mark(underMark);
  return mark.RollBackOnError(pieces != nullptr ? SplitIntoManifolds(body, *pieces)
                                                : SplitAndRecombine(body));
}

int MakeManifold(MX_BODY_t body, MX_BODY_t other) {
  return ReplaceTopology(body, other, []() -> int { return MX_ERROR_none; });
}

int MakeManifoldBodies(MX_BODY_t body, MX_BODY_t other, MND_GroupManager& groups,
                       const std::vector<TrackRecord>& records) {
  // The lambda borrows groups and records; it runs before ReplaceTopology returns, so both outlive
  // it.
  return ReplaceTopology(body, other, [&]() -> int {
    return groups.UpdateFromTracks(records) ? MX_ERROR_none : MX_ERROR_operation_abandoned;
  });
}

int DeleteFacesByShell(MX_BODY_t body, std::vector<int>& faces) {
  if (faces.empty()) return MX_ERROR_none;
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (const int code = AskType(body, type)) return code;
  const bool isSheet = type == MX_BODY_type_sheet;
  if (!isSheet && type != MX_BODY_type_solid && type != MX_BODY_type_wire)
    return Face::DeleteFromGenBody(faces);

  int code = MX_ERROR_none;
  // Keeps a shell from being deleted twice. If faces 1, 2 and 3 form a shell and the list is {1,
  // 3, 8}, face 1 removes the shell, 3 is skipped and 8 is next.
  std::unordered_set<int> handled;
  for (const MX_FACE_t face : faces) {
    if (!handled.contains(face)) code = DeleteShellOf(face, isSheet, handled);
    if (code != MX_ERROR_none) break;
  }
  // Runs after a failure too. The list then holds the faces not yet reached, without the one that
  // failed.
  std::erase_if(faces, [&](MX_FACE_t face) { return handled.contains(face); });
  return code;
}

}  // namespace mendrix::ToMXApi::Body
