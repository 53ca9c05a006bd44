// Building a region from a seed or from a given gash, and the questions that the managers and the
// removal ask about its edges and ends.
#include <algorithm>

#include "core/healutil/queries/edge_points.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/narrow/region/smooth_side.h"
#include "kernel/edge/category.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/mesh_content.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/edits.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

bool Holds(const std::vector<int>& list, int tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}

// A failed vertex query counts as not sharing, so a caller treats such a pair of edges as having a
// gap between them.
bool ShareVertex(MX_EDGE_t first, MX_EDGE_t second) {
  MX_VERTEX_t shared = MX_ENTITY_null;
  return FindCommonVertex(first, second, shared) && shared != MX_ENTITY_null;
}

}  // namespace

// One edge that is not mesh, is not smooth within `angle` or cannot be asked settles the answer as
// false. An empty side is not smooth either, so the loop's final true is never reached without at
// least one edge tested.
bool IsSmoothMeshSide(const std::vector<int>& side, double angle) {
  if (side.empty()) return false;
  for (const int edge : side) {
    if (ToMXApi::Edge::CategoriseGeom(edge) != GeomCategory::kMesh) return false;
    bool smooth = false;
    if (ToMXApi::Edge::IsSmooth(edge, angle, smooth) != MX_ERROR_none || !smooth) return false;
  }
  return true;
}

// The first edge of side A stands for the region, or that of side B when side A is empty. With
// both sides empty the answer is still true and `body` is null, so a caller has to test the tag as
// well as the result.
bool NarrowRegion::AskBody(MX_BODY_t& body) const {
  body = MX_ENTITY_null;
  const std::vector<int>& side = sideA.empty() ? sideB : sideA;
  if (side.empty()) return true;
  return ToMXApi::Edge::AskBody(side.front(), body) == MX_ERROR_none;
}

// The box is built in `united` and copied out only at the end, so a failure at any step leaves
// `box` zeroed rather than partly united. Both sides are asked unconditionally, while an end
// without end edges is skipped.
bool NarrowRegion::GetBox(MX_BOX_t& box) const {
  box = {};
  MX_BOX_t united{}, part{};
  if (ToMXApi::Topol::FindBoxOfTopolVector(sideA, united) != MX_ERROR_none ||
      ToMXApi::Topol::FindBoxOfTopolVector(sideB, part) != MX_ERROR_none) {
    return false;
  }
  UniteBoxes(united, part);
  for (const NarrowRegionEnd* end : {&start, &finish}) {
    if (end->endEdges.empty()) continue;
    if (ToMXApi::Topol::FindBoxOfTopolVector(end->endEdges, part) != MX_ERROR_none) return false;
    UniteBoxes(united, part);
  }
  box = united;
  return true;
}

// The token is reset before the seed is looked at, so with a null seed the caller gets false
// together with kUnclassified, not a value left from an earlier call.
bool NarrowRegion::ClassifyForSeed(NarrowFeatureManager& manager, MX_FACE_t seed,
                                   FaceNarrowness& token) {
  token = FaceNarrowness::kUnclassified;
  return seed != MX_ENTITY_null && ClassifyWithEntity(manager, seed, token);
}

// The inverse of SetFromGash: tips are the end edges of `start`, inward is side A, outward is side
// B and tails are the end edges of `finish`. An open second end therefore gives an empty tail
// list.
bool NarrowRegion::GetGashEdgeLists(std::vector<int>& tips, std::vector<int>& inward,
                                    std::vector<int>& outward, std::vector<int>& tails) const {
  if (start.IsEmpty() && finish.IsEmpty() && sideA.empty() && sideB.empty()) {
    tips.clear();
    inward.clear();
    outward.clear();
    tails.clear();
    return true;
  }
  tips = start.endEdges;
  inward = sideA;
  outward = sideB;
  tails = finish.endEdges;
  return true;
}

// `index` is the region's key with the manager; a refusal is turned into the null tag so that
// callers need only one test.
int NarrowRegion::AskSeedEntity(NarrowFeatureManager& manager) const {
  int entity = MX_ENTITY_null;
  return manager.AskSeedEntity(index, entity) ? entity : MX_ENTITY_null;
}

// Fins are appended without clearing `fins`, side A before side B and each side in its stored
// order. An edge for which no fin on the face is reported simply adds nothing.
bool NarrowRegion::CollectSideFinsOnFace(MX_FACE_t face, std::vector<int>& fins) const {
  for (const std::vector<int>* side : {&sideA, &sideB}) {
    for (const int edge : *side) {
      std::vector<int> onFace;
      ToMXApi::Edge::AskFinsOnFaceVector(edge, face, onFace);
      fins.insert(fins.end(), onFace.begin(), onFace.end());
    }
  }
  return true;
}

// Looks for the vertex where exactly two of the given edges that also bound the given faces meet.
// One match or three is refused, since then no single pair is defined.
bool NarrowRegion::FindVertexBetweenFaceEdges(std::vector<int> faces, std::vector<int> edges,
                                              MX_VERTEX_t& vertex) {
  vertex = MX_ENTITY_null;
  std::vector<int> faceEdges;
  if (ToMXApi::Face::AskEdgesOfFacesVector(faces, faceEdges) != MX_ERROR_none) return false;
  std::vector<int> candidates;
  for (const int edge : faceEdges) {
    if (Holds(edges, edge)) candidates.push_back(edge);
  }
  if (candidates.size() != 2) return false;
  MX_VERTEX_t s0 = 0, e0 = 0, s1 = 0, e1 = 0;
  if (ToMXApi::Edge::AskVertexPair(candidates[0], s0, e0) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertexPair(candidates[1], s1, e1) != MX_ERROR_none) {
    return false;
  }
  // The first candidate's start vertex is tried before its end vertex, so two edges that share
  // both vertices give the start vertex of the first. For edges running 1 to 2 and 2 to 3, the
  // first test fails on 1 and the second finds 2. A match on null tags is turned into false by the
  // final test.
  if (s0 == s1 || s0 == e1) {
    vertex = s0;
  } else if (e0 == s1 || e0 == e1) {
    vertex = e0;
  }
  return vertex != MX_ENTITY_null;
}

bool NarrowRegion::HasSmoothSide() const {
  return IsSmoothMeshSide(sideA, smoothAngle) || IsSmoothMeshSide(sideB, smoothAngle);
}

// Both flags start true and are only ever lowered. A region without edges thus leaves both true
// while the result is false, so the result must be read before the flags.
bool NarrowRegion::ClassifyEdgeCategories(bool& allMesh, bool& allMixed) const {
  std::vector<int> ordered;
  if (!start.IsEmpty()) ordered.insert(ordered.end(), start.endEdges.begin(), start.endEdges.end());
  if (!finish.IsEmpty()) {
    ordered.insert(ordered.end(), finish.endEdges.begin(), finish.endEdges.end());
  }
  ordered.insert(ordered.end(), sideA.begin(), sideA.end());
  ordered.insert(ordered.end(), sideB.begin(), sideB.end());
  allMesh = allMixed = true;
  bool anyFaceted = false;
  for (const int edge : ordered) {
    const GeomCategory category = ToMXApi::Edge::CategoriseGeom(edge);
    allMesh = allMesh && category == GeomCategory::kMesh;
    allMixed = allMixed && category == GeomCategory::kMixed;
    anyFaceted = anyFaceted || category == GeomCategory::kMesh || category == GeomCategory::kMixed;
  }
  return anyFaceted;
}

// Slides the first end along the seed until NextGrowthKind reports it settled, and only then walks
// the sides. `cursorA` must be a position in the seed; `cursorB` is not checked, because a
// position outside the seed reads as the null edge later.
bool NarrowRegion::BuildFromLoop(const std::vector<int>& seed, int cursorA, int cursorB,
                                 NarrowFeatureManager& manager) {
  const int count = static_cast<int>(seed.size());
  if (count < 2 || cursorA < 0 || cursorA >= count) return false;
  start.Clear();
  start.edgeA = seed[cursorA];
  start.edgeB = seed[(cursorA + 1) % count];
  // Each step of the end moves it on along the seed, or takes one more edge into it, which it
  // gives back when it next moves on; so no search takes more steps than an edge taken in at every
  // place of the seed.
  const long long steps = (static_cast<long long>(count) + 2) * (count + 2);
  for (long long step = 0; step < steps; ++step) {
    int x = MX_ENTITY_null;
    const int kind = start.NextGrowthKind(manager, x);
    if (kind == kEndSettled) {
      start.ComputeVertices();
      return BuildSidesFromLoop(seed, manager);
    }
    // GrowEnd answers true when the end cannot move any further, which here means that the seed
    // holds no region from this cursor.
    if (GrowEnd(start, seed, cursorA, cursorB, static_cast<GrowthKind>(kind), x, manager)) {
      return false;
    }
  }
  return false;
}

// A gash given by the caller: the tip edges close it at the first end, the tail edges (or the
// meeting of its sides) at the second.
bool NarrowRegion::SetFromGash(int tipCount, const int* tips, int tailCount, const int* tails,
                               int inwardCount, const int* inward, int outwardCount,
                               const int* outward, double gashWidth) {
  if (inwardCount < 1 || !inward || outwardCount < 1 || !outward) return false;
  const MX_EDGE_t lastInward = inward[inwardCount - 1];
  const MX_EDGE_t lastOutward = outward[outwardCount - 1];
  start.Clear();
  // Side A runs towards the first end and side B away from it, so the last inward edge and the
  // first outward edge meet here. With inward {1, 2}, tips {3}, outward {5, 6} and tails {8},
  // `start` is 2, {3}, 5 and `finish` is 6, {8}, 1, which is one trip round the loop.
  start.edgeA = lastInward;
  start.edgeB = outward[0];
  if (tipCount >= 1 && tips) start.endEdges.assign(tips, tips + tipCount);
  start.ComputeVertices();

  if (tailCount >= 1 && tails) {
    finish.Set(lastOutward, inward[0], tailCount, tails);
  } else if (ShareVertex(lastOutward, inward[0])) {
    finish.Set(lastOutward, inward[0], 0, nullptr);
  } else {
    finish.Clear();
  }
  // The edges are appended, so the region must come in with empty sides.
  sideA.insert(sideA.end(), inward, inward + inwardCount);
  sideB.insert(sideB.end(), outward, outward + outwardCount);
  width = gashWidth;
  // Zero is not negative, so this counts as a measured length, unlike kNotMeasured.
  length = 0.0;
  removalResult.clear();
  removed = false;
  state = FaceNarrowness::kUnclassified;
  return true;
}

// True only when both ends hold something; the sides are not looked at. A region left open at the
// second end answers false even though its sides have edges.
bool NarrowRegion::HasEdges() const {
  if (start.IsEmpty()) return false;
  return finish.edgeA != MX_ENTITY_null || finish.edgeB != MX_ENTITY_null ||
         !finish.endEdges.empty();
}

// A zero count or a null pointer gives an end whose side edges have nothing between them. The tags
// are stored before the vertices are computed, so that the vertices belong to the new edges and
// not to the previous ones.
bool NarrowRegionEnd::Set(int sideEdgeA, int sideEdgeB, int count, const int* edges) {
  edgeA = sideEdgeA;
  edgeB = sideEdgeB;
  endEdges.clear();
  if (count >= 1 && edges) endEdges.assign(edges, edges + count);
  ComputeVertices();
  return true;
}

// `singleGap` is raised only when there are no end edges and the side edges do not touch. A break
// inside a chain of end edges is reported through `gap` alone: with edgeA 4, end edges {7, 9} and
// edgeB 5, the pairs tested are 4-7, 7-9 and 9-5, and a break at the second gives {7, 9} with
// `singleGap` false.
bool NarrowRegionEnd::FindGap(bool& singleGap, std::pair<int, int>* gap) const {
  singleGap = false;
  if (gap) *gap = {MX_ENTITY_null, MX_ENTITY_null};
  if (edgeA == MX_ENTITY_null || edgeB == MX_ENTITY_null) return true;
  if (endEdges.empty()) {
    if (!ShareVertex(edgeA, edgeB)) {
      singleGap = true;
      if (gap) *gap = {edgeA, edgeB};
    }
    return true;
  }
  std::vector<int> chain{edgeA};
  chain.insert(chain.end(), endEdges.begin(), endEdges.end());
  chain.push_back(edgeB);
  for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
    if (!ShareVertex(chain[k], chain[k + 1])) {
      if (gap) *gap = {chain[k], chain[k + 1]};
      break;
    }
  }
  return true;
}

bool NarrowRegionEnd::HasSingleGap() const {
  if (IsEmpty()) return false;
  bool singleGap = false;
  FindGap(singleGap);
  return singleGap;
}

// Joins the side edges of an end that do not touch by a new edge across the face, and collapses
// that edge into a vertex.
bool NarrowRegionEnd::CloseGap(MX_FACE_t face) {
  // Ends that are open, have end edges or already meet need no work and succeed, even without a
  // face. The face is required only once there is a real gap to close.
  if (edgeA == MX_ENTITY_null || edgeB == MX_ENTITY_null || !endEdges.empty()) return true;
  if (ShareVertex(edgeA, edgeB)) return true;
  if (face == MX_ENTITY_null) return false;
  MX_FIN_t finA = MX_ENTITY_null, finB = MX_ENTITY_null, beforeB = MX_ENTITY_null;
  // A loop runs along edgeA into the gap and leaves it along edgeB. The fin before edgeB's own
  // ends where edgeB's begins, so these two fins mark both sides of the gap for the joining edge.
  if (ToMXApi::Edge::AskFinOnFaceRaw(edgeA, face, finA) != MX_ERROR_none ||
      ToMXApi::Edge::AskFinOnFaceRaw(edgeB, face, finB) != MX_ERROR_none ||
      ToMXApi::Fin::AskPreviousInLoop(finB, beforeB) != MX_ERROR_none) {
    return false;
  }
  MX_EDGE_t joining = MX_ENTITY_null;
  MX_VERTEX_t startVertex = MX_ENTITY_null;
  if (ToMXApi::Loop::DeleteMakeEdge(finA, beforeB, joining) != MX_ERROR_none ||
      ToMXApi::Edge::AskEndVertex(joining, false, startVertex) != MX_ERROR_none) {
    return false;
  }
  return ToMXApi::Edge::MergeVerticesOf(joining, true, {.fixPrecisions = true}) == MX_ERROR_none;
}

// Picks the first end edge at the vertex, or the fallback edge, and then a fin around the vertex
// for which neither it nor its successor in the loop belongs to that edge. Both outputs stay null
// unless such a fin is found.
bool NarrowRegionEnd::FindEdgeAndFinAtVertex(MX_FACE_t, MX_VERTEX_t vertex, MX_EDGE_t fallbackEdge,
                                             MX_EDGE_t& edge, MX_FIN_t& fin) const {
  edge = fin = MX_ENTITY_null;
  // `ok` separates an edge that could not be asked from one that merely lies elsewhere: the first
  // ends the search, the second lets it go on.
  const auto touches = [vertex](MX_EDGE_t candidate, bool& ok) {
    MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
    ok = ToMXApi::Edge::AskVertexPair(candidate, first, second) == MX_ERROR_none;
    return ok && (first == vertex || second == vertex);
  };
  MX_EDGE_t found = MX_ENTITY_null;
  for (const int endEdge : endEdges) {
    bool ok = true;
    if (touches(endEdge, ok)) {
      found = endEdge;
      break;
    }
    if (!ok) return false;
  }
  if (found == MX_ENTITY_null) {
    bool ok = true;
    if (!touches(fallbackEdge, ok)) return false;
    found = fallbackEdge;
  }
  std::set<int> ownFins;
  std::vector<int> around;
  if (ToMXApi::Edge::AskFinsSet(found, ownFins) != MX_ERROR_none ||
      ToMXApi::Vertex::AskFinsWithEdgeSense(vertex, around) != MX_ERROR_none) {
    return false;
  }
  // A candidate next to the found edge in its loop is passed over, so the corner returned is one
  // that the edge does not bound. If the edge bounds them all, the method fails.
  for (const int candidate : around) {
    if (ownFins.contains(candidate)) continue;
    MX_FIN_t next = MX_ENTITY_null;
    if (ToMXApi::Fin::AskNextInLoop(candidate, next) != MX_ERROR_none) return false;
    if (!ownFins.contains(next)) {
      edge = found;
      fin = candidate;
      return true;
    }
  }
  return false;
}

// Every end edge must have exactly one fin off `face`, and the face behind that fin must have mesh
// content. An end whose sides meet directly has no end edges to test and answers true, while an
// open end answers false.
bool NarrowRegionEnd::CrossesToMeshFaces(MX_FACE_t face) const {
  if (face == MX_ENTITY_null || IsEmpty()) return false;
  for (const int endEdge : endEdges) {
    std::vector<int> offFace;
    if (ToMXApi::Edge::AskFinsNotOnFace(endEdge, face, offFace) != MX_ERROR_none ||
        offFace.size() != 1 || offFace.front() == MX_ENTITY_null) {
      return false;
    }
    MX_FACE_t other = MX_ENTITY_null;
    if (ToMXApi::Fin::AskFace(offFace.front(), other) != MX_ERROR_none || other == MX_ENTITY_null) {
      return false;
    }
    std::vector<int> mixed;
    const MeshContent content = ToMXApi::Face::ClassifyMeshContent(other, mixed);
    if (content != MeshContent::kMeshSurf && content != MeshContent::kBoth) return false;
  }
  return true;
}

}  // namespace mendrix
