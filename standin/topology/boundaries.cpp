// Going round vertices: their fans of faces, and the open boundaries that pass through them.
#include "topology/boundaries.h"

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

bool Holds(const std::vector<EdgeEnd>& ends, EdgeEnd end) {
  return std::find(ends.begin(), ends.end(), end) != ends.end();
}

// Where a fan is best begun: a laminar edge whose fin arrives, then any laminar edge.
int StartingRank(EdgeEnd end) {
  if (!end.edge.IsLaminar()) return 2;
  return end.edge.FirstFin().IsPositive() == end.atEnd ? 0 : 1;
}

std::vector<EdgeEnd> EndsAt(Vertex vertex) {
  std::vector<EdgeEnd> ends;
  for (Edge edge : vertex.Edges()) {
    if (edge.End() == vertex) ends.push_back({edge, true});
    if (edge.Start() == vertex) ends.push_back({edge, false});
  }
  std::stable_sort(ends.begin(), ends.end(),
                   [](EdgeEnd a, EdgeEnd b) { return StartingRank(a) < StartingRank(b); });
  return ends;
}

// Moves all that is joined to `first` from `remaining` into a fan, depth first and by way of the
// arriving fins first, so that every fan turns the same way.
std::vector<EdgeEnd> TakeFan(EdgeEnd first, std::vector<EdgeEnd>& remaining) {
  std::vector<EdgeEnd> fan;
  std::vector<EdgeEnd> pending = {first};
  while (!pending.empty()) {
    const EdgeEnd end = pending.back();
    pending.pop_back();
    if (!Holds(remaining, end)) continue;
    std::erase(remaining, end);
    fan.push_back(end);
    for (const bool arriving : {false, true}) {
      for (const Tag tag : end.edge.Data().fins) {
        const Fin fin(tag);
        if ((fin.IsPositive() == end.atEnd) != arriving) continue;
        pending.push_back(AcrossCorner(fin, end.atEnd).end);
      }
    }
  }
  return fan;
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
  std::vector<EdgeEnd> remaining = EndsAt(*this);
  while (!remaining.empty()) fans.push_back(TakeFan(remaining.front(), remaining));
  return fans;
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
