/*
 * Finds chains of neighbouring edges on faces with elementary surfaces and gives them simpler
 * curves fitted on the surface. Run gets the chains and their faces from the subclass's FindChains
 * and passes each chain to SimplifyChain, which reads the edges, fits, and swaps curves under a
 * mark. The face is then checked for a fault and the changes are rolled back if it has one: after
 * each chain below 28.0, after all the chains of a face from 28.0. Order within a chain matters,
 * because the curves, intervals, senses and fitted results are matched by position.
 */
#include "core/optimise/edges/surf_edge_simplifiers.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/vertex_growth.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/simplify/onsurface/curve_on_surface.h"
#include "core/simplify/onsurface/curve_su_simplificator.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/classes.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// From 28.0 all the chains of a face stand or fall together.
bool GroupsChainsByFace(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
// From 34.0 the fit chooses between a line and an arc by their deviations.
bool ChoosesByDeviation(int version) { return IsVersionAtLeast(version, Release(34, 0, 0)); }

constexpr int kChainSamples = 25;

// What a chain's edges are like before their curves change.
struct ChainEdge {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sameSense = true;  // the edge runs with its fin
  // This is about the edge's own curve, not the surface of its face.
  bool elementary = false;
  bool reverse = false;  // the fin runs against the edge
};

// Whether the edge's face is one of an elementary surface.
bool OnElementaryFace(MX_EDGE_t edge) {
  // A failed query counts as not elementary, so the edge is left out of the runs and the search
  // goes on.
  MX_FACE_t face = MX_ENTITY_null;
  bool elementary = false;
  return Edge::AskOnlyFace(edge, face) == MX_ERROR_none &&
         Face::HasElementarySurf(face, elementary) == MX_ERROR_none && elementary;
}

// A failed test reads as a stop. CollectRun relies on this when walking back, but asks the vertex
// directly when walking forward, where a failure has to be reported.
bool LetsRunPass(MX_VERTEX_t vertex) {
  bool passes = false;
  return Vertex::TestFinsTypesAtVertex(vertex, passes) == MX_ERROR_none && passes;
}

// Reads the chain's edges on the face; false when a query fails or they lie in two loops.
bool ReadChain(const std::vector<int>& chain, MX_FACE_t face, std::vector<ChainEdge>& read,
               MX_LOOP_t& loop) {
  loop = MX_ENTITY_null;
  MX_FIN_t previousFin = MX_ENTITY_null;
  for (const int edge : chain) {
    ChainEdge entry{.edge = edge};
    bool edgeSense = true;
    MX_FIN_t fin = MX_ENTITY_null;
    MX_FIN_t second = MX_ENTITY_null;
    bool positive = true;
    if (Edge::AskGeometryAndSense(edge, entry.curve, entry.interval, edgeSense) != MX_ERROR_none ||
        Edge::AskFinOnFaceWithSense(edge, face, fin, second, positive) != MX_ERROR_none)
      return false;
    // An edge can have both its fins on this face. The one next to the previous edge's fin in the
    // loop is then the one the chain follows. The two fins of an edge run opposite ways, so
    // choosing the second flips the sense. The first edge of a chain has no previous fin and keeps
    // the first answer.
    if (second != MX_ENTITY_null && previousFin != MX_ENTITY_null) {
      MX_FIN_t next = MX_ENTITY_null;
      MX_FIN_t previous = MX_ENTITY_null;
      Fin::AskNextInLoop(previousFin, next);
      Fin::AskPreviousInLoop(previousFin, previous);
      if (second == next || second == previous) {
        fin = second;
        positive = !positive;
      }
    }
    MX_LOOP_t finLoop = MX_ENTITY_null;
    if (Curve::IsElementary(entry.curve, entry.elementary) != MX_ERROR_none ||
        Fin::AskLoop(fin, finLoop) != MX_ERROR_none)
      return false;
    // The surface is later asked from this one loop, so a chain that spans two loops is refused.
    if (loop != MX_ENTITY_null && finLoop != loop) return false;
    loop = finLoop;
    // The two flags differ. With edgeSense false and positive false, sameSense is true because
    // they agree, while reverse is also true because it looks at the fin alone.
    entry.sameSense = edgeSense == positive;
    entry.reverse = !positive;
    read.push_back(entry);
    previousFin = fin;
  }
  return true;
}

// Gives the edge its new curve; false at the first step that fails.
bool TakeNewCurve(const ChainEdge& entry, MX_CURVE_t curve, double edgeTolerance) {
  bool tolerant = false;
  if (Edge::IsTolerant(entry.edge, tolerant) == MX_ERROR_none && tolerant)
    Edge::ResetPrecisionGuarded(entry.edge, false);
  // An edge that runs against its fin is turned first, so that edge and fin run the same way when
  // the new curve goes on.
  if (entry.reverse && Edge::Reverse(entry.edge) != MX_ERROR_none) return false;
  if (!RefitMergedEdgeCurve(entry.edge, curve, edgeTolerance)) return false;
  if (ReplaceEdgeCurveUnchecked(entry.edge, curve, edgeTolerance, true) != MX_ERROR_none)
    return false;
  Edge::VertexPair vertices{};
  // The curve is already in place here, so a failed vertex query still counts as success and only
  // the vertex precisions are left as they are.
  if (Edge::AskVertices(entry.edge, vertices) != MX_ERROR_none) return true;
  if (vertices[0] != MX_ENTITY_null) Vertex::OptimiseAndSetPrecision(vertices[0]);
  if (vertices[1] != MX_ENTITY_null && vertices[1] != vertices[0])
    Vertex::OptimiseAndSetPrecision(vertices[1]);
  return true;
}

}  // namespace

// True also covers a chain that needed no change and one undone because the face check found a
// fault. False means that a query, the fit or the check itself failed.
bool VHL_SurfEdgeSimplifier::SimplifyChain(const std::vector<int>& chain, MX_FACE_t face,
                                           std::set<int>& changedEdges) {
  std::vector<ChainEdge> read;
  MX_LOOP_t loop = MX_ENTITY_null;
  if (chain.empty() || !ReadChain(chain, face, read, loop)) return false;
  MX_SURF_t surf = MX_ENTITY_null;
  if (Loop::AskSurf(loop, surf) != MX_ERROR_none) return false;
  // A single edge that already has an elementary curve gains nothing from a fit, so it succeeds
  // before any mark is set.
  if (read.size() == 1 && read.front().elementary) return true;
  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<bool> senses;
  for (const ChainEdge& entry : read) {
    curves.push_back(entry.curve);
    intervals.push_back(entry.interval);
    senses.push_back(entry.sameSense);
  }
  EdgeChainOnSurface record(curves, intervals, senses, surf, version);
  record.chooseByDeviation = ChoosesByDeviation(version);
  // The mark is set before the fit so that a rollback also takes away the curves the fit creates.
  ScopedMark mark;
  std::vector<int> newCurves;
  if (!SimplifyCurveOnSurface(record, newCurves, kChainSamples, tolerance)) {
    mark.RollBack();
    return false;
  }
  // Edges for which the fit gave no entry are padded with null, which the loop below reads as
  // leaving the edge alone.
  newCurves.resize(read.size(), MX_ENTITY_null);
  const int n = static_cast<int>(read.size());
  // Neighbours are taken cyclically, as a chain may close on itself. For new curves {5, 7, 7, 5},
  // the first edge shares curve 5 with the last. With one edge both indices would lead back to the
  // edge itself, so n < 2 is ruled out first.
  const auto shares = [&](int i) {
    const int k = newCurves[i];
    if (k == MX_ENTITY_null || n < 2) return false;
    return newCurves[(i + n - 1) % n] == k || newCurves[(i + 1) % n] == k;
  };
  // Null starts out as used so that the clean-up below never tries to delete it.
  std::set<int> used{MX_ENTITY_null};
  // Reported only when the chain's changes stay.
  std::set<int> changedHere;
  for (int i = 0; i < n; ++i) {
    const int k = newCurves[i];
    if (k == MX_ENTITY_null) continue;
    // The fit can hand back the very curve the edge already has. That curve is marked as used, or
    // the clean-up would delete it from under the edge.
    if (!shares(i) && read[i].elementary) {
      // An edge that has a line, circle or ellipse keeps it unless neighbours share a new one.
      if (k == read[i].curve) used.insert(k);
      continue;
    }
    // A curve that could not be put on this edge stays unused unless another edge takes it, and is
    // then deleted below.
    if (!TakeNewCurve(read[i], k, edgeTolerance)) continue;
    changedHere.insert(read[i].edge);
    used.insert(k);
  }
  // Neighbours can share a curve, so the list goes through a set and no curve is deleted twice.
  for (const int k : std::set<int>(newCurves.begin(), newCurves.end()))
    if (!used.contains(k)) Geom::DeleteSingle(k);
  bool result = true;
  bool found = false;
  // From 28.0 this check is left to Run, which makes it once for all the chains of a face. A
  // failed check makes the result false; a fault that is found rolls the chain back but leaves the
  // result true.
  if (!GroupsChainsByFace(version) && Face::FindFault13804(face, found) != MX_ERROR_none)
    result = false;
  if (!result || found)
    mark.RollBack();
  else
    changedEdges.insert(changedHere.begin(), changedHere.end());
  return result;
}

bool VHL_SurfEdgeSimplifier::Run(std::set<int>& changedEdges) {
  changedEdges.clear();
  EdgeChains chains;
  ChainsByFace byFace;
  if (!FindChains(chains, byFace)) return false;
  if (!GroupsChainsByFace(version)) {
    // The map is turned round so that chains are handled in the order they were found, not face by
    // face.
    std::map<int, int> faceOfChain;
    for (const auto& [face, indices] : byFace)
      for (const int index : indices) faceOfChain[index] = face;
    bool any = false;
    // The call stands before the ||, so every chain is tried even after one has succeeded.
    for (const auto& [index, face] : faceOfChain)
      any = SimplifyChain(chains[index], face, changedEdges) || any;
    return any || chains.empty();
  }
  if (byFace.empty()) return chains.empty();
  bool anyKept = false;
  for (const auto& [face, indices] : byFace) {
    // This outer mark spans all the chains of the face, so a fault undoes them together, including
    // those whose own marks were kept.
    ScopedMark mark;
    // Only a face's changes that stay are reported.
    std::set<int> changedHere;
    bool changed = false;
    for (const int index : indices)
      changed = SimplifyChain(chains[index], face, changedHere) || changed;
    bool failed = false;
    if (changed) {
      bool found = false;
      if (Face::FindFault13804(face, found) != MX_ERROR_none) {
        failed = true;
        mark.RollBack();
        changedHere.clear();
      } else if (found) {
        mark.RollBack();
        changedHere.clear();
      }
    }
    changedEdges.insert(changedHere.begin(), changedHere.end());
    // Only a failed check counts against a face. One whose chains were rolled back for a fault
    // still counts as kept, so Run is false here only when the check failed on every face.
    anyKept = anyKept || !failed;
  }
  return anyKept;
}

bool VHL_LaminarLoopSimplifier::FindChains(EdgeChains& chains, ChainsByFace& byFace) {
  chains.clear();
  byFace.clear();
  EdgeChains loops;
  if (Body::FindLaminarEdgesOfFaces(faces, loops) != MX_ERROR_none) return false;
  for (const std::vector<int>& loop : loops)
    if (!SplitLoop(loop, chains, byFace)) return false;
  return true;
}

bool VHL_LaminarLoopSimplifier::SplitLoop(const std::vector<int>& loop, EdgeChains& chains,
                                          ChainsByFace& byFace) {
  const int n = static_cast<int>(loop.size());
  // An edge is marked once it is taken or ruled out, so it never ends up in two runs.
  std::vector<bool> visited(n, false);
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) {
    if (visited[i]) continue;
    if (!OnElementaryFace(loop[i])) {
      visited[i] = true;
      continue;
    }
    bool abandoned = false;
    // Takes the edge at p when it qualifies and meets the last one taken; whether the walk goes on.
    const auto walk = [&](int p, int& last, std::vector<int>& taken) {
      if (visited[p]) return false;
      if (!OnElementaryFace(loop[p])) {
        visited[p] = true;
        return false;
      }
      // Being next to each other in the list is not enough: the edge must share a vertex with the
      // last one taken, or the run ends here.
      std::vector<int> common;
      if (Edge::AskCommonVertices(loop[p], last, common) != MX_ERROR_none) {
        abandoned = true;
        return false;
      }
      if (common.empty()) return false;
      visited[p] = true;
      taken.push_back(loop[p]);
      last = loop[p];
      return true;
    };
    std::vector<int> backwards;
    // The list may begin in the middle of a run, so from edge 0 the walk also goes back over the
    // end of the list. If positions 4, 5, 0 and 1 of six qualify and join up, backwards holds {5,
    // 4}, which is turned round to give the run 4, 5, 0, 1.
    if (i == 0) {
      int last = loop[i];
      for (int p = n - 1; p > 0 && walk(p, last, backwards);) --p;
    }
    if (abandoned) continue;
    visited[i] = true;
    std::vector<int> run(backwards.rbegin(), backwards.rend());
    run.push_back(loop[i]);
    std::vector<int> forwards;
    int last = loop[i];
    // The walk wraps past the end and stops on coming back to i, so a loop that qualifies
    // throughout gives one run with each edge once.
    for (int p = (i + 1) % n; p != i && walk(p, last, forwards);) p = (p + 1) % n;
    if (abandoned) continue;
    run.insert(run.end(), forwards.begin(), forwards.end());
    // The whole run is filed under the face of its first edge. The index is read from
    // chains.size() before the run is added, so it is the position the run is about to get.
    MX_FACE_t face = MX_ENTITY_null;
    if (Edge::AskOnlyFace(run.front(), face) == MX_ERROR_none)
      byFace[face].insert(static_cast<int>(chains.size()));
    else
      ok = false;
    chains.push_back(std::move(run));
  }
  return ok;
}

bool VHL_MergeableEdgesimplifier::FindChains(EdgeChains& chains, ChainsByFace& byFace) {
  chains.clear();
  byFace.clear();
  // Shared by all the faces, so an edge between two listed faces is looked at from one of them
  // only.
  std::set<int> seen;
  bool result = true;
  for (const int face : faces) {
    bool elementary = false;
    if (Face::HasElementarySurf(face, elementary) != MX_ERROR_none) return false;
    if (!elementary) continue;
    std::vector<int> loops;
    if (Face::AskLoopsVector(face, loops) != MX_ERROR_none) return false;
    for (const int loop : loops) {
      std::vector<int> fins;
      if (Loop::AskFinsVector(loop, fins) != MX_ERROR_none) {
        result = false;
        break;
      }
      for (const int fin : fins) {
        MX_EDGE_t edge = MX_ENTITY_null;
        if (Fin::AskEdge(fin, edge) != MX_ERROR_none) {
          result = false;
          break;
        }
        if (!seen.insert(edge).second) continue;
        MX_FACE_t first = MX_ENTITY_null;
        MX_FACE_t second = MX_ENTITY_null;
        MX_SURF_t firstSurf = MX_ENTITY_null;
        MX_SURF_t secondSurf = MX_ENTITY_null;
        bool elementarySurf = false;
        // Both sides must carry the same surface entity; two equal surfaces held separately do not
        // count. An edge for which a query fails is passed over without failing the search.
        if (Edge::AskTwoFaces(edge, first, second) != MX_ERROR_none ||
            Face::AskSurf(first, firstSurf) != MX_ERROR_none ||
            Face::AskSurf(second, secondSurf) != MX_ERROR_none || firstSurf != secondSurf ||
            Surf::IsElementary(firstSurf, elementarySurf) != MX_ERROR_none || !elementarySurf)
          continue;
        std::vector<int> run;
        if (!CollectRun(fin, run)) {
          result = false;
          break;
        }
        byFace[face].insert(static_cast<int>(chains.size()));
        // Marking the whole run stops its other edges from starting the same run again. Only the
        // starting edge is tested for its two faces; the rest join through the vertex test in
        // CollectRun.
        seen.insert(run.begin(), run.end());
        chains.push_back(std::move(run));
      }
    }
  }
  return result;
}

// Walks back from the fin to the start of the run, then forward, collecting edges, so the result
// does not depend on which edge of an open run it was called with.
bool VHL_MergeableEdgesimplifier::CollectRun(MX_FIN_t fin, std::vector<int>& run) {
  run.clear();
  MX_FIN_t first = fin;
  while (true) {
    MX_VERTEX_t start = MX_ENTITY_null;
    MX_FIN_t previous = MX_ENTITY_null;
    // Any stop on the way back, even a failed query, simply makes the current fin the start of the
    // run.
    if (Fin::AskEndVertex(first, false, start) != MX_ERROR_none || !LetsRunPass(start)) break;
    if (Fin::AskPreviousInLoop(first, previous) != MX_ERROR_none || previous == MX_ENTITY_null)
      break;
    first = previous;
    // Back at the starting fin, the loop is closed and passes at every vertex. Without this stop
    // the walk would go round for ever.
    if (first == fin) break;
  }
  MX_EDGE_t edge = MX_ENTITY_null;
  if (Fin::AskEdge(first, edge) != MX_ERROR_none) return false;
  run.push_back(edge);
  MX_FIN_t current = first;
  while (true) {
    MX_VERTEX_t end = MX_ENTITY_null;
    bool passes = false;
    if (Fin::AskEndVertex(current, true, end) != MX_ERROR_none ||
        Vertex::TestFinsTypesAtVertex(end, passes) != MX_ERROR_none)
      return false;
    if (!passes) return true;
    MX_FIN_t next = MX_ENTITY_null;
    if (Fin::AskNextInLoop(current, next) != MX_ERROR_none) return false;
    // Reaching the first fin again ends a closed run. For fins 10, 11, 12 called with 11, the walk
    // back ends at 11, and the walk forward collects the edges of 11, 12 and 10.
    if (next == MX_ENTITY_null || next == first) return true;
    if (Fin::AskEdge(next, edge) != MX_ERROR_none) return false;
    run.push_back(edge);
    current = next;
  }
}

}  // namespace mendrix
