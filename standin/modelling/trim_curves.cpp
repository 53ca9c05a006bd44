/*
 * Fits a curve in the surface's parameter plane to each trace of a face's outlines, and adds
 * straight pieces where a trace ends at a pole. The fitted curves first follow their fins. If the
 * face's sense is against the surface, each finished loop is then turned round as a whole, order
 * and curves alike.
 */
#include "modelling/trim_curves.h"

#include "geometry/function_fit.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

// In the direction of the fin.
BCurvePtr UvCurveOf(const Trace& trace, const Surface& surface, double tolerance) {
  const Path& fin = trace.Source();
  FitDomain domain = DomainOf(*fin.curve, trace.Params());
  // A fin that runs over no stretch of its curve has no curve to fit in parameter space.
  Require(domain.breaks.size() >= 2 && domain.breaks.front() < domain.breaks.back(),
          MX_ERROR_bad_interval, fin.fin);
  // Even a closed curve need not close in the plane: once round a cylinder, one parameter has
  // grown by a full turn.
  domain.periodic = false;
  const CurveFit fit =
      FitUvCurve([&](double t) { return trace.UvAt(t); }, surface, domain, tolerance);
  Require(fit.error <= tolerance, MX_ERROR_tolerance_not_met, fin.fin);
  return fin.forward ? fit.curve : AsBCurve(fit.curve->Reversed());
}

}  // namespace

std::vector<UvTrim> TrimsOf(Face face, double tolerance) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  std::vector<UvTrim> trims;
  int loop = 0;
  for (const Outline& outline : trimmed->Domain().Outlines()) {
    const std::size_t first = trims.size();
    for (const Trace& trace : outline.Traces()) {
      const Fin fin(trace.Source().fin);
      trims.push_back({UvCurveOf(trace, trimmed->Base(), tolerance), loop, fin});
      if (!trace.EndPole()) continue;
      for (const UvLink& link : outline.Links()) {
        // The link has to begin where this trace ends, and one without length would give no curve.
        if (Distance(link.from, trace.End()) > kAngleResolution || link.from == link.to) continue;
        trims.push_back({StraightBCurve(link.from, link.to, {0, 1}), loop,
                         fin.End() ? Tag{fin.End()} : Tag{fin}});
      }
    }
    // An outline that yields no curves takes no number, so the loop numbers have no gaps.
    if (trims.size() > first) ++loop;
    if (face.Sense()) continue;
    const std::span<UvTrim> ofLoop = std::span(trims).subspan(first);
    std::ranges::reverse(ofLoop);
    for (UvTrim& trim : ofLoop) trim.curve = AsBCurve(trim.curve->Reversed());
  }
  return trims;
}

}  // namespace standin
