// A faulty face of a body of several faces removed: the hole it leaves filled from its surface, or
// the face made a trimmed sheet of its own and sewn back.

#include <algorithm>
#include <set>

#include <vormel/body.h>
#include <vormel/deletion.h>
#include <vormel/filling.h>
#include <vormel/memory.h>

#include "api/attrib_snapshot.h"
#include "api/group_manager.h"
#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/bodyheal/sheets/trim_sheet.h"
#include "kernel/body/checks.h"
#include "kernel/body/manifold.h"
#include "kernel/body/sewing.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/face/checks.h"
#include "kernel/face/deletion.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/surf/sheets.h"

namespace mendrix {

namespace {

const std::set<MX_CLASS_t> kGroupedClasses = {MX_CLASS_face, 2003, MX_CLASS_edge, 2002};

// The trimmed sheet is sound while the status of its making stays as preset.
constexpr int kSoundSheetStatus = 16401;
// This is the count at which a body is refused, not the largest allowed: DeleteFacesFromSheet
// tests with >=, so a body of two regions passes and one of three does not.
constexpr std::size_t kMaxSheetRegions = 3;
// The sewing ladder: the tolerance over these, each at least kLeastSewTolerance, then itself.
constexpr double kSewDivisors[] = {100.0, 10.0};
// Keeps the finer rungs from sinking too low: a tolerance of 1e-7 over 100 gives 1e-9, which is
// raised to 1e-8, while 1e-7 over 10 gives 1e-8 and stands.
constexpr double kLeastSewTolerance = 1e-8;

bool FillsHoles(int version) { return IsVersionAtLeast(version, Release(15, 1, 0)); }
bool DeletesFromBodyByKernelLayer(int version) {
  return IsVersionAtLeast(version, Release(36, 1, 5));
}

}  // namespace

// Replaces the face by a patch of its own surface: a sheet is made over the face's UV box, the
// face is deleted, and the kernel fills the gap from that sheet. The edits to the body come after
// the mark, so a fill that fails is undone by rolling back.
bool RemoveFaceErrors::FillHole() {
  const MX_FACE_t face = currentFault_.entity1;
  const ScopedAttribSnapshot bodyAttribs(body_);
  int faceCount = 0;
  int edgeCount = 0;
  int notLaminar = 0;
  // A body of one face is refused, since deleting that face would leave nothing to fill. The two
  // edge counts must also agree: a face of four edges with three counted is refused, because an
  // edge with no other face beside it bounds no hole once this face is gone.
  if (!FillsHoles(version_) || ToMXApi::Body::CountFaces(body_, faceCount) != MX_ERROR_none ||
      faceCount < 2 || ToMXApi::Face::CountEdges(face, edgeCount) != MX_ERROR_none ||
      ToMXApi::Face::CountEdgesNotOfType3701(face, notLaminar) != MX_ERROR_none ||
      notLaminar != edgeCount) {
    return false;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
      ToMXApi::Face::FindUVBox(face, box) != MX_ERROR_none) {
    return false;
  }
  ScopedMark mark;
  if (!mark.Exists()) return false;
  MX_BODY_t sheet = MX_ENTITY_null;
  if (ToMXApi::Surf::MakeSheetBodyInBox(surf, box, sheet) != MX_ERROR_none ||
      sheet == MX_ENTITY_null) {
    mark.RollBack();
    return false;
  }
  std::vector<int> edges;
  bool filled = false;
  // The edges are read before the deletion, as the face's tag cannot be asked afterwards; they are
  // the rim that the fill is given.
  if (ToMXApi::Face::AskEdgesVector(face, edges) == MX_ERROR_none && !edges.empty() &&
      ToMXApi::Face::Delete(face) == MX_ERROR_none) {
    MX_BODY_fill_hole_o_t options = MX_BODY_fill_hole_o_defaults;
    options.sheet = sheet;
    KernelOptionDefaults::FillFillHoleOptions(options);
    MX_TOPOL_track_r_t tracking{};
    MX_FILL_t status = MX_FILL_ok;
    int newCount = 0;
    MX_FACE_t* newFaces = nullptr;
    const int code =
        MX_BODY_fill_hole(body_, static_cast<int>(edges.size()), edges.data(), tolerance_, &options,
                          &tracking, &status, &newCount, &newFaces);
    // The kernel can return no error and still report through the status that the hole was not
    // filled, so both are tested.
    filled = code == MX_ERROR_none && status == MX_FILL_ok;
    if (newFaces != nullptr) MX_MEMORY_free(newFaces);
    MX_TOPOL_track_r_f(&tracking);
  }
  if (!filled) mark.RollBack();
  return filled;
}

// Tries the trimmed sheet with reverseTrim false, then true, and returns the first one that keeps
// its preset status and counts no faults. That body is the caller's to use or delete; one that was
// made but fails the test is deleted before the next try.
bool RemoveFaceErrors::RemakeFaceAsTrimSheet(int face, int& newBody,
                                             std::vector<TrackRecord>& tracks) {
  tracks.clear();
  newBody = MX_ENTITY_null;
  AttribSnapshots faceAttribs;
  SnapshotEntityAttribs(face, faceAttribs);
  for (const bool reverseTrim : {false, true}) {
    MakeTrimSheet maker(version_, face, 0, options_->tolerance, reverseTrim);
    int status = kSoundSheetStatus;
    if (maker.Make(newBody, status, tracks) != MX_ERROR_none) continue;
    int faults = 0;
    if (status == kSoundSheetStatus &&
        ToMXApi::Body::CountFaultsByVersion4(newBody, faults) == MX_ERROR_none && faults == 0) {
      std::vector<int> faces;
      ToMXApi::Body::AskFacesVector(newBody, faces);
      for (const MX_FACE_t made : faces) {
        // A made face that already carries attributes is left as it is; the snapshot of the old
        // face goes to those that have none.
        std::vector<MX_ATTRIB_t> attribs;
        if (ToMXApi::Common::AskEntityAttribs(made, 0, attribs) == MX_ERROR_none &&
            attribs.empty()) {
          ApplyAttribSnapshots(made, faceAttribs);
        }
      }
      return true;
    }
    ToMXApi::Common::DeleteEntity(newBody);
    newBody = MX_ENTITY_null;
  }
  return false;
}

// Swaps the faulty face for a trimmed sheet made from it. In a body of one face the new sheet
// takes the old body's place; in a larger body the old face is deleted and the sheet sewn into the
// gap. Since face_ and body_ can move on to new entities, tags read from them before the call may
// be stale.
bool RemoveFaceErrors::DeleteFacesFromSheet() {
  const MX_FACE_t oldFace = currentFault_.entity1;
  const ScopedAttribSnapshot bodyAttribs(body_);
  MND_GroupManager groups(oldFace, kGroupedClasses);
  MX_BODY_type_t type = MX_BODY_type_solid;
  std::vector<int> regions;
  int faceCount = 0;
  if (ToMXApi::Body::AskType(body_, type) != MX_ERROR_none ||
      (type != MX_BODY_type_solid && type != MX_BODY_type_sheet) ||
      ToMXApi::Body::AskRegionsVector(body_, regions) != MX_ERROR_none ||
      regions.size() >= kMaxSheetRegions ||
      ToMXApi::Body::CountFaces(body_, faceCount) != MX_ERROR_none) {
    return false;
  }
  // Records the state of the old face, so that a new face is refused below if it misses a vertex
  // that the old one did not. In a body of several faces the test is skipped and the flag stays
  // false.
  const bool pointMissing = faceCount == 1 && MissesVertex(oldFace);
  ScopedMark mark;
  if (!mark.Exists()) return false;
  MX_BODY_t newBody = MX_ENTITY_null;
  std::vector<TrackRecord> tracks;
  std::vector<int> newFaces;
  if (!RemakeFaceAsTrimSheet(oldFace, newBody, tracks) || newBody == MX_ENTITY_null ||
      ToMXApi::Body::AskFacesVector(newBody, newFaces) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  const MX_FACE_t firstNew = newFaces.empty() ? MX_ENTITY_null : newFaces.front();
  if (faceCount == 1) {
    // Made again on the other side of its loops, a face can come to cover a singular point of its
    // surface, such as a cone's apex, with no vertex there: that is no repair.
    if (!pointMissing && MissesVertex(firstNew)) {
      mark.RollBack();
      return false;
    }
    face_ = firstNew;
    tracks.clear();
    SplitManifold(newBody, &groups, &tracks);
    TrackNewEntities(oldFace, newFaces);
    // The old face went with the old body; the face to judge is the one that took its place.
    return FaceChecksClean(face_);
  }
  // A solid that loses a face no longer encloses its material, so the region at index 1 is made
  // void before the face goes.
  if (type == MX_BODY_type_solid && regions.size() > 1) {
    ToMXApi::Common::MakeRegionVoid(regions[1]);
  }
  const int deleted = DeletesFromBodyByKernelLayer(version_)
                          ? ToMXApi::Face::DeleteFromBody(
                                oldFace, {.allowDisconnected = true, .lastFaceToo = false})
                          : MX_FACE_delete_from_sheet_body(oldFace);
  if (deleted != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  std::vector<double> ladder;
  for (const double divisor : kSewDivisors) {
    ladder.push_back(std::max(tolerance_ / divisor, kLeastSewTolerance));
  }
  // A tolerance of 1e-5 gives the ladder 1e-7, 1e-6, 1e-5, so the tightest sewing comes first.
  ladder.push_back(tolerance_);
  std::vector<int> sewn;
  std::vector<int> unsewn;
  // One sewn body with nothing left over shows that the sheet joined the rest. Two bodies, or one
  // unsewn, roll back the deletion of the old face as well.
  if (ToMXApi::Body::SewBodiesWithOptions({body_, newBody}, ladder, false, sewn, unsewn) !=
          MX_ERROR_none ||
      sewn.size() != 1 || !unsewn.empty()) {
    mark.RollBack();
    return false;
  }
  // The creator reads the body back, so it must be the one that holds the faces now.
  body_ = sewn.front();
  // The tag was read before the sewing, so this relies on the sewing keeping the tags of the new
  // faces.
  face_ = firstNew;
  tracks.clear();
  TrackNewEntities(oldFace, newFaces);
  groups.UpdateFromTracks(tracks);
  const MX_FACE_t judged = IsVersionAtLeast(version_, Release(37, 1, 0)) ? face_ : oldFace;
  return FaceChecksClean(judged);
}

}  // namespace mendrix
