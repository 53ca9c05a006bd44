/*
 * Drives the repair of a faulty face: it finds the face from the fault record, tries to clear the
 * fault, then looks again at that face and at faces split off it, for a bounded number of passes.
 * RepairFaces keeps the queue and the marks; RepairFaultOnce classifies the fins, lets one fin
 * repair choose an action and hands that to RepairLoops. Both work through the members fault and
 * face, so Init must follow a change of fault before face is read. Faces carry a sense relative to
 * the start face, which decides at the end whether RegroupFaceLoops moves loops between them.
 * Several steps run only from a given release on.
 */
#include "core/bodyheal/repairbody/repair_body.h"

#include <algorithm>
#include <cmath>

#include <vormel/topology.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/body/regions.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/precision.h"
#include "kernel/face/checks.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Bounds the work when repairs keep bringing up new faults; faces still queued after the last pass
// count as failed.
constexpr int kMostPasses = 200;
constexpr double kTighteningReach = 1e-6;  // beyond an edge's precision, from the fault point
constexpr PrecisionTightening kFaultPointTightening{.factor = 3.0, .leastPrecision = 1e-7};
constexpr double kAcceptedVertexGap = 1e-4;
// A face of size 0.01 is refused once a vertex gap exceeds 0.1.
constexpr double kGapToFaceSize = 10.0;
// With a shortest edge of 0.6 at the vertex, a gap above 0.48 refuses the face.
constexpr double kGapToEdgeLength = 0.8;
constexpr int kFaceSizeSamples = 19;  // intervals: twenty points per edge
constexpr int kEdgeLengthPoints = 20;
// Start value of the search for the shortest edge. If no edge could be measured it stays, and the
// limit becomes 0.8 * 10000 = 8000.
constexpr double kNoEdgeLength = 10000.0;

bool TightensAtFaultPoint(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool VetoesBadGeometry(int version) { return IsVersionAtLeast(version, Release(36, 1, 5)); }
bool RegroupsLoops(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
bool MeasuresGapExactly(int version) { return IsVersionAtLeast(version, Release(37, 0, 7)); }

// Lowers the precisions of the face's edges that pass near the fault point; whether any changed.
bool TightenEdgesNearPoint(MX_FACE_t face, const MX_VECTOR_t& point, int version) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  bool anyChanged = false;
  for (const int edge : edges) {
    double precision = 0.0;
    if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) continue;
    // Only the status of the range call counts, nearest is not read. An edge of precision 1e-5 is
    // searched within 1.1e-5 of the point.
    MX_RANGE_record_t nearest{};
    if (ToMXApi::Topol::RangeVector(edge, point, nearest, precision + kTighteningReach) !=
        MX_ERROR_none)
      continue;
    bool changed = false;
    TightenEdgePrecision(edge, version, kFaultPointTightening, {}, &changed);
    anyChanged = anyChanged || changed;
  }
  return anyChanged;
}

// Twice the half-diagonal of a box round points along the face's edges; false when it cannot be
// measured, or when an edge could not be sampled.
bool MeasureFaceSize(MX_FACE_t face, double& size) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  std::vector<MX_VECTOR_t> points;
  bool allSampled = true;
  for (const int edge : edges) {
    std::vector<MX_VECTOR_t> samples;
    if (!SampleEdgeCurve(edge, kFaceSizeSamples, samples)) {
      // The remaining edges are still sampled, so size may be written although the result is
      // false.
      allSampled = false;
      continue;
    }
    points.insert(points.end(), samples.begin(), samples.end());
  }
  VHL_NonAlignedBox box;
  if (!box.Fit(points)) return false;
  const auto& h = box.halfExtents;
  // Half extents of 3, 4 and 12 give a half-diagonal of 13 and a size of 26.
  size = 2.0 * std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  return allSampled;
}

}  // namespace

// Members are initialised in the order the class declares them, and repair_tolerance reads
// use_repair_tolerance, so that flag must stay declared before it. Init runs in the body, when
// fault is already set.
KW_RepairBody::KW_RepairBody(int behaviourVersion, const FaultRecord& faultRecord,
                             const MND_BODY_clean_o_t& options, TrackedEntitySets* sets)
    : fault(faultRecord),
      tolerance(options.tolerance),
      use_repair_tolerance(options.use_repair_tolerance != MX_LOGICAL_false),
      repair_tolerance(use_repair_tolerance ? options.repair_tolerance : options.tolerance),
      preserve_nominal_geom(options.preserve_nominal_geom != MX_LOGICAL_false),
      trackedSets(sets),
      version(behaviourVersion) {
  Init();
}

bool KW_RepairBody::From(int release) const { return IsVersionAtLeast(version, release); }

// The second entity is tried only when the first no longer exists, not when the first is of a
// class that leads to no face. Face is reset first, so a record that yields none leaves it null
// rather than at the face of the previous fault.
void KW_RepairBody::Init() {
  face = MX_ENTITY_null;
  MX_ENTITY_t entity = MX_ENTITY_null;
  if (ToMXApi::Common::EntityExists(fault.entity1)) {
    entity = fault.entity1;
  } else if (ToMXApi::Common::EntityExists(fault.entity2)) {
    entity = fault.entity2;
  } else {
    return;
  }
  MX_CLASS_t entityClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return;
  MX_FACE_t found = MX_ENTITY_null;
  switch (entityClass) {
    case MX_CLASS_loop:
      if (ToMXApi::Loop::AskFace(entity, found) == MX_ERROR_none) face = found;
      break;
    case MX_CLASS_fin:
      if (ToMXApi::Fin::AskFace(entity, found) == MX_ERROR_none) face = found;
      break;
    case MX_CLASS_face: face = entity; break;
    default: break;
  }
}

// Works in passes over a set of faces. A face without a fault goes to repaired; one with a fault
// gets a single repair attempt, and on success it and any new face are queued for the next pass.
// Without a start face the result is true and both sets are empty.
bool KW_RepairBody::RepairFaces(std::set<int>& repaired, std::set<int>& failed) {
  repaired.clear();
  failed.clear();
  const MX_FACE_t startFace = face;
  if (startFace == MX_ENTITY_null) return true;
  // Comes before the first mark and before the first edit, so a refusal has nothing to undo.
  if (VetoesBadGeometry(version) && CheckFaultGeometry(startFace)) return false;

  std::set<int> current{startFace};
  // Sense of each face against the start face: 1 for the same, -1 for reversed.
  std::map<int, int> senses{{startFace, 1}};
  ScopedMark outer;
  bool result = true;

  // Tightening alone may clear the fault. Then the start face is done and the passes have nothing
  // to do; if the fault remains, or the check itself fails, the tightened precisions are undone
  // and the passes start from the face as it was.
  if (TightensAtFaultPoint(version) && TightenEdgesNearPoint(startFace, fault.point, version)) {
    bool found = true;
    if (ToMXApi::Face::FindFault13804(startFace, found) == MX_ERROR_none && !found) {
      repaired.insert(startFace);
      current.clear();
    } else {
      outer.RollBack();
    }
  }

  for (int pass = 0; !current.empty() && pass < kMostPasses; ++pass) {
    std::set<int> next;
    bool stopped = false;
    for (const int f : current) {
      senses.try_emplace(f, 1);
      bool found = false;
      FaultRecord record;
      if (ToMXApi::Face::FindFault13804(f, found, &record) != MX_ERROR_none) {
        failed.insert(f);
        continue;
      }
      if (!found) {
        repaired.insert(f);
        continue;
      }
      // The repair works on the members, not on f, so the fresh record must be stored and face
      // found again from it before the attempt.
      fault = record;
      Init();
      ScopedMark attempt;
      // Without a mark a failed attempt could not be undone, so the run ends and reports false.
      if (!attempt.Exists()) {
        failed.insert(f);
        result = false;
        stopped = true;
        break;
      }
      std::map<int, int> newFaces;
      if (RepairFaultOnce(next, newFaces) == 0) {
        // Senses multiply along the chain of splits: a face reversed against one of sense -1 gets
        // -1 * -1 = 1, the sense of the start face again.
        for (const auto& [made, sense] : newFaces) senses[made] = sense * senses[f];
      } else {
        // RepairFaultOnce adds to next only once its loop repair has succeeded, so an attempt
        // undone here has queued nothing.
        attempt.RollBack();
        failed.insert(f);
      }
    }
    current = std::move(next);
    if (stopped) break;
  }
  // Normally empty here; holds faces only when the pass limit was reached or the run stopped
  // early.
  failed.insert(current.begin(), current.end());

  // Fewer than two senses means that no face was split off, so there is nothing to regroup. Failed
  // faces take no part.
  if (RegroupsLoops(version) && senses.size() >= 2) {
    std::vector<int> senseOne, senseOther;
    for (const auto& [f, sense] : senses) {
      if (failed.contains(f)) continue;
      (sense == 1 ? senseOne : senseOther).push_back(f);
    }
    if (!senseOne.empty() && !senseOther.empty() && !RegroupFaceLoops(senseOne, senseOther)) {
      // This undoes the splits as well, so the faces in repaired may no longer exist and the set
      // must be emptied. The return value stays as it was; the caller learns of this through
      // failed.
      outer.RollBack();
      repaired.clear();
      failed.insert(startFace);
    }
  }
  return result;
}

// Failure is reported before next or newFaces is added to, which lets the caller roll back without
// cleaning up its queue.
int KW_RepairBody::RepairFaultOnce(std::set<int>& next, std::map<int, int>& newFaces) {
  newFaces.clear();
  FinRepairAction action;
  MX_FIN_t fin1 = MX_ENTITY_null, fin2 = MX_ENTITY_null;
  MX_VECTOR_t point{};
  bool adjacent = false, differentLoops = false, isolatedLoop = false;
  const bool classified =
      ClassifyBadFinPair(fin1, fin2, point, adjacent, differentLoops, isolatedLoop);
  MX_VERTEX_t vertexA = MX_ENTITY_null, vertexB = MX_ENTITY_null;
  // Tested only after the fin repair below has run: an action chosen for a pair that was not
  // classified, or whose vertices were not found, is dropped with result 1.
  bool mayGoOn = false;
  if (classified && !isolatedLoop) {
    mayGoOn = FindFaultVertices(fin1, fin2, adjacent, point, vertexA, vertexB);
  }
  if (isolatedLoop) {
    if (!CheckIsolatedLoopVertex(fin1, fin2, point, action)) return 1;
    mayGoOn = classified;
  } else {
    bool chosen = false;
    // Adjacent fins take precedence over fins of different loops; the last case is two fins of one
    // loop that are not adjacent.
    if (adjacent) {
      chosen = RepairCrossingFins(fin1, fin2, vertexA, vertexB, point, action);
    } else if (differentLoops) {
      chosen = RepairFinChain(fin1, fin2, vertexA, vertexB, point, action);
    } else {
      chosen = RepairFinChainSplit(fin1, fin2, vertexA, vertexB, point, action);
    }
    if (!chosen) return 1;
  }
  if (!mayGoOn) return 1;

  MX_FACE_t newFace = MX_ENTITY_null;
  bool reversed = false;
  if (const int r = RepairLoops(action, newFace, reversed)) return r;
  // The loop repair may have removed the face itself, so it is queued again only if it still
  // exists.
  if (ToMXApi::Common::EntityExists(face)) next.insert(face);
  if (newFace == MX_ENTITY_null) return 0;
  // Earlier releases queue the new face without this test.
  if (From(Release(30, 0, 0)) && !ToMXApi::Common::EntityExists(newFace)) return 0;
  newFaces[newFace] = reversed ? -1 : 1;
  next.insert(newFace);
  return 0;
}

// True means refuse. A measurement that fails also refuses the face, except that a failing fault
// check lets the repair go ahead.
bool KW_RepairBody::CheckFaultGeometry(MX_FACE_t checkedFace) {
  std::vector<FaultRecord> faults;
  if (ToMXApi::Face::CheckFaultsByVersion(checkedFace, faults) != MX_ERROR_none) return false;
  bool sizeKnown = false;
  double size = 0.0;
  bool bad = false;
  for (const FaultRecord& found : faults) {
    if (found.token != MX_FAULT_vertex_off_curve) continue;
    // The kernel names the edge first and the vertex second.
    const MX_VERTEX_t vertex = found.entity2;
    double gap = 0.0;
    if (VertexGapToEdgeCurves(vertex, gap, MeasuresGapExactly(version)) != 1) return true;
    if (gap < kAcceptedVertexGap) continue;
    // The face size is costly to sample and the same for all its faults, so it is measured once,
    // at the first gap that is not small enough to accept.
    if (!sizeKnown) {
      if (!MeasureFaceSize(checkedFace, size)) return true;
      sizeKnown = true;
    }
    if (gap > kGapToFaceSize * size) return true;
    if (MeasuresGapExactly(version)) {
      std::vector<int> edges;
      if (ToMXApi::Vertex::AskEdgesOnFace(vertex, checkedFace, edges) != MX_ERROR_none) {
        return true;
      }
      double shortest = kNoEdgeLength;
      for (const int edge : edges) {
        double length = 0.0;
        if (!EdgePolylineLength(edge, length, kEdgeLengthPoints)) {
          // The answer is now true whatever follows; the other edges and faults can only bring it
          // sooner.
          bad = true;
          continue;
        }
        shortest = std::min(shortest, length);
      }
      if (gap > kGapToEdgeLength * shortest) return true;
    }
  }
  return bad;
}

// A face of the other sense is placed by its first vertex alone. False makes the caller undo the
// whole repair, so having nothing to move must return true.
bool KW_RepairBody::RegroupFaceLoops(const std::vector<int>& senseOne,
                                     const std::vector<int>& senseOther) {
  std::map<int, std::vector<int>> guests;  // host -> faces whose loops it takes
  for (const int g : senseOther) {
    std::vector<int> vertices;
    MX_VECTOR_t position{};
    if (ToMXApi::Face::AskVerticesVector(g, vertices) != MX_ERROR_none || vertices.empty() ||
        ToMXApi::Vertex::AskPosition(vertices.front(), position) != MX_ERROR_none)
      continue;
    MX_FACE_t host = MX_ENTITY_null;
    bool skipped = false;
    for (const int f : senseOne) {
      MX_TOPOL_t holder = MX_ENTITY_null;
      if (ToMXApi::Face::ContainsVectors(f, position, holder, false) != MX_ERROR_none) {
        // A failed query leaves this face where it is, even if a host had already been found.
        skipped = true;
        break;
      }
      // The point must lie in the face itself; any other holder does not make it a host.
      if (holder != f) continue;
      if (host != MX_ENTITY_null) return false;  // inside two faces: no way to choose
      host = f;
    }
    if (!skipped && host != MX_ENTITY_null) guests[host].push_back(g);
  }
  if (guests.empty()) return true;

  MX_BODY_t body = MX_ENTITY_null;
  if (ToMXApi::Face::AskBody(senseOne.front(), body) != MX_ERROR_none) return false;
  ScopedMark mark;
  MX_BODY_type_t bodyType = MX_BODY_type_empty;
  // The body is a sheet only while loops move and faces go; its own type is set again as the last
  // step.
  if (ToMXApi::Body::AskType(body, bodyType) != MX_ERROR_none ||
      ToMXApi::Body::SetType(body, MX_BODY_type_sheet, false) != MX_ERROR_none)
    return false;

  std::vector<int> doomed;
  for (const auto& [host, faces] : guests) {
    for (const int g : faces) {
      // One mark per face, so a transfer that fails halfway is undone without losing those already
      // made.
      ScopedMark moved;
      MX_LOOP_t loop = MX_ENTITY_null;
      if (ToMXApi::Face::AskOnlyLoop(g, loop) != MX_ERROR_none) {
        doomed.push_back(g);
        continue;
      }
      MX_LOOP_t emptyLoop = MX_ENTITY_null;
      // The order matters: the empty loop stands in on g while its real loop goes to the host, and
      // is deleted after that. The first failing step stops the rest.
      if (ReapplyFaceSurf(g, version, true, true, true) &&
          ToMXApi::Face::EulerMakeLoop(g, emptyLoop) == MX_ERROR_none &&
          ToMXApi::Loop::EulerTransfer(loop, host) == MX_ERROR_none &&
          ToMXApi::Loop::EulerDeleteIsolated(emptyLoop) == MX_ERROR_none) {
        doomed.push_back(g);
      } else {
        moved.RollBack();
      }
    }
  }
  // If every transfer was undone, doomed is empty and the rollback also takes back the change to a
  // sheet.
  const bool done = !doomed.empty() && ToMXApi::Body::RepairShells(body) == MX_ERROR_none &&
                    ToMXApi::Face::DeleteFromSheet(doomed) == MX_ERROR_none &&
                    ToMXApi::Body::RepairShells(body) == MX_ERROR_none &&
                    ToMXApi::Body::SetType(body, bodyType, false) == MX_ERROR_none;
  if (!done) mark.RollBack();
  return done;
}

// The result tells whether the question could be answered, close holds the answer. The edge
// deviation is tried first; if that fails, the nearest points of the two edges decide. Only that
// second way sets nearerFin, so a null there does not mean that the edges are apart.
bool KW_RepairBody::AreFinEdgesClose(MX_FIN_t fin1, MX_FIN_t fin2, bool& close, double given,
                                     MX_FIN_t* nearerFin, double* distanceOut) {
  close = false;
  if (nearerFin) *nearerFin = MX_ENTITY_null;
  if (distanceOut) *distanceOut = ToMXApi::Edge::kUnknownDeviation;
  if (fin1 == fin2) {
    close = true;
    if (distanceOut) *distanceOut = 0.0;
    return true;
  }
  MX_EDGE_t edge1 = MX_ENTITY_null, edge2 = MX_ENTITY_null;
  double precision1 = 0.0, precision2 = 0.0;
  if (ToMXApi::Fin::AskEdge(fin1, edge1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(fin2, edge2) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(edge1, precision1) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(edge2, precision2) != MX_ERROR_none)
    return false;
  // Precisions of 1e-6 and 2e-6 allow 3e-6; a given tolerance of 1e-5 raises that to 1e-5, a
  // smaller one changes nothing.
  double threshold = precision1 + precision2;
  if (std::abs(given) >= kLinearResolution) threshold = std::max(threshold, given);

  double distance = 0.0;
  if (ToMXApi::Edge::FindEdgeDeviation(edge1, edge2, distance, From(Release(27, 1, 0)), 1.0) ==
      MX_ERROR_none) {
    close = distance - threshold < kLinearResolution;
    if (distanceOut) *distanceOut = distance;
    return true;
  }
  MX_RANGE_pair_record_t nearest{};
  if (ToMXApi::Topol::Range(edge1, edge2, nearest) != MX_ERROR_none) return true;
  const bool atAnEnd =
      nearest.ends[0].sub_entity != MX_ENTITY_null || nearest.ends[1].sub_entity != MX_ENTITY_null;
  // Nearest points inside both edges say nothing about how the edges run along each other, so the
  // edges count as not close and the distance stays unknown.
  if (!atAnEnd) return true;
  double fromFirst = 0.0, fromSecond = 0.0;
  // Each nearest point is measured against the other edge. If that fails, releases from 27.1 on
  // report that it cannot be told, earlier ones report not close.
  if (ToMXApi::Topol::RangeToPosition(edge1, nearest.ends[1].position, fromFirst) !=
          MX_ERROR_none ||
      ToMXApi::Topol::RangeToPosition(edge2, nearest.ends[0].position, fromSecond) != MX_ERROR_none)
    return !From(Release(27, 1, 0));
  MX_FIN_t nearer = fin2;
  distance = fromSecond;
  // The smaller distance wins, and a tie within the resolution goes to fin2. With 2e-6 from the
  // first edge and 5e-6 from the second, the distance is 2e-6 and the nearer fin is fin1.
  if (fromSecond - fromFirst > kLinearResolution) {
    distance = fromFirst;
    nearer = fin1;
  }
  close = distance - threshold < kLinearResolution;
  if (nearerFin) *nearerFin = nearer;
  if (distanceOut) *distanceOut = distance;
  return true;
}

// Precisions of 1e-6, 3e-6 and 2e-6 along three fins give a count of 3 and a maximum of 3e-6. On
// false the outputs hold only the part walked so far.
bool KW_RepairBody::CollectFinChain(MX_FIN_t fromFin, MX_FIN_t toFin, int& count, int& count3701,
                                    double& maxPrecision) {
  count = 0;
  count3701 = 0;
  maxPrecision = 0.0;
  MX_FIN_t fin = fromFin;
  while (true) {
    bool oneFin = false;
    MX_EDGE_t edge = MX_ENTITY_null;
    double precision = 0.0;
    if (ToMXApi::Fin::IsEdgeType3701(fin, oneFin) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
        ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none)
      return false;
    ++count;
    if (oneFin) ++count3701;
    maxPrecision = std::max(maxPrecision, precision);
    // Tested before stepping on, so equal ends give a chain of one fin and not a full turn.
    if (fin == toFin) return true;
    MX_FIN_t nextFin = MX_ENTITY_null;
    if (MX_FIN_ask_next_in_loop(fin, &nextFin) != MX_ERROR_none) return false;
    // Back at the start without meeting toFin: it is not in this loop, and the walk would never
    // end.
    if (nextFin == fromFin) return false;
    fin = nextFin;
  }
}

}  // namespace mendrix
