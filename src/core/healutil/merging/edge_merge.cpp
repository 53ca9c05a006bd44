/*
 * Turns two edges into one by checking the pair, cutting both to the stretch they share, joining
 * them as their face counts demand, and then repairing and checking what remains.
 * MergeEdgesAtVertices drives the steps; each returns a code, and the first one other than kMerged
 * ends the run and undoes the changes made so far. The overlap intervals pass from the coincidence
 * check to the trimming. The change lists, opened for the length of one merge, link the join with
 * the face update and the repairs, so those steps must run while the lists are open.
 */
#include "core/healutil/merging/edge_merge.h"

#include <algorithm>
#include <cmath>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/merging/edge_pair_queries.h"
#include "core/healutil/merging/face_merges.h"
#include "core/healutil/merging/merge_records.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/body/type.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/points.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/deletion.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// The least precision that the vertex of a merged edge is given.
constexpr double kMergedVertexPrecision = 5e-8;
// The first of the two precisions that a merged edge's vertex is given in turn.
constexpr double kPrecisionNudge = 1.001;
// Only handed to the deviation query; whether the edges are close enough is decided afterwards
// against the caller's tolerance.
constexpr double kDeviationTolerance = 1.0;
constexpr double kRepairTolerance = 1e-5;
constexpr double kAngularTolerance = 0.1;
constexpr int kCleanOptionsLayout = 15;
// A face without a body counts as one of this type.
constexpr MX_BODY_type_t kNoBodyType = 500;

bool DeletesLastFaceOfGeneralBody(int version) {
  return IsVersionAtLeast(version, Release(31, 0, 0));
}
// Decides whether CheckFacesAroundMerge keeps the faults it has found or lets the next face's
// check clear them.
bool GathersFaultsOfEveryFace(int version) { return IsVersionAtLeast(version, Release(31, 1, 1)); }
bool FloorsMergedVertexPrecision(int version) {
  return IsVersionAtLeast(version, Release(33, 0, 0));
}

// The return value says whether the query succeeded, while the answer itself comes back in
// `result`.
bool IsFinsType3650(MX_EDGE_t edge, bool& result) {
  return ToMXApi::Edge::IsFinsType3650(edge, result) == MX_ERROR_none;
}

// A two-edge sheet face between the edges, of which one edge is laminar: deleting it is the merge.
bool IsSheetFaceBetween(MX_FACE_t face) {
  // The face may be null, since CommonFaceOfEdges returns that for edges without a common face.
  std::vector<int> edges;
  if (face == MX_ENTITY_null || ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none ||
      edges.size() != 2) {
    return false;
  }
  MX_BODY_t body = MX_ENTITY_null;
  MX_BODY_type_t type = kNoBodyType;
  if (ToMXApi::Face::AskBody(face, body) != MX_ERROR_none || body == MX_ENTITY_null ||
      ToMXApi::Body::AskType(body, type) != MX_ERROR_none) {
    // A failed lookup ends as a type that is not a sheet, so a face without a body never takes the
    // deletion shortcut.
    type = kNoBodyType;
  }
  return type == MX_BODY_type_sheet && MXCall::FaceHasEdgeOfType3701(face);
}

// Needs a mark of its own because MergeEdgesAtVertices calls it before setting the one that guards
// the ordinary merge.
int DeleteSheetFaceBetween(MX_FACE_t face, int version) {
  ScopedMark mark;
  const int code = ToMXApi::Face::DeleteFromBody(
      face, {.allowDisconnected = false, .lastFaceToo = DeletesLastFaceOfGeneralBody(version)});
  if (code == MX_ERROR_none) return MergeCode::kMerged;
  // The kernel may report a failure after the face has gone.
  mark.RollBack();
  return MergeCode::kFailed;
}

// Collects the faces at the end vertices, not just those along the edges, because moving or
// merging a vertex touches all of them. An edge or vertex that can't be queried is skipped, and
// ring edges, having no vertices, contribute nothing.
std::vector<int> FacesAroundMerge(MX_EDGE_t first, MX_EDGE_t second) {
  std::vector<int> faces;
  for (const MX_EDGE_t edge : {first, second}) {
    ToMXApi::Edge::VertexPair ends{};
    if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none) continue;
    for (const MX_VERTEX_t vertex : ends) {
      std::vector<int> atVertex;
      if (vertex == MX_ENTITY_null ||
          ToMXApi::Vertex::AskFacesVector(vertex, atVertex) != MX_ERROR_none) {
        continue;
      }
      faces.insert(faces.end(), atVertex.begin(), atVertex.end());
    }
  }
  // Neighbouring vertices report the same faces, and without this a face would be checked several
  // times.
  UniqueInOrder(faces);
  return faces;
}

// Must follow the join, which is what changes the lists. Tags of deleted faces have to go, as the
// later check would otherwise be run on faces that no longer exist.
void UpdateFacesAroundMerge(std::vector<int>& faces) {
  const MergeChangeLists& lists = *CurrentMergeChangeLists();
  for (const MX_FACE_t face : lists.deletedFaces) EraseFromList(face, faces);
  faces.insert(faces.end(), lists.newFaces.begin(), lists.newFaces.end());
}

// The knit of two laminar edges; the second goes.
int ApplyKnitPattern(MX_EDGE_t first, MX_EDGE_t second, bool allowCommonFace) {
  // One shared vertex together with a common face means that the edges are neighbours on that
  // face, which is knitted only on request. With no shared vertex or with two, the common face is
  // not looked at.
  const int shared = SharedVertexCount(first, second);
  if (shared == 1 && !allowCommonFace && CommonFaceOfEdges(first, second) != MX_ENTITY_null)
    return MergeCode::kLaminarShareFace;
  // The count compares every end with every end, so two edges closed at the same vertex give 4 and
  // are refused here.
  if (shared >= 3) return MergeCode::kTooMuchShared;
  if (ToMXApi::Edge::ApplyKnitPattern(first, second) != MX_ERROR_none) return MergeCode::kFailed;
  RecordDeletedEdge(second);
  return MergeCode::kMerged;
}

// Handles the pairs 1 and 1, 1 and 2, and 2 and 2. An edge with no face or with more than two is
// refused, and `allowCommonFace` matters only to the knit.
int JoinByFaceCounts(MX_EDGE_t first, MX_EDGE_t second, bool allowCommonFace) {
  int firstCount = 0;
  int secondCount = 0;
  ToMXApi::Edge::CountFaces(first, firstCount);
  ToMXApi::Edge::CountFaces(second, secondCount);
  if (firstCount == 1 && secondCount == 1) return ApplyKnitPattern(first, second, allowCommonFace);
  if ((firstCount == 1 && secondCount == 2) || (firstCount == 2 && secondCount == 1))
    return MergeLaminarWithManifoldEdge(first, second);
  if (firstCount == 2 && secondCount == 2) return MergeManifoldEdges(first, second);
  return MergeCode::kUnsuitableFaceCounts;
}

// Edges that the join deleted count as done. The loop over new edges goes by index and reads the
// size afresh on each pass, because a repair may lengthen the vector and invalidate iterators or
// references into it. The bare `if (code)` tests rely on kMerged being zero.
int RepairMergedEdges(MX_EDGE_t first, MX_EDGE_t second, double tolerance, bool skipEdgeRepair,
                      int version, std::vector<TrackRecord>& trackList) {
  const auto repair = [&](MX_EDGE_t edge) {
    return ToMXApi::Common::EntityExists(edge)
               ? RepairEdgeAfterMerge(edge, tolerance, skipEdgeRepair, version, trackList)
               : MergeCode::kMerged;
  };
  if (const int code = repair(first)) return code;
  if (const int code = repair(second)) return code;
  // The repairs may make more new edges; each that is listed by then is repaired.
  for (std::size_t i = 0; i < CurrentMergeChangeLists()->newEdges.size(); ++i)
    if (const int code = repair(CurrentMergeChangeLists()->newEdges[i])) return code;
  return MergeCode::kMerged;
}

// Finding faults does not fail the merge: they are only reported in `faultList`, and the code is
// kFailed only when a check itself can't be carried out.
int CheckFacesAroundMerge(const std::vector<int>& faces, int version,
                          std::vector<FaultRecord>& faultList) {
  Existing existing = Existing::kClear;
  for (const MX_FACE_t face : faces) {
    if (ToMXApi::Face::CheckFaultsByVersion(face, faultList, existing) != MX_ERROR_none)
      return MergeCode::kFailed;
    // With three faces of which the second is faulty, the first two checks start from a cleared
    // list and the third adds to the second's faults. In earlier versions each check clears the
    // list again.
    if (!faultList.empty() && GathersFaultsOfEveryFace(version)) existing = Existing::kKeep;
  }
  return MergeCode::kMerged;
}

// The nearest point of a curve, within an interval, to a position.
struct Nearest {
  double distance = 0.0;
  MX_VECTOR_t position{};
  double param = 0.0;
};

// The search stays inside the interval, so a position beyond the end of the stretch yields a point
// within it and a larger distance. `nearest` is left alone on failure.
bool FindNearest(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const MX_VECTOR_t& position,
                 Nearest& nearest) {
  MX_RANGE_record_t record{};
  if (ToMXApi::Curve::MakeWireBodyClosest(curve, interval, position, record) != MX_ERROR_none)
    return false;
  nearest = {record.distance, record.end.position, record.end.parameters[0]};
  return true;
}

// Nearly every optional clean-up is switched off, which limits the repair to the edge's errors
// within the caller's tolerance. Tracking is requested as returned data, which
// RepairEdgeAfterMerge converts and then frees.
MND_BODY_clean_o_t EdgeRepairOptions(double tolerance) {
  return {.o_t_version = kCleanOptionsLayout,
          .mnd_version = kCurrentBehaviour,
          .remove_small_edges = MX_LOGICAL_false,
          .min_length = 0.0,
          .tolerance = tolerance,
          .use_repair_tolerance = MX_LOGICAL_false,
          .repair_tolerance = kRepairTolerance,
          .remove_self_intersections = MX_LOGICAL_false,
          .self_int_repair = MND_BODY_clean_self_int_refit,
          .remove_discontinuity = MX_LOGICAL_false,
          .suppress_surf_modification = MX_LOGICAL_false,
          .preserve_nominal_geom = MX_LOGICAL_false,
          .angular_tolerance = kAngularTolerance,
          .clean_fa_fa_error = MX_LOGICAL_false,
          .simplify = MX_LOGICAL_false,
          .simplify_geometry_options = nullptr,
          .facet_quality_options = nullptr,
          .clean_to_blends = MND_BODY_clean_to_blends_no,
          .clean_nmnl_geom = MND_BODY_clean_nmnl_geom_no,
          .clean_copy = MND_ENTITY_copy_input_yes,
          .tracking_type = MND_clean_tracking_returned,
          .clean_report = MND_clean_report_no,
          .shared_pmark = MX_ENTITY_null,
          .thread_safety_policy = MND_thread_safety_chain};
}

}  // namespace

int MergeEdgesAtVertices(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                         std::vector<TrackRecord>& trackList, std::vector<FaultRecord>& faultList,
                         const EdgeMergeOptions& options) {
  // Has to live until the function returns, since the steps below dereference
  // CurrentMergeChangeLists() without testing it.
  const ScopedMergeChangeLists changes;
  const int version = BehaviourInEffect();

  if (const int code = CheckEdgePair(first, second)) return code;
  MX_INTERVAL_t firstOverlap{};
  MX_INTERVAL_t secondOverlap{};
  if (options.checkOverlap) {
    if (const int code = CheckEdgesCoincide(first, second, tolerance, firstOverlap, secondOverlap))
      return code;
  }
  // When the common face is such a sheet face, its deletion is the whole merge: trimming, edge
  // repair and face checks are all passed over, and the result of the deletion is returned as it
  // stands.
  if (const MX_FACE_t face = CommonFaceOfEdges(first, second); IsSheetFaceBetween(face))
    return DeleteSheetFaceBetween(face, version);
  // Refusing here, ahead of the mark, means that the model has not been touched yet. Without
  // `checkOverlap` the intervals are never filled in, so they must not be read.
  if (options.checkOverlap && !options.allowTrim &&
      !(EdgeIntervalMatches(first, firstOverlap, tolerance) &&
        EdgeIntervalMatches(second, secondOverlap, tolerance))) {
    return MergeCode::kOverlapNeedsTrim;
  }

  ScopedMark mark;
  // Gathered before any split or join, while both edges and their vertices still exist to be
  // asked.
  std::vector<int> faces = FacesAroundMerge(first, second);
  int code = MergeCode::kMerged;
  if (options.checkOverlap) {
    // Runs even without `allowTrim`, but then both intervals have already been found to match
    // within the tolerance, so nothing is split.
    code = TrimEdgeToInterval(first, firstOverlap, tolerance);
    if (code == MergeCode::kMerged) code = TrimEdgeToInterval(second, secondOverlap, tolerance);
  }
  if (code == MergeCode::kMerged) code = JoinByFaceCounts(first, second, options.allowCommonFace);
  if (code == MergeCode::kMerged) {
    // The order matters: the face list is brought up to date from the join's changes before the
    // repairs, and the faces are checked last so that the check sees the repaired geometry.
    UpdateFacesAroundMerge(faces);
    code = RepairMergedEdges(first, second, tolerance, options.skipEdgeRepair, version, trackList);
  }
  if (code == MergeCode::kMerged && options.checkFaces)
    code = CheckFacesAroundMerge(faces, version, faultList);

  // Every failure after the mark ends here, including faults left by an edge repair, so a merge is
  // either completed or undone as a whole.
  if (code != MergeCode::kMerged) {
    if (mark.Exists()) {
      DebugTrace("Failed to merge edges... Rolling back.... \n");
      mark.RollBack();
    }
    return code;
  }
  // Appended only now, so that a merge that was rolled back leaves no merge records behind.
  AppendMergeTrackRecords(trackList);
  return MergeCode::kMerged;
}

// Comes first among the checks, so the later steps can count on two distinct, existing tags.
int CheckEdgePair(MX_EDGE_t first, MX_EDGE_t second) {
  if (first == second) return MergeCode::kSameEdge;
  if (!ToMXApi::Common::EntityExists(first) || !ToMXApi::Common::EntityExists(second))
    return MergeCode::kNotAnEntity;
  bool firstType = false;
  bool secondType = false;
  IsFinsType3650(first, firstType);
  IsFinsType3650(second, secondType);
  return firstType == secondType ? MergeCode::kMerged : MergeCode::kMixedFinsTypes;
}

// Both intervals start as the full extents of the edges and may then be narrowed. The distance
// test comes last and applies whether or not they were.
int CheckEdgesCoincide(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                       MX_INTERVAL_t& firstInterval, MX_INTERVAL_t& secondInterval) {
  const bool intervalsFound = ToMXApi::Edge::FindInterval(first, firstInterval) == MX_ERROR_none &&
                              ToMXApi::Edge::FindInterval(second, secondInterval) == MX_ERROR_none;
  MX_CURVE_t curve = MX_ENTITY_null;
  // Tested before `intervalsFound`, so an edge without a curve is reported as kNoCurve even if its
  // interval could not be found either.
  if (ToMXApi::Edge::AskOrientedCurve(first, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
      ToMXApi::Edge::AskOrientedCurve(second, curve) != MX_ERROR_none || curve == MX_ENTITY_null) {
    return MergeCode::kNoCurve;
  }
  bool firstType = false;
  if (!intervalsFound || !IsFinsType3650(first, firstType)) return MergeCode::kFailed;
  bool secondType = false;
  // Unless both edges are of this type, the full intervals stand, and the later trimming finds
  // nothing to cut.
  if (firstType && IsFinsType3650(second, secondType) && secondType) {
    if (const int code = OverlapIntervals(first, second, tolerance, firstInterval, secondInterval))
      return code;
  }
  double deviation = 0.0;
  if (ToMXApi::Edge::FindEdgeDeviation(first, second, deviation, /*relative=*/false,
                                       kDeviationTolerance) != MX_ERROR_none) {
    return MergeCode::kNotWithinTolerance;
  }
  // The deviation must stay below the tolerance by more than kParamResolution; one exactly equal
  // to the tolerance is refused.
  return tolerance - deviation > kParamResolution ? MergeCode::kMerged
                                                  : MergeCode::kNotWithinTolerance;
}

// Projects the ends of each edge onto the other and takes the stretch between the projections.
// Take a first edge over 0 to 10 and a second over 4 to 14 on one line with equal parameters: the
// second's ends land on the first at 4 and 10, the first's ends land on the second at 4 and 10,
// and both intervals become 4 to 10. The intervals are changed only on that last path.
int OverlapIntervals(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                     MX_INTERVAL_t& firstInterval, MX_INTERVAL_t& secondInterval) {
  MX_CURVE_t c1 = MX_ENTITY_null;
  MX_CURVE_t c2 = MX_ENTITY_null;
  MX_VECTOR_t p0{}, p1{}, q0{}, q1{};
  // r0 and r1 lie on the second edge, nearest to the first edge's ends; s0 and s1 lie on the
  // first, nearest to the second's ends. Their parameters belong to those respective curves.
  Nearest r0, r1, s0, s1;
  if (ToMXApi::Edge::AskOrientedCurve(first, c1) != MX_ERROR_none ||
      ToMXApi::Edge::AskOrientedCurve(second, c2) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(c1, firstInterval.low, p0) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(c1, firstInterval.high, p1) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(c2, secondInterval.low, q0) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(c2, secondInterval.high, q1) != MX_ERROR_none ||
      !FindNearest(c2, secondInterval, p0, r0) || !FindNearest(c2, secondInterval, p1, r1) ||
      !FindNearest(c1, firstInterval, q0, s0) || !FindNearest(c1, firstInterval, q1, s1)) {
    return MergeCode::kFailed;
  }
  const double toleranceSquared = tolerance * tolerance;
  const auto near = [toleranceSquared](const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
    return DistanceSquared(a, b) < toleranceSquared;
  };
  // Whether an end of the first edge and its nearest point both lie on an end of the second.
  const auto endsMatch = [&](const MX_VECTOR_t& end, const Nearest& onSecond) {
    return onSecond.distance < tolerance && ((near(end, q0) && near(onSecond.position, q0)) ||
                                             (near(end, q1) && near(onSecond.position, q1)));
  };
  // The edges already end together, so the full intervals are kept as they are.
  if (endsMatch(p0, r0) && endsMatch(p1, r1)) return MergeCode::kMerged;

  const auto within = [tolerance](const Nearest& nearest) { return nearest.distance < tolerance; };
  // Whether the ends of one edge that reach the other edge bound an overlap with it.
  const auto bounded = [&](const Nearest& own0, const Nearest& own1, const Nearest& other0,
                           const Nearest& other1, double middle) {
    // `low` and `high` say which end of the overlap is already accounted for; the return then asks
    // for a different one. With the other edge over 0 to 10, an own start landing at 2 settles the
    // low end, leaving the own end or the other's high end to settle the rest. Landing at 8, it
    // would need the own end or the other's low end.
    bool low = false;
    bool high = false;
    if (within(own0)) {
      low = own0.param < middle;
      high = !low;
    } else if (within(other0)) {
      low = true;
    } else if (within(other1)) {
      high = true;
    } else {
      return false;
    }
    return within(own1) || (within(other0) && !low) || (within(other1) && !high);
  };
  // Each middle comes from the edge that the `own` projections lie on, because `own0.param` is
  // compared with it.
  if (!bounded(r0, r1, s0, s1, (secondInterval.low + secondInterval.high) / 2) ||
      !bounded(s0, s1, r0, r1, (firstInterval.low + firstInterval.high) / 2)) {
    return MergeCode::kNotWithinTolerance;
  }
  // Equal parameters would make an overlap of no length, as when the edges merely touch.
  if (s0.param == s1.param || r0.param == r1.param) return MergeCode::kNotWithinTolerance;
  // Sorted because the edges may run in opposite directions, in which case s0 lies above s1.
  firstInterval = {std::min(s0.param, s1.param), std::max(s0.param, s1.param)};
  secondInterval = {std::min(r0.param, r1.param), std::max(r0.param, r1.param)};
  return MergeCode::kMerged;
}

// Compares curve parameters, not points in space, and counts a difference equal to the tolerance
// as a match. An interval that can't be found is no match.
bool EdgeIntervalMatches(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double tolerance) {
  MX_INTERVAL_t own{};
  if (ToMXApi::Edge::FindInterval(edge, own) != MX_ERROR_none) return false;
  return std::abs(interval.low - own.low) <= tolerance &&
         std::abs(interval.high - own.high) <= tolerance;
}

// `edge` keeps the middle part through both splits, so the same tag serves for the second. With an
// own interval of 0 to 10, a target of 2 to 10 and a tolerance of 0.01, only the split at 2 takes
// place.
int TrimEdgeToInterval(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double tolerance) {
  MX_INTERVAL_t own{};
  if (ToMXApi::Edge::FindInterval(edge, own) != MX_ERROR_none) return MergeCode::kFailed;
  int code = MergeCode::kMerged;
  if (interval.low > own.low + tolerance) code = SplitEdgeAtParameter(edge, interval.low, false);
  if (code == MergeCode::kMerged && interval.high < own.high - tolerance)
    code = SplitEdgeAtParameter(edge, interval.high, true);
  return code;
}

// Splits topologically first, then gives the new vertex its point and the new edge its curve. A
// failure after the split leaves the edge divided, so the caller needs a mark to return to, as
// MergeEdgesAtVertices has.
int SplitEdgeAtParameter(MX_EDGE_t edge, double param, bool atEnd) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  MX_VECTOR_t position{};
  ScopedEntity point;
  if (ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(curve, param, position) != MX_ERROR_none ||
      ToMXApi::Common::CreatePointAt(position, point.Out()) != MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  // The side for the new edge is chosen relative to the curve's direction, so it flips for an edge
  // that runs against its curve.
  const bool runsWithCurve = sense != MX_LOGICAL_false;
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (ToMXApi::Edge::EulerSplit(edge, atEnd ? runsWithCurve : !runsWithCurve, newVertex, newEdge) !=
      MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  if (newEdge != MX_ENTITY_null) RecordNewEdge(newEdge, edge);
  if (ToMXApi::Vertex::ReplacePoint(newVertex, point.Get()) != MX_ERROR_none)
    return MergeCode::kFailed;
  // The vertex now uses the point, so the guard must let go of it; until here the guard still
  // owned it on every failure.
  point.Release();
  // The new edge gets its own copy of the curve, and the guard gives that up only once it has been
  // attached.
  ScopedGeomTag copy;
  if (ToMXApi::Common::CopyEntity(curve, copy.Out()) != MX_ERROR_none ||
      ToMXApi::Edge::ReverseAndReattach(newEdge, copy.Get(), /*keepDirection=*/true) !=
          MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  copy.Release();
  return MergeCode::kMerged;
}

int RepairEdgeAfterMerge(MX_EDGE_t edge, double tolerance, bool skipEdgeRepair, int version,
                         std::vector<TrackRecord>& trackList) {
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) return MergeCode::kFailed;
  // A ring edge has no vertex to set.
  if (start != MX_ENTITY_null) {
    // From 33.0.0 a precision of 1e-8 is raised to 5e-8, set first as 5.005e-8 and then as 5e-8,
    // while one of 1e-5 keeps its value.
    double precision = 0.0;
    ToMXApi::Vertex::AskPrecision(start, precision);
    if (FloorsMergedVertexPrecision(version))
      precision = std::max(precision, kMergedVertexPrecision);
    // Setting a different value first makes the kernel take the second one afresh.
    if (ToMXApi::Vertex::SetPrecision(start, kPrecisionNudge * precision) != MX_ERROR_none ||
        ToMXApi::Vertex::SetPrecision(start, precision) != MX_ERROR_none) {
      return MergeCode::kFailed;
    }
  }
  if (skipEdgeRepair) return MergeCode::kMerged;

  MX_BODY_t body = MX_ENTITY_null;
  const int bodyCode = ToMXApi::Edge::AskBody(edge, body);
  const MND_BODY_clean_o_t options = EdgeRepairOptions(tolerance);
  // The remover is given pointers to `options`, `kernelTracking` and `sets`, so all three are
  // declared outside its block and outlive it. Its faults are copied into a flag before it is
  // destroyed.
  TrackedEntitySets sets(version);
  std::vector<MX_TOPOL_track_r_t> kernelTracking;
  int code = MergeCode::kFailed;
  bool faultsLeft = false;
  {
    RemoveEdgeErrors remover(edge, &options, version, &kernelTracking, &sets);
    remover.Run();
    code = remover.RepairEdge() ? MergeCode::kMerged : MergeCode::kFailed;
    faultsLeft = !remover.leftFaults.empty();
  }
  bool converted = true;
  // Once one conversion or release has failed, the remaining results are no longer converted, but
  // each is still freed.
  for (MX_TOPOL_track_r_t& tracking : kernelTracking) {
    if (converted && bodyCode == MX_ERROR_none) {
      const std::vector<TrackRecord> records = ConvertKernelTracking(tracking);
      AppendTrackRecords(trackList, records);
    } else {
      converted = false;
    }
    if (ToMXApi::Common::FreeTrackResult(tracking) != MX_ERROR_none) converted = false;
  }
  // Lost tracking outranks everything else, and faults that remain outrank the remover's own
  // result.
  if (!converted) return MergeCode::kFailed;
  return faultsLeft ? MergeCode::kFaultsLeft : code;
}

}  // namespace mendrix
