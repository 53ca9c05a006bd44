// The last step of the sheet-face cleaner: the sheets that stand for the face united into one
// body, the flagged ones cut away from it, slivers dropped first from the behaviour that does so.
#include <algorithm>
#include <cmath>

#include <vormel/booleans.h>

#include "api/error_record.h"
#include "api/exceptions.h"
#include "api/kernel_option_defaults.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "kernel/body/checks.h"
#include "kernel/body/geometry.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/face/edits.h"
#include "kernel/face/measures.h"
#include "kernel/face/topology.h"
#include "kernel/kernel_result.h"
#include "kernel/throwing/measures.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// Turns the repaired sheets and the flagged sheets into one result body, accepted only when the
// closing check counts no faults. Control enters at FinishResult, which picks a path by version;
// the filtered path sets slivers aside and, with two or more bodies left, continues into the
// legacy path. There the two lists are united separately, then the flagged body is cut from the
// other by uniting both and keeping the faces that match no flagged face. The unites run under a
// mark, so a failed boolean leaves its inputs in place and the callers delete them.
constexpr double kSameCentroidSquared = 1.0000000000000002e-10;
constexpr double kSameAreaShare = 0.001;
constexpr double kNoArea = 1e-16;
constexpr double kNoAreaEither = 1e-15;
constexpr double kMinEdgePrecision = 5e-9;
constexpr int kFailedBoolean = 9999;

void DeleteBodies(const std::vector<int>& bodies) {
  ToMXApi::Common::DeleteExistingEntities(bodies);
}

void DeleteIfSet(MX_BODY_t body) {
  if (body != MX_ENTITY_null) ToMXApi::Common::DeleteExistingEntities(std::vector<int>{body});
}

// Unites the tools into the target under a mark, with the kernel's error callback caught: false,
// with the partition back at the mark, when the boolean fails in any way.
bool ProtectedUnite(MX_BODY_t target, const std::vector<int>& tools) {
  MX_BODY_boolean_2_o_t options = MX_BODY_boolean_2_o_defaults;
  KernelOptionDefaults::FillBooleanOptions(options);
  ScopedMark mark;
  bool united = false;
  // Failure can leave in two ways. A bad code or failed status throws, and the handler inside
  // rolls back; an error that breaks off the whole call leaves completed false, and the rollback
  // after the call restores the partition instead.
  const bool completed = RunUnderRecoveryPoint([&] {
    united = TryOrElse(
        [&] {
          KernelResult<MX_TOPOL_track_r_t, MX_TOPOL_track_r_f> tracking;
          KernelResult<MX_boolean_r_t, MX_boolean_r_f> result;
          const int code = MX_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(),
                                             &options, &tracking, &result);
          if (code != MX_ERROR_none || result.status == MX_BOOLEAN_failed) {
            throw CKWSeriousErrorException(kFailedBoolean);
          }
          return true;
        },
        [&] {
          mark.RollBack();
          return false;
        });
  });
  if (!completed) mark.RollBack();
  TakeThreadErrorRecord();
  mark.Release();
  if (completed && united) ToMXApi::Body::ShareGeom(target);
  return completed && united;
}

}  // namespace

bool SheetFaceCleaner::FinishResult(std::vector<int>& bodies, std::vector<int>& flaggedBodies) {
  // The setting ties value 0 to release 29.1.0 and value 1 to release 30.0.0; a selected value of
  // 1 takes the path that drops slivers.
  static const VersionedInt kFiltersSlivers(0, {{0, Release(29, 1, 0)}, {1, Release(30, 0, 0)}});
  return kFiltersSlivers.Select().value == 1 ? FinishResultFiltered(bodies, flaggedBodies)
                                             : FinishResultLegacy(bodies, flaggedBodies);
}

bool SheetFaceCleaner::FinishResultLegacy(std::vector<int>& bodies,
                                          std::vector<int>& flaggedBodies) {
  // With one body in all there is nothing to unite or cut, so it becomes the result even if it is
  // flagged. With none the step fails.
  if (bodies.size() + flaggedBodies.size() <= 1) {
    resultBody_ = !bodies.empty()          ? bodies.front()
                  : !flaggedBodies.empty() ? flaggedBodies.front()
                                           : MX_ENTITY_null;
    if (resultBody_ == MX_ENTITY_null) return false;
  } else {
    MX_BODY_t a = MX_ENTITY_null;
    MX_BODY_t b = MX_ENTITY_null;
    if (bodies.size() >= 2) {
      if (!UniteBodies(bodies, a)) {
        DeleteBodies(bodies);
        DeleteIfSet(a);
        DeleteBodies(flaggedBodies);
        return false;
      }
    } else if (bodies.size() == 1) {
      a = bodies.front();
    } else {
      // At least two flagged bodies remain here but no body to cut them from, so they are deleted
      // and the step fails.
      DeleteBodies(flaggedBodies);
      return false;
    }
    if (flaggedBodies.size() >= 2) {
      if (!UniteBodies(flaggedBodies, b)) {
        DeleteIfSet(a);
        DeleteBodies(flaggedBodies);
        return false;
      }
    } else if (flaggedBodies.size() == 1) {
      b = flaggedBodies.front();
    }
    // SubtractSheet sets its arguments to null once it has used them up, so the deletions after a
    // failure reach just the bodies that still exist. With no flagged body b is null and a passes
    // through uncut.
    if (a != MX_ENTITY_null && b != MX_ENTITY_null && !SubtractSheet(a, b)) {
      DeleteIfSet(a);
      DeleteIfSet(b);
      return false;
    }
    resultBody_ = a;
  }
  // resultBody_ stays set even when the check fails or counts faults, so the return value has to
  // be read before the body is used.
  int faults = 0;
  return ToMXApi::Body::CountFaultsByVersion3(resultBody_, faults) == MX_ERROR_none && faults == 0;
}

bool SheetFaceCleaner::FinishResultFiltered(std::vector<int>& bodies,
                                            std::vector<int>& flaggedBodies) {
  // Cuts the slivers off the end of the list and hands them back, so the list keeps its proper
  // bodies and the caller owns both groups.
  const auto moveSlivers = [&](std::vector<int>& list) {
    const std::size_t at = PartitionSlivers(list);
    std::vector<int> slivers(list.begin() + static_cast<std::ptrdiff_t>(at), list.end());
    list.resize(at);
    return slivers;
  };
  std::vector<int> slivers = moveSlivers(bodies);
  std::vector<int> flaggedSlivers = moveSlivers(flaggedBodies);
  // The slivers must be gone before the legacy path starts, since it knows just the two lists.
  // With bodies {A, s} and no flagged body, one proper body is left, this branch is skipped and A
  // becomes the result.
  if (bodies.size() + flaggedBodies.size() >= 2) {
    DeleteBodies(slivers);
    DeleteBodies(flaggedSlivers);
    return FinishResultLegacy(bodies, flaggedBodies);
  }
  if (!bodies.empty() || !flaggedBodies.empty()) {
    DeleteBodies(slivers);
    DeleteBodies(flaggedSlivers);
    resultBody_ = !bodies.empty() ? bodies.front() : flaggedBodies.front();
  } else if (!slivers.empty() || !flaggedSlivers.empty()) {
    // Nothing but slivers was found, so one is kept rather than returning no body, an unflagged
    // one first. It is popped from its list before the deletions, which would otherwise remove the
    // result as well.
    std::vector<int>& from = !slivers.empty() ? slivers : flaggedSlivers;
    resultBody_ = from.back();
    from.pop_back();
    DeleteBodies(slivers);
    DeleteBodies(flaggedSlivers);
  } else {
    resultBody_ = MX_ENTITY_null;
    return false;
  }
  int faults = 0;
  return ToMXApi::Body::CountFaultsByVersion3(resultBody_, faults) == MX_ERROR_none && faults == 0;
}

bool SheetFaceCleaner::UniteBodies(std::vector<int>& bodies, MX_BODY_t& result) {
  result = MX_ENTITY_null;
  if (bodies.empty()) return false;
  // The last body is the target whose tag the result carries, so from 33.1.0 the face's own body
  // is moved to the end. With body_ 7, the list {7, 3, 5} becomes {3, 5, 7}: 7 is the target, 3
  // and 5 are the tools.
  if (IsVersionAtLeast(version_, Release(33, 1, 0)) && bodies.back() != body_) {
    const auto own = std::ranges::find(bodies, body_);
    if (own != bodies.end()) std::rotate(own, own + 1, bodies.end());
  }
  const MX_BODY_t target = bodies.back();
  const std::vector<int> tools(bodies.begin(), bodies.end() - 1);
  if (!ProtectedUnite(target, tools)) return false;
  result = target;
  return true;
}

// On success first holds a new sheet and second is null. If the unite fails both arguments are
// unchanged; if no sheet can be made both are null and the united body is deleted.
bool SheetFaceCleaner::SubtractSheet(MX_BODY_t& first, MX_BODY_t& second) {
  std::vector<int> secondFaces;
  ToMXApi::Body::AskFacesVector(second, secondFaces);
  struct FaceMeasure {
    MX_VECTOR_t centroid{};
    double amount = 0.0;
  };
  // The measures are taken before the unite, because afterwards the faces of the second body can
  // no longer be told apart by where they came from.
  std::vector<FaceMeasure> remembered;
  for (const MX_FACE_t face : secondFaces) {
    FaceMeasure measure;
    FaceVertexCentroid(face, measure.centroid);
    MXCall::TopolEvalMassProps(face, measure.amount);
    remembered.push_back(measure);
  }
  const MX_BODY_t united = second;
  if (!ProtectedUnite(united, {first})) return false;
  second = MX_ENTITY_null;
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(united, faces);
  std::vector<int> collected;
  for (const MX_FACE_t face : faces) {
    MX_VECTOR_t centroid{};
    double amount = 0.0;
    FaceVertexCentroid(face, centroid);
    MXCall::TopolEvalMassProps(face, amount);
    const double mf = std::fabs(amount);
    const bool fromSecond = std::ranges::any_of(remembered, [&](const FaceMeasure& g) {
      // Vertex centroids must lie closer than 1e-5, the root of the squared limit, before areas
      // are compared. An area of 2.0 against a remembered 1.999 gives a share of 0.0005 and
      // matches; against 1.99 it gives 0.005 and does not. A remembered area under 1e-16 is not
      // used in the share, and the new one must then be under 1e-15.
      if (DistanceSquared(centroid, g.centroid) >= kSameCentroidSquared) return false;
      const double mg = std::fabs(g.amount);
      return mg >= kNoArea ? (mf - mg) / mf < kSameAreaShare : mf < kNoAreaEither;
    });
    if (!fromSecond) collected.push_back(face);
  }
  MX_BODY_t sheet = MX_ENTITY_null;
  // When every united face matches a flagged one, nothing is left to keep and the cut counts as
  // failed.
  bool made = !collected.empty() &&
              ToMXApi::Face::MakeSheetBody(collected, sheet) == MX_ERROR_none &&
              sheet != MX_ENTITY_null;
  if (made) {
    ToMXApi::Body::ShareGeom(sheet);
    first = sheet;
  } else {
    first = MX_ENTITY_null;
  }
  ToMXApi::Common::DeleteExistingEntities(std::vector<int>{united});
  return made;
}

// Reorders the list in place with the proper bodies in front and returns their number; the order
// within the groups may change. {s1, A, s2, B} becomes {B, A, s2, s1} and gives 2.
std::size_t SheetFaceCleaner::PartitionSlivers(std::vector<int>& bodies) {
  // A body with several faces, or one whose faces or precision can't be asked, counts as no sliver
  // and is therefore kept.
  const auto isSliver = [&](MX_BODY_t body) {
    std::vector<int> faces;
    double precision = 0.0;
    double measured = 0.0;
    return ToMXApi::Body::AskFacesVector(body, faces) == MX_ERROR_none && faces.size() == 1 &&
           ToMXApi::Face::AskMaxEdgePrecision(faces.front(), precision) == MX_ERROR_none &&
           KW_Face(faces.front())
               .IsSliverMeasured(std::max({precision, kMinEdgePrecision, tolerance_}), measured);
  };
  std::size_t front = 0;
  std::size_t back = bodies.size();
  while (front < back) {
    if (!isSliver(bodies[front])) {
      ++front;
      continue;
    }
    // The nearest body from the end that is no sliver takes this place.
    while (back > front + 1 && isSliver(bodies[back - 1])) --back;
    // The body at front is already known to be a sliver and no proper body follows it, so front is
    // the final count.
    if (back <= front + 1) break;
    std::swap(bodies[front], bodies[back - 1]);
    --back;
    ++front;
  }
  return front;
}

// Takes the plain mean of the vertex positions and leaves out a vertex whose position can't be
// asked. (0,0,0), (2,0,0) and (1,3,0) give (1,1,0). With no position at all the point stays at the
// origin and the call still returns true.
bool SheetFaceCleaner::FaceVertexCentroid(MX_FACE_t face, MX_VECTOR_t& point) {
  point = {};
  std::vector<int> vertices;
  if (ToMXApi::Face::AskVerticesVector(face, vertices) != MX_ERROR_none) return false;
  int count = 0;
  MX_VECTOR_t sum{};
  for (const MX_VERTEX_t vertex : vertices) {
    MX_VECTOR_t position{};
    if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) continue;
    sum = sum + position;
    ++count;
  }
  if (count > 0) point = sum * (1.0 / count);
  return true;
}

}  // namespace mendrix
