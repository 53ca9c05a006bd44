/*
 * Gives new surfaces to the faces of a body whose surfaces need conversion or continuity. Run
 * collects one owned record per distinct surface, then tries a series of replacements chosen by
 * behaviour version, from exact or shared surfaces to looser tolerances. The records are the
 * shared state: a stage drops those whose faces have all been replaced, and the next stage works
 * on what is left. A replacement that fails is therefore no error, and just the collection of
 * surfaces can make Run return a code.
 */
#include "core/preprocess/faces/face_prep_pass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <mendrix/small_entities.h>
#include <vormel/attach.h>
#include <vormel/errors.h>
#include <vormel/face_geometry.h>

#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/regions/face_grouping.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/geom/ownership.h"

namespace mendrix {

namespace {

constexpr int kGroupLimit = 25;

bool IsOn(MX_LOGICAL_t flag) { return flag == MX_LOGICAL_true; }

}  // namespace

// `options` must not be null. Its nested option structures are kept as pointers, so they have to
// outlive the pass, and they may be null. A fallback tolerance of 0.0 makes Finish skip the
// fallback stages.
FacePrepPass::FacePrepPass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options,
                           int version)
    : body_(body),
      version_(version),
      fallbackTolerance_(options->use_fallback_tolerance ? options->fallback_tolerance : 0.0),
      splineConversion_(options->spline_conversion),
      ensureContinuity_(options->ensure_continuity),
      representationConstraints_(options->representation_constraints) {}

FacePrepPass::~FacePrepPass() {
  CleanUp([&] { ClearRecords(); });
}

// Deleting a record also deletes its new surface, unless that is in use.
void FacePrepPass::ClearRecords() {
  for (FacePrepSurface* record : records_) delete record;
  records_.clear();
}

// `done` does the stage's work, not just a test, so it has to run before the faces are looked at.
// It must not walk records_, which still holds pointers to records already deleted until the loop
// is over. Kept records stay in their order.
template <class Done>
void FacePrepPass::DropFinished(Done done) {
  std::vector<FacePrepSurface*> kept;
  for (FacePrepSurface* record : records_) {
    if (done(*record) && record->faces.empty()) {
      delete record;
    } else {
      kept.push_back(record);
    }
  }
  records_ = std::move(kept);
}

int FacePrepPass::Run() {
  const bool convert =
      splineConversion_ != nullptr && (IsOn(splineConversion_->blend_surf_to_bsurf) ||
                                       IsOn(splineConversion_->offset_surf_to_bsurf) ||
                                       IsOn(splineConversion_->foreign_surf_to_bsurf) ||
                                       IsOn(splineConversion_->swept_and_spun_surf_to_bsurf) ||
                                       IsOn(splineConversion_->surfs_to_bsurfs) ||
                                       IsOn(splineConversion_->degenerate_tori_to_bsurf));
  const bool continuity =
      ensureContinuity_ != nullptr && ensureContinuity_->level == MND_GEOM_continuity_level_all;
  // Without a conversion flag or continuity at level "all", the body is left untouched.
  if (!convert && !continuity) return 0;

  if (const int code = CollectSurfaces()) return code;
  if (records_.empty()) return 0;

  // Behaviour depends on the version. For example, 28.0.0 tries exact surfaces per face, then one
  // spline surface per record, then one per face, and last Finish; from 30.1.0 the joint
  // conversion takes the place of the second step.
  if (!IsVersionAtLeast(version_, Release(26, 0, 0))) {
    if (ensureContinuity_ != nullptr && IsOn(ensureContinuity_->trim)) {
      DropFinished([](FacePrepSurface& r) { return r.ReplaceExactInFaceBoxes() == 0; });
    }
  } else {
    ReplaceByCandidates(true, true);
  }

  if (!records_.empty()) {
    if (!IsVersionAtLeast(version_, Release(26, 0, 0))) {
      ReplaceRecordsOneByOne();
    } else {
      if (!IsVersionAtLeast(version_, Release(30, 1, 0))) {
        ReplaceByCandidates(false, false);
      } else {
        ConvertSurfacesTogether();
      }
      ReplaceByCandidates(true, false);
    }
  }
  if (!records_.empty()) Finish();
  return 0;
}

int FacePrepPass::CollectSurfaces() {
  ClearRecords();
  std::vector<int> faces;
  if (const int code = ToMXApi::Body::AskFacesVector(body_, faces, {.skipMeshSurfs = true})) {
    return code;
  }
  // Faces that share a surface give one record, as the record asks the surface for its faces
  // itself.
  std::set<int> seen;
  std::vector<FacePrepSurface*> others;
  // A record that turned out to have no work is reset for the next surface instead of being
  // deleted and made anew.
  FacePrepSurface* spare = nullptr;
  int result = 0;
  for (const int face : faces) {
    if (result != 0) break;
    MX_SURF_t surf = MX_ENTITY_null;
    if (const int code = MX_FACE_ask_surf(face, &surf)) {
      result = code;
      break;
    }
    if (surf == MX_ENTITY_null || !seen.insert(surf).second) continue;
    FacePrepSurface* record = spare;
    // Cleared as soon as it is taken, or the final delete could free a record that is already in a
    // list.
    spare = nullptr;
    if (record != nullptr) {
      record->Reset(surf, splineConversion_, ensureContinuity_, representationConstraints_,
                    fallbackTolerance_);
    } else {
      record = new FacePrepSurface(surf, version_, splineConversion_, ensureContinuity_,
                                   representationConstraints_, fallbackTolerance_);
    }
    result = record->Classify();
    if (result == 0 && !record->faces.empty()) {
      (record->surfClass == MX_CLASS_blendsf ? records_ : others).push_back(record);
    } else {
      spare = record;
    }
  }
  delete spare;
  // Blend surfaces come first, then the others, each in face order. The order counts later: the
  // first record can set the tolerance for a whole table of candidates.
  records_.insert(records_.end(), others.begin(), others.end());
  return result;
}

void FacePrepPass::ReplaceAndDrop(const std::vector<FaceCandidate>& candidates, double tolerance) {
  if (candidates.empty()) return;
  std::set<int> replaced;
  ReplaceFaceSurfaces(candidates, tolerance, replaced);
  std::map<int, int> table;
  for (const FaceCandidate& c : candidates) table[c.face] = c.surf;
  // Records are dropped before the leftovers are deleted, so that the surfaces held are those of
  // surviving records. A dropped record may have deleted its own surface, which is why existence
  // is checked below.
  DropFinished([&](FacePrepSurface& r) { return r.DropReplacedFaces(replaced, table); });
  // Per-face candidates that no face took are left over in the body; they go now. A record's own
  // new surface stays with the record.
  std::set<int> held;
  for (const FacePrepSurface* record : records_) held.insert(record->newSurf);
  for (const FaceCandidate& c : candidates) {
    if (!held.contains(c.surf) && ToMXApi::Common::EntityExists(c.surf)) {
      ToMXApi::Geom::DeleteIfUnused(c.surf);
    }
  }
}

// Puts the candidates of the records into one table and replaces them together. The whole table
// uses the tolerance of the first record that has candidates: if that is 1e-5, a later record with
// 1e-4 is also replaced at 1e-5.
void FacePrepPass::ReplaceByCandidates(bool perFace, bool continuity) {
  std::vector<FaceCandidate> table;
  double tableTolerance = 0.0;
  bool first = true;
  for (FacePrepSurface* record : records_) {
    double tolerance = 0.0;
    std::vector<FaceCandidate> candidates;
    if (!record->CollectCandidates(perFace, continuity, tolerance, candidates) ||
        candidates.empty()) {
      continue;
    }
    if (first) tableTolerance = tolerance;
    first = false;
    table.insert(table.end(), candidates.begin(), candidates.end());
  }
  ReplaceAndDrop(table, tableTolerance);
}

void FacePrepPass::ConvertSurfacesTogether() {
  const double tolerance = records_.empty() ? 0.0 : records_.front()->tolerance;
  std::vector<FaceCandidate> candidates;
  CollectJointConversion(tolerance, candidates);
  // A conversion that yields no candidates makes this call return at once, so its result need not
  // be tested.
  ReplaceAndDrop(candidates, tolerance);
}

void FacePrepPass::ReplaceFaceSurfaces(const std::vector<FaceCandidate>& table, double tolerance,
                                       std::set<int>& replaced) {
  std::map<int, FaceCandidate> byFace;
  // If a face is listed twice, its last candidate wins. The map also puts the faces in ascending
  // order, which keeps the grouping independent of the order of the records.
  for (const FaceCandidate& c : table) byFace[c.face] = c;
  std::vector<int> faces;
  for (const auto& [face, candidate] : byFace) faces.push_back(face);

  FaceGroups groups;
  std::vector<int> oneByOne;
  // If the faces cannot be grouped, each is replaced on its own.
  if (!PartitionFacesIntoGroups(faces, kGroupLimit, groups, version_, &oneByOne)) {
    groups.clear();
    oneByOne = faces;
  }
  const bool late = IsVersionAtLeast(version_, Release(38, 0, 0));
  const bool continuity = ensureContinuity_ != nullptr &&
                          (ensureContinuity_->level == MND_GEOM_continuity_level_all ||
                           ensureContinuity_->level == MND_GEOM_continuity_level_spcurves) &&
                          late;

  // A new surface that the kernel used up stands for the surface now on the face that took it.
  std::map<int, int> substitute;
  // Say faces 10 and 11 are both to get surface 70. If 70 no longer exists once face 10 has taken
  // it, and face 10 now lies on 82, then face 11 is given 82 instead of a dead tag.
  auto given = [&](MX_FACE_t face) {
    const int surf = byFace[face].surf;
    const auto entry = substitute.find(surf);
    return entry != substitute.end() ? entry->second : surf;
  };
  auto noteTaken = [&](MX_FACE_t face, int passed) {
    replaced.insert(face);
    if (!ToMXApi::Common::EntityExists(passed)) {
      MX_SURF_t onFace = MX_ENTITY_null;
      if (MX_FACE_ask_surf(face, &onFace) == MX_ERROR_none) substitute[passed] = onFace;
    }
  };

  for (const std::vector<int>& group : groups) {
    // surfs and senses run parallel to the group; surfs is needed again afterwards to note what
    // was passed for each face.
    std::vector<int> surfs;
    std::vector<MX_LOGICAL_t> senses;
    for (const int face : group) {
      surfs.push_back(given(face));
      senses.push_back(byFace[face].orientation ? MX_LOGICAL_true : MX_LOGICAL_false);
    }
    ToMXApi::Face::ReplaceSettings settings;
    settings.testClashes = late;
    settings.rules.extendSmallSurfs = continuity;
    settings.rules.noGroups = true;
    if (ToMXApi::Face::ReplaceSurfsWithBoundaryDataNoRetry(group, surfs, senses, tolerance,
                                                           settings) == MX_ERROR_none) {
      for (std::size_t i = 0; i < group.size(); ++i) noteTaken(group[i], surfs[i]);
    } else {
      // A group that fails as a whole gets a second chance face by face. A face that fails there
      // too is missing from `replaced`, and so stays with its record for the next stage.
      oneByOne.insert(oneByOne.end(), group.begin(), group.end());
    }
  }
  for (const int face : oneByOne) {
    const FaceCandidate& candidate = byFace[face];
    const int surf = given(face);
    ToMXApi::Face::ReplaceSettings settings;
    settings.excuseCrossings = true;
    settings.rules.retryLeniently = continuity;
    settings.rules.noGroups = true;
    if (ToMXApi::Face::ReplaceSurfInBox(face, {surf, candidate.box, candidate.orientation},
                                        tolerance, settings) == MX_ERROR_none) {
      noteTaken(face, surf);
    }
  }
}

// The result is always 0; whether anything is left to do shows in records_.
int FacePrepPass::ReplaceRecordsOneByOne() {
  DropFinished([](FacePrepSurface& r) { return r.ReplaceFaceSurfaces() == 0; });
  return 0;
}

int FacePrepPass::Finish() {
  const double conversionTolerance =
      splineConversion_ != nullptr ? splineConversion_->tolerance : 0.0;
  const double continuityTolerance =
      ensureContinuity_ != nullptr ? ensureContinuity_->tolerance : 0.0;
  const double t = std::max(conversionTolerance, continuityTolerance);
  // The search uses twice the larger of the two tolerances: 1e-5 and 1e-4 give 2e-4. The
  // replacements are repeated only if small entities were found, as otherwise nothing has changed
  // around the faces.
  if (RemoveSmallEntities(2 * t, nullptr)) ReplaceRecordsOneByOne();

  if (!records_.empty() && ensureContinuity_ != nullptr && IsOn(ensureContinuity_->split_last)) {
    DropFinished([](FacePrepSurface& r) { return r.SplitAtDiscontinuities() == 0; });
  }

  const double f = fallbackTolerance_;
  if (std::fabs(f) >= 1e-8 && !records_.empty()) {
    const bool cleanEachRecord = IsVersionAtLeast(version_, Release(33, 0, 8));
    std::vector<FacePrepSurface*> kept;
    for (FacePrepSurface* record : records_) {
      // First try a tolerance between the record's own and the fallback: 1e-3 and 1e-4 give
      // 5.5e-4. If the deviation can be measured, half the record's tolerance plus that deviation
      // is used instead: 1e-4 and a deviation of 2e-4 give 2.5e-4.
      double t2 = (f + record->tolerance) * 0.5;
      double deviation = 0.0;
      if (IsVersionAtLeast(version_, Release(37, 1, 0)) && record->MeasureDeviation(f, deviation) &&
          deviation != 1000.0) {
        // A boundary beyond the fallback tolerance gives no usable measure.
        t2 = record->tolerance * 0.5 + deviation;
      }
      record->SetTolerance(t2);
      if (record->ReplaceFaceSurfaces() == 0 && record->faces.empty()) {
        delete record;
        continue;
      }
      // Zero brings back the tolerance from the options, so a raised one does not stay on a record
      // that was kept.
      record->SetTolerance(0.0);
      kept.push_back(record);
    }
    records_ = std::move(kept);
    if (records_.empty()) return 0;
    // Older versions clean around all remaining records once; newer ones clean around each record
    // in the loop, where it can be undone.
    if (!cleanEachRecord) RemoveSmallEntities(f, nullptr);
    ReplaceWithFallbackTolerance(f, cleanEachRecord);
  }
  return 0;
}

int FacePrepPass::ReplaceWithFallbackTolerance(double tolerance, bool cleanEachRecord) {
  std::vector<FacePrepSurface*> kept;
  for (FacePrepSurface* record : records_) {
    record->SetTolerance(tolerance);
    // The mark has to be set before the cleaning, so that a record whose replacement fails can
    // roll back the removal of entities near its faces.
    ScopedMark mark(cleanEachRecord);
    // Naming the record also keeps the call from walking records_, which may hold deleted records
    // during this loop.
    if (cleanEachRecord) RemoveSmallEntities(record->tolerance, record);
    if (record->ReplaceFaceSurfaces() == 0 && record->faces.empty()) {
      delete record;
      continue;
    }
    if (cleanEachRecord) mark.RollBack();
    record->SetTolerance(0.0);
    kept.push_back(record);
  }
  records_ = std::move(kept);
  return 0;
}

bool FacePrepPass::RemoveSmallEntities(double tolerance, FacePrepSurface* record) {
  if (record == nullptr && records_.empty()) return false;
  // A set, because neighbouring faces would otherwise be listed several times. Neighbours are
  // included since small entities beside a face can hinder its replacement as much as its own.
  std::set<int> faceSet;
  auto addAround = [&](const FacePrepSurface& r) {
    for (const int face : r.faces) {
      std::set<int> neighbours;
      ToMXApi::Face::AskNeighbourFacesSet(face, neighbours);
      faceSet.insert(neighbours.begin(), neighbours.end());
      faceSet.insert(face);
    }
  };
  if (record != nullptr) {
    addAround(*record);
  } else {
    for (const FacePrepSurface* r : records_) addAround(*r);
  }
  if (faceSet.empty()) return false;

  MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
  options.spike_tolerance = tolerance;
  options.min_length = tolerance;
  options.face_size = tolerance;
  options.sliver_tolerance = tolerance;
  options.edge_pinch_tolerance = tolerance;
  const std::vector<int> faces(faceSet.begin(), faceSet.end());
  SmallEntityRemover remover(faces, &options, version_);
  remover.RemoveAll();
  std::vector<int> smallFaces, sliverFaces;
  std::vector<double> sizes, widths, spikeWidths, lengths;
  std::vector<SmallEntityStatus> statuses;
  std::vector<std::vector<int>> spikes, chains;
  remover.GetSmallFaceResults(smallFaces, sizes, statuses);
  remover.GetSliverFaceResults(sliverFaces, widths, statuses);
  remover.GetSpikeResults(spikes, spikeWidths, statuses);
  remover.GetEdgeChainResults(chains, lengths, statuses);
  // The statuses are not looked at, so one non-empty list is enough for true.
  return !smallFaces.empty() || !sliverFaces.empty() || !spikes.empty() || !chains.empty();
}

}  // namespace mendrix
