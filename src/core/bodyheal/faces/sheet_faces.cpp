// A face of a sheet whose edges are wrongly ordered at a vertex (fault 13824), the replacement of
// the remover's body, and the tracking of the faces that repairs put in place of a face.

#include <array>
#include <set>

#include <vormel/face_geometry.h>

#include "api/group_manager.h"
#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/fit/quad_corners.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/tightening/edge_deletion.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/body/manifold.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deletion.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"

namespace mendrix {

namespace {

// The classes whose groups a change of a sheet face keeps.
const std::set<MX_CLASS_t> kGroupedClasses = {MX_CLASS_face, 2003, MX_CLASS_edge, 2002};

constexpr int kFlapSamples = 20;
// A flap is removed when a quadrilateral follows it within this many tolerances.
constexpr double kFlapQuadFactor = 5.0;
constexpr std::size_t kFlapVertexEdges = 4;

bool RepairsTwoOuterLoops(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }
bool DeletesFreeEdges(int version) { return IsVersionAtLeast(version, Release(38, 0, 5)); }
bool DeletesRefusedFreeEdgesByEuler(int version) {
  return IsVersionAtLeast(version, Release(38, 1, 1));
}
bool RemovesFlaps(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

// The fins from `start` along the loop up to, not including, `stop`; false when the walk comes
// back to its start first.
bool FinsUpTo(MX_FIN_t start, MX_FIN_t stop, std::vector<int>& chain) {
  chain.clear();
  MX_FIN_t fin = start;
  do {
    chain.push_back(fin);
    if (ToMXApi::Fin::AskNextInLoop(fin, fin) != MX_ERROR_none) return false;
    if (fin == stop) return true;
  } while (fin != start);
  return false;
}

}  // namespace

bool RemoveFaceErrors::CleanSheetFaces() {
  int faceCount = 0;
  if (ToMXApi::Body::CountFaces(body_, faceCount) != MX_ERROR_none) return false;
  if (faceCount == 1) return CleanSingleFaceSheet();

  int faults = 0;
  std::vector<int> loops;
  if (ToMXApi::Face::CountFaults(face_, faults) == MX_ERROR_none && faults > 0 &&
      ToMXApi::Face::AskLoopsVector(face_, loops) == MX_ERROR_none) {
    int inner = 0;
    int outer = 0;
    for (const MX_LOOP_t loop : loops) {
      int type = 0;
      if (ToMXApi::Loop::AskType(loop, type) != MX_ERROR_none) return false;
      if (type == MX_LOOP_type_inner) ++inner;
      if (type == MX_LOOP_type_outer) ++outer;
    }
    if (inner == 1 || (outer > 1 && RepairsTwoOuterLoops(version_))) return RepairFaceGeometry();
    // A face with faults but neither pattern has nothing done to it, which is no repair.
    return false;
  }

  bool freeEdgesGone = false;
  if (RemoveFreeEdges(freeEdgesGone) && freeEdgesGone) return true;
  if (!RemovesFlaps(version_)) return true;
  return RemoveHangingFlap();
}

bool RemoveFaceErrors::CleanSingleFaceSheet() {
  const MX_FACE_t oldFace = face_;
  ScopedMark mark;
  MND_GroupManager groups(face_, kGroupedClasses);
  SheetFaceCleaner cleaner(face_, options_->tolerance, version_, 0);
  cleaner.SetTracking(true);
  if (!cleaner.Clean(options_->tolerance)) {
    mark.RollBack();
    return false;
  }
  std::vector<TrackRecord> tracks = cleaner.GetTrackRecords();
  SplitManifold(cleaner.ResultBody(), &groups, &tracks);
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body_, faces) == MX_ERROR_none && !faces.empty()) {
    face_ = faces.front();
  }
  TrackNewEntities(oldFace, faces);
  return true;
}

// The free edges of the face that have two vertices and no fin or two fins: merged, or deleted.
// `done` tells whether the result stands; otherwise the flap road follows.
bool RemoveFaceErrors::RemoveFreeEdges(bool& done) {
  done = false;
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face_, edges) != MX_ERROR_none || edges.size() < 2) {
    return true;
  }
  std::vector<int> collected;
  for (const MX_EDGE_t edge : edges) {
    std::set<int> faces;
    MX_EDGE_type_t type{};
    if (ToMXApi::Edge::AskFacesSet(edge, faces) != MX_ERROR_none || faces.size() >= 2 ||
        ToMXApi::Edge::AskType(edge, type) != MX_ERROR_none) {
      continue;
    }
    if (type.ends == MX_EDGE_ends_open &&
        (type.fins == MX_EDGE_fins_wire || type.fins == MX_EDGE_fins_manifold)) {
      collected.push_back(edge);
    }
  }
  if (collected.empty()) return true;
  if (!DeletesFreeEdges(version_)) {
    for (const MX_EDGE_t edge : collected) {
      ToMXApi::Edge::MergeVerticesOf(edge, true, {.fixPrecisions = true});
    }
    done = true;
    return true;
  }
  bool all = true;
  for (const MX_EDGE_t edge : collected) {
    if (ToMXApi::Edge::DeleteGuarded(edge, true) == MX_ERROR_none) continue;
    if (DeletesRefusedFreeEdgesByEuler(version_) && DeleteEdge(edge, {.withMark = true})) continue;
    all = false;
  }
  done = all;
  return true;
}

// A boundary chain that hangs from the one vertex of the face with four of its edges, and that is
// nearly a quadrilateral, is deleted.
bool RemoveFaceErrors::RemoveHangingFlap() {
  const double tolerance = options_->use_repair_tolerance
                               ? std::max(options_->repair_tolerance, options_->tolerance)
                               : options_->tolerance;
  std::vector<int> vertices;
  if (ToMXApi::Face::AskVerticesVector(face_, vertices) != MX_ERROR_none) return false;
  MX_VERTEX_t candidate = MX_ENTITY_null;
  for (const MX_VERTEX_t vertex : vertices) {
    std::vector<int> edges;
    if (ToMXApi::Vertex::AskEdgesOnFace(vertex, face_, edges) != MX_ERROR_none) return false;
    if (edges.size() <= 2) continue;
    if (edges.size() != kFlapVertexEdges || candidate != MX_ENTITY_null) return false;
    candidate = vertex;
  }
  if (candidate == MX_ENTITY_null) return false;
  std::vector<int> arriving;
  std::vector<int> leaving;
  if (ToMXApi::Vertex::AskFinsOnFaceBySense(candidate, face_, arriving, leaving) != MX_ERROR_none ||
      arriving.size() != 2 || leaving.size() != 2) {
    return false;
  }
  std::array<std::vector<int>, 2> chains;
  if (!FinsUpTo(arriving[0], arriving[1], chains[0]) ||
      !FinsUpTo(arriving[1], arriving[0], chains[1])) {
    return false;
  }
  int oneSided = -1;
  for (int i = 0; i < 2; ++i) {
    std::set<int> chainVertices;
    std::set<int> faces;
    if (ToMXApi::Fin::AskVerticesSet(chains[i], chainVertices) != MX_ERROR_none) return false;
    chainVertices.erase(candidate);
    if (ToMXApi::Vertex::AskFacesOfVerticesSet(chainVertices, faces) != MX_ERROR_none) {
      return false;
    }
    if (faces.size() == 1) {
      if (oneSided >= 0) return false;
      oneSided = i;
    }
  }
  if (oneSided < 0) return false;
  std::vector<MX_VECTOR_t> points;
  std::array<MX_VECTOR_t, 4> corners{};
  double deviation = 0.0;
  if (!SampleLoopFinsEvenly(chains[oneSided], kFlapSamples, points) ||
      !FitQuadCorners(points, corners, deviation, 0) ||
      !(deviation < kFlapQuadFactor * tolerance)) {
    return false;
  }
  std::vector<int> edges;
  return ToMXApi::Fin::AskEdgesVector(chains[oneSided], edges) == MX_ERROR_none &&
         ToMXApi::Edge::DeleteEdgesGuarded(edges, true) == MX_ERROR_none;
}

void RemoveFaceErrors::SplitManifold(int newBody, MND_GroupManager* groups,
                                     std::vector<TrackRecord>* tracks) {
  const std::vector<TrackRecord> none;
  const std::vector<TrackRecord>& records = tracks != nullptr ? *tracks : none;
  if (options_->clean_copy == MND_ENTITY_copy_input_no && groups != nullptr &&
      ToMXApi::Body::MakeManifoldBodies(body_, newBody, *groups, records) == MX_ERROR_none) {
    return;
  }
  if (newBody != body_) {
    ToMXApi::Common::DeleteEntity(body_);
    body_ = newBody;
  } else if (groups != nullptr) {
    groups->UpdateFromTracks(records);
  }
}

void RemoveFaceErrors::TrackNewEntities(int oldFace, const std::vector<int>& newEntities) {
  const int old[] = {oldFace};
  AddTrackedEntities(old);
  PurgeDeletedTrackedEntities();
  AddTrackedEntities(newEntities);
  if (options_->tracking_type == MND_clean_tracking_report) {
    GetCurrentTrackList().Append(
        TrackRecord({oldFace}, {MX_CLASS_face}, TrackType::kMadeFromFace, newEntities));
  }
}

}  // namespace mendrix
