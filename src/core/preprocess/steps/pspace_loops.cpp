// Curves in parameter space for every face boundary: each edge that is not yet tolerant is given
// the tolerance as its precision, after the small faces and short edges that the kernel names in
// the way have been removed. A precision that leaves a face round the edge with a fault it did not
// have is undone, and the edge counts as failed, so that the larger tolerances and the
// reparameterisation of its faces can take it.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/rollback_handler.h"
#include "api/version.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/smallent/small_entities.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"
#include "kernel/fault_record.h"
#include "kernel/throwing/measures.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

// From this release an edge whose vertices lie close is given a smaller precision first.
constexpr int kTestsNearness = Release(38, 0, 0);
// Before this release every edge of a removed small face is passed over, whether it survived.
constexpr int kKeepsSurvivingEdges = Release(16, 0, 0);
// The smallest precision that a near edge is given.
constexpr double kLeastNearPrecision = 1e-8;
constexpr int kRetries = 2;

bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

bool Exists(int tag) {
  bool exists = false;
  return ToMXApi::Common::EntityExists(tag, exists) == MX_ERROR_none && exists;
}

// The faults of faces, by face, as last checked in this pass: a face is checked when an edge of it
// or at its vertices has its turn, and again after the turn. A face whose check fails is not
// judged.
using FaceFaults = std::map<int, std::set<MX_FAULT_t>>;

// The faces round an edge, its own and those at its vertices, which a new precision moves too.
struct Neighbourhood {
  std::set<int> vertices;
  std::set<int> faces;
  FaceFaults faults;
};

Neighbourhood FacesRound(int edge, FaceFaults& known, std::set<int>& unjudged) {
  Neighbourhood round;
  ToMXApi::Edge::AskFacesSet(edge, round.faces);
  ToMXApi::Edge::AskVerticesSet(edge, round.vertices);
  round.vertices.erase(MX_ENTITY_null);
  std::set<int> atVertices;
  if (ToMXApi::Vertex::AskFacesOfVerticesSet(round.vertices, atVertices) == MX_ERROR_none) {
    round.faces.insert(atVertices.begin(), atVertices.end());
  }
  for (const int face : round.faces) {
    if (unjudged.contains(face)) continue;
    auto found = known.find(face);
    if (found == known.end()) {
      std::vector<FaultRecord> faults;
      if (ToMXApi::Face::CheckFaultsByVersion(face, faults) != MX_ERROR_none) {
        unjudged.insert(face);
        continue;
      }
      found = known.emplace(face, std::set<MX_FAULT_t>{}).first;
      for (const FaultRecord& fault : faults) found->second.insert(fault.token);
    }
    round.faults.insert(*found);
  }
  return round;
}

// Whether a face round the edge, as it was before, now has a fault that it did not have then: the
// faces that are left of those, those at the vertices that are left, and the edge's own when it is
// still there. A face that is new counts with every fault; a check that fails counts as a fault.
// A fault of an edge whose own turn is still to come is not counted: a vertex that the new
// precision moved leaves its exact neighbours off their faces until they are made tolerant too.
// The faults found are put in `after`.
bool FacesGainedFaults(int edge, const Neighbourhood& before,
                       const std::function<bool(int)>& pending, FaceFaults& after) {
  std::set<int> faces;
  for (const int face : before.faces) {
    if (Exists(face)) faces.insert(face);
  }
  std::set<int> vertices;
  for (const int vertex : before.vertices) {
    if (Exists(vertex)) vertices.insert(vertex);
  }
  if (Exists(edge)) {
    std::set<int> own, ends;
    ToMXApi::Edge::AskFacesSet(edge, own);
    ToMXApi::Edge::AskVerticesSet(edge, ends);
    ends.erase(MX_ENTITY_null);
    faces.insert(own.begin(), own.end());
    vertices.insert(ends.begin(), ends.end());
  }
  std::set<int> atVertices;
  if (ToMXApi::Vertex::AskFacesOfVerticesSet(vertices, atVertices) == MX_ERROR_none) {
    faces.insert(atVertices.begin(), atVertices.end());
  }
  return std::ranges::any_of(faces, [&](int face) {
    const bool known = before.faces.contains(face);
    const auto earlier = before.faults.find(face);
    if (known && earlier == before.faults.end()) return false;
    std::vector<FaultRecord> faults;
    if (ToMXApi::Face::CheckFaultsByVersion(face, faults) != MX_ERROR_none) return true;
    auto& tokens = after[face];
    for (const FaultRecord& fault : faults) tokens.insert(fault.token);
    return std::ranges::any_of(faults, [&](const FaultRecord& fault) {
      if (fault.entity2 != MX_ENTITY_null && pending(fault.entity2)) return false;
      return !known || !earlier->second.contains(fault.token);
    });
  });
}

}  // namespace

bool VHL_PreProcessOperations::EnsurePspaceLoops(std::set<int>& failed, const std::set<int>* edges,
                                                 double tolerance) {
  const double t = tolerance > 0.0 ? tolerance : options->pspace_curve_tolerance;
  const MND_GEOM_ensure_continuity_o_t* continuity = options->ensure_continuity;
  const bool smooth =
      continuity != nullptr && (continuity->level == MND_GEOM_continuity_level_all ||
                                continuity->level == MND_GEOM_continuity_level_spcurves);
  std::set<int> all;
  if (edges == nullptr) {
    if (ToMXApi::Body::AskEdgesSet(body, all) != MX_ERROR_none) return false;
    edges = &all;
  }
  VHL_RollbackHandler* rollback = GetCurrentRollbackHandler();
  std::set<int> done;
  std::set<int> named;
  FaceFaults known;
  std::set<int> unjudged;
  for (const int edge : *edges) {
    if (done.contains(edge)) continue;
    bool tolerant = false;
    if (ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) {
      failed.insert(edge);
      continue;
    }
    if (tolerant) continue;
    MX_PMARK_t mark = 0;
    const bool marked = rollback != nullptr && rollback->MakePmark(mark);
    // What the edge's turn may undo: the faults round it, and the edges it found gone.
    const Neighbourhood before = marked ? FacesRound(edge, known, unjudged) : Neighbourhood{};
    const std::set<int> doneBefore = done;
    bool nearS = false, nearD = false;
    double separation = 0.0, distance = 0.0;
    if (IsAtLeast(version, kTestsNearness)) {
      nearS = MXCall::EdgeCheckVertexSeparation(edge, separation) && separation / 10.0 < t;
      if (EdgeEndVertexDistance(edge, distance) == MX_ERROR_none) {
        distance *= 0.5;
        nearD = distance / 10.0 < t;
      }
    }
    named.clear();
    int r = ToMXApi::Edge::SetPrecisionOrCollect(edge, t, named, smooth);
    const bool refused = r == MX_ERROR_short_edges_in_the_way;
    const std::set<int> firstNamed = named;
    for (int retries = 0; r == MX_ERROR_short_edges_in_the_way;) {
      for (const int entity : named) {
        if (done.contains(entity)) continue;
        std::vector<int> faces;
        ToMXApi::Edge::AskFacesVector(entity, faces);
        for (const int face : faces) {
          bool small = false;
          double size = 0.0;
          if (IsSmallFace(face, t, small, size) != MX_ERROR_none || !small) continue;
          std::vector<int> faceEdges;
          ToMXApi::Face::AskEdgesVector(face, faceEdges);
          RemoveSmallFace(face, version, t, true);
          for (const int faceEdge : faceEdges) {
            if (!IsAtLeast(version, kKeepsSurvivingEdges) || !Exists(faceEdge)) {
              done.insert(faceEdge);
            }
          }
        }
      }
      for (const int entity : named) {
        if (done.contains(entity)) continue;
        ToMXApi::Edge::VertexPair vertices{};
        if (ToMXApi::Edge::AskVertices(entity, vertices) != MX_ERROR_none || vertices[0] == 0 ||
            vertices[1] == 0) {
          continue;
        }
        // An edge whose merge is refused is still there without its curves: it is not done, so
        // that its own turn can still report it.
        ToMXApi::Edge::MergeVertices(entity, vertices[0]);
        if (!Exists(entity)) done.insert(entity);
        RepairEdgeTolerance(vertices[1], 1e-4, false, true, false);
      }
      // The edge itself was in the way: it is done when it went with the others, and failed
      // when it is still there.
      if (firstNamed.contains(edge)) {
        if (!Exists(edge)) {
          done.insert(edge);
          r = MX_ERROR_none;
        }
        break;
      }
      named.clear();
      r = ToMXApi::Edge::SetPrecisionOrCollect(edge, t, named, false);
      if (++retries >= kRetries) break;
    }
    if (r == MX_ERROR_none && !refused && (nearD || nearS)) {
      bool redo = nearD;
      double near = distance;
      if (!redo) {
        bool faulty = false;
        redo = ToMXApi::Edge::HasFaceWithFault13804(edge, faulty) == MX_ERROR_none && faulty;
        near = separation;
      }
      if (redo && marked) {
        rollback->RollBackToPmark(mark);
        const double t2 = std::max(near / 10.0, kLeastNearPrecision);
        r = ToMXApi::Edge::SetPrecision(edge, t2, smooth);
        if (r != MX_ERROR_none) {
          rollback->RollBackToPmark(mark);
          r = ToMXApi::Edge::SetPrecision(edge, t, smooth);
        }
      }
    }
    const auto pending = [&](int other) {
      return other > edge && edges->contains(other) && !done.contains(other);
    };
    FaceFaults after;
    if (r == MX_ERROR_none && marked && FacesGainedFaults(edge, before, pending, after)) {
      rollback->RollBackToPmark(mark);
      done = doneBefore;
      failed.insert(edge);
    } else if (marked) {
      // The faces that the turn changed are known as they are now; those it may have changed
      // unseen are checked afresh at their next turn. Small faces removed and vertices merged for
      // a turn that short edges were in the way of may lie anywhere, so then nothing is known.
      if (refused) known.clear();
      for (const int face : before.faces) known.erase(face);
      for (auto& [face, tokens] : after) known[face] = std::move(tokens);
    }
    if (marked) rollback->ReleasePmark(mark);
    if (r != MX_ERROR_none) failed.insert(edge);
  }
  for (const int edge : done) failed.erase(edge);
  return true;
}

}  // namespace mendrix
