/*
 * Decides and carries out small repairs on faulty faces of a body, asking the kernel for topology
 * and geometry and giving up as soon as an answer it depends on fails. The repairs that edit the
 * body set a mark first; a deletion that fails, or a gash repair that leaves the two faces
 * clashing, is rolled back to it. The gash repair takes its faces and point from the current
 * fault, so that must be set before the call. The remaining functions leave the body alone: they
 * report a cached check state, the angle between faces across an edge, or the sense a face needs
 * on a torus.
 */
#include "core/bodyheal/remove_body_errors/face_fix_support.h"

#include <algorithm>
#include <array>
#include <optional>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/smallent/gash/gash_manager.h"
#include "core/util/polyline/polygon.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/common/analytic.h"
#include "kernel/common/shells.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/face/checks.h"
#include "kernel/face/deletion.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/parameters.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/boxes.h"
#include "kernel/topol/queries.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kFaceFails = 0;
constexpr int kFacePasses = 3;

// Two faces that alone make up both their shells go when their box is this small against the
// body's.
constexpr double kSmallPairRatio = 0.02;
// A singular point of a torus this near a vertex of its face says nothing of the face's sense.
constexpr double kSingularPointAtVertex = 1e-6;
// The sampling of a face's loops, and how near a point must lie to a sampled loop to be placed.
constexpr double kLoopSampling = 1e-7;
constexpr int kMostLoopSamples = 10000;
constexpr double kPlacingTolerance = 1e-8;

// From this release a gash is looked for only where laminar edges lie near the fault.
bool NeedsEdgesNearFault(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }

// The two shells on the sides of a face, in no particular order.
bool ShellPairOf(MX_FACE_t face, std::array<MX_SHELL_t, 2>& shells) {
  if (ToMXApi::Face::AskShells(face, shells) != MX_ERROR_none) return false;
  // Sorting lets two faces be compared with a plain array comparison: shells {12, 5} and {5, 12}
  // both become {5, 12}.
  std::ranges::sort(shells);
  return true;
}

bool ShellHoldsJust(MX_SHELL_t shell, MX_FACE_t first, MX_FACE_t second) {
  std::vector<MX_FACE_t> faces;
  // The size test must come before the indexing below, and a third face in the shell rules the
  // pair out.
  if (ToMXApi::Common::AskShellFacesVector(shell, faces) != MX_ERROR_none || faces.size() != 2) {
    return false;
  }
  std::ranges::sort(faces);
  std::array<MX_FACE_t, 2> pair{first, second};
  std::ranges::sort(pair);
  return faces[0] == pair[0] && faces[1] == pair[1];
}

// Whether a face pair check finds the two faces clear of each other, in both orders.
bool PairIsClear(MX_FACE_t first, MX_FACE_t second) {
  int clashes = 0;
  if (ToMXApi::Face::CheckPair(first, second, clashes, false) != MX_ERROR_none || clashes > 0) {
    return false;
  }
  // The second order is tried only when the first ran and found nothing; a check that cannot run
  // counts as not clear, so a caller never keeps a repair on a missing answer.
  return ToMXApi::Face::CheckPair(second, first, clashes, false) == MX_ERROR_none && clashes == 0;
}

// The side of the face's loops on which a parameter point lies: +1 when no loop has it on its
// negative side, -1 when one does, none when no loop can place it.
std::optional<int> SideOfLoops(const std::vector<std::vector<MX_UV_t>>& loops, const MX_UV_t& uv,
                               double uPeriod, double vPeriod) {
  bool placed = false;
  for (const std::vector<MX_UV_t>& loop : loops) {
    int side = kOnPolyline;
    if (!ClassifyPointAgainstPolylinePeriodic(loop, uv, kPlacingTolerance, side, uPeriod,
                                              vPeriod)) {
      continue;
    }
    // One loop with the point on its right settles the answer, whatever the other loops say. A
    // point on a loop counts as placed and leads to +1.
    if (side == kRightOfPolyline) return -1;
    placed = true;
  }
  return placed ? std::optional<int>(1) : std::nullopt;
}

}  // namespace

// A check that fails to run is stored as 0 like a real fault, so it is not tried again. The stored
// state is returned as it stands, including one the caller wrote, and it is not refreshed when the
// face changes; the entry has to be dropped from the map for a new check.
int CachedFaceCheckState(MX_FACE_t face, FaceCheckStateCache& states) {
  if (const auto known = states.find(face); known != states.end()) return known->second;
  int faults = 0;
  const int state = ToMXApi::Face::CountFaults(face, faults) == MX_ERROR_none && faults == 0
                        ? kFacePasses
                        : kFaceFails;
  states.emplace(face, state);
  return state;
}

bool RemoveBodyErrors::DeleteSmallClosedFacePair(MX_FACE_t first, MX_FACE_t second) {
  std::array<MX_SHELL_t, 2> shells{}, otherShells{};
  if (!ShellPairOf(first, shells) || !ShellPairOf(second, otherShells) || shells != otherShells) {
    return false;
  }
  // Both shells must consist of exactly these two faces, otherwise deleting the pair would open a
  // shell that other faces still bound.
  for (const MX_SHELL_t shell : shells) {
    if (!ShellHoldsJust(shell, first, second)) return false;
  }
  MX_BOX_t faceBox{}, bodyBox{};
  if (ToMXApi::Topol::FindBox(first, faceBox) != MX_ERROR_none ||
      ToMXApi::Topol::FindBox(body, bodyBox) != MX_ERROR_none) {
    return false;
  }
  const double bodyDiagonal = SegmentLength(bodyBox);
  // Only the first face's box is measured. With a body diagonal of 100, a face diagonal of 1.5
  // gives 0.015 and the pair goes, while 2.0 gives 0.02 and it stays. A body diagonal under 1e-8
  // skips the ratio, which avoids dividing by almost zero.
  if (bodyDiagonal >= 1e-8 && SegmentLength(faceBox) / bodyDiagonal >= kSmallPairRatio) {
    return false;
  }
  ScopedMark mark;
  if (ToMXApi::Face::DeleteFaces({first, second}) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  // The changes are gathered from the mark onwards, so this has to follow the deletion.
  GetCurrentTrackList().AppendFaceChangesSincePMark(mark.Tag());
  return true;
}

// Measures the angle at one place, the middle of the first fin. An edge lacking either fin gives
// false with the angle left at 0, so callers must test the result before using it.
bool EdgeNormalAngle(MX_EDGE_t edge, double& angle) {
  angle = 0.0;
  MX_FIN_t fins[2] = {MX_ENTITY_null, MX_ENTITY_null};
  if (ToMXApi::Edge::AskTwoFinsSenses(edge, fins[0], fins[1]) != MX_ERROR_none ||
      fins[0] == MX_ENTITY_null || fins[1] == MX_ENTITY_null) {
    return false;
  }
  MX_SURF_t surfs[2] = {MX_ENTITY_null, MX_ENTITY_null};
  bool agrees[2] = {true, true};
  MX_UV_t middles[2]{};
  for (int side = 0; side < 2; ++side) {
    if (ToMXApi::Fin::AskOrientedSurf(fins[side], surfs[side], agrees[side]) != MX_ERROR_none ||
        ToMXApi::Fin::FindSurfParametersAt(fins[side], 0.5, middles[side]) != MX_ERROR_none) {
      return false;
    }
  }
  MX_VECTOR_t point{}, normals[2]{};
  if (ToMXApi::Surf::EvalWithNormal(surfs[0], middles[0].u, middles[0].v, point, normals[0]) !=
      MX_ERROR_none) {
    return false;
  }
  MX_UV_t nearest{};
  MX_VECTOR_t onSecond{};
  // The second normal is taken where the second surface comes nearest to the first point, so both
  // normals belong to the same place; the second fin's own middle serves just as the starting
  // guess.
  if (ToMXApi::Surf::RangeParamWithHint(surfs[1], point, &middles[1], nearest.u, nearest.v) !=
          MX_ERROR_none ||
      ToMXApi::Surf::EvalWithNormal(surfs[1], nearest.u, nearest.v, onSecond, normals[1]) !=
          MX_ERROR_none) {
    return false;
  }
  for (int side = 0; side < 2; ++side) {
    // Surface normals are turned to follow the orientation reported for each fin; without this,
    // two smoothly joined faces with opposite surface senses would measure about pi instead of
    // about 0.
    if (!agrees[side]) normals[side] = -normals[side];
  }
  angle = AngleBetween(normals[0], normals[1]);
  return true;
}

bool RemoveBodyErrors::RemoveGashAtFacePair() {
  const MX_FACE_t faces[] = {currentFault.entity1, currentFault.entity2};
  ScopedMark mark;
  std::vector<int> near;
  for (const MX_FACE_t face : faces) {
    // The edges found for both faces collect in the same list.
    if (!CollectType3701EdgesNearPoint(face, currentFault.point, near)) return false;
  }
  if (NeedsEdgesNearFault(behaviourVersion) && near.empty()) return false;
  std::vector<std::vector<int>> chains;
  if (ToMXApi::Body::FindLaminarEdges(body, chains) != MX_ERROR_none || chains.empty()) {
    return false;
  }
  const std::vector<int>& chain = chains.front();
  // An empty list passes this test, so before the release that demands nearby edges the first
  // chain is taken without any link to the fault. Later chains are never tried.
  const bool allInChain = std::ranges::all_of(
      near, [&](int edge) { return std::ranges::find(chain, edge) != chain.end(); });
  if (!allInChain) return false;
  std::vector<int> chainFaces;
  for (const MX_EDGE_t edge : chain) {
    std::vector<int> edgeFaces;
    if (ToMXApi::Edge::AskFacesVector(edge, edgeFaces) == MX_ERROR_none && !edgeFaces.empty()) {
      chainFaces.push_back(edgeFaces.front());
    }
  }
  if (NeedsEdgesNearFault(behaviourVersion)) {
    // std::unique drops only neighbouring repeats, hence the sort: faces 7, 9, 7 become 7, 7, 9
    // and then 7, 9. Earlier releases hand over the list with its repeats and in chain order.
    ToMXApi::Topol::SortByIdentifier(chainFaces);
    chainFaces.erase(std::unique(chainFaces.begin(), chainFaces.end()), chainFaces.end());
  }
  GashManager gashes(chainFaces, options->repair_tolerance, 0.1, behaviourVersion);
  // Any other outcome goes on to the pair check, which decides whether the repair is kept.
  if (gashes.FindAndRemove() == kNarrowFailure) return false;
  if (!PairIsClear(faces[0], faces[1])) {
    mark.RollBack();
    return false;
  }
  return true;
}

bool RemoveBodyErrors::TorusReplacementSense(MX_FACE_t face, MX_SURF_t torus, bool& sense,
                                             int version) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool agrees = true;
  if (ToMXApi::Face::AskOrientedSurfBool(face, surf, agrees) != MX_ERROR_none) return false;
  // The face's present sense is the default, set before the tests below so that each early true
  // return leaves it in place. True therefore means the sense is usable, not that the singular
  // points decided it.
  sense = agrees;
  int count = 0;
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<MX_UV_t, 2> parameters{};
  if (ToMXApi::Common::FindTorusSingularPoints(torus, count, &positions, &parameters) !=
      MX_ERROR_none) {
    return false;
  }
  if (count != 2) return true;
  std::vector<MX_VECTOR_t> vertices;
  ToMXApi::Face::AskVertexPositions(face, vertices);
  for (const MX_VECTOR_t& singular : positions) {
    const bool atVertex = std::ranges::any_of(vertices, [&](const MX_VECTOR_t& vertex) {
      return Distance(vertex, singular) <= kSingularPointAtVertex;
    });
    if (atVertex) return true;
  }
  std::vector<int> loops;
  double uPeriod = 0.0, vPeriod = 0.0;
  if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none ||
      ToMXApi::Surf::AskParamRanges(surf, uPeriod, vPeriod) != MX_ERROR_none) {
    return false;
  }
  std::vector<std::vector<MX_UV_t>> sampled;
  for (const MX_LOOP_t loop : loops) {
    std::vector<MX_UV_t>& uvs = sampled.emplace_back();
    LoopWindings windings;
    // A loop that cannot be sampled ends the search with the default sense, since the remaining
    // loops alone could put a point on the wrong side.
    if (!SampleFaceLoopPoints(loop, kLoopSampling, version, uvs, windings, kMostLoopSamples)) {
      return true;
    }
  }
  const std::optional<int> first = SideOfLoops(sampled, parameters[0], uPeriod, vPeriod);
  const std::optional<int> second = SideOfLoops(sampled, parameters[1], uPeriod, vPeriod);
  // The sense changes only when both points agree: sides +1 and +1 give false, -1 and -1 give
  // true. With +1 and -1, or a point no loop could place, the face's own sense stands.
  if (first && second && *first == *second) sense = *first == -1;
  return true;
}

}  // namespace mendrix
