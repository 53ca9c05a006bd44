#include "modelling/replacement/boundary_fit.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "geometry/analytic_curves.h"
#include "geometry/approximate/point_spline.h"
#include "geometry/approximate/sp_projection.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/defects/degeneracies.h"
#include "geometry/intersect/surface_surface.h"
#include "geometry/recent_answers.h"
#include "geometry/sampling.h"
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/distinct.h"

namespace standin {
namespace {

constexpr int kGuideSteps = 32;
// A precision is this much more than the gap that it covers.
constexpr double kMargin = 1.05;
constexpr double kLeastTolerantPrecision = 2 * kLengthResolution;
// The share of an edge's tolerance that approximating its fin curves may use up.
constexpr double kProjectionShare = 0.02;
// Where surfaces nearly touch they meet far from where they nearly meet. A vertex that is within
// its tolerance already moves at most this many tolerances to become exact: any further, and the
// edit would move the model by more than the caller allowed.
constexpr double kLongestSlide = 1;

double PrecisionCovering(double gap) { return std::max(kMargin * gap, kLeastTolerantPrecision); }

// The analytic ones first: a curve is quickly measured against them, and a curve that does not lie
// on all the surfaces is then mostly told so before it is followed across a spline.
std::vector<SurfacePtr> QuickestFirst(std::vector<SurfacePtr> surfaces) {
  std::ranges::stable_partition(surfaces,
                                [](const SurfacePtr& surface) { return surface->IsAnalytic(); });
  return surfaces;
}

double GapAt(const std::vector<SurfacePtr>& surfaces, Vec3 position) {
  double gap = 0;
  for (const SurfacePtr& surface : surfaces)
    gap = std::max(gap, ClosestPoint(*surface, position).distance);
  return gap;
}

// A face is often given one surface after another, and each time the curves of its edges are
// measured against the neighbours that keep theirs. A measure depends on nothing but the values,
// which do not change, so each thread keeps its latest ones by the curve's and the surface's
// numbers and the bits of the interval.
bool LiesExactlyOn(const CurveUse& use, const SurfacePtr& surface) {
  using Memo = RecentAnswers<Curve, bool, 3>;
  thread_local Memo memo;
  const Memo::Key key{surface->Id(), std::bit_cast<std::uint64_t>(use.interval.low),
                      std::bit_cast<std::uint64_t>(use.interval.high)};
  return memo.Find(*use.curve, key,
                   [&] { return LiesWithin(*use.curve, use.interval, *surface, kExactPrecision); });
}

bool Holds(const std::optional<VertexFit>& vertex, Vec3 position) {
  return !vertex ||
         Distance(vertex->position, position) <= std::max(vertex->precision, kLengthResolution);
}

class EdgeFitter {
 public:
  EdgeFitter(Edge edge, const FutureSurfaces& future, const EdgeRequest& request)
      : edge_(edge),
        future_(future),
        request_(request),
        surfaces_(future.ValuesOf(edge.Faces())),
        byCost_(QuickestFirst(surfaces_)),
        old_(OldShape()) {}

  std::optional<EdgeFit> Fit() const {
    if (!old_ || TurnsRound()) return std::nullopt;
    const CurveUse offered = request_.curve ? StretchOf(BasisOf(request_.curve)) : CurveUse{};
    const CurveUse guide = offered && ReachesVertices(offered) ? offered : BentToVertices();
    if (!guide) return std::nullopt;
    if (edge_.IsTolerant()) {
      if (auto fit = Tolerant(guide)) return fit;
    }
    for (const CurveUse& candidate : {offered, ReusableOwnCurve()}) {
      if (FitsExactly(candidate)) return EdgeFit{candidate};
    }
    if (const CurveUse made = Exact(guide); made && ReachesVertices(made)) return EdgeFit{made};
    return Tolerant(guide);
  }

 private:
  CurveUse Chord() const {
    if (edge_.IsClosed()) return {};
    const Vec3 start = request_.start->position, end = request_.end->position;
    if (Distance(start, end) <= kLengthResolution) return {};
    return {0, std::make_shared<Line>(Axis{start, Unit(end - start)}), {0, Distance(start, end)}};
  }

  // For choice, as a face that does not change has it.
  CurveUse OldShape() const {
    for (Fin fin : edge_.Fins()) {
      const CurveUse use = fin.OwnCurve();
      if (use && !future_.Changes(fin.Face())) return use.ReversedUnless(fin.IsPositive());
    }
    if (const CurveUse use = edge_.Geometry()) return use;
    if (!edge_.IsClosed() || !request_.curve) return Chord();
    const CurvePtr& offered = CurveOf(request_.curve);
    return {0, offered, offered->Range()};
  }

  // Whether the ends of a straight edge have met or passed one another.
  bool TurnsRound() const {
    if (old_.curve->Kind() != CurveKind::kLine || edge_.IsClosed()) return false;
    const Vec3 chord = request_.end->position - request_.start->position;
    return Dot(chord, old_.Tangent(old_.StartParam())) <= kLengthResolution;
  }

  bool ReachesVertices(const CurveUse& use) const {
    return Holds(request_.start, use.Start()) && Holds(request_.end, use.End());
  }

  // The stretch of a curve that runs beside the old edge, from one new vertex to the other.
  CurveUse StretchOf(Tag tag) const {
    const CurvePtr& curve = CurveOf(tag);
    const double middle = old_.ParamAt(0.5);
    const double beside = ClosestPoint(*curve, old_.curve->Point(middle)).t;
    const bool sense = Dot(curve->Tangent(beside), old_.Tangent(middle)) > 0;
    if (edge_.IsClosed()) {
      if (edge_.IsRing() || !curve->Param().periodic) return {tag, curve, curve->Range(), sense};
      const double low = ClosestPoint(*curve, request_.start->position).t;
      return {tag, curve, {low, low + curve->Param().Period()}, sense};
    }
    const auto foot = [&](bool atEnd) {
      return ClosestPoint(*curve, (atEnd ? request_.end : request_.start)->position).t;
    };
    Interval interval{foot(!sense), foot(sense)};
    if (interval.high <= interval.low) interval.high += curve->Param().Period();
    return interval.high > interval.low ? CurveUse{tag, curve, interval, sense} : CurveUse{};
  }

  // An SP-curve does not follow its edge to another surface.
  CurveUse ReusableOwnCurve() const {
    const CurveUse own = edge_.OwnCurve();
    if (!own) return {};
    const auto* spCurve = own.curve->As<SpCurve>();
    if (spCurve && std::ranges::count(surfaces_, spCurve->surface) == 0) return {};
    return ReachesVertices(own) ? own : StretchOf(own.tag);
  }

  // The old shape, its ends drawn to the new vertices.
  CurveUse BentToVertices() const {
    if (ReachesVertices(old_)) return old_;
    if (old_.curve->Kind() == CurveKind::kLine) return Chord();
    const Vec3 startShift = request_.start->position - old_.Start();
    const Vec3 endShift = request_.end->position - old_.End();
    const std::vector<double> fractions = EvenParams({0, 1}, kGuideSteps);
    std::vector<Vec3> points;
    for (const double fraction : fractions)
      points.push_back(old_.PointAt(fraction) + (1 - fraction) * startShift + fraction * endShift);
    // The ends keep the old shape's directions: left to the points, they are guessed, and near
    // the ends the spline would stray from the old shape by much more than between the points.
    const SplineEnds ends{.startDerivative = DerivativeAlong(true) + endShift - startShift,
                          .endDerivative = DerivativeAlong(false) + endShift - startShift};
    return {0, SplineThrough(points, fractions, ends).curve, {0, 1}};
  }

  // The old shape's derivative by the fraction of its interval, at its start or end, from inside.
  Vec3 DerivativeAlong(bool atStart) const {
    const bool low = atStart == old_.sense;
    const double t = low ? old_.interval.low : old_.interval.high;
    const Vec3 d1 = old_.curve->Eval(t, 1, low ? Side::kAbove : Side::kBelow).d1;
    const double length = old_.interval.high - old_.interval.low;
    return (old_.sense ? length : -length) * d1;
  }

  bool FitsExactly(const CurveUse& use) const {
    return use && ReachesVertices(use) &&
           std::ranges::all_of(
               byCost_, [&](const SurfacePtr& surface) { return LiesExactlyOn(use, surface); });
  }

  // None where the guide runs on past the side of the surface: its projection stands still
  // there, which would give the edge a degenerate curve.
  static CurveUse Projected(const CurveUse& guide, const SurfacePtr& surface, double tolerance) {
    const auto projection =
        ProjectToSpCurve(*guide.curve, guide.interval, surface, {.tolerance = tolerance});
    if (!projection || !FindDegeneracies(*projection->curve).empty()) return {};
    return {0, projection->curve, projection->curve->Range(), guide.sense};
  }

  // A new curve on all the surfaces.
  CurveUse Exact(const CurveUse& guide) const {
    if (!guide.tag && FitsExactly(guide)) return guide;
    if (surfaces_.empty()) return {};
    if (surfaces_.size() > 1) {
      if (const CurveUse meeting = Intersection(guide)) return meeting;
    }
    const CurveUse projected = Projected(guide, surfaces_[0], kExactPrecision);
    return FitsExactly(projected) ? projected : CurveUse{};
  }

  CurveUse Intersection(const CurveUse& guide) const {
    const auto exactPlace = [](const std::optional<VertexFit>& vertex) -> std::optional<Vec3> {
      if (!vertex || vertex->precision > kExactPrecision) return std::nullopt;
      return vertex->position;
    };
    BranchEnds ends{exactPlace(request_.start), exactPlace(request_.end)};
    if (!guide.sense) std::swap(ends.start, ends.end);
    const auto branch =
        IntersectAlong(surfaces_[0], surfaces_[1], *guide.curve, guide.interval, ends);
    if (!branch) return {};
    const CurveUse use{0, branch->curve, branch->interval, guide.sense};
    return surfaces_.size() == 2 || FitsExactly(use) ? use : CurveUse{};
  }

  std::optional<EdgeFit> Tolerant(const CurveUse& guide) const {
    if (edge_.IsWire()) return std::nullopt;
    const double error = std::max(kProjectionShare * request_.tolerance, kExactPrecision);
    EdgeFit fit;
    double gap = 0;
    for (Fin fin : edge_.Fins()) {
      const Tag surface = future_.Of(fin.Face());
      CurveUse use = fin.OwnCurve().ReversedUnless(fin.IsPositive());
      // A fin on a changed face keeps its own place, on the new surface: the guide lies along
      // another fin, and would move this side of the edge by the gap between them. It is kept
      // as closely as the surface allows, since the gap may be many times what may move.
      if (use && future_.Changes(fin.Face()) && ReachesVertices(use)) {
        CurveUse kept;
        if (surface) {
          kept = Projected(use, SurfaceOf(surface), kExactPrecision);
          if (!kept) kept = Projected(use, SurfaceOf(surface), error);
        }
        use = kept;
      }
      if (!use || !ReachesVertices(use))
        use = surface ? Projected(guide, SurfaceOf(surface), error) : CurveUse{};
      if (!use) return std::nullopt;
      for (const CurveUse& other : fit.ofFins)
        gap = std::max(gap, GreatestDistance(*use.curve, use.interval, *other.curve));
      if (request_.start) {
        const double atStart = Distance(use.Start(), request_.start->position);
        const double atEnd = Distance(use.End(), request_.end->position);
        if (atStart > request_.start->precision + request_.tolerance ||
            atEnd > request_.end->precision + request_.tolerance)
          return std::nullopt;
      }
      fit.ofFins.push_back(use);
    }
    if (!(gap <= request_.tolerance) || request_.tolerance <= kExactPrecision) return std::nullopt;
    fit.precision =
        std::max(edge_.Precision(), std::min(PrecisionCovering(gap), request_.tolerance));
    return fit;
  }

  const Edge edge_;
  const FutureSurfaces& future_;
  const EdgeRequest& request_;
  const std::vector<SurfacePtr> surfaces_;  // in the order of the edge's faces
  const std::vector<SurfacePtr> byCost_;    // the same, for tests whose order does not matter
  const CurveUse old_;
};

void Widen(Vertex vertex, double least, Vec3 curveEnd) {
  const double gap = Distance(vertex.Position(), curveEnd);
  if (gap > vertex.Precision()) least = std::max(least, PrecisionCovering(gap));
  if (least > vertex.Precision()) StorePrecision(vertex, least);
}

}  // namespace

std::vector<Tag> FutureSurfaces::TagsOf(const std::vector<Face>& faces) const {
  Distinct<Tag> tags;
  for (Face face : faces) tags.Add(Of(face));
  return tags.Take();
}

std::vector<SurfacePtr> FutureSurfaces::ValuesOf(const std::vector<Face>& faces) const {
  std::vector<SurfacePtr> values;
  for (Tag tag : TagsOf(faces)) values.push_back(SurfaceOf(tag));
  return values;
}

std::optional<VertexFit> FitVertex(Vertex vertex, const FutureSurfaces& future, Vec3 seed,
                                   double tolerance, Sliding sliding) {
  const std::vector<SurfacePtr> surfaces = future.ValuesOf(vertex.Faces());
  const double precision = vertex.Precision();
  const double gap = GapAt(surfaces, seed);
  if (gap <= precision) return VertexFit{seed, precision};

  const bool mayStay = gap <= tolerance;
  const bool mayMove = !mayStay || sliding == Sliding::kAllowed;
  if (const auto meeting = mayMove ? CommonPoint(surfaces, seed) : std::nullopt) {
    if (!mayStay || Distance(*meeting, seed) <= kLongestSlide * tolerance)
      return VertexFit{*meeting, precision};
  }
  const std::optional<Vec3> near = mayStay ? seed : CommonPoint(surfaces, seed, tolerance);
  if (!near) return std::nullopt;
  const double nearGap = mayStay ? gap : GapAt(surfaces, *near);
  return VertexFit{*near, std::max(precision, PrecisionCovering(nearGap))};
}

std::vector<Face> FacesFallingShort(Vertex vertex, const FutureSurfaces& future, Vec3 position) {
  std::vector<Face> faces = vertex.Faces();
  std::vector<Vec3> targets;
  for (const SurfacePtr& surface : future.ValuesOf(faces))
    targets.push_back(ClosestPoint(*surface, position).point);
  std::erase_if(faces, [&](Face face) {
    if (!future.Of(face)) return true;
    const Surface& surface = *SurfaceOf(future.Of(face));
    return std::ranges::none_of(targets, [&](Vec3 target) {
      const SurfacePoint foot = ClosestPoint(surface, target);
      return Length(Across(target - foot.point, surface.Normal(foot.uv))) > kLengthResolution;
    });
  });
  return faces;
}

std::optional<EdgeFit> FitEdge(Edge edge, const FutureSurfaces& future,
                               const EdgeRequest& request) {
  return EdgeFitter(edge, future, request).Fit();
}

void ApplyFit(Edge edge, const EdgeFit& fit, const FutureSurfaces& future) {
  const bool ranWithNominal = !edge.ContradictsNominalCurve();
  StorePrecision(edge, fit.precision);
  const std::vector<Fin> fins = edge.Fins();
  if (const CurveUse& own = fit.own) {
    const Tag curve = own.tag ? own.tag : CreateCurve(own.curve, future.TagsOf(edge.Faces()));
    SetCurve(edge, curve, own.sense, own.interval);
    for (Fin fin : fins) Detach(fin, Leftover::kDelete);
    DetachNominalCurve(edge, Leftover::kDelete);
    return;
  }
  for (std::size_t i = 0; i < fins.size(); ++i) {
    const CurveUse& use = fit.ofFins[i];
    if (!use.tag) {
      SetCurve(fins[i], CreateCurve(use.curve, {future.Of(fins[i].Face())}),
               use.sense == fins[i].IsPositive(), use.interval);
    }
    if (edge.IsRing()) continue;
    Widen(edge.Start(), fit.precision, use.Start());
    Widen(edge.End(), fit.precision, use.End());
  }
  Detach(edge, Leftover::kDelete);
  const CurveUse nominal = edge.NominalCurve();
  if (nominal && GreatestDistance(*fit.ofFins[0].curve, fit.ofFins[0].interval, *nominal.curve) >
                     fit.precision) {
    DetachNominalCurve(edge, Leftover::kDelete);
    return;
  }
  // Vertices put back against the neighbours may run the edge the other way along its nominal
  // curve, which then runs with the edge again.
  if (nominal && ranWithNominal && edge.ContradictsNominalCurve()) {
    const CurveLink link = edge.Data().nominal;
    SetNominalCurve(edge, link.curve, !link.sense);
  }
}

}  // namespace standin
