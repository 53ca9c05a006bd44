#include "modelling/sewing/seam_geometry.h"

#include "geometry/approximate/sp_projection.h"
#include "geometry/closest_point.h"
#include "geometry/defects/defect_removal.h"
#include "geometry/defects/degeneracies.h"
#include "geometry/defects/geometry_faults.h"
#include "geometry/sampling.h"
#include "topology/attach.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

// A precision exceeds the sampled gap by this factor, for what lies between the samples.
constexpr double kGapMargin = 1.25;
constexpr double kLeastPrecision = 2 * kLengthResolution;
constexpr int kPrecisionSteps = 32;
constexpr int kLeastStepsPerSpan = 3;

double GapFrom(const CurveUse& from, const CurveUse& to, double limit, int steps) {
  const std::vector<double> breaks = from.curve->Breaks(from.interval);
  const int spans = std::max(1, static_cast<int>(breaks.size()) - 1);
  double widest = 0;
  std::optional<double> last;
  for (const double t : Subdivided(breaks, std::max(kLeastStepsPerSpan, steps / spans))) {
    const Vec3 position = from.curve->Point(t);
    CurvePoint foot;
    if (last) foot = ClosestPointFrom(*to.curve, position, *last, to.interval);
    // A local foot may be the wrong one, but that matters only if it would widen the gap. A foot
    // held at a local minimum, such as an end where the curve starts off with a hook, drifts away
    // by little at each step, so every widening is checked against the nearest point.
    if (!(foot.distance <= std::min(limit, std::max(widest, kExactPrecision)))) {
      const CurvePoint nearest = ClosestPoint(*to.curve, position, to.interval);
      if (!(foot.distance <= nearest.distance)) foot = nearest;
    }
    if (!(foot.distance <= limit)) return kInfinity;
    widest = std::max(widest, foot.distance);
    last = foot.t;
  }
  return widest;
}

// Where a surface passes the fin twice, as at a seam, only the face knows which place is meant.
std::optional<Uv> PlaceInFace(Fin fin) {
  const SurfacePtr surface = fin.Face().Surface();
  if (surface->IsAnalytic()) return std::nullopt;
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(fin.Face());
  const std::span<const Trace* const> traces = trimmed->TracesOf(fin);
  if (traces.size() != 1) return std::nullopt;
  return traces.front()->UvAt(traces.front()->Params().Middle());
}

void Widen(Vertex vertex) {
  const std::optional<Vec3> position = vertex.FindPosition();
  if (!position) return;
  double precision = vertex.Precision();
  const auto hold = [&](const CurveUse& use, Vertex start, Vertex end) {
    if (!use) return;
    const double gap = std::max(start == vertex ? Distance(use.Start(), *position) : 0,
                                end == vertex ? Distance(use.End(), *position) : 0);
    if (gap > precision) precision = std::max(kGapMargin * gap, kLeastPrecision);
  };
  for (Edge edge : vertex.Edges()) {
    precision = std::max(precision, edge.Precision());
    hold(edge.OwnCurve(), edge.Start(), edge.End());
    for (Fin fin : edge.Fins()) hold(fin.OwnCurve(), fin.Start(), fin.End());
  }
  if (precision > vertex.Precision()) StorePrecision(vertex, precision);
}

}  // namespace

double GapBetween(const CurveUse& first, const CurveUse& second, double limit, int steps) {
  const double gap = GapFrom(first, second, limit, steps);
  return std::isfinite(gap) ? std::max(gap, GapFrom(second, first, limit, steps)) : gap;
}

bool RunAlike(const CurveUse& first, const CurveUse& second) {
  double agreement = 0;
  for (const double fraction : {0.2, 0.5, 0.8}) {
    const double t = first.ParamAt(fraction);
    const double beside = ClosestPoint(*second.curve, first.curve->Point(t), second.interval).t;
    agreement += Dot(first.Tangent(t), second.Tangent(beside));
  }
  return agreement > 0;
}

void ProjectOntoFin(Fin fin, const CurveUse& shape, double tolerance,
                    const std::vector<SpProjection>* unhinted) {
  if (fin.OwnCurve()) return;
  const std::optional<Uv> hint = PlaceInFace(fin);
  const std::vector<SpProjection> pieces =
      unhinted && !hint ? *unhinted
                        : ProjectToSpCurves(*shape.curve, shape.interval, fin.Face().Surface(),
                                            {.tolerance = tolerance, .hint = hint});
  Require(pieces.size() == 1, MX_ERROR_not_one_curve, fin.Edge());
  CurvePtr uvCurve = pieces.front().curve->uvCurve;
  // Where the curve runs on past the side of the surface, its projection stands still there; the
  // fin takes the projection smoothed over that stretch, when one curve does it. A projection that
  // still stands still somewhere would give the fin a degenerate curve, and is refused.
  bool degenerate = !FindDegeneracies(*pieces.front().curve).empty();
  if (degenerate) {
    const std::optional<std::vector<CurvePtr>> smooth =
        WithoutDegeneracies(*pieces.front().curve, tolerance);
    if (smooth && smooth->size() == 1) {
      if (const auto* spCurve = smooth->front()->As<SpCurve>()) {
        uvCurve = spCurve->uvCurve;
        degenerate = !FindDegeneracies(*spCurve).empty();
      }
    }
    // A fin curve that still turns back or stands still is degenerate, and none is made.
    Require(FindDegeneracies(*uvCurve).empty(), MX_ERROR_no_solution, fin.Edge());
  }
  Require(!degenerate, MX_ERROR_not_one_curve, fin.Edge());
  SetUvCurve(fin, uvCurve, shape.sense == fin.IsPositive());
  // Nor is a curve made that the check would find fault with, as one that crosses itself where
  // the projection runs along a side of the surface.
  if (!FaultsOf(*fin.OwnCurve().curve).empty()) {
    Detach(fin, Leftover::kDelete);
    Refuse(MX_ERROR_no_solution, fin.Edge());
  }
}

void SpanFinCurves(Edge edge) {
  Detach(edge, Leftover::kDelete);
  const std::vector<Fin> fins = edge.Fins();
  double precision = std::max(edge.Precision(), kLeastPrecision);
  for (std::size_t i = 1; i < fins.size(); ++i) {
    const double gap =
        GapBetween(fins[0].OwnCurve(), fins[i].OwnCurve(), kInfinity, kPrecisionSteps);
    Require(std::isfinite(gap), MX_ERROR_tolerance_not_met, edge);
    precision = std::max(precision, kGapMargin * gap);
  }
  StorePrecision(edge, precision);
}

void WidenVertices(Edge edge) {
  for (Vertex vertex : edge.Vertices()) Widen(vertex);
}

double WidestSewnPrecision(double tolerance) { return kGapMargin * tolerance; }

double FitToleranceFor(double gap) { return std::max(0.02 * gap, kExactPrecision); }

}  // namespace standin
