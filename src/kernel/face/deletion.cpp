/*
 * Deletes faces through several kernel calls, which differ in how they treat the wound and the
 * kind of body. Where a deletion can split a body, the bodies returned by the kernel are counted
 * to detect it. DeleteFacesTracked wraps the healing deletion in a mark, which serves both for
 * rolling back and for finding out what changed.
 */
#include "kernel/face/deletion.h"

#include <vormel/deletion.h>
#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/collect.h"
#include "kernel/face/queries.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Face {

namespace {

// An earlier error passes through unchanged. Otherwise 0 or 1 bodies count as success, and 2 or
// more give MX_ERROR_body_fell_apart.
int RequireOneBody(int code, const KernelIntArray& bodies) {
  return code == MX_ERROR_none && bodies.Count() > 1 ? MX_ERROR_body_fell_apart : code;
}

int RemoveFromSheet(const std::vector<int>& faces, bool allowDisconnected, KernelIntArray& bodies) {
  const MX_FACE_delete_from_sheet_o_t options{.o_t_version = 1,
                                              .allow_disconnected = allowDisconnected};
  return MX_FACE_delete_from_sheet(CountOf(faces), faces.data(), &options, bodies.CountOut(),
                                   bodies.DataOut());
}

int RemoveKeepingOneBody(MX_FACE_t face, bool allowDisconnected) {
  KernelIntArray bodies;
  return RequireOneBody(RemoveFromSheet({face}, allowDisconnected, bodies), bodies);
}

}  // namespace

int DeleteFaces(const std::vector<int>& faces) {
  const MX_FACE_delete_2_o_t options = MX_FACE_delete_2_o_defaults;
  ScopedTracking tracking;
  return MX_FACE_delete_2(CountOf(faces), faces.data(), &options, &tracking);
}

int DeleteOne2(MX_FACE_t face) { return DeleteFaces({face}); }

int DeleteFacesTracked(const std::set<int>& faces, bool rollBack, bool track) {
  if (faces.empty()) return MX_ERROR_none;
  // Both uses need the mark, so it has to be set before the deletion. With neither flag this is a
  // plain DeleteFaces.
  ScopedMark mark(rollBack || track);
  const int code = DeleteFaces({faces.begin(), faces.end()});
  if (code == MX_ERROR_none && track && mark.Exists())
    GetCurrentTrackList().AppendFaceChangesSincePMark(mark.Tag());
  return mark.RollBackOnError(code);
}

int DeleteAll(const std::vector<int>& faces) {
  KernelIntArray bodies;
  const int code = MX_FACE_delete(CountOf(faces), faces.data(), MX_HEAL_none, /*check=*/true,
                                  /*may_split=*/true, bodies.CountOut(), bodies.DataOut());
  return RequireOneBody(code, bodies);
}

int Delete(MX_FACE_t face) {
  KernelIntArray bodies;
  return MX_FACE_delete(1, &face, MX_HEAL_none, /*check=*/true, /*may_split=*/false,
                        bodies.CountOut(), bodies.DataOut());
}

int DeleteFromGenBody(const std::vector<int>& faces) {
  return MX_FACE_delete_from_gen_body(CountOf(faces), faces.data());
}

int DeleteFromSheet(const std::vector<int>& faces) {
  KernelIntArray bodies;
  // The returned bodies are not counted, so unlike DeleteFromSheetBody this does not report that
  // the sheet fell apart.
  return faces.empty() ? MX_ERROR_none : RemoveFromSheet(faces, true, bodies);
}

int DeleteFromSheetBody(MX_FACE_t face, bool allowDisconnected) {
  return allowDisconnected ? RemoveKeepingOneBody(face, true)
                           : MX_FACE_delete_from_sheet_body(face);
}

int DeleteFromBody(MX_FACE_t face, DeleteFlags flags) {
  if (flags.lastFaceToo) {
    MX_BODY_t body = MX_ENTITY_null;
    MX_FACE_t only = MX_ENTITY_null;
    if (const int code = AskBody(face, body)) return code;
    // Success means that the body has just this one face. The body must be made general before
    // that face is deleted, so the order of the two calls matters. A body with more faces goes on
    // to the sheet deletion below.
    if (Body::AskSingleFace(body, only) == MX_ERROR_none) {
      if (const int code = Body::SetType(body, MX_BODY_type_general, /*underMark=*/false))
        return code;
      return DeleteFromGenBody({face});
    }
  }
  return RemoveKeepingOneBody(face, flags.allowDisconnected);
}

}  // namespace mendrix::ToMXApi::Face
