// The edge pass: edges between blends are repaired, runs of edges along laminar loops and across
// one surface get lines and arcs, and chains of short laminar edges go.

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/edges/bad_edge_repair.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "core/optimise/edges/surf_edge_simplifiers.h"
#include "core/optimise/topol_optimise.h"
#include "kernel/common/entity.h"
#include "kernel/edge/category.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/kernel_result.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// The bounds of the short-edge chain search.
constexpr double kLongestChainEdge = 1000.0;
constexpr double kShortestSampledEdge = 1e-8;

}  // namespace

// Three stages run in a fixed order, each behind its own options and release check: repair between
// blends, line and arc fitting, and removal of short laminar chains. A failure in one stage only
// marks the result, and the later stages still run.
PassResult VHL_TopolOptimise::SimplifyEdgesPass(std::vector<int>& workFaces,
                                                std::set<int>& blendFaces) {
  const int v = version_;
  PassResult result = PassResult::kDone;
  std::vector<int> liveTargets;
  bool liveTargetsFound = false;
  // Topology is cleaned before the targets are checked, so targets that no longer exist after the
  // cleaning are left out. Each call appends to liveTargets, so it may run only once;
  // liveTargetsFound lets the chain removal below see that it already has.
  const auto findLiveTargets = [&] {
    CleanTopologyPass(workFaces, blendFaces, false);
    for (const int face : targetFaces_) {
      MX_LOGICAL_t exists = MX_LOGICAL_false;
      if (Common::EntityExistsLogical(face, exists) == MX_ERROR_none && exists == MX_LOGICAL_true)
        liveTargets.push_back(face);
    }
    liveTargetsFound = true;
  };

  if (improveEdgeAccuracy_ && !blendFaces.empty()) {
    const bool filtered = From(v, Release(33, 1, 0));
    const Face::FaceEdgeFilter filter{.skipMesh = filtered,
                                      .skipMixed = filtered,
                                      .tolerateDeadFaces = From(v, Release(38, 0, 4))};
    std::set<int> ofWork;
    std::set<int> ofBlends;
    std::vector<int> interBlendEdges;
    // Blend edges that also bound a work face are taken out. With work edges {1, 2, 3} and blend
    // edges {3, 4, 5}, only 4 and 5 are repaired. If either query fails, the list stays empty.
    if (Face::AskEdgesOfFacesSet(workFaces, ofWork, filter) == MX_ERROR_none &&
        Face::AskEdgesOfFacesSetFiltered(blendFaces, ofBlends, filter) == MX_ERROR_none) {
      for (const int edge : ofBlends)
        if (!ofWork.contains(edge)) interBlendEdges.push_back(edge);
    }
    ScopedTracking tracking;
    if (RepairBadEdges(v, interBlendEdges, {.mergeEdges = false, .tolerance = edgeTolerance_},
                       tracking) != 0)
      result = PassResult::kSomeFailed;
    // The tracking goes on record even when the repair reported failures, since some edges may
    // have been changed by then.
    if (tracking.n_track_records > 0) GetTrackList().AppendKernelTracking(tracking);
  }

  if (improveEdgeAccuracy_ && simplifyFaces_) {
    findLiveTargets();
    // A failed run adds nothing to optimisedFaces_. After a successful one, the faces next to each
    // changed edge count as optimised.
    const auto simplify = [&](VHL_SurfEdgeSimplifier& simplifier) {
      std::set<int> changedEdges;
      if (!simplifier.Run(changedEdges)) {
        result = Combine(result, PassResult::kSomeFailed);
        return;
      }
      if (changedEdges.empty()) return;
      std::set<int> faces;
      if (Edge::AskFacesOfEdgesSet2(changedEdges, faces) == MX_ERROR_none)
        optimisedFaces_.insert(faces.begin(), faces.end());
    };
    VHL_LaminarLoopSimplifier laminar(liveTargets, surfaceFitTolerance_, edgeTolerance_, v);
    simplify(laminar);
    // This step needs mergeTopols_ off, while the chain removal below needs it on, so one pass
    // never does both.
    if (!mergeTopols_ && From(v, Release(34, 0, 0))) {
      VHL_MergeableEdgesimplifier mergeable(liveTargets, surfaceFitTolerance_, edgeTolerance_, v);
      simplify(mergeable);
    }
  }

  if (mergeTopols_ && improveEdgeAccuracy_ && From(v, Release(27, 1, 0))) {
    // The targets are not listed yet when simplifyFaces_ is off.
    if (!liveTargetsFound) findLiveTargets();
    std::vector<int> laminarEdges;
    // Vertices at the ends of laminar edges with elementary curves are handed to the finder as
    // excluded. An edge without a start vertex has nothing to block and is passed over.
    std::set<int> blocked;
    const bool listed = Face::AskLaminarEdgesOfFaces(liveTargets, laminarEdges) == MX_ERROR_none;
    if (listed) {
      for (const int edge : laminarEdges) {
        bool elementary = false;
        MX_VERTEX_t start = MX_ENTITY_null;
        MX_VERTEX_t end = MX_ENTITY_null;
        if (Edge::IsCurveElementary(edge, elementary) != MX_ERROR_none || !elementary ||
            Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == MX_ENTITY_null)
          continue;
        blocked.insert(start);
        blocked.insert(end);
      }
    }
    if (listed && !laminarEdges.empty()) {
      const double length = From(v, Release(28, 0, 0)) ? surfaceFitTolerance_ : edgeTolerance_;
      SmallEdgeChainFinder finder(liveTargets, kLongestChainEdge, kShortestSampledEdge, length, v);
      finder.laminarOnly = true;
      finder.rejectLoneEdges = true;
      finder.checkCurvature = true;
      finder.excludedVertices = blocked;
      finder.useExcludedVertices = !blocked.empty();
      std::vector<int> surviving;
      // The three calls build on one another, and the first that fails stops the rest, so no
      // precision is reset after a failed removal.
      if (!finder.Find() || !finder.Remove() || !finder.GetSurvivingEdges(surviving)) {
        result = Combine(result, PassResult::kSomeFailed);
      } else {
        for (const int edge : surviving) {
          bool tolerant = false;
          if (Edge::IsTolerant(edge, tolerant) == MX_ERROR_none && tolerant)
            Edge::ResetPrecisionGuarded(edge, false);
        }
      }
    }
  }
  return result;
}

}  // namespace mendrix
