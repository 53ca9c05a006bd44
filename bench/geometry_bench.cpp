// The stand-in's evaluator and point projection, against those of Open CASCADE.
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <benchmark/benchmark.h>

#include "figure.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "standin/geometry/reference_splines.h"

namespace {

using namespace standin;

BSurfacePtr SplineTorus(const BFormRequest& request) {
  const Torus torus(Frame::About({0.01, 0.02, 0.03}, {1, 2, 3}), 0.05, 0.01);
  return ToBForm(torus, torus.Range(), request).surface;
}

// Evenly spread, in an order that jumps about.
std::vector<Uv> Scattered(const UvBox& box, int count) {
  std::vector<Uv> uvs;
  for (int k = 1; k <= count; ++k) {
    // The fractional parts of multiples of two irrational numbers fill the box evenly: k = 1 gives
    // about (0.62, 0.41), k = 2 about (0.24, 0.83).
    uvs.push_back(
        box.At(std::fmod(k * std::numbers::phi, 1), std::fmod(k * std::numbers::sqrt2, 1)));
  }
  return uvs;
}

double EvaluationCost(const BSurfacePtr& surface) {
  // Built from the same B-spline form, so both sides evaluate the same surface at the same points.
  const auto other = reference::SurfaceOf(surface->form);
  const std::vector<Uv> uvs = Scattered(surface->Range(), 10'000);
  const double ours = bench::Seconds([&] {
    // Keeps the compiler from dropping an evaluation whose result is not used.
    for (Uv uv : uvs) benchmark::DoNotOptimize(surface->Eval(uv, 1));
  });
  // Both times cover all the points, so their ratio is also the ratio per point.
  return ours / bench::Seconds([&] {
           gp_Pnt point;
           gp_Vec du, dv;
           for (Uv uv : uvs) other->D1(uv.u, uv.v, point, du, dv);
         });
}

const bench::Figure kEvaluation(
    "B-surface first derivatives, over Open CASCADE's", bench::AtMost(1), [] {
      // The slower of the two forms, relative to the reference, has to meet the limit.
      return std::max(EvaluationCost(SplineTorus({})),
                      EvaluationCost(SplineTorus({.tolerance = 1e-6, .polynomial = true})));
    });

const bench::Figure kProjection(
    "projection on a B-spline torus, Open CASCADE over ours", bench::AtLeast(20), [] {
      const BSurfacePtr torus = SplineTorus({});
      const auto other = reference::SurfaceOf(torus->form);
      // Each point is set 1e-4 off the torus along its normal, so the projection has a distance to
      // cover.
      std::vector<Vec3> points;
      for (Uv uv : Scattered(torus->Range(), 200))
        points.push_back(torus->Point(uv) + 1e-4 * torus->Normal(uv));
      // The projector is constructed anew for each point inside the timed work, so its setup
      // counts too.
      const double theirs = bench::Seconds([&] {
        for (Vec3 point : points) {
          benchmark::DoNotOptimize(
              GeomAPI_ProjectPointOnSurf(reference::AsPoint(point), other).NbPoints());
        }
      });
      // Theirs over ours, the inverse of the ratio above, so here a larger figure is better.
      return theirs / bench::Seconds([&] {
               for (Vec3 point : points) benchmark::DoNotOptimize(ClosestPoint(*torus, point));
             });
    });

}  // namespace
