// The seeds of the face manager: the edge lists of the loops of candidate faces, or one list
// round both loops of a face whose two loops come within the tolerance of each other.
#include <algorithm>
#include <array>

#include <vormel/face_geometry.h>

#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/range.h"

namespace mendrix {
namespace {

// Turns candidate faces into seeds, the edge lists from which regions are built. RecordSeeds asks
// FindSeedsOfFace for each face's lists, and a face with two loops goes through
// BuildPinchedLoopSeed, which cuts both loops at their closest points and strings them into one
// list. That cut may split an edge in the model, so the split is noted in splitEdges, and seeds
// recorded earlier for neighbouring faces are repaired at the end. Seeds are addressed by their
// position in `seeds`, which the face and type maps share.
constexpr double kWithin = 1e-8;

bool JoinsLoopsByCurrentRules(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool RepairsEarlierSeeds(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }

bool IsSliverLoop(int type) { return type == MX_LOOP_type_outer || type == MX_LOOP_type_outer_2; }

// Steps round a closed list. For n = 4, After(3) is 0 and Before(0) is 3; adding n before
// subtracting keeps the unsigned value from wrapping below zero. n must not be 0.
std::size_t After(std::size_t k, std::size_t n) { return (k + 1) % n; }
std::size_t Before(std::size_t k, std::size_t n) { return (k + n - 1) % n; }

}  // namespace

// The seeds of one face lie next to each other, which lets faceSeeds describe them by first index
// and count. A face that fails or gives no list is passed over and gets no entry.
bool FaceNarrowFeatureManager::RecordSeeds(const std::vector<int>& candidates) {
  if (findSlivers || findSpikes) {
    for (const int face : candidates) {
      std::vector<std::vector<int>> faceSeedList;
      std::vector<int> types;
      if (!FindSeedsOfFace(face, faceSeedList, types) || faceSeedList.empty()) continue;
      faceSeeds[face] = {static_cast<int>(seeds.size()), static_cast<int>(faceSeedList.size())};
      for (std::size_t j = 0; j < faceSeedList.size(); ++j) {
        const int k = static_cast<int>(seeds.size());
        seedFaces[k] = face;
        seedLoopTypes[k] = types[j];
        seeds.push_back(faceSeedList[j]);
      }
    }
  }
  // Must follow the loop: the repair needs the complete set of splits and the seed range of every
  // face.
  if (RepairsEarlierSeeds(version)) InsertSplitEdgesIntoSeeds();
  return true;
}

// One list comes out for a single loop or for two loops that could be joined; otherwise there is
// one list for each usable loop.
bool FaceNarrowFeatureManager::FindSeedsOfFace(MX_FACE_t face,
                                               std::vector<std::vector<int>>& faceSeedList,
                                               std::vector<int>& types) {
  const bool sliverOnly = findSlivers && !findSpikes;
  faceSeedList.clear();
  types.clear();
  if (!findSlivers && !findSpikes) return true;
  std::vector<int> loops, loopTypes;
  if (!IsEntity(face) || ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none ||
      ToMXApi::Loop::AskTypesVector(loops, loopTypes) != MX_ERROR_none ||
      loopTypes.size() != loops.size()) {
    return false;
  }
  std::vector<int> single;
  bool pinchFailed = false;
  if (loops.size() == 1) {
    if (ToMXApi::Loop::AskEdgesVector(loops[0], single) != MX_ERROR_none) return false;
  } else if (loops.size() == 2 && findSlivers) {
    pinchFailed = !BuildPinchedLoopSeed(face, loops, single);
  }
  // Loops that stay apart leave the list empty, and a join that fails sets the flag; both fall
  // through to the loop-by-loop seeds below.
  if (!pinchFailed && !single.empty()) {
    // A wire loop bounds no strip of the face, so the answer is success without a seed.
    if (loopTypes[0] == MX_LOOP_type_wire) return true;
    faceSeedList.push_back(single);
    types.push_back(MX_LOOP_type_outer);
    return true;
  }
  for (std::size_t k = 0; k < loops.size(); ++k) {
    const int type = loopTypes[k];
    if (type == MX_LOOP_type_wire || type == MX_LOOP_type_unknown) continue;
    if (sliverOnly && !IsSliverLoop(type)) continue;
    std::vector<int> edges;
    // The edges are asked again here because a join that failed late may already have split one of
    // them.
    if (ToMXApi::Loop::AskEdgesVector(loops[k], edges) != MX_ERROR_none || edges.empty()) continue;
    faceSeedList.push_back(edges);
    // Both outer kinds are stored as MX_LOOP_type_outer, the one type for which
    // BuildRegionsForSeed accepts two-ended regions.
    types.push_back(IsSliverLoop(type) ? MX_LOOP_type_outer : type);
  }
  return true;
}

// Finds where the loops are closest, opens each one there, and lists the first loop and then the
// second from its opening round to the same point. The model may have been changed even when the
// answer is false.
bool FaceNarrowFeatureManager::BuildPinchedLoopSeed(MX_FACE_t face, const std::vector<int>& loops,
                                                    std::vector<int>& edgeList) {
  edgeList.clear();
  const bool newJoin = JoinsLoopsByCurrentRules(version);
  if (loops.size() != 2) return false;
  std::array<std::vector<int>, 2> lists;
  for (int i = 0; i < 2; ++i) {
    if (ToMXApi::Loop::AskEdgesVector(loops[i], lists[i]) != MX_ERROR_none) return false;
  }
  // A loop without edges adds nothing to walk along, so the other loop's edges are the whole seed.
  if (lists[0].empty()) {
    edgeList = lists[1];
    return true;
  }
  if (lists[1].empty()) {
    edgeList = lists[0];
    return true;
  }
  MX_RANGE_pair_record_t range{};
  if (ToMXApi::Topol::RangeArray(lists[0], lists[1], range) != MX_ERROR_none) return false;
  // A distance equal to the tolerance counts as apart: 0.1 - 0.1 is below kWithin, while a
  // distance of 0.05 gives 0.05 and the loops are joined.
  if (tolerance - range.distance < kWithin) return true;

  // For each loop, the edge its walk starts with and the edge it ends with; the opening lies
  // between the two.
  std::array<MX_EDGE_t, 2> first{}, last{};
  for (int i = 0; i < 2; ++i) {
    std::vector<int>& list = lists[i];
    const MX_EDGE_t e = range.ends[i].entity;
    const MX_VERTEX_t v = range.ends[i].sub_entity;
    const auto at = std::find(list.begin(), list.end(), e);
    if (at == list.end()) return false;
    const std::size_t pos = static_cast<std::size_t>(at - list.begin());
    const std::size_t n = list.size();
    // Without a vertex the closest point lies within the edge, which has to be split there before
    // the loop can be opened.
    if (v == MX_ENTITY_null) {
      MX_FIN_t fin = MX_ENTITY_null;
      bool positive = false;
      MX_VERTEX_t newVertex = MX_ENTITY_null;
      MX_EDGE_t piece = MX_ENTITY_null;
      // The fin's sense sets the direction of the split so that the new piece comes before the
      // edge in loop order, as the insertion below assumes.
      if (ToMXApi::Edge::AskFinOnFaceRaw(e, face, fin) != MX_ERROR_none ||
          ToMXApi::Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
          ToMXApi::Edge::ImprintPointReversed(e, range.ends[i].position, !positive, newVertex,
                                              piece) != MX_ERROR_none) {
        return false;
      }
      // The edge stayed whole, so the walk begins and ends on it. The count at the end then passes
      // only for a loop of this one edge.
      if (piece == MX_ENTITY_null) {
        first[i] = last[i] = e;
      } else {
        // Inserting the piece in front of the edge turns p, q, r into p, piece, q, r when q is
        // split. The walk is then q, r, p, piece, which begins and ends at the new vertex.
        splitEdges[e] = {piece, face};
        first[i] = e;
        last[i] = piece;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), piece);
      }
      continue;
    }
    const MX_EDGE_t next = list[After(pos, n)];
    if (next == e) {
      first[i] = last[i] = e;
      continue;
    }
    MX_VERTEX_t a = MX_ENTITY_null, b = MX_ENTITY_null;
    if (ToMXApi::Edge::AskSharedVertex(e, next, a, b) != MX_ERROR_none || a == MX_ENTITY_null) {
      return false;
    }
    // The shared vertex tells which end of the edge is closest. For p, q, r with q closest, a
    // vertex shared with r gives the walk r, p, q, and the other end gives q, r, p.
    if (b == MX_ENTITY_null || !newJoin) {
      if (v == a || v == b) {
        first[i] = next;
        last[i] = e;
      } else {
        first[i] = e;
        last[i] = list[Before(pos, n)];
      }
      continue;
    }
    // Two edges that share both vertices form a loop of their own, and the shared-vertex test
    // cannot tell its ends apart. The fin's vertex decides instead.
    if (n != 2) return false;
    MX_FIN_t fin = MX_ENTITY_null;
    MX_VERTEX_t w = MX_ENTITY_null;
    if (ToMXApi::Edge::AskFinOnFaceRaw(e, face, fin) != MX_ERROR_none ||
        ToMXApi::Fin::AskEndVertex(fin, true, w) != MX_ERROR_none) {
      return false;
    }
    first[i] = v == w ? next : e;
    last[i] = v == w ? e : next;
  }

  const std::size_t total = lists[0].size() + lists[1].size();
  const bool placeholder = newJoin && total > 2;
  // The null entry holds the front free for the last edge, so the finished list is rotated by one.
  // Walks a, b and c give null, a, b, c, which becomes c, a, b; the cyclic order is unchanged.
  if (placeholder) edgeList.push_back(MX_ENTITY_null);
  for (int i = 0; i < 2; ++i) {
    const std::vector<int>& list = lists[i];
    std::size_t k =
        static_cast<std::size_t>(std::find(list.begin(), list.end(), first[i]) - list.begin());
    if (k == list.size()) return false;
    for (;;) {
      // Ends a walk that never meets its last edge, which would otherwise circle for ever. The
      // placeholder takes one extra slot in the limit.
      if (edgeList.size() >= total + (placeholder ? 1 : 0)) {
        edgeList.clear();
        return false;
      }
      edgeList.push_back(list[k]);
      if (list[k] == last[i]) break;
      k = (k + 1) % list.size();
    }
  }
  if (placeholder) {
    edgeList.front() = edgeList.back();
    edgeList.pop_back();
  }
  // A walk that stopped early leaves edges out, and such a partial list must not become a seed.
  if (edgeList.size() != total) {
    edgeList.clear();
    return false;
  }
  return true;
}

// Seeds recorded before a split still hold the edge without its new piece. For each split, the
// piece is put beside the edge in the earlier seeds of the other faces at that edge.
bool FaceNarrowFeatureManager::InsertSplitEdgesIntoSeeds() {
  for (const auto& [edge, split] : splitEdges) {
    const auto [piece, face] = split;
    const int firstOfFace = faceSeeds.try_emplace(face, 0, 0).first->second.first;
    MX_FIN_t fin = MX_ENTITY_null;
    bool senseOfFace = false;
    std::vector<int> edgeFaces;
    if (ToMXApi::Edge::AskFinOnFaceRaw(edge, face, fin) != MX_ERROR_none ||
        ToMXApi::Fin::IsPositiveBool(fin, senseOfFace) != MX_ERROR_none ||
        ToMXApi::Edge::AskFacesVector(edge, edgeFaces) != MX_ERROR_none) {
      continue;
    }
    for (const int other : edgeFaces) {
      if (other == face) continue;
      const auto known = faceSeeds.find(other);
      // Faces seeded later asked for their edges after the split and so have the piece already. A
      // face without an entry counts from 0, which makes no other face earlier.
      if (known == faceSeeds.end() || known->second.first >= firstOfFace) continue;
      const auto [firstSeed, count] = known->second;
      for (int s = firstSeed; s < firstSeed + count && s < static_cast<int>(seeds.size()); ++s) {
        std::vector<int>& seed = seeds[s];
        const auto at = std::find(seed.begin(), seed.end(), edge);
        if (at == seed.end()) continue;
        MX_FIN_t otherFin = MX_ENTITY_null;
        bool senseOfOther = false;
        if (ToMXApi::Edge::AskFinOnFaceRaw(edge, other, otherFin) != MX_ERROR_none ||
            ToMXApi::Fin::IsPositiveBool(otherFin, senseOfOther) != MX_ERROR_none) {
          continue;
        }
        const bool isFirst = at == seed.begin();
        // On the face that was split, the piece comes before the edge. A fin of the same sense on
        // the other face keeps that order, and one of opposite sense reverses it.
        if (senseOfOther == senseOfFace) {
          if (isFirst) {
            // The list is cyclic, so the back is the place before the first edge: e, x, y becomes
            // e, x, y, piece.
            seed.push_back(piece);
          } else {
            seed.insert(at, piece);
          }
        } else if (isFirst) {
          // Here the piece must follow the edge. From e, x, y comes piece, x, y, e, where the edge
          // is followed by the piece across the ends of the list.
          seed.front() = piece;
          seed.push_back(edge);
        } else if (at + 1 == seed.end()) {
          seed.insert(seed.begin(), piece);
        } else {
          seed.insert(at + 1, piece);
        }
      }
    }
  }
  return true;
}

// Goes from the region's stored index to its seed and from there to the face. Callers must pass
// the region's index, not its position in the list, as FilterFound changes the positions.
bool FaceNarrowFeatureManager::AskSeedEntity(int regionIndex, int& entity) {
  entity = MX_ENTITY_null;
  const auto seed = regionSeeds.find(regionIndex);
  if (seed == regionSeeds.end()) return false;
  const auto face = seedFaces.find(seed->second);
  if (face == seedFaces.end()) return false;
  entity = face->second;
  return true;
}

}  // namespace mendrix
