// The remover's working set, and the order in which its stages run.
#include "core/smallent/remover/small_entity_remover.h"

#include <algorithm>
#include <array>
#include <set>

#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "kernel/body/topology.h"
#include "kernel/face/queries.h"

namespace mendrix {
namespace {

constexpr double kNoCollapseLength = 1e-8;

// Below this release everything is identified first and then removed kind by kind.
bool RemovesByStages(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// From this release the chains of short edges go first, so that the other searches do not meet
// them.
bool RemovesChainsFirst(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }

// A failed query gives an empty list, whatever it had written, so the stages then have no faces to
// work on.
std::vector<int> FacesOf(MX_BODY_t body) {
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none) faces.clear();
  return faces;
}

// Only the first face is asked, so the list is taken to lie in one body. An empty list or a failed
// query gives MX_ENTITY_null.
MX_BODY_t BodyOfFirst(const std::vector<int>& faces) {
  MX_BODY_t body = MX_ENTITY_null;
  if (!faces.empty() && ToMXApi::Face::AskBody(faces.front(), body) != MX_ERROR_none) {
    body = MX_ENTITY_null;
  }
  return body;
}

double CollapseLengthOf(const MND_BODY_remove_small_entity_o_t* options) {
  return options ? options->min_length : kNoCollapseLength;
}

bool IsOn(MX_LOGICAL_t flag) { return flag == MX_LOGICAL_true; }

}  // namespace

SmallEntityRemover::SmallEntityRemover(MX_BODY_t inputBody,
                                       const MND_BODY_remove_small_entity_o_t* options, int version)
    : SmallEntityRemover(inputBody, options, CollapseLengthOf(options), version) {}

// The face list is a snapshot taken now, which RemoveAll has to keep up to date as stages delete
// faces. The options are kept by pointer and must outlive the remover.
SmallEntityRemover::SmallEntityRemover(MX_BODY_t inputBody,
                                       const MND_BODY_remove_small_entity_o_t* options,
                                       double collapseLength, int version)
    : body(inputBody),
      workFaces(FacesOf(inputBody)),
      removeOptions(options),
      chainCollapseLength(collapseLength),
      behaviourVersion(version) {}

SmallEntityRemover::SmallEntityRemover(const std::vector<int>& faces,
                                       const MND_BODY_remove_small_entity_o_t* options, int version)
    : body(BodyOfFirst(faces)),
      workFaces(faces),
      removeOptions(options),
      chainCollapseLength(CollapseLengthOf(options)),
      behaviourVersion(version) {}

// removeOptions stays null here, so RemoveAll answers 1 and AnyRemovalRequested false.
SmallEntityRemover::SmallEntityRemover(const std::vector<int>& faces,
                                       const MND_TOPOL_find_small_ents_o_t* options, int version)
    : body(BodyOfFirst(faces)), workFaces(faces), findOptions(options), behaviourVersion(version) {}

SmallEntityRemover::SmallEntityRemover(MX_BODY_t inputBody,
                                       const MND_TOPOL_find_small_ents_o_t* options, int version)
    : body(inputBody),
      workFaces(FacesOf(inputBody)),
      findOptions(options),
      behaviourVersion(version) {}

// Runs the four stages one after the other on the shared workFaces. A stage's result is not looked
// at, so a failed stage does not keep the later ones from running.
int SmallEntityRemover::RemoveAll() {
  if (!removeOptions) return 1;
  if (!RemovesByStages(behaviourVersion)) return RemoveAllLegacy();
  using Stage = int (SmallEntityRemover::*)();
  constexpr Stage kSmallFaces = &SmallEntityRemover::RemoveSmallFacesStage;
  constexpr Stage kSlivers = &SmallEntityRemover::RemoveSliverFacesStage;
  constexpr Stage kChains = &SmallEntityRemover::RemoveSmallEdgesStage;
  constexpr Stage kGashes = &SmallEntityRemover::RemoveGashesStage;
  // Only the place of the chains differs between the two orders; the gashes come last in both.
  constexpr std::array<Stage, 4> kChainsFirst{kChains, kSmallFaces, kSlivers, kGashes};
  constexpr std::array<Stage, 4> kFacesFirst{kSmallFaces, kSlivers, kChains, kGashes};
  for (const Stage stage : RemovesChainsFirst(behaviourVersion) ? kChainsFirst : kFacesFirst) {
    (this->*stage)();
    // Each stage may delete faces; the later ones must not meet their tags.
    RemoveDeadEntities(workFaces);
  }
  return 0;
}

// Looks at the five switches alone: a list of entities without its switch counts as no request.
bool SmallEntityRemover::AnyRemovalRequested() const {
  if (!removeOptions) return false;
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  return IsOn(o.remove_small_edges) || IsOn(o.remove_small_faces) || IsOn(o.remove_spikes) ||
         IsOn(o.remove_sliver_faces) || IsOn(o.remove_gashes);
}

// Matches the removed slivers by tag and not by position, as workFaces and the sliver results are
// different lists. With slivers {7, 9}, of which 7 was removed, and working faces {5, 7, 9}, the
// faces {5, 9} are left.
void SmallEntityRemover::DropRemovedSliverFaces() {
  std::vector<int> faces;
  std::vector<double> widths;
  std::vector<SmallEntityStatus> statuses;
  if (!GetSliverFaceResults(faces, widths, statuses)) return;
  std::set<int> removed;
  // A face without a status stays in the working faces.
  for (std::size_t k = 0; k < faces.size() && k < statuses.size(); ++k) {
    if (statuses[k] == SmallEntityStatus::kRemoved) removed.insert(faces[k]);
  }
  std::erase_if(workFaces, [&removed](int face) { return removed.contains(face); });
}

bool SmallEntityRemover::CopyFeatureResults(std::vector<SmallFeatureRecord>& copy) const {
  if (!findOptions) {
    copy.clear();
    return false;
  }
  // A caller may pass `features` itself, and there is then nothing to copy.
  if (&copy != &features) copy = features;
  return true;
}

}  // namespace mendrix
