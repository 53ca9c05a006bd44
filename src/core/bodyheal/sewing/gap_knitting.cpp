/*
 * Closes the open gaps reported by a sew in two ways: by knitting single pairs of edges, or by
 * sewing the bodies again in groups. For knitting, KnitGapEdges finds the edges that bound each
 * gap, matches them with their closest partners, and knits only once the pairs of all faults are
 * chosen. For grouping, GroupBodiesByGaps spreads bodies that share a gap over different groups,
 * and SewGroups sews each group on its own. Both ways read the caller's fault records without
 * freeing them, and both update the caller's body list, which must end up naming the bodies that
 * still exist.
 */
#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <tuple>

#include <vormel/errors.h>
#include <vormel/range.h>
#include <vormel/sewing.h>

#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "core/healutil/merging/knitting.h"
#include "core/healutil/queries/edge_points.h"
#include "core/kw/face.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/throwing/measures.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Whether a gap along a sliver face may be knitted across it.
const VersionedFlag kKnitsAcrossSlivers(false,
                                        {{false, Release(14, 0, 0)}, {true, Release(14, 1, 0)}});

// Where a precision cannot be asked.
constexpr double kUnknownPrecision = 2000.0;
// Edges more tolerant than this are never knitted.
constexpr double kMostKnitPrecision = 1.0;
// Where no distance was measured yet.
constexpr double kNoDistance = 1000.0;

// A null array or a count of zero or less gives an empty span, so callers can loop without checks
// and a negative count never becomes a huge size.
std::span<const MX_ENTITY_t> EntitiesOf(const SewProblemGroup& fault) {
  if (fault.entities == nullptr || fault.n_entities <= 0) return {};
  return {fault.entities, static_cast<std::size_t>(fault.n_entities)};
}

}  // namespace

// Finds the edges of a gap that are to be knitted. Normally these are two edges on one face, with
// their distance as the width; failing that, one edge beside a sliver, with second left null and
// the sliver's width. Any ambiguity gives false, and pair may then still hold a rejected
// candidate, so it is to be read only after true.
bool VHL_BodyHealAndSew::FindGapEdgePair(const SewProblemGroup& fault, GapEdgePair& pair) const {
  pair = {};
  if (fault.problem != MX_SEW_PROBLEM_open_gap) return false;
  const std::span<const MX_ENTITY_t> edges = EntitiesOf(fault);
  std::vector<MX_FACE_t> faces(edges.size(), MX_ENTITY_null);
  // Results are not tested: an edge without an answer keeps a null face and is passed over in both
  // searches.
  for (std::size_t i = 0; i < edges.size(); ++i) ToMXApi::Edge::AskOnlyFace(edges[i], faces[i]);
  bool found = false;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (faces[i] == MX_ENTITY_null) continue;
    // Faces A, B, A give one pair, the first and third edges. A, A, A gives a second pair at once
    // and ends the search with false.
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      if (faces[j] != faces[i]) continue;
      // Two pairs on one face leave it open which way the gap closes.
      if (found) return false;
      // FindClosestGapEdge accepts only distances below a twentieth of this width, so the first
      // edge can never be matched with the second.
      pair = {edges[i], edges[j], MXCall::EdgeDistanceEitherWay(edges[i], edges[j])};
      found = true;
    }
  }
  if (found) return true;
  // Across a sliver, the edge across must meet another edge of the gap; a gap of one edge has none,
  // and its face is not measured for nothing.
  if (!kKnitsAcrossSlivers.Select().value || edges.size() < 2) return false;
  bool candidate = false;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (faces[i] == MX_ENTITY_null) continue;
    double width = 0.0;
    if (!KW_Face(faces[i]).IsSliverMeasured(tolerance_, width)) continue;
    MX_EDGE_t across = MX_ENTITY_null;
    bool laminar = false;
    if (!FindEdgeAcrossSliver(faces[i], width, edges[i], across) || across == MX_ENTITY_null ||
        ToMXApi::Edge::IsType3701(across, laminar) != MX_ERROR_none || !laminar) {
      continue;
    }
    // The edge across must come within the sewing tolerance of a gap edge other than the one the
    // search started from.
    const bool meets = std::ranges::any_of(edges, [&](MX_EDGE_t other) {
      return other != edges[i] && MXCall::EdgeDistanceEitherWay(other, across) <= tolerance_;
    });
    if (!meets) continue;
    if (candidate) return false;
    // The null second edge tells KnitGapEdges to look for one partner only.
    pair = {edges[i], MX_ENTITY_null, width};
    candidate = true;
  }
  if (!candidate) pair = {};
  return candidate;
}

// Looks for the edge on the far side of a narrow face. False means that a query failed; true with
// a null across means that there is no such edge, as on a face with a single edge.
bool VHL_BodyHealAndSew::FindEdgeAcrossSliver(MX_FACE_t face, double width, MX_EDGE_t edge,
                                              MX_EDGE_t& across) {
  across = MX_ENTITY_null;
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  if (edges.size() < 2) return true;
  MX_VECTOR_t point{};
  if (!EvalEdgeAtFraction(edge, 0.45, point)) return false;
  // The edge itself has to go, or it would be the nearest to a point taken from it.
  std::erase(edges, edge);
  double precision = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeArrayVector(edges, point, nearest) != MX_ERROR_none) return false;
  if (nearest.end.sub_entity == MX_ENTITY_null) {
    double otherPrecision = 0.0;
    if (ToMXApi::Edge::AskPrecision(nearest.end.entity, otherPrecision) != MX_ERROR_none) {
      return false;
    }
    // The distance may exceed the width by less than the two precisions together. With both at
    // 0.01 and a width of 0.1, a distance of 0.115 is accepted and 0.13 is not.
    if (precision + otherPrecision > nearest.distance - width) across = nearest.end.entity;
  }
  return true;
}

bool VHL_BodyHealAndSew::FindClosestGapEdge(const SewProblemGroup& fault, double width,
                                            MX_EDGE_t edge, ClosestGapEdge& closest) const {
  // Both start at 1000, so that a gap with a single other edge has a far runner-up, while a gap
  // with none fails the test below, as 1000 is not more than 20 * 1000. For a width of 1, a
  // nearest edge at 0.04 passes only if the next lies beyond 0.8.
  double nearest = kNoDistance, next = kNoDistance;
  MX_EDGE_t nearestEdge = MX_ENTITY_null;
  for (const MX_EDGE_t other : EntitiesOf(fault)) {
    if (other == edge) continue;
    const double distance = MXCall::EdgeDistanceEitherWay(edge, other);
    if (distance < nearest) {
      // The former nearest becomes the runner-up; without this step a close rival seen earlier
      // would be forgotten.
      next = nearest;
      nearest = distance;
      nearestEdge = other;
    } else if (distance < next) {
      next = distance;
    }
  }
  // The nearest edge must lie well inside the gap's width and be clearly nearer than any other.
  if (!(0.05 * width > nearest && next > 20 * nearest)) return false;
  closest = {nearestEdge, nearest};
  return true;
}

// Gives the largest precision among the edge and its vertices. If any of them cannot be asked the
// result is 2000, above kMostKnitPrecision, so KnitGapEdges leaves the edge alone.
double VHL_BodyHealAndSew::MaxEdgeVertexPrecision(MX_EDGE_t edge) {
  double largest = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, largest) != MX_ERROR_none) return kUnknownPrecision;
  ToMXApi::Edge::VertexPair vertices{};
  if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) return kUnknownPrecision;
  for (const MX_VERTEX_t vertex : vertices) {
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) {
      return kUnknownPrecision;
    }
    largest = std::max(largest, precision);
  }
  return largest;
}

// Chooses all pairs first and knits afterwards, so distances are measured before any knit changes
// the model. An edge claimed by an earlier fault is not available to later ones, which makes the
// order of the faults matter.
void VHL_BodyHealAndSew::KnitGapEdges(std::vector<int>& bodies,
                                      const std::vector<SewProblemGroup>& faults) const {
  std::set<int> used;
  std::vector<std::tuple<MX_EDGE_t, MX_EDGE_t, double>> pairs;
  for (const SewProblemGroup& fault : faults) {
    GapEdgePair pair;
    if (!FindGapEdgePair(fault, pair) || pair.first == MX_ENTITY_null) continue;
    ClosestGapEdge first, second;
    if (pair.second == MX_ENTITY_null) {
      if (!used.contains(pair.first) && FindClosestGapEdge(fault, pair.width, pair.first, first) &&
          !used.contains(first.edge)) {
        used.insert({pair.first, first.edge});
        pairs.emplace_back(pair.first, first.edge, first.distance);
      }
    } else if (!used.contains(pair.first) && !used.contains(pair.second) &&
               FindClosestGapEdge(fault, pair.width, pair.first, first) &&
               !used.contains(first.edge) &&
               FindClosestGapEdge(fault, pair.width, pair.second, second) &&
               !used.contains(second.edge)) {
      // Edges are claimed only when both sides have found a partner; if one fails, neither side is
      // knitted and all stay free for later faults.
      used.insert({pair.first, pair.second, first.edge, second.edge});
      pairs.emplace_back(pair.first, first.edge, first.distance);
      pairs.emplace_back(pair.second, second.edge, second.distance);
    }
  }
  for (const auto& [edge, other, distance] : pairs) {
    // Bodies are asked just before each knit, because an earlier knit may have merged them. An
    // edge that no longer gives a body is skipped.
    MX_BODY_t body = MX_ENTITY_null, otherBody = MX_ENTITY_null;
    if (ToMXApi::Edge::AskBody(edge, body) != MX_ERROR_none ||
        ToMXApi::Edge::AskBody(other, otherBody) != MX_ERROR_none) {
      continue;
    }
    const double precision = MaxEdgeVertexPrecision(edge);
    const double otherPrecision = MaxEdgeVertexPrecision(other);
    if (precision > kMostKnitPrecision || otherPrecision > kMostKnitPrecision) continue;
    // One percent is added to the distance, and the result never falls below either precision: a
    // distance of 0.01 with precisions 0.002 and 0.005 gives 0.0101, but a precision of 0.02 gives
    // 0.02.
    const double tolerance = std::max({1.01 * distance, precision, otherPrecision});
    if (!KnitEdgePair(edge, other, tolerance, false) || body == otherBody) continue;
    // One of the two bodies has taken in the other.
    MX_LOGICAL_t exists = MX_LOGICAL_false;
    // A failed query counts as the first body being gone, and it is then the one taken off the
    // list.
    const bool firstRemains = ToMXApi::Common::EntityExistsLogical(body, exists) == MX_ERROR_none &&
                              exists == MX_LOGICAL_true;
    std::erase(bodies, firstRemains ? otherBody : body);
  }
}

// Adds one set of bodies per open gap, even an empty one, and collects all these bodies in
// unionSet. Entities that are not edges, or whose body cannot be asked, are left out.
void VHL_BodyHealAndSew::CollectGapBodySets(const std::vector<SewProblemGroup>& faults,
                                            std::set<int>& unionSet,
                                            std::vector<std::set<int>>& gapSets) const {
  for (const SewProblemGroup& fault : faults) {
    if (fault.problem != MX_SEW_PROBLEM_open_gap) continue;
    std::set<int>& gap = gapSets.emplace_back();
    for (const MX_ENTITY_t entity : EntitiesOf(fault)) {
      bool isEdge = false;
      MX_BODY_t body = MX_ENTITY_null;
      if (ToMXApi::Edge::IsEdge(entity, isEdge) != MX_ERROR_none || !isEdge ||
          ToMXApi::Edge::AskBody(entity, body) != MX_ERROR_none) {
        continue;
      }
      gap.insert(body);
      unionSet.insert(body);
    }
  }
}

// Puts each body into the first group that touches none of its gaps, opening a new group if there
// is none. With gaps {1, 2} and {2, 3}, body 1 opens a group, 2 conflicts and opens another, and 3
// joins 1, giving {1, 3} and {2}. Each body should be listed once, as a repeat would conflict with
// itself.
void VHL_BodyHealAndSew::GroupBodiesByGaps(const std::vector<int>& bodies,
                                           const std::vector<SewProblemGroup>& faults,
                                           std::vector<std::set<int>>& groups) const {
  std::set<int> unionSet;
  std::vector<std::set<int>> gapSets;
  CollectGapBodySets(faults, unionSet, gapSets);
  // The gaps of each body, and those that touch each group, so that a body is tested only
  // against its own gaps.
  std::map<int, std::vector<std::size_t>> gapsOfBody;
  for (std::size_t gap = 0; gap < gapSets.size(); ++gap) {
    for (const int body : gapSets[gap]) gapsOfBody[body].push_back(gap);
  }
  // Runs parallel to groups, index by index, so groups must come in empty and the two must grow
  // together.
  std::vector<std::set<std::size_t>> gapsOfGroup;
  const auto join = [&](std::size_t group, int body) {
    groups[group].insert(body);
    if (const auto found = gapsOfBody.find(body); found != gapsOfBody.end()) {
      gapsOfGroup[group].insert(found->second.begin(), found->second.end());
    }
  };
  for (const int body : bodies) {
    const auto found = gapsOfBody.find(body);
    // A group conflicts with the body when a gap of the body shares a body with the group, which
    // is exactly when the group touches that gap.
    const auto conflicts = [&](std::size_t group) {
      // A body without gaps conflicts with nothing and so lands in the first group.
      if (!unionSet.contains(body) || found == gapsOfBody.end()) return false;
      return std::ranges::any_of(found->second,
                                 [&](std::size_t gap) { return gapsOfGroup[group].contains(gap); });
    };
    std::size_t group = 0;
    while (group < groups.size() && conflicts(group)) ++group;
    if (group == groups.size()) {
      groups.emplace_back();
      gapsOfGroup.emplace_back();
    }
    join(group, body);
  }
}

// Walks both sets in ascending order and always advances the smaller side, so it takes one pass:
// for {1, 4, 7} and {2, 4} it passes 1, then 2, and stops at 4.
bool VHL_BodyHealAndSew::SetsIntersect(const std::set<int>& a, const std::set<int>& b) {
  auto first = a.begin(), second = b.begin();
  while (first != a.end() && second != b.end()) {
    if (*first == *second) return true;
    if (*first < *second) {
      ++first;
    } else {
      ++second;
    }
  }
  return false;
}

// Replaces the body list with the outcome of sewing each group, keeping the bodies a sew left
// unsewn. A failing group does not stop the others; it only affects the result.
bool VHL_BodyHealAndSew::SewGroups(const std::vector<std::set<int>>& groups,
                                   std::vector<int>& bodies) const {
  bodies.clear();
  bool allSewn = true;
  for (const std::set<int>& group : groups) {
    std::vector<int> sewn, unsewn;
    std::vector<SewProblemGroup> faults;
    const int code = SewManifold({group.begin(), group.end()}, tolerance_, false, sewToken_, sewn,
                                 unsewn, faults);
    // The faults of this sew are not used, and freeing them before the code is tested covers both
    // outcomes.
    FreeSewFaults(faults);
    if (code == MX_ERROR_none) {
      bodies.insert(bodies.end(), sewn.begin(), sewn.end());
      bodies.insert(bodies.end(), unsewn.begin(), unsewn.end());
      continue;
    }
    // A group that could not be sewn goes on unsewn, so that none of its bodies is lost.
    bodies.insert(bodies.end(), group.begin(), group.end());
    // These two codes mean that the group had nothing fit to sew, which does not count as a
    // failure.
    if (code != MX_ERROR_unsuitable_entities && code != MX_ERROR_no_bodies) allSewn = false;
  }
  return allSewn;
}

}  // namespace mendrix
