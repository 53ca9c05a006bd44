// What simplification costs where users wait for it: one refit of a surface of each round class,
// and the spline form of real solids, in milliseconds.
#include <mendrix/simplify.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/standin.h>

#include "api/version.h"
#include "core/fit/surface_refit.h"
#include "figure.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/corpus/solids.h"
#include "support/corpus/spline_form.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace {

constexpr double kRefitTolerance = 1e-4;
constexpr double kSimplifyTolerance = 1e-5;  // the corpus job's
constexpr double kMilliseconds = 1000.0;

const MX_VECTOR_t kAxis{0.3, -0.4, 1.0};
const MX_VECTOR_t kCentre{0.12, -0.07, 0.05};

// One refit at the default behaviour from the 15 by 15 coarse and 60 by 60 fine points of a grid
// over a cubic spline of a patch of the surface.
double MillisecondsToRefit(MX_SURF_t (*make)(), MX_UVBOX_t box) {
  MX_STANDIN_start();
  const MX_SURF_t spline = support::SurfAsSpline(make(), box, support::SplineKind::kPolynomial);
  const MX_UVBOX_t splineBox = support::SurfBox(spline);
  const double seconds = bench::Seconds([&] {
    support::RunAsExport([&] {
      MX_SURF_t surf = MX_ENTITY_null;
      mendrix::RefitSurfaceByGrid(spline, splineBox, kRefitTolerance, mendrix::kCurrentBehaviour,
                                  surf);
      if (surf != MX_ENTITY_null) MX_ENTITY_delete(1, &surf);
      return 0;
    });
  });
  MX_STANDIN_stop();
  return kMilliseconds * seconds;
}

MX_SURF_t Cylinder() { return support::NewCylinder(kCentre, mendrix::UnitVector(kAxis), 0.04); }
MX_SURF_t Sphere() { return support::NewSphere(kCentre, 0.05); }
MX_SURF_t Torus() { return support::NewTorus(kCentre, mendrix::UnitVector(kAxis), 0.06, 0.015); }
MX_SURF_t Cone() { return support::NewCone(kCentre, mendrix::UnitVector(kAxis), 0.03, 0.4); }

const bench::Figure kCylinder("surface refit of a cylinder, ms", bench::AtMost(50), [] {
  return MillisecondsToRefit(Cylinder, {0.2, 0.0, 2.0, 0.03});
});
const bench::Figure kSphere("surface refit of a sphere, ms", bench::AtMost(50), [] {
  return MillisecondsToRefit(Sphere, {0.3, -0.6, 2.2, 0.9});
});
const bench::Figure kTorus("surface refit of a torus, ms", bench::AtMost(50), [] {
  return MillisecondsToRefit(Torus, {0.1, 0.5, 1.9, 2.5});
});
const bench::Figure kCone("surface refit of a cone, ms", bench::AtMost(50), [] {
  return MillisecondsToRefit(Cone, {0.4, 0.0, 2.4, 0.02});
});

// The clean solids of the corpus whose names pass `chosen`, brought in as the simplify job brings
// them, in a new session each time; the time is the sum over the solids of their simplification.
double MillisecondsToSimplify(bool (*chosen)(const std::string& name)) {
  std::vector<support::CorpusSolid> solids;
  for (support::CorpusSolid& solid : support::ReadSolids(support::DefaultCorpusFiles())) {
    if (chosen(solid.name)) solids.push_back(std::move(solid));
  }
  std::vector<MX_BODY_t> bodies;
  const double seconds = bench::SecondsInNewSessions(
      [&] {
        MX_STANDIN_set_simplification(MX_LOGICAL_false);
        bodies.clear();
        for (const support::CorpusSolid& solid : solids) {
          MX_BODY_t body = MX_ENTITY_null;
          try {
            body = support::Load(solid);
          } catch (const std::runtime_error&) {
            continue;
          }
          if (!support::Faults(body, support::WithoutFacePairs()).empty()) continue;
          support::GiveAnalyticFacesSplines(body);
          support::AttachFidelity(body, 1.0);
          bodies.push_back(body);
        }
      },
      [&] {
        MND_BODY_simplify_geom_o_t options = MND_BODY_simplify_geom_o_defaults;
        options.tolerance = kSimplifyTolerance;
        for (const MX_BODY_t body : bodies) {
          int count = 0;
          MX_GEOM_t* made = nullptr;
          MND_BODY_simplify_geom(body, &options, &count, &made);
          if (made != nullptr) MX_MEMORY_free(made);
        }
      });
  return kMilliseconds * seconds;
}

const bench::Figure kBottom("body simplification of the spline form of Bottom/1, ms",
                            bench::AtMost(500), [] {
                              return MillisecondsToSimplify(
                                  [](const std::string& name) { return name == "Bottom/1"; });
                            });
const bench::Figure kCorpus("body simplification of the spline form of the corpus, summed, ms",
                            bench::AtMost(1000), [] {
                              return MillisecondsToSimplify(
                                  [](const std::string&) { return true; });
                            });

}  // namespace
