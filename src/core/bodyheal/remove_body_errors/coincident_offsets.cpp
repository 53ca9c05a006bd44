// The resolution of coincident faces by moving whole smooth patches away from their partners: the
// chains of coincident edges and the faces beside them, the growth of a patch, and the offset of a
// patch that is kept only when it clears enough of its pairs.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/coincidence_caches.h"
#include "core/bodyheal/remove_body_errors/face_fix_support.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/chains/edge_chain_sides.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/point_queries.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/keys.h"
#include "kernel/common/entity.h"
#include "kernel/common/marks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/checks.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/neighbours.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Moves smooth patches of coincident faces away from their partners and keeps a move only when it
// resolves enough pairs. Coincident edges are first strung into chains with the faces beside them,
// and a patch grows from seed faces across smooth edges, cut back if it would take in too much of
// the body. The offset runs under a mark, compares the cleared pairs with those the patch had in
// the pair graph, and rolls back if they are too few. Areas, boxes and check results come from
// caches that the caller passes in.
constexpr double kSmoothAngle = 0.05235987755982989;  // 3 degrees
constexpr int kMaxFacesMadeByOffset = 50;

double Diagonal(const MX_BOX_t& box) {
  return Length(MX_VECTOR_t{box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin});
}

double OnGrid(double value) { return std::round(value * 1048576.0) / 1048576.0; }

// The two faces of an edge along which they meet smoothly; false for any other edge.
bool SmoothFaces(MX_EDGE_t edge, MX_FACE_t& first, MX_FACE_t& second) {
  bool smooth = false;
  return ToMXApi::Edge::IsSmooth(edge, kSmoothAngle, smooth) == MX_ERROR_none && smooth &&
         ToMXApi::Edge::AskTwoFaces(edge, first, second) == MX_ERROR_none;
}

void AddFaceEdges(MX_FACE_t face, std::set<int>& edges) {
  std::set<int> own;
  ToMXApi::Face::AskEdgesOfFacesSet({face}, own);
  edges.insert(own.begin(), own.end());
}

// An entity that is gone or is no longer a face both give false, so tags held from before a model
// change can be tested here.
bool FaceExists(MX_FACE_t face) {
  MX_CLASS_t faceClass = 0;
  return ToMXApi::Common::AskEntityClass(face, faceClass) == MX_ERROR_none &&
         faceClass == MX_CLASS_face;
}

// The order of the two tags does not matter, so (a, b) and (b, a) give one key. Vertex pairs use
// it as well as face pairs, and the offset unpacks it again with UnpairKey.
std::uint64_t FaceKey(int a, int b) { return UnorderedPairKey(a, b, IdCoding::kRaw); }

}  // namespace

// `chains` and `sides` are filled in step: sides[i] belongs to chains[i], and is left empty when
// the faces beside that chain cannot be collected. The return value is true in all cases, so
// callers must look for empty sides.
bool ChainCoincidentEdges(const std::set<int>& edges, int version,
                          std::vector<std::vector<int>>& chains, std::vector<ChainSides>& sides) {
  chains.clear();
  sides.clear();
  if (edges.empty()) return true;
  // A lone edge needs no ordering, so its vertices are not asked and even a closed edge makes a
  // chain here, unlike in the branch below.
  if (edges.size() == 1) {
    chains.push_back({*edges.begin()});
  } else {
    WeightedGraph vertices(version);
    std::map<std::uint64_t, int> edgeOfVertices;
    for (const MX_EDGE_t edge : edges) {
      MX_VERTEX_t start = MX_ENTITY_null;
      MX_VERTEX_t end = MX_ENTITY_null;
      // An edge without two different vertices cannot link two nodes of the vertex graph and is
      // left out of the chains.
      if (ToMXApi::Edge::AskVertexPair(edge, start, end) != MX_ERROR_none ||
          start == MX_ENTITY_null || start == end) {
        continue;
      }
      edgeOfVertices[FaceKey(start, end)] = edge;
      vertices.AddEdgeAndNodes(start, end);
      vertices.AddEdgeAndNodes(end, start);
    }
    WeightedGraph::NodeLists paths;
    vertices.SplitIntoChains(paths);
    for (const std::vector<int>& path : paths) {
      std::vector<int> chain;
      // Turns a path of vertices back into edges, one for each neighbouring pair: the path 5, 8, 9
      // gives the edges stored for {5, 8} and {8, 9}.
      for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        chain.push_back(edgeOfVertices[FaceKey(path[i], path[i + 1])]);
      }
      chains.push_back(std::move(chain));
    }
  }
  for (const std::vector<int>& chain : chains) {
    ChainSides side;
    if (!CollectFacesBesideEdgeChain(chain, side.first, side.second)) side = {};
    sides.push_back(std::move(side));
  }
  return true;
}

bool GrowSmoothFaceSet(const std::vector<int>& seeds, const std::set<int>& allowed,
                       std::set<int>& grown, FacetTreeCache& facetTrees, FaceAreaCache& areas,
                       TopolBoxCache& boxes) {
  // The seeds belong to the patch whether or not they are in `allowed`. The result is false only
  // when the patch was cut back to its allowed part, and `grown` is usable either way.
  grown = {seeds.begin(), seeds.end()};
  // Grows the patch across smooth edges, with each face that joins handed to `joined`.
  const auto grow = [&](const std::set<int>* within, const auto& joined) {
    std::set<int> edges;
    for (const MX_FACE_t face : grown) AddFaceEdges(face, edges);
    // The set is a worklist. An edge may come back when its other face joins, but a face joins
    // just once, so the loop ends.
    while (!edges.empty()) {
      const MX_EDGE_t edge = *edges.begin();
      edges.erase(edges.begin());
      MX_FACE_t first = MX_ENTITY_null;
      MX_FACE_t second = MX_ENTITY_null;
      if (!SmoothFaces(edge, first, second)) continue;
      for (const MX_FACE_t face : {first, second}) {
        if (face == MX_ENTITY_null || grown.contains(face)) continue;
        if (within != nullptr && !within->contains(face)) continue;
        grown.insert(face);
        joined(face);
        AddFaceEdges(face, edges);
      }
    }
  };
  // The first pass stays inside `allowed`, so that the area it reaches can serve as the measure
  // for the free growth that follows.
  if (!allowed.empty()) grow(&allowed, [](MX_FACE_t) {});
  std::set<int> allowedPart = grown;
  double allowedArea = SumFaceAreas(allowedPart, areas, facetTrees);
  double totalArea = allowedArea;
  grow(nullptr, [&](MX_FACE_t face) {
    const double area = CachedFaceArea(face, areas, facetTrees);
    totalArea += area;
    // An allowed face that is reached only by way of faces outside `allowed` still counts towards
    // the part that may move.
    if (allowed.contains(face)) {
      allowedPart.insert(face);
      allowedArea += area;
    }
  });
  // Both limits must be passed before the patch is cut: with an allowed area of 2 the total must
  // exceed 10, and the box diagonal must exceed 0.3 of the body's. A large but compact patch is
  // kept whole.
  if (totalArea > 5.0 * allowedArea) {
    // A patch that runs far beyond what may move, over much of the body, moves only that part.
    const double diagonal = OnGrid(Diagonal(BoxOfFaceSet(grown, boxes)));
    const double bodyDiagonal = OnGrid(Diagonal(CachedTopolBox(0, boxes)));
    if (diagonal > 0.3 * bodyDiagonal) {
      grown = std::move(allowedPart);
      return false;
    }
  }
  return true;
}

// Whether any face of the list fails its check or lies next to one that does.
bool AnyFaceNearFaultyFace(const std::vector<int>& faces, FaceCheckStateCache& states) {
  for (const MX_FACE_t face : faces) {
    int state = CachedFaceCheckState(face, states);
    // State 3 stands for a face whose neighbours have not been looked at yet. It becomes 2 if a
    // neighbour has state 0 and 1 otherwise, and is stored so that the neighbours are not asked
    // again. Only state 1 lets the search go on.
    if (state == 3) {
      std::vector<int> adjacent;
      ToMXApi::Face::AskAdjacentFacesVector(face, adjacent);
      bool nearFaulty = false;
      for (const MX_FACE_t other : adjacent) {
        if (CachedFaceCheckState(other, states) == 0) nearFaulty = true;
      }
      state = nearFaulty ? 2 : 1;
      states[face] = state;
    }
    if (state != 1) return true;
  }
  return false;
}

// The edges of the faces along which the two faces fold back onto each other.
void CollectFoldedEdges(const std::vector<int>& faces, std::vector<int>& folded) {
  folded.clear();
  std::set<int> edges;
  ToMXApi::Face::AskEdgesOfFacesSet(faces, edges);
  for (const MX_EDGE_t edge : edges) {
    MX_VECTOR_t point{};
    MX_FACE_t first = MX_ENTITY_null;
    MX_FACE_t second = MX_ENTITY_null;
    MX_VECTOR_t firstNormal{};
    MX_VECTOR_t secondNormal{};
    // The point lies a little off the middle of the edge. For unit normals a product below -0.99
    // means that they are more than about 172 degrees apart. An edge for which any query fails is
    // not listed.
    if (EvalEdgeAtFraction(edge, 0.47, point) &&
        ToMXApi::Edge::AskTwoFaces(edge, first, second) == MX_ERROR_none &&
        FaceNormalNearPoint(first, point, firstNormal) &&
        FaceNormalNearPoint(second, point, secondNormal) &&
        Dot(firstNormal, secondNormal) < -0.99) {
      folded.push_back(edge);
    }
  }
}

// Returns true only if the offset was made and kept. Otherwise `doneFaces` and `resolvedPairs` are
// unchanged, though `checkStates` may have gained entries.
bool RemoveBodyErrors::OffsetCoincidentFaceSet(const std::set<int>& faces, std::set<int>& doneFaces,
                                               FaceCheckStateCache& checkStates,
                                               WeightedGraph& pairGraph,
                                               std::set<std::uint64_t>& resolvedPairs,
                                               const std::set<int>& excludedFaces,
                                               double tolerance) {
  const bool later = IsVersionAtLeast(behaviourVersion, Release(38, 1, 1));
  std::vector<int> working;
  for (const MX_FACE_t face : faces) {
    if (doneFaces.contains(face) || (later && !FaceExists(face))) continue;
    working.push_back(face);
  }
  // The test covers the whole input set, done faces included, so a single excluded face stops the
  // move.
  if (!excludedFaces.empty() &&
      std::ranges::any_of(faces, [&](int face) { return excludedFaces.contains(face); })) {
    return false;
  }
  if (AnyFaceNearFaultyFace(working, checkStates)) return false;

  // Set after the early returns and before the first change to the model, so a rollback undoes
  // exactly what is done from here on.
  ScopedMark mark;
  // The pairs of the graph at the faces, as unordered keys.
  const auto pairsAt = [&pairGraph](const std::vector<int>& at, std::set<std::uint64_t>& keys) {
    for (const int face : at) {
      std::set<int> partners;
      pairGraph.GetSuccessors(face, partners);
      for (const int partner : partners) keys.insert(FaceKey(face, partner));
    }
  };
  // Wrapping the attempt in a lambda brings every way out to the single rollback below.
  const bool kept = [&] {
    std::vector<int> folded;
    CollectFoldedEdges(working, folded);
    if (ToMXApi::Face::ChangeWithTolerances(working, -tolerance, 0.25 * tolerance,
                                            {.boundary = &folded}) != MX_ERROR_none) {
      return false;
    }
    std::set<std::uint64_t> accepted;
    std::vector<MX_ENTITY_t> made;
    if (ToMXApi::Common::AskPMarkEntities(mark.Tag(), MX_CLASS_face, &made, nullptr, nullptr) ==
        MX_ERROR_none) {
      if (made.size() > kMaxFacesMadeByOffset) return false;
      if (!made.empty() && later) {
        // The offset can remove faces, and the queries that follow must not be given their tags.
        std::erase_if(working, [](int face) { return !FaceExists(face); });
        pairsAt({made.begin(), made.end()}, accepted);
      }
    }
    std::vector<int> adjacent;
    ToMXApi::Face::AskAdjacentFacesOfFacesVector(working, adjacent);
    std::set<std::uint64_t> nearby;
    pairsAt(adjacent, nearby);
    for (const std::uint64_t key : nearby) {
      std::uint32_t a = 0;
      std::uint32_t b = 0;
      UnpairKey(key, a, b);
      const MX_FACE_t first = static_cast<int>(a);
      const MX_FACE_t second = static_cast<int>(b);
      // Pairs in the graph date from before the offset, so either face may have gone since.
      if (later && !(FaceExists(first) && FaceExists(second))) continue;
      int count = 0;
      // A pair counts as cleared only if the check itself succeeds and finds nothing; a failed
      // check is not taken as success.
      if (ToMXApi::Face::CheckPair(first, second, count, true) == MX_ERROR_none && count == 0) {
        accepted.insert(key);
      }
    }
    std::set<std::uint64_t> own;
    pairsAt(working, own);
    // More than half as many pairs must be accepted as the patch has: with 6 of its own, 3
    // accepted are too few and 4 are enough. The keys are unordered, so a pair inside the patch
    // counts once.
    if (accepted.empty() || 2 * accepted.size() <= own.size()) return false;
    resolvedPairs.insert(accepted.begin(), accepted.end());
    // All input faces are marked done, not just those still in `working`, so a later call skips
    // them.
    doneFaces.insert(faces.begin(), faces.end());
    // The changes are recorded only for a kept offset, and while the mark still shows what changed
    // since it was set.
    GetCurrentTrackList().AppendFaceChangesSincePMark(mark.Tag());
    return true;
  }();
  if (!kept) mark.RollBack();
  return kept;
}

}  // namespace mendrix
