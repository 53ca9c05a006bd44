// Surfaces without the defects along their sides.
#include <algorithm>
#include <array>

#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/defects/defect_removal.h"
#include "geometry/defects/degeneracies.h"
#include "geometry/defects/geometry_faults.h"
#include "geometry/defects/surface_self_intersection.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// A strip is cut off at between these shares of the range.
constexpr double kNarrowestCut = 1e-7;
constexpr double kWidestCut = 0.4;
// A cut goes this much further than it has to, so that the new side is clear of the defect.
constexpr double kCutMargin = 1.1;
// How far, in multiples of its own size, a cut that a fold is smoothed away over may reach.
constexpr double kSmoothingReaches[] = {1.1, 2, 3, 5, 8};
// Vertices that coincide are parted by this much.
constexpr double kVertexParting = 5 * kLengthResolution;

struct SurfaceSide {
  ParamDir dir;  // the parameter that is constant on it
  bool high;

  // The share of the range that a strip along this side needs to hold the box.
  double ShareToCover(const UvBox& range, const UvBox& box) const {
    return high ? 1 - range[dir].FractionOf(box[dir].low) : range[dir].FractionOf(box[dir].high);
  }
  UvBox Cut(UvBox range, double share) const {
    (high ? range[dir].high : range[dir].low) = range[dir].At(high ? 1 - share : share);
    return range;
  }
};

constexpr SurfaceSide kSides[] = {
    {ParamDir::kU, false}, {ParamDir::kU, true}, {ParamDir::kV, false}, {ParamDir::kV, true}};

const SurfaceSide& NearestSide(const UvBox& range, const UvBox& box) {
  return *std::ranges::min_element(
      kSides, {}, [&](const SurfaceSide& side) { return side.ShareToCover(range, box); });
}

BSurfacePtr WithSideCollapsed(const BSurface& surface, const SurfaceSide& side) {
  BSurfaceForm form = surface.form.With(side.dir, Clamped(surface.form.Along(side.dir)));
  if (side.dir == ParamDir::kV) form = form.Transposed();
  const int row = side.high ? form.u.basis.Count() - 1 : 0;
  Box spread;
  for (int j = 0; j < form.v.basis.Count(); ++j) spread.Add(form.Vertex(row, j));
  for (int j = 0; j < form.v.basis.Count(); ++j) form.SetVertex(row, j, spread.Middle());
  return MakeBSurface(side.dir == ParamDir::kV ? form.Transposed() : form);
}

bool HasDefectAlong(const BSurface& surface, const SurfaceSide& side) {
  const UvBox range = surface.Range();
  const auto isAlong = [&](const UvBox& box) { return &NearestSide(range, box) == &side; };
  for (const SurfaceDegeneracy& degeneracy : FindDegeneracies(surface)) {
    if (isAlong(degeneracy.box)) return true;
  }
  // Of two sheets that cross, the one nearer to a side is to go.
  const auto share = [&](const UvBox& box) {
    return NearestSide(range, box).ShareToCover(range, box);
  };
  return std::ranges::any_of(FindSelfIntersections(surface), [&](const auto& place) {
    return isAlong(std::ranges::min(place.boxes, {}, share));
  });
}

// With the narrowest strip cut off that takes the side's defects with it.
BSurfacePtr WithStripCut(const BSurface& surface, const SurfaceSide& side) {
  const auto cut = [&](double share) { return Segment(surface, side.Cut(surface.Range(), share)); };
  Interval shares{kNarrowestCut, kWidestCut};
  while (shares.high > 1.02 * shares.low) {
    const double share = std::sqrt(shares.low * shares.high);
    (HasDefectAlong(*cut(share), side) ? shares.low : shares.high) = share;
  }
  return cut(kCutMargin * shares.high);
}

// The greatest distance from the sides of the old surface, and from the strips that were cut off,
// to the new one.
double LossAtSides(const Surface& old, const BSurface& fixed) {
  const UvBox range = old.Range(), kept = fixed.Range();
  double farthest = 0;
  for (const auto& [dir, high] : kSides) {
    const Interval strip =
        high ? Interval{kept[dir].high, range[dir].high} : Interval{range[dir].low, kept[dir].low};
    for (const double across : Subdivided(old.Breaks(Other(dir), range[Other(dir)]), 6)) {
      for (const double t : EvenParams(strip, strip.Length() > 0 ? 12 : 1)) {
        farthest =
            std::max(farthest, ClosestPoint(fixed, old.Point(UvAlong(dir, t, across))).distance);
      }
    }
  }
  return farthest;
}

// The box round the defects, reaching a little further than they do so that its sides are clear of
// them, within the range.
UvBox CutRound(std::span<const UvBox> defects, const UvBox& range, double reach = kCutMargin) {
  UvBox cut = defects.front();
  for (const UvBox& box : defects) cut.Add(box);
  for (const ParamDir dir : {ParamDir::kU, ParamDir::kV}) {
    const double margin =
        std::max((reach - 1) * cut[dir].Length(), kNarrowestCut * range[dir].Length());
    cut[dir] = Common(cut[dir].Grown(margin), range[dir]);
  }
  return cut;
}

}  // namespace

SurfaceFit WithoutSideDefects(const Surface& surface, double tolerance) {
  if (!surface.U().IsBounded() || !surface.V().IsBounded()) return {nullptr, kInfinity};
  const SurfaceBForm form = ToBForm(surface, surface.Range(), {.tolerance = 0.1 * tolerance});
  BSurfacePtr fixed = form.surface;
  if (!fixed) return {nullptr, kInfinity};
  for (const SurfaceDegeneracy& degeneracy : FindDegeneracies(*fixed)) {
    if (!degeneracy.isShortSide) continue;
    fixed = WithSideCollapsed(*fixed, NearestSide(fixed->Range(), degeneracy.box));
  }
  for (const SurfaceSide& side : kSides) {
    if (HasDefectAlong(*fixed, side)) fixed = WithStripCut(*fixed, side);
  }
  if (!FaultsOf(*fixed).empty()) return {nullptr, kInfinity};
  const double error = std::max(form.deviation, LossAtSides(surface, *fixed));
  return {error <= tolerance ? fixed : nullptr, error};
}

SurfaceFit WithVerticesParted(const Surface& surface, std::span<const UvBox> degeneracies,
                              double tolerance) {
  if (!surface.U().IsBounded() || !surface.V().IsBounded()) return {nullptr, kInfinity};
  const SurfaceBForm converted = ToBForm(surface, surface.Range(), {.tolerance = 0.1 * tolerance});
  if (!converted.surface) return {nullptr, kInfinity};
  BSurfaceForm form = converted.surface->form;
  // Far enough for the leg between the two to count again, and no further than the tolerance.
  const double shift = std::min(kVertexParting, tolerance - converted.deviation);
  if (!(shift > 0)) return {nullptr, kInfinity};
  const UvBox range = converted.surface->Range();
  const auto inDegeneracy = [&](int i, int j) {
    const Uv greville{form.u.basis.Greville(i), form.v.basis.Greville(j)};
    return std::ranges::any_of(degeneracies, [&](const UvBox& box) {
      return box.Contains(range.Clamp(greville), kNarrowestCut * range.u.Length());
    });
  };
  bool moved = false;
  for (const ParamDir dir : {ParamDir::kU, ParamDir::kV}) {
    const int along = form[dir].basis.Count(), across = form[Other(dir)].basis.Count();
    const auto vertexAt = [&](int k, int row) {
      return dir == ParamDir::kU ? std::pair{k, row} : std::pair{row, k};
    };
    for (int row = 0; row < across; ++row) {
      for (int k = 0; k + 1 < along; ++k) {
        const auto [i0, j0] = vertexAt(k, row);
        const auto [i1, j1] = vertexAt(k + 1, row);
        if (Distance(form.Vertex(i0, j0), form.Vertex(i1, j1)) > kLengthResolution) continue;
        if (!inDegeneracy(i0, j0) || !inDegeneracy(i1, j1)) continue;
        // The later one moves on towards the vertex after it, else the earlier one back.
        for (const auto& [from, to] : {std::pair{k + 1, k + 2}, std::pair{k, k - 1}}) {
          if (to < 0 || to >= along) continue;
          const auto [fi, fj] = vertexAt(from, row);
          const auto [ti, tj] = vertexAt(to, row);
          const Vec3 leg = form.Vertex(ti, tj) - form.Vertex(fi, fj);
          if (!(Length(leg) > kLengthResolution)) continue;
          form.SetVertex(fi, fj, form.Vertex(fi, fj) + shift * Unit(leg));
          moved = true;
          break;
        }
      }
    }
  }
  if (!moved) return {nullptr, kInfinity};
  return {MakeBSurface(form), converted.deviation + shift};
}

// The surface with the patch over the cut spanned afresh from the surface along the cut's sides; a
// cut across the whole of one direction has sides in the other only, and is blended between those.
SurfaceFit WithPatchSpanned(const Surface& surface, const UvBox& cut, double tolerance) {
  const UvBox range = surface.Range();
  const bool acrossV = cut.v == range.v, acrossU = cut.u == range.u;
  if (acrossU && acrossV) return {nullptr, kInfinity};
  const auto spanned = [&](Uv uv) {
    if (!cut.Contains(uv)) return surface.Point(uv);
    const double s = cut.u.FractionOf(uv.u), t = cut.v.FractionOf(uv.v);
    const auto at = [&](double u, double v) { return surface.Point({u, v}); };
    const Vec3 betweenU = (1 - s) * at(cut.u.low, uv.v) + s * at(cut.u.high, uv.v);
    const Vec3 betweenV = (1 - t) * at(uv.u, cut.v.low) + t * at(uv.u, cut.v.high);
    if (acrossV) return betweenU;
    if (acrossU) return betweenV;
    return betweenU + betweenV -
           ((1 - s) * (1 - t) * at(cut.u.low, cut.v.low) + s * (1 - t) * at(cut.u.high, cut.v.low) +
            (1 - s) * t * at(cut.u.low, cut.v.high) + s * t * at(cut.u.high, cut.v.high));
  };
  std::array<FitDomain, 2> domains{DomainOf(surface, ParamDir::kU, range),
                                   DomainOf(surface, ParamDir::kV, range)};
  for (const ParamDir dir : {ParamDir::kU, ParamDir::kV}) {
    FitDomain& domain = domains[dir == ParamDir::kU ? 0 : 1];
    for (const double edge : {cut[dir].low, cut[dir].high}) {
      if (edge > range[dir].low && edge < range[dir].high) domain.corners.push_back(edge);
    }
    std::ranges::sort(domain.corners);
  }
  const SurfaceFit fit = FitSurface(spanned, domains[0], domains[1], 0.5 * tolerance);
  if (!fit.surface || !(fit.error <= 0.5 * tolerance) || !FaultsOf(*fit.surface).empty()) {
    return {nullptr, kInfinity};
  }
  double farthest = fit.error;
  for (const double u : EvenParams(cut.u, 12)) {
    for (const double v : EvenParams(cut.v, 12)) {
      farthest = std::max(farthest, ClosestPoint(*fit.surface, surface.Point({u, v})).distance);
    }
  }
  return {fit.surface, farthest};
}

SurfaceFit WithDefectsSmoothedAway(const Surface& surface, std::span<const UvBox> defects,
                                   double tolerance) {
  if (defects.empty() || !surface.U().IsBounded() || !surface.V().IsBounded()) {
    return {nullptr, kInfinity};
  }
  // The box round a fold holds its crease; the sheet that turns back may reach further, so the cut
  // grows until the spanned patch leaves no fault.
  for (const double reach : kSmoothingReaches) {
    const SurfaceFit spanned =
        WithPatchSpanned(surface, CutRound(defects, surface.Range(), reach), tolerance);
    if (spanned.surface)
      return {spanned.error <= tolerance ? spanned.surface : nullptr, spanned.error};
  }
  return {nullptr, kInfinity};
}

std::optional<std::vector<BSurfacePtr>> WithDefectsCutOut(const Surface& surface,
                                                          std::span<const UvBox> defects,
                                                          double tolerance) {
  if (defects.empty() || !surface.U().IsBounded() || !surface.V().IsBounded()) return std::nullopt;
  const SurfaceBForm form = ToBForm(surface, surface.Range(), {.tolerance = 0.1 * tolerance});
  if (!form.surface || !(form.deviation <= tolerance)) return std::nullopt;
  const UvBox range = form.surface->Range();
  const UvBox cut = CutRound(defects, range);
  const double least = kNarrowestCut * std::min(range.u.Length(), range.v.Length());
  const std::array<UvBox, 4> boxes{
      UvBox{{range.u.low, cut.u.low}, range.v}, UvBox{{cut.u.high, range.u.high}, range.v},
      UvBox{cut.u, {range.v.low, cut.v.low}}, UvBox{cut.u, {cut.v.high, range.v.high}}};
  std::vector<BSurfacePtr> pieces;
  for (const UvBox& box : boxes) {
    if (!(box.u.Length() > least && box.v.Length() > least)) continue;
    BSurfacePtr piece = Segment(*form.surface, box);
    if (!piece || !FaultsOf(*piece).empty()) return std::nullopt;
    pieces.push_back(std::move(piece));
  }
  if (pieces.empty()) return std::nullopt;
  return pieces;
}

}  // namespace standin
