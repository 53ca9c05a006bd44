// Going round vertices: their fans of faces, and the open boundaries that pass through them.
#include "topology/boundaries.h"

#include <array>

#include "topology/distinct.h"

namespace standin {
namespace {

// The fin that shares a corner with `fin` at the given end of its edge, and that fin's edge end.
struct CornerStep {
  Fin fin;
  EdgeEnd end;
};

CornerStep AcrossCorner(Fin fin, bool atEdgeEnd) {
  const bool arrives = fin.IsPositive() == atEdgeEnd;
  const Fin neighbour = arrives ? fin.Next() : fin.Previous();
  return {neighbour, {neighbour.Edge(), neighbour.IsPositive() != arrives}};
}

// Where a fan is best begun: a laminar edge whose fin arrives, then any laminar edge.
int StartingRank(EdgeEnd end) {
  if (!end.edge.IsLaminar()) return 2;
  return end.edge.FirstFin().IsPositive() == end.atEnd ? 0 : 1;
}

// The vertex's edge ends, those of a better starting rank first and otherwise as the vertex holds
// its edges: each end goes in after the last of its rank, so that no sort is needed.
std::vector<EdgeEnd> EndsAt(Vertex vertex) {
  const std::vector<Tag>& edges = vertex.Data().edges;
  std::vector<EdgeEnd> ends;
  ends.reserve(2 * edges.size());
  std::array<std::size_t, 2> ranked{};  // how many ends of rank 0, and of rank 0 or 1
  const auto place = [&](EdgeEnd end) {
    const int rank = StartingRank(end);
    if (rank == 2) {
      ends.push_back(end);
      return;
    }
    ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(ranked[rank]), end);
    for (int above = rank; above < 2; ++above) ++ranked[above];
  };
  for (const Tag tag : edges) {
    const Edge edge(tag);
    if (edge.End() == vertex) place({edge, true});
    if (edge.Start() == vertex) place({edge, false});
  }
  return ends;
}

// Moves all that is joined to `first` from `remaining` onto the end of `fan`, depth first and by
// way of the arriving fins first, so that every fan turns the same way. `pending` is room to work.
void TakeFan(EdgeEnd first, std::vector<EdgeEnd>& remaining, std::vector<EdgeEnd>& pending,
             std::vector<EdgeEnd>& fan) {
  pending.assign(1, first);
  while (!pending.empty()) {
    const EdgeEnd end = pending.back();
    pending.pop_back();
    const auto at = std::find(remaining.begin(), remaining.end(), end);
    if (at == remaining.end()) continue;
    remaining.erase(at);
    fan.push_back(end);
    for (const bool arriving : {false, true}) {
      for (const Tag tag : end.edge.Data().fins) {
        const Fin fin(tag);
        if ((fin.IsPositive() == end.atEnd) != arriving) continue;
        pending.push_back(AcrossCorner(fin, end.atEnd).end);
      }
    }
  }
}

// The laminar edges beyond `end`, as far as they have not been met before.
std::vector<Edge> FollowBoundary(EdgeEnd end, Distinct<Edge>& met) {
  std::vector<Edge> edges;
  for (EdgeEnd next = NextLaminarEnd(end); met.Add(next.edge);
       next = NextLaminarEnd({next.edge, !next.atEnd})) {
    edges.push_back(next.edge);
  }
  return edges;
}

}  // namespace

std::vector<std::vector<EdgeEnd>> Vertex::Fans() const {
  std::vector<std::vector<EdgeEnd>> fans;
  std::vector<EdgeEnd> remaining = EndsAt(*this), pending;
  pending.reserve(2 * remaining.size() + 1);
  while (!remaining.empty()) TakeFan(remaining.front(), remaining, pending, fans.emplace_back());
  return fans;
}

std::vector<EdgeEnd> Vertex::FanEnds() const {
  std::vector<EdgeEnd> remaining = EndsAt(*this), pending, ends;
  pending.reserve(2 * remaining.size() + 1);  // enough while each edge has at most two fins
  ends.reserve(remaining.size());
  while (!remaining.empty()) TakeFan(remaining.front(), remaining, pending, ends);
  return ends;
}

EdgeEnd NextLaminarEnd(EdgeEnd from) {
  CornerStep step = AcrossCorner(from.edge.FirstFin(), from.atEnd);
  while (const Fin mate = step.fin.Mate()) step = AcrossCorner(mate, step.end.atEnd);
  return step.end.edge.IsLaminar() ? step.end : EdgeEnd{};
}

std::vector<std::vector<Edge>> LaminarChains(Body body) {
  std::vector<std::vector<Edge>> chains;
  Distinct<Edge> met;
  for (Edge seed : body.Edges()) {
    if (!seed.IsLaminar() || !met.Add(seed)) continue;
    const bool forwards = seed.FirstFin().IsPositive();
    const std::vector<Edge> after = FollowBoundary({seed, forwards}, met);
    const std::vector<Edge> before = FollowBoundary({seed, !forwards}, met);
    std::vector<Edge>& chain = chains.emplace_back(before.rbegin(), before.rend());
    chain.push_back(seed);
    chain.insert(chain.end(), after.begin(), after.end());
  }
  return chains;
}

}  // namespace standin
