/*
 * Orders loose edges into end-to-end runs and turns a run into a single curve. Each link records
 * which way its edge is travelled, and the end of one link is the start of the next; growing,
 * reversing and rotating a chain all keep that rule. The curve builders rely on it, taking each
 * edge's geometry in the direction of travel before fitting or joining the stretches.
 */
#include "modelling/edge_chains.h"

#include "geometry/approximate/smoothing.h"
#include "geometry/bform.h"
#include "geometry/spline_algebra.h"
#include "topology/distinct.h"

namespace standin {
namespace {

void ExtendAtEnd(EdgeChain& chain, const Distinct<Edge>& edges, Distinct<Edge>& taken) {
  while (const Vertex vertex = chain.back().End()) {
    std::vector<Edge> meeting = vertex.Edges();
    std::erase_if(meeting, [&](Edge edge) { return !edges.Contains(edge); });
    Require(meeting.size() <= 2, MX_ERROR_unsuitable_entities, vertex);
    // At a free end the only edge meeting is the chain's last one, so next is that edge, already
    // taken, and the walk stops. A closed chain stops likewise on coming back to its first edge.
    const Edge next = meeting.front() == chain.back().edge ? meeting.back() : meeting.front();
    if (!taken.Add(next)) return;
    chain.push_back({next, next.Start() == vertex});
  }
}

CurveUse UseOf(const ChainLink& link) {
  const CurveUse use = link.edge.Geometry();
  Require(bool{use}, MX_ERROR_missing_geometry, link.edge);
  return use.ReversedUnless(link.forward);
}

BCurvePtr AsPeriodic(const BCurve& closed) {
  BCurveForm form = closed.form;
  form.closed = form.periodic = true;
  return MakeBCurve(std::move(form));
}

void StartAt(EdgeChain& chain, Vertex start) {
  if (chain.front().Start() == chain.back().End()) {
    // If no link starts at the vertex, find gives the end, the rotation does nothing and the check
    // below refuses.
    std::ranges::rotate(chain, std::ranges::find(chain, start, &ChainLink::Start));
  } else if (chain.back().End() == start) {
    Reverse(chain);
  }
  Require(chain.front().Start() == start, MX_ERROR_unsuitable_entity, start);
}

}  // namespace

void Reverse(EdgeChain& chain) {
  std::ranges::reverse(chain);
  for (ChainLink& link : chain) link.forward = !link.forward;
}

std::vector<EdgeChain> ChainsOf(std::span<const Edge> edges) {
  Distinct<Edge> all, taken;
  all.AddAll(edges);
  std::vector<EdgeChain> chains;
  for (Edge edge : edges) {
    if (!taken.Add(edge)) continue;
    // The seed goes in backwards so that the reversal between the two walks leaves it forward.
    // With edges a, b, c in a row and b, running from a to c, as the seed, the first walk adds a,
    // the reversal gives a, b, and the second walk adds c.
    EdgeChain chain{{edge, false}};
    ExtendAtEnd(chain, all, taken);
    Reverse(chain);
    ExtendAtEnd(chain, all, taken);
    chains.push_back(std::move(chain));
  }
  return chains;
}

BCurvePtr SmoothCurveAlong(const EdgeChain& chain, double tolerance) {
  std::vector<CurveStretch> stretches;
  for (const ChainLink& link : chain) {
    const CurveUse use = UseOf(link);
    stretches.push_back({use.curve.get(), use.interval, !use.sense});
  }
  const CurveFit fit = SmoothChain(stretches, {0, 1}, tolerance);
  Require(fit.curve && fit.error <= tolerance, MX_ERROR_tolerance_not_met, chain.front().edge);
  return fit.curve;
}

BCurvePtr ProfileCurve(Body profile, Vertex start) {
  if (profile.Type() == MX_BODY_type_minimum) {
    const Vec3 position = profile.Vertices().front().Position();
    return AsPeriodic(*StraightBCurve(position, position, {0, 1}));
  }
  std::vector<EdgeChain> chains = ChainsOf(profile.Edges());
  Require(chains.size() == 1, MX_ERROR_unsuitable_entity, profile);
  if (start) StartAt(chains.front(), start);
  std::vector<BCurvePtr> pieces;
  for (const ChainLink& link : chains.front()) {
    const CurveUse use = UseOf(link);
    const BCurveForm form = ToBForm(*use.curve, use.interval).curve->form;
    pieces.push_back(MakeBCurve(WithRange(use.sense ? form.spline : Reversed(form.spline), {0, 1}),
                                form.rational));
  }
  const BCurvePtr curve = Join(pieces);
  const bool closesSmoothly =
      curve->Param().IsClosed() && IsContinuousAt(*curve, curve->Range().low, Continuity::kG1);
  return closesSmoothly ? AsPeriodic(*curve) : curve;
}

}  // namespace standin
