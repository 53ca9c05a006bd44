// The order of the passes of one topology optimisation, and the bookkeeping they share.

#include <algorithm>
#include <functional>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/optimise/optimise_context.h"
#include "core/optimise/topol_optimise.h"
#include "kernel/body/geometry.h"
#include "kernel/face/queries.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// A gate of the pass sequence, which holds for the current behaviour (0) too.
bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// Relies on the order of the PassResult enumerators: whatever ranks at or below kSomeFailed lets
// the sequence go on, so a new enumerator must be placed with this comparison in mind.
bool Goes(PassResult result) { return result <= PassResult::kSomeFailed; }

}  // namespace

// Tracking is switched on before the passes because PruneVanishedFaces reads the records they
// leave. A run in which some items failed still counts as free of errors; only a result beyond
// kSomeFailed becomes an internal error.
int VHL_TopolOptimise::Run() {
  GetTrackList().SetEnabled(TrackMode::kReportRecords);
  return Goes(Optimise()) ? MND_ERROR_no_errors : MND_ERROR_internal_error;
}

PassResult VHL_TopolOptimise::Optimise() {
  const int v = version_;
  OptimiseContext context(v);
  std::vector<int> candidateFaces;
  // Merge mode from 33.1 on finds its own candidates; other modes and earlier behaviours work on
  // the target faces as given.
  if (blendMode_ == BlendMode::kMerge && From(v, Release(33, 1, 0)))
    IdentifyBlendFaces(candidateFaces);
  else
    candidateFaces = targetFaces_;
  if (candidateFaces.empty()) return PassResult::kDone;

  // These locals outlive the pass list, whose lambdas capture them by reference, so the passes
  // work on the same sets. improvedEdges links the surface pass to the edge accuracy pass after
  // it.
  std::vector<int> workFaces;
  std::set<int> blendFaces;
  std::set<int> blendNeighbourFaces;
  std::set<int> blendKeepFaces;
  std::set<int> improvedEdges;
  // This result seeds the loop below: if the grouping fails badly, not even the first pass runs.
  PassResult result = GroupFacesAndBlends(candidateFaces, context, workFaces, blendKeepFaces,
                                          blendFaces, blendNeighbourFaces);
  // Each pass tests its own options and gates, and gives kDone when it has nothing to do.
  const auto passes = std::initializer_list<std::function<PassResult()>>{
      [&] {
        if (!From(v, Release(16, 1, 0)) || !mergeGeoms_) return PassResult::kDone;
        // A kernel error here is lowered to kSomeFailed, so failing to share geometry does not
        // stop the remaining passes.
        return Body::ShareGeom(body_) == MX_ERROR_none ? PassResult::kDone
                                                       : PassResult::kSomeFailed;
      },
      [&] {
        if (!simplifyFaces_) return PassResult::kDone;
        if (From(v, Release(15, 1, 0)))
          return SimplifyFaceGeometry(workFaces, surfaceFitTolerance_, edgeTolerance_, blendFaces,
                                      blendNeighbourFaces, blendKeepFaces);
        return SimplifyFaceGeometryLegacy(workFaces, surfaceFitTolerance_, edgeTolerance_,
                                          blendFaces, blendNeighbourFaces, blendKeepFaces);
      },
      [&] { return SimplifyMeshFaces(workFaces, blendNeighbourFaces, blendKeepFaces); },
      [&] {
        return RelateAnalyticSurfaces(workFaces, blendFaces, blendNeighbourFaces, blendKeepFaces);
      },
      [&] { return ApplySimplifiedSurfaces(workFaces, blendFaces, improvedEdges); },
      [&] { return ImproveEdgeAccuracy(workFaces, blendFaces, improvedEdges); },
      [&] {
        // The newest gate must come first, since a later version passes the older gates too.
        // Version 16.0 meets both tests and takes MergeFacesPass; swapped, it would end in V2.
        // Version 14.0 meets neither and gets V1.
        if (From(v, Release(15, 1, 0))) return MergeFacesPass(context);
        if (From(v, Release(15, 0, 0))) return MergeFacesPassV2(context);
        return MergeFacesPassV1(context);
      },
      [&] {
        if (!From(v, Release(27, 0, 0))) return PassResult::kDone;
        return SimplifyEdgesPass(workFaces, blendFaces);
      },
      [&] { return CleanTopologyPass(workFaces, blendFaces, true); },
      [&] { return ReparamSurfacesPass(workFaces, blendFaces); },
  };
  for (const auto& pass : passes) {
    // Tested before each pass, so a bad result skips all later passes and also FinishOptimisation.
    // The result of the last pass is tested after the loop.
    if (!Goes(result)) return result;
    result = Combine(result, pass());
  }
  if (Goes(result)) FinishOptimisation();
  return result;
}

// Drops faces that the kernel has deleted or merged away from both containers, so that later work
// does not use dead tags. Only records added since the previous call are read: with 10 seen and 14
// present, those at 10 to 13.
void VHL_TopolOptimise::PruneVanishedFaces(std::vector<int>& faces, std::set<int>& faceSet) {
  const std::vector<TrackRecord>& records = GetTrackList().Records();
  if (records.size() <= trackRecordsSeen_) return;
  std::set<int> gone;
  for (std::size_t i = trackRecordsSeen_; i < records.size(); ++i) {
    const TrackRecord& record = records[i];
    if (record.Type() != TrackType::kDeleted && record.Type() != TrackType::kMerged) continue;
    for (int k = 0; k < record.OriginalCount(); ++k) {
      // Originals of other classes, or without a recorded class, are passed over; only faces can
      // be in the two containers.
      if (k >= static_cast<int>(record.OriginalClasses().size()) ||
          record.OriginalClassAt(k) != MX_CLASS_face)
        continue;
      // For a merge of faces 40 and 41 with product 40, only 41 is gone. For a deletion the
      // products are not looked at.
      const int original = record.OriginalAt(k);
      // A merge keeps the face that survives it.
      if (record.Type() == TrackType::kMerged &&
          std::ranges::find(record.Products(), original) != record.Products().end())
        continue;
      gone.insert(original);
    }
  }
  // Moved on before the early return, so that records without vanished faces are not read again.
  trackRecordsSeen_ = records.size();
  if (gone.empty()) return;
  std::erase_if(faces, [&](int face) { return gone.contains(face); });
  for (const int face : gone) faceSet.erase(face);
}

// A face tracked by an early pass may have vanished in a later one, so each tag is checked first
// and skipped if the query fails. The record names the same face as original and product, since
// only its geometry changed.
void VHL_TopolOptimise::FinishOptimisation() {
  for (const int face : trackedFaces_) {
    bool isFace = false;
    if (Face::IsFace(face, isFace) != MX_ERROR_none || !isFace) continue;
    GetTrackList().Append(TrackRecord(face, MX_CLASS_face, TrackType::kGeometryReplaced, face));
  }
}

// Here the same faces enter both sets, whereas RecordMerge fills them from two different ones.
void VHL_TopolOptimise::RecordChangedFaces(const std::set<int>& faces) {
  trackedFaces_.insert(faces.begin(), faces.end());
  optimisedFaces_.insert(faces.begin(), faces.end());
}

}  // namespace mendrix
