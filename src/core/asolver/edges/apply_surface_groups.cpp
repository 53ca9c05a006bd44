/*
 * Moves the surfaces recorded on faces into a plan, then puts them on the faces, first by groups
 * and then one face at a time. The faces of a refused group join the single ones, so each planned
 * face still gets its own attempt. The plan is shared by all steps and notes which surfaces were
 * taken or consumed, since later faces may want the same one. Narrow faces are measured before the
 * first replacement, and tightening and the removal of leftover surfaces come after the last.
 */
#include "core/asolver/edges/apply_surface_groups.h"

#include <algorithm>
#include <array>
#include <map>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/surface_attribs.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/healutil/regions/face_grouping.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/common/entity.h"
#include "kernel/existing.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

bool OrdersFacesByPlace(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }
bool GroupsFaces(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool HasLargeGroups(int version) { return IsVersionAtLeast(version, Release(30, 1, 0)); }
bool TightensNarrowFaces(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }

constexpr int kLargeGroup = 25, kSmallGroup = 15;
// Boundaries are sampled at this fraction of the tolerance to measure a face's width.
constexpr double kWidthSampling = 0.1;
// A face whose middle half-extent is below this many tolerances is narrow.
constexpr double kNarrowHalfWidth = 5.0 * 0.5;
constexpr PrecisionTightening kNarrowTightening{.factor = 1.2, .leastPrecision = 1e-6};

// `surface` and `sense` have an entry for each member of `faces`, and several faces may share a
// surface. `used` can also hold surfaces that are not in `recorded`, namely those that took a
// consumed one's place.
struct Plan {
  std::vector<int> faces;  // in input order
  std::map<MX_FACE_t, MX_SURF_t> surface;
  std::map<MX_FACE_t, bool> sense;
  std::set<int> recorded;
  std::set<int> used;
  // A recorded surface that the kernel consumed, and the face surface that took its place.
  std::map<MX_SURF_t, MX_SURF_t> replaced;
};

void Collect(const std::vector<int>& faces, Plan& plan) {
  for (const MX_FACE_t face : faces) {
    FaceSimpSurfAttrib attrib(face);
    MX_SURF_t surf = MX_ENTITY_null;
    bool sense = true;
    // A face without a recorded surface stays out of the plan and is not touched by the later
    // steps.
    if (!attrib.Ask(surf, sense)) continue;
    plan.faces.push_back(face);
    plan.surface[face] = surf;
    plan.sense[face] = sense;
    // Deleted only after both values are in the plan, which from here on is their only record.
    attrib.DeleteAttribs();
    SurfGroupAttrib(surf, SurfGroupAttrib::kOwnersKind).DeleteAttribs();
    plan.recorded.insert(surf);
  }
}

// Say faces 10 and 11 both want surface 50, and replacing 10 consumes it and leaves 10 on surface
// 60. Then `replaced` maps 50 to 60, and 11 is given 60. A face outside the plan makes at() throw.
MX_SURF_t PlannedSurf(const Plan& plan, MX_FACE_t face) {
  const MX_SURF_t surf = plan.surface.at(face);
  const auto replaced = plan.replaced.find(surf);
  return replaced == plan.replaced.end() ? surf : replaced->second;
}

// To be called only after a successful replacement, since it reads the face's new surface.
void NoteReplaced(Plan& plan, MX_FACE_t face, MX_SURF_t surf, std::set<int>& changedFaces,
                  std::set<int>& changedEdges) {
  plan.used.insert(surf);
  changedFaces.insert(face);
  Face::AskEdgesSet(face, changedEdges, Existing::kKeep);
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  // A query that fails is treated like a surface that is gone.
  if (Common::EntityExistsLogical(surf, exists) != MX_ERROR_none || !exists) {
    MX_SURF_t present = MX_ENTITY_null;
    Face::AskSurf(face, present);
    plan.replaced[surf] = present;
  }
}

std::set<int> NarrowFaces(int version, const std::vector<int>& faces, double tolerance) {
  std::set<int> narrow;
  for (const MX_FACE_t face : faces) {
    VHL_NonAlignedBox box;
    if (!FaceLoopBoxes(face, version, kWidthSampling * tolerance, box)) continue;
    std::array<double, 3> extents = box.halfExtents;
    std::ranges::sort(extents);
    // The smallest extent is near zero for any flat face, so the middle one tells the width. With
    // a tolerance of 0.01 the limit is 0.025: half-extents 0.001, 0.02 and 3 are narrow, while
    // 0.001, 3 and 3 are not.
    if (extents[1] < tolerance * kNarrowHalfWidth) narrow.insert(face);
  }
  return narrow;
}

}  // namespace

bool ApplySurfaceGroups(int version, const std::vector<int>& faces,
                        const SurfaceGroupApplication& how, std::set<int>& changedFaces,
                        std::set<int>& changedEdges) {
  const bool useSecond = how.secondTolerance - how.tolerance > kLinearResolution;
  const double replaceTolerance = useSecond ? how.secondTolerance : how.tolerance;
  Plan plan;
  Collect(faces, plan);
  changedFaces.clear();

  FaceGroups groups;
  std::vector<int> singles;
  // Has to precede the partition, which works on this order; the fallback below copies it too.
  if (!plan.faces.empty() && OrdersFacesByPlace(version)) GroupByBoxGrid(plan.faces);
  if (!GroupsFaces(version) ||
      !PartitionFacesIntoGroups(plan.faces, HasLargeGroups(version) ? kLargeGroup : kSmallGroup,
                                groups, version, &singles)) {
    // Without grouping, or when the partition fails, both lists are set afresh so that each
    // planned face appears once, as a single.
    groups.clear();
    singles = plan.faces;
  }
  const std::set<int> narrow = TightensNarrowFaces(version)
                                   ? NarrowFaces(version, plan.faces, how.tolerance)
                                   : std::set<int>{};

  // A surface has to outlive a failed attempt, because a refused group's faces try theirs again
  // singly and other faces may share it. Hence deleteOnFailure is off, and leftovers are deleted
  // at the end.
  const FaceSurfReplacement replacement{.optimiseVertices = true,
                                        .deleteOnFailure = false,
                                        .useSecondTolerance = useSecond,
                                        .secondTolerance = replaceTolerance,
                                        .testClashes = how.avoidFaFa,
                                        .noGroups = true};
  for (const std::vector<int>& group : groups) {
    std::vector<int> surfs;
    std::vector<bool> senses;
    for (const MX_FACE_t face : group) {
      // Looked up when the group's turn comes, not beforehand, as an earlier group may have
      // consumed the surface.
      surfs.push_back(PlannedSurf(plan, face));
      senses.push_back(plan.sense.at(face));
    }
    if (!FaceVertexPrecisionCheck(group, surfs, how.tolerance, senses, replacement)) {
      singles.insert(singles.end(), group.begin(), group.end());
      continue;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
      NoteReplaced(plan, group[i], surfs[i], changedFaces, changedEdges);
  }
  // Runs after all groups, so it includes the faces that refused groups added. A face that fails
  // here keeps its surface and is not reported as changed.
  for (const MX_FACE_t face : singles) {
    const MX_SURF_t surf = PlannedSurf(plan, face);
    int result = MX_ERROR_none;
    if (ReplaceFaceSurf(face, surf, how.tolerance, result, plan.sense.at(face), replacement))
      NoteReplaced(plan, face, surf, changedFaces, changedEdges);
  }
  std::vector<int> narrowChanged;
  // Narrow faces that kept their old surface also keep their precisions.
  std::ranges::copy_if(narrow, std::back_inserter(narrowChanged),
                       [&](int face) { return changedFaces.contains(face); });
  if (!narrowChanged.empty())
    TightenFacesPrecisions(narrowChanged, version, kNarrowTightening, true);
  for (const MX_SURF_t surf : plan.recorded) {
    // A consumed surface is in `used` as well, so its dead tag is not passed on for deletion.
    if (!plan.used.contains(surf)) Geom::DeleteIfUnused(surf);
  }
  return true;
}

}  // namespace mendrix
