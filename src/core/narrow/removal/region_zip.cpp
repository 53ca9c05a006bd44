// The zip removal: the two sides of a region are joined pair by pair, from the first end, where
// side A is walked backwards and side B forwards, until the sides part.
#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/vertices.h"

namespace mendrix {
namespace {

constexpr double kZipDistanceFactor = 1.05;
constexpr double kLegacyZipDistanceFactor = 1.1;
// Slack for rounding: a distance that exceeds the tolerance by no more than this still counts as
// joined.
constexpr double kParting = 1e-8;

bool ZipsByCurrentRules(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool RefinesSides(int version) { return IsVersionAtLeast(version, Release(37, 1, 0)); }
bool CollapsesFarEnd(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }

bool IsMeasured(int code) { return code == MX_ERROR_none || code == kDistanceByFallback; }

// The state of one step of the walk: the pair, where they meet and their far vertices.
struct ZipStep {
  MX_EDGE_t a = MX_ENTITY_null, b = MX_ENTITY_null;
  MX_VERTEX_t shared = MX_ENTITY_null, farA = MX_ENTITY_null, farB = MX_ENTITY_null;
};

// The edges left beyond the walk whose vertices have run together.
void CollapseFarEndEdges(const NarrowRegion& region, int lastA, int firstB, double tolerance,
                         std::vector<int>& removed) {
  const std::vector<int>& sideA = region.sideA;
  const std::vector<int>& sideB = region.sideB;
  // The walk leaves `firstB` and `lastA` at the first edges it did not use, so both loops move
  // away from the parting point towards the other end. Here the first edge that is not degenerate,
  // or cannot be collapsed, ends the loop.
  for (int k = firstB; k < static_cast<int>(sideB.size()); ++k) {
    const MX_EDGE_t edge = sideB[k];
    bool degenerate = false;
    if (!region.IsEdgeCollapsible(edge, 0.0, degenerate, true) || !degenerate ||
        !NarrowRegion::CollapseShortEdge(edge, true, tolerance, region.version)) {
      break;
    }
    removed.push_back(edge);
  }
  for (int k = lastA; k >= 0; --k) {
    const MX_EDGE_t edge = sideA[k];
    bool degenerate = false;
    if (!region.IsEdgeCollapsible(edge, 0.0, degenerate, true)) continue;
    if (!degenerate) break;
    if (NarrowRegion::CollapseShortEdge(edge, true, tolerance, region.version))
      removed.push_back(edge);
  }
}

}  // namespace

// Index `i` runs down side A and `j` up side B, so both lead away from the first end. `zipped` is
// started afresh while `removed` is added to. Each turn must move at least one index or leave the
// loop, otherwise it would not end.
int NarrowRegion::ZipSides(NarrowFeatureManager& manager, double tolerance,
                           std::vector<int>& zipped, std::vector<int>& removed) {
  if (!ZipsByCurrentRules(version)) return ZipSidesLegacy(manager, zipped, removed);
  zipped.clear();
  if (RefinesSides(version) && (!RefineSideEdgePrecisions(manager, sideA, true, start.vertexA) ||
                                !RefineSideEdgePrecisions(manager, sideB, false, start.vertexB))) {
    return kWalkFailed;
  }
  const MX_FACE_t seed = AskSeedEntity(manager);
  if (sideA.empty()) return sideB.empty() ? kWalkDone : kWalkOneSideEmpty;
  if (sideB.empty()) return kWalkOneSideEmpty;

  const auto replace = [&manager](int oldEntity, int newEntity) {
    manager.RecordReplacement(oldEntity, newEntity);
  };
  const int countB = static_cast<int>(sideB.size());
  int i = static_cast<int>(sideA.size()) - 1;
  int j = 0;
  while (i >= 0 && j < countB) {
    ZipStep step{.a = sideA[i], .b = sideB[j]};
    ToMXApi::Edge::VertexPair va{}, vb{};
    ToMXApi::Edge::AskVertices(step.a, va);
    ToMXApi::Edge::AskVertices(step.b, vb);
    // Recorded while the pair is still untouched, as the steps below may consume either edge and
    // its vertices.
    manager.RecordEdgeVertices(step.a, va[0], va[1]);
    manager.RecordEdgeVertices(step.b, vb[0], vb[1]);
    // If the first vertex of A is not on B, the second is taken as the shared one. With A = {5, 6}
    // and B = {6, 9} the pair shares 6, and the far vertices are 5 and 9.
    step.shared = (va[0] == vb[0] || va[0] == vb[1]) ? va[0] : va[1];
    step.farA = step.shared == va[1] ? va[0] : va[1];
    step.farB = vb[0] != step.shared ? vb[0] : vb[1];
    const bool lastPair = i == 0 && j == countB - 1;

    double distance = 0.0;
    const int code =
        manager.EdgeToEdgeDistance(step.a, step.b, distance, nullptr, nullptr, nullptr);
    // The raised value is used from here on, for the parting test as well as the collapse, imprint
    // and zip. A measured 0.0100 is compared as 0.0105, so it parts the sides at a tolerance of
    // 0.0102.
    distance *= kZipDistanceFactor;
    if (code == MX_ERROR_dead_tag) {
      const bool aAlive = IsEntity(step.a), bAlive = IsEntity(step.b);
      if (!aAlive) removed.push_back(step.a);
      if (!bAlive) removed.push_back(step.b);
      RecordVertexMerge(manager, step.shared, step.farA, step.farB, aAlive, bAlive);
      // With both edges alive neither index would move and the same pair would be measured again
      // without end.
      if (aAlive && bAlive) break;
      if (!aAlive) --i;
      if (!bAlive) ++j;
      continue;
    }
    if (!IsMeasured(code)) return kWalkFailed;
    // Parting is a normal end of the walk, not a failure; the caller judges by the two lists
    // whether anything was joined.
    if (distance - tolerance > kParting) break;

    bool aCollapsed = false, bCollapsed = false;
    if (!CollapseShortPair(step.a, step.b, seed, state, lastPair, tolerance, distance, aCollapsed,
                           bCollapsed)) {
      return kWalkFailed;
    }
    if (aCollapsed || bCollapsed) {
      if (aCollapsed && bCollapsed) {
        // Both edges shrank to points, so their three vertices have become one. Whichever is still
        // alive takes over from the other two; if none is, nothing is recorded.
        if (IsEntity(step.shared)) {
          replace(step.farA, step.shared);
          replace(step.farB, step.shared);
        } else if (IsEntity(step.farA)) {
          replace(step.shared, step.farA);
          replace(step.farB, step.farA);
        } else if (IsEntity(step.farB)) {
          replace(step.shared, step.farB);
          replace(step.farA, step.farB);
        }
      } else {
        replace(step.farB, step.farA);
      }
      if (aCollapsed) {
        removed.push_back(step.a);
        --i;
      }
      if (bCollapsed) {
        removed.push_back(step.b);
        ++j;
      }
      // Nothing is zipped in this turn. An edge that did not collapse stays current and is
      // measured against the next edge of the other side.
      continue;
    }

    MX_EDGE_t piece = MX_ENTITY_null;
    MX_VERTEX_t pieceVertex = MX_ENTITY_null;
    bool onA = true;
    if (!ImprintMatchingPoint(step.a, step.b, distance, piece, pieceVertex, onA)) {
      return kWalkFailed;
    }
    // The piece cut off next to the shared vertex is the partner of the other edge.
    const MX_EDGE_t first = piece != MX_ENTITY_null && onA ? step.b : step.a;
    // Without a piece the whole edges A and B are joined. With a piece on A the pair is B and the
    // piece, with one on B it is A and the piece.
    const MX_EDGE_t second = piece == MX_ENTITY_null ? step.b : piece;
    if (!manager.ZipRegion(first, second, seed, state, distance)) return kWalkFailed;

    // Of the two joined, the one that lives on replaces the other.
    const auto settle = [&](MX_EDGE_t kept, MX_EDGE_t other, bool listDead) {
      if (IsEntity(kept)) {
        replace(other, kept);
        zipped.push_back(kept);
        return true;
      }
      // A piece that dies is not listed, since it was cut during this walk and was never an edge
      // of the region.
      if (listDead) removed.push_back(kept);
      return false;
    };
    if (piece == MX_ENTITY_null) {
      const bool aAlive = settle(step.a, step.b, true);
      const bool bAlive = settle(step.b, step.a, true);
      // The far vertices of the last pair lie at the other end of the region, so their merge is
      // not recorded here.
      if (!lastPair) {
        RecordVertexMerge(manager, step.shared, step.farA, step.farB, !aAlive, !bAlive);
      }
      --i;
      ++j;
    } else if (onA) {
      // The split is recorded first, so that the manager has met the piece before a replacement
      // names it.
      manager.RecordSplit(step.a, piece);
      const bool bAlive = settle(step.b, piece, true);
      const bool pieceAlive = settle(piece, step.b, false);
      RecordVertexMerge(manager, step.shared, pieceVertex, step.farB, !pieceAlive, !bAlive);
      // Only B moves on, as the rest of the A edge still needs a partner. An A edge of length 5
      // against B edges of 2 and 3 gives up a piece of 2 now and has 3 left for the next turn.
      ++j;
    } else {
      manager.RecordSplit(step.b, piece);
      const bool aAlive = settle(step.a, piece, true);
      const bool pieceAlive = settle(piece, step.a, false);
      RecordVertexMerge(manager, step.shared, step.farA, pieceVertex, !aAlive, !pieceAlive);
      --i;
    }
  }

  // After a full walk `i` is -1 and `j` is the size of side B, so neither loop in there has
  // anything to do.
  if (CollapsesFarEnd(version)) CollapseFarEndEdges(*this, i, j, tolerance, removed);
  return kWalkDone;
}

// Differs from the current walk in three ways: it uses the manager's own tolerance and not the
// widened one, compares the distance as measured, and records no replacements, splits or vertex
// merges. The current edges are held apart from the indices because a piece can take the place of
// a side edge.
int NarrowRegion::ZipSidesLegacy(NarrowFeatureManager& manager, std::vector<int>& zipped,
                                 std::vector<int>& removed) {
  zipped.clear();
  if (sideA.empty() && sideB.empty()) return kWalkDone;
  if (sideA.empty() || sideB.empty()) return kWalkOneSideEmpty;
  const double tolerance = manager.tolerance;
  const int countB = static_cast<int>(sideB.size());
  int i = static_cast<int>(sideA.size()) - 1;
  int j = 0;
  MX_EDGE_t a = sideA[i], b = sideB[j];
  bool aIsSide = true, bIsSide = true;  // false while the edge is a piece cut by an imprint
  bool lastMadePiece = false;
  const auto advanceA = [&]() {
    if (--i >= 0) a = sideA[i];
    aIsSide = true;
  };
  const auto advanceB = [&]() {
    if (++j < countB) b = sideB[j];
    bIsSide = true;
  };
  while (i >= 0 && j < countB) {
    double distance = 0.0;
    const int code = manager.EdgeToEdgeDistance(a, b, distance, nullptr, nullptr, nullptr);
    if (code == MX_ERROR_dead_tag) {
      const bool aAlive = IsEntity(a), bAlive = IsEntity(b);
      if (aAlive && bAlive) break;
      lastMadePiece = false;
      if (!aAlive) {
        if (aIsSide) removed.push_back(a);
        advanceA();
      }
      if (!bAlive) {
        if (bIsSide) removed.push_back(b);
        advanceB();
      }
      continue;
    }
    if (!IsMeasured(code)) return kWalkFailed;
    if (distance - tolerance > kParting) break;

    bool aCollapsed = false, bCollapsed = false;
    for (auto [edge, collapsed] : {std::pair{a, &aCollapsed}, std::pair{b, &bCollapsed}}) {
      bool collapsible = false;
      if (!IsEdgeCollapsible(edge, distance, collapsible, true)) return kWalkFailed;
      // A collapse that is called for but fails ends the whole walk, while an edge that is not
      // collapsible is simply left to be zipped.
      if (collapsible && !(*collapsed = CollapseShortEdge(edge, true, tolerance, version))) {
        return kWalkFailed;
      }
    }
    if (aCollapsed || bCollapsed) {
      lastMadePiece = false;
      if (aCollapsed) {
        if (aIsSide) removed.push_back(a);
        advanceA();
      }
      if (bCollapsed) {
        if (bIsSide) removed.push_back(b);
        advanceB();
      }
      continue;
    }

    MX_EDGE_t piece = MX_ENTITY_null;
    MX_VERTEX_t pieceVertex = MX_ENTITY_null;
    bool onA = true;
    if (!ImprintMatchingPoint(a, b, distance, piece, pieceVertex, onA)) return kWalkFailed;
    const MX_EDGE_t first = aIsSide ? a : b;
    const MX_EDGE_t second = aIsSide ? b : a;
    if (!manager.ZipRegion(first, second, MX_ENTITY_null, FaceNarrowness::kUnclassified,
                           distance * kLegacyZipDistanceFactor)) {
      return kWalkFailed;
    }
    const bool aAlive = IsEntity(a), bAlive = IsEntity(b);
    // A zip must leave one edge in place of two; if both live on, nothing was joined.
    if (aAlive && bAlive) return kWalkFailed;
    if (aAlive) {
      zipped.push_back(a);
      if (bIsSide) removed.push_back(b);
    } else {
      if (aIsSide) removed.push_back(a);
      zipped.push_back(b);
    }
    lastMadePiece = piece != MX_ENTITY_null;
    if (piece != MX_ENTITY_null && onA) {
      // Here the piece becomes the current A edge and meets the next B edge, while `i` stays.
      // Clearing the flag keeps the piece out of `removed` should it vanish later.
      a = piece;
      aIsSide = false;
      advanceB();
    } else if (piece != MX_ENTITY_null) {
      b = piece;
      bIsSide = false;
      advanceA();
    } else {
      advanceA();
      advanceB();
    }
  }
  // Done means both sides were used up. Two sides of two edges that part after the first pair stop
  // at i = 0 and j = 1, and so return kWalkOneSideEmpty although neither was empty.
  return j == countB && i == -1 && !lastMadePiece ? kWalkDone : kWalkOneSideEmpty;
}

}  // namespace mendrix
