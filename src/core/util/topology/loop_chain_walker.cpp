/*
 * Cuts a loop into chains of edges, picks the chain with the most blunt ends and removes the face
 * by way of the neighbour across it. VisitFin gathers the chains fin by fin; Finish then joins the
 * two chains at the loop's start, chooses one and lets Merge try up to three edits under a mark. A
 * failed query in VisitFin sets failed_, which turns later visits and Finish into no-ops. Nothing
 * resets chains_ or failed_, so a walker serves one loop.
 */
#include "core/util/topology/loop_chain_walker.h"

#include <algorithm>
#include <numbers>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "core/healutil/queries/edge_points.h"
#include "core/kw/sliver_face.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/collect.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_surfs.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/select.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {

using namespace ToMXApi;

void LoopChainWalker::VisitFin(MX_FIN_t fin) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (failed_) return;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      Fin::AskVerticesInDirection(fin, start, end) != MX_ERROR_none) {
    failed_ = true;
    return;
  }
  if (start == MX_ENTITY_null) return;
  int edgesAtStart = 0;
  // The count is not needed for the first fin, which opens a chain whatever meets at its start.
  if (!chains_.empty() && Vertex::CountOrientedEdges(start, edgesAtStart) != MX_ERROR_none) {
    failed_ = true;
    return;
  }
  // Take a loop A-B-C-D walked from A, with three edges at B and D and two elsewhere. The chains
  // are AB, BC+CD and DA, and JoinAcrossLoopStart later turns the outer two into DA+AB.
  if (chains_.empty() || edgesAtStart >= 3) chains_.push_back({.start = start});
  chains_.back().edges.push_back(edge);
  chains_.back().end = end;
}

LoopChainWalker::Outcome LoopChainWalker::Finish(std::vector<int>* keptEdges) {
  // Chains cut from a loop that could not be read whole would pick the wrong neighbour.
  if (failed_) return Outcome::kFailed;
  // The first chain sets the mark to reach even if joining makes it worse.
  const int fewestBluntEnds = chains_.empty() ? 1 : std::max(CountBluntEnds(chains_.front()), 1);
  JoinAcrossLoopStart();
  // The mark is at least 1, so a chain with two sharp ends is never chosen. The pointer leads into
  // chains_, which must not change size from here on.
  const ChainRecord* best = FindOnlyBestChain(fewestBluntEnds);
  std::vector<int> edges, neighbours;
  // Listed before the merge, because the face may be gone afterwards; edges that the merge removed
  // are dropped from the list below.
  if (Face::AskEdgesVector(face_, edges) != MX_ERROR_none || !best) return Outcome::kNotQualified;
  // The first edge speaks for the whole chain. With face_ taken out, exactly one face must remain:
  // an edge that bounds only this face leaves none, and one where three faces meet leaves two.
  Edge::AskFacesVector(best->edges.front(), neighbours);
  std::erase(neighbours, face_);
  if (neighbours.size() != 1) return Outcome::kNotQualified;

  if (!Merge(*best, neighbours.front())) return Outcome::kFailed;
  std::erase_if(edges, [](MX_EDGE_t edge) { return !EntityExists(edge); });
  if (keptEdges) AddAll(*keptEdges, edges);
  return Outcome::kMerged;
}

// The loop's first fin need not start a chain.
void LoopChainWalker::JoinAcrossLoopStart() {
  if (chains_.size() < 2) return;
  ChainRecord& first = chains_.front();
  const ChainRecord& last = chains_.back();
  int edgeCount = 0;
  if (last.end != first.start ||
      Vertex::CountOrientedEdges(first.start, edgeCount) != MX_ERROR_none || edgeCount != 2)
    return;
  // The walk runs from the last chain into the first, so the last one's edges go in front. The
  // record is popped only after this, since `last` refers to it.
  first.edges = ConcatenateTagLists(last.edges, first.edges);
  first.start = last.start;
  chains_.pop_back();
}

// Gives 0, 1 or 2. No chain is empty, as VisitFin adds an edge to each chain it opens, so front
// and back are valid.
int LoopChainWalker::CountBluntEnds(const ChainRecord& chain) const {
  return !IsSharpEnd(chain.edges.front(), chain.start) + !IsSharpEnd(chain.edges.back(), chain.end);
}

// Sharp is where another edge continues this one, straighter than the tolerance can tell apart.
bool LoopChainWalker::IsSharpEnd(MX_EDGE_t edge, MX_VERTEX_t vertex) const {
  std::set<int> others;
  Vertex::AskEdgesSet(vertex, others);
  others.erase(edge);
  return std::ranges::any_of(others, [&](MX_EDGE_t other) {
    double angle = 0.0, length = 0.0, otherLength = 0.0, precision = 0.0;
    std::vector<int> shared;
    // An edge that cannot be measured does not count as a continuation, which tips the end towards
    // blunt.
    if (EdgeAngleAtVertex(edge, other, angle) != MX_ERROR_none ||
        Edge::FindLength(other, otherLength) != MX_ERROR_none ||
        Edge::FindLength(edge, length) != MX_ERROR_none ||
        Edge::AskCommonVertices(edge, other, shared) != MX_ERROR_none)
      return false;
    // Only a single shared vertex can widen the tolerance by its precision; otherwise tolerance_
    // decides alone.
    if (shared.size() == 1 && Vertex::AskPrecision(shared.front(), precision) != MX_ERROR_none)
      return false;
    // The tolerance over the longer edge serves as a small angle. With 0.01 and a longer edge of
    // 10 the limit is 0.001 radians: a bend of 0.0005 away from straight is sharp, one of 0.002 is
    // not.
    return std::max(tolerance_, precision) / std::max(length, otherLength) >
           std::numbers::pi - angle;
  });
}

const LoopChainWalker::ChainRecord* LoopChainWalker::FindOnlyBestChain(int fewestBluntEnds) const {
  std::vector<int> bluntEnds;
  for (const ChainRecord& chain : chains_) bluntEnds.push_back(CountBluntEnds(chain));
  const auto most = std::ranges::max_element(bluntEnds);
  // A tie yields no chain: blunt ends of 2, 1, 1 choose the first, 2, 2, 0 none. The test for end
  // comes first because without chains there is nothing to dereference.
  if (most == bluntEnds.end() || *most < fewestBluntEnds ||
      std::ranges::count(bluntEnds, *most) != 1)
    return nullptr;
  return &chains_[most - bluntEnds.begin()];
}

bool LoopChainWalker::OtherChainsAreFree(const ChainRecord& best) const {
  const auto isFree = [](MX_EDGE_t edge) { return Passes(Edge::IsType3701, edge); };
  return std::ranges::all_of(chains_, [&](const ChainRecord& chain) {
    // Compared by address, so `best` must be the element of chains_ itself and not a copy.
    return &chain == &best || std::ranges::all_of(chain.edges, isFree);
  });
}

bool LoopChainWalker::Merge(const ChainRecord& best, MX_FACE_t neighbour) const {
  MX_SURF_t surf = MX_ENTITY_null, neighbourSurf = MX_ENTITY_null;
  Face::AskSurf(face_, surf);
  Face::AskSurf(neighbour, neighbourSurf);
  if (surf == MX_ENTITY_null || neighbourSurf == MX_ENTITY_null) return false;
  ScopedMark mark;
  if (!mark.Exists()) return false;

  // Undoes a failed attempt at once, so that the next one starts from the marked model.
  const auto keepIf = [&](bool succeeded) {
    if (!succeeded) mark.RollBack();
    return succeeded;
  };
  // Exactly one of the two tags must survive: both alive means that nothing was merged, both gone
  // that too much was removed.
  const auto oneFaceIsLeft = [&] { return EntityExists(face_) != EntityExists(neighbour); };
  // On a common surface it is enough to delete the chain's edges; no geometry has to change.
  if (surf == neighbourSurf &&
      keepIf(Topol::DeleteRedundantGuarded(best.edges, nullptr, false) == MX_ERROR_none &&
             oneFaceIsLeft()))
    return true;
  if (!IsSliverFace(neighbour, tolerance_) && keepIf(TakeSurfaceOf(neighbour) && oneFaceIsLeft()))
    return true;
  // The last resort deletes the face outright, and only if every edge of the other chains passes
  // the test.
  return OtherChainsAreFree(best) && keepIf(Face::DeleteFromBody(face_, {}) == MX_ERROR_none);
}

bool LoopChainWalker::TakeSurfaceOf(MX_FACE_t neighbour) const {
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  if (Face::AskOrientedSurf(neighbour, surf, sense) != MX_ERROR_none) return false;
  MX_FACE_replace_surfs_3_o_t options = MX_FACE_replace_surfs_3_o_defaults;
  options.clash_test = MX_CHECK_face_pairs_on;
  // Lets the face fuse with the neighbour once both lie on one surface. Success here does not
  // prove that it did, so Merge still counts the faces left.
  options.merge = MX_FACE_MERGE_yes;
  options.strictness = MX_REPLACE_permissive;
  return Face::ReplaceSurfs({face_}, {surf}, {sense}, tolerance_, options,
                            {.retryLeniently = true, .noGroups = true}) == MX_ERROR_none;
}

}  // namespace mendrix
