// Whether MND_BODY_simplify_geom gives each solid its analytic faces back once they are splines,
// with the kernel's own simplification doing nothing, and leaves the solid sound: no fault that
// the splines did not bring, every test point within the tolerance, and the volume kept.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <mendrix/fidelity.h>
#include <mendrix/simplify.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/standin.h>

#include "corpus/command.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/corpus/spline_form.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

constexpr double kDefaultTolerance = 1e-5;
constexpr double kLargestVolumeChange = 1e-3;

MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

// A fault by its token and its entities.
using Fault = std::tuple<MX_FAULT_t, MX_ENTITY_t, MX_ENTITY_t>;

std::set<Fault> FaultsOf(MX_BODY_t body) {
  std::set<Fault> faults;
  for (const MX_FAULT_record_t& fault : support::Faults(body, support::WithoutFacePairs())) {
    faults.emplace(fault.token, fault.first, fault.second);
  }
  return faults;
}

// The worst test point's distance from the model and the class of the entity nearest it, or an
// empty text when all lie within the tolerance.
std::string Infidelity(MX_BODY_t body, double tolerance) {
  MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults;
  options.tolerance = tolerance;
  options.find_infidelity = MND_BODY_find_infidelity_worst;
  int count = 0;
  MND_BODY_check_fidelity_r_t* found = nullptr;
  const MND_ERROR_t code = MND_BODY_check_fidelity(body, &options, &count, &found);
  if (code != MND_ERROR_no_errors) return " fidelity error " + std::to_string(code);
  std::string text;
  if (count > 0) {
    char line[80];
    std::snprintf(line, sizeof line, " infidelity %.2e at %d",
                  support::space::Distance(found[0].vormel_position, found[0].application_position),
                  ClassOf(found[0].vormel_tag));
    text = line;
  }
  if (found != nullptr) MX_MEMORY_free(found);
  return text;
}

// At a thousandth of their size these parts are a few tenths of a millimetre across, and a
// tolerance of 1e-5 m is a large share of them. Their rounded corners and fillets, of radii from
// 1e-6 to 8e-6 m, lie within it of a cylinder, which is tried before a sphere or a torus; and a
// face between two edges within twice the tolerance of each other is a sliver, removed by merging
// its edges into one tolerant edge, while the faces beside it keep their boundaries, so that the
// measured volume loses the sliver's strip. Every face and edge stays within the tolerance, but
// the volume changes by more than the 0.1% that the job allows.
constexpr KnownMiss kKnownMisses[] = {
    {"MODERN_Chair_1/4",
     "at a thousandth of its size, four sphere corners of radius 2e-6 m become cylinders within "
     "9e-7 m, and the volume changes by 0.43%",
     0, 0.001},
    {"MODERN_Exhaust_1/2",
     "at a thousandth of its size, two of its own spline faces become cylinders of radius 6.6e-6 "
     "and 6.8e-6 m within 2.8e-6 m, and the volume changes by 1.9%",
     0, 0.001},
    {"MODERN_Sink_1/1",
     "at a thousandth of its size, 18 tori become cylinders of radius 6.8e-6 and 7.8e-6 m within "
     "4.4e-6 m, one of them alone changing the volume by 1.1%, and the volume changes by 2.1%",
     0, 0.001},
    {"Motor-c/9",
     "at a thousandth of its size, a plane ring between edges 3.9e-6 m apart is removed as a "
     "sliver, and the volume changes by 1.05%",
     0, 0.001},
    {"Motor-c/14",
     "at a thousandth of its size, two plane faces 1.9e-6 m wide are removed as slivers, and the "
     "volume changes by 0.15%",
     0, 0.001},
    {"Top/1",
     "at a thousandth of its size, 20 tori become cylinders within 1.1e-6 m and the volume changes "
     "by 0.21%",
     0, 0.001},
    {"bottle/1",
     "at a thousandth of its size, 16 sphere corners of radius 1.9e-6 and 2.5e-6 m become "
     "cylinders within 5.7e-7 m, a cylinder strip 1.3e-7 m wide is removed as a sliver, and the "
     "volume changes by 0.19%",
     0, 0.001},
};

const char* NameOf(support::SplineForm form) {
  return form == support::SplineForm::kExact ? "exact" : "approximated";
}

// Runs the simplification over every clean solid in one spline form, prints its rows and closing
// lines, and adds the solids that it damages, or that do not check clean once approximated.
void SimplifyAll(Solids solids, const Settings& settings, support::SplineForm form,
                 std::vector<std::string>& wrongSolids) {
  MND_BODY_simplify_geom_o_t options = MND_BODY_simplify_geom_o_defaults;
  options.tolerance = settings.tolerance.value_or(kDefaultTolerance);
  // A face is given back its class with the right parameters when its old surface lies within the
  // tolerance of the new one, and of the approximation too in that form.
  const double reach = options.tolerance +
                       (form == support::SplineForm::kApproximated ? support::kApproximation : 0.0);
  int recovered = 0, analytic = 0, clean = 0, tolerantEdges = 0;
  double surfaceDeviation = 0, curveDeviation = 0;
  std::map<std::string, int> misses;
  std::vector<std::string> unclean;
  std::vector<std::string> damagedSolids;
  std::printf("form: %s\n", NameOf(form));
  std::printf("%-32s %5s %10s %9s  %s\n", "solid", "faces", "simplify s", "recovered", "outcome");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body || !support::Faults(*body, support::WithoutFacePairs()).empty()) continue;
    ++clean;
    const support::SplinedBody splined = support::GiveAnalyticFacesSplines(*body, form);
    surfaceDeviation = std::max(surfaceDeviation, splined.surfaceDeviation);
    curveDeviation = std::max(curveDeviation, splined.curveDeviation);
    tolerantEdges += splined.tolerantEdges;
    const double volume = support::Volume(*body);
    // Splines made exactly from analytic faces can leave faults of their own, which are not the
    // simplification's. Approximated ones are translated as a model is, and must check clean.
    const std::set<Fault> converted = FaultsOf(*body);
    if (form == support::SplineForm::kApproximated && !converted.empty()) {
      unclean.push_back(solid.name);
    }
    support::AttachFidelity(*body, settings.scale);
    int count = 0;
    MX_GEOM_t* made = nullptr;
    MND_ERROR_t code = MND_ERROR_no_errors;
    const double seconds =
        Timed([&] { code = MND_BODY_simplify_geom(*body, &options, &count, &made); });
    if (made != nullptr) MX_MEMORY_free(made);
    int back = 0;
    for (const auto& [face, splinedFace] : splined.faces) {
      MX_LOGICAL_t exists = MX_LOGICAL_false;
      MX_ENTITY_is(face, &exists);
      const MX_CLASS_t now = exists ? ClassOf(support::SurfOf(face)) : MX_CLASS_none;
      const std::string miss = std::to_string(splinedFace.surfClass) + " as " + std::to_string(now);
      if (now != splinedFace.surfClass) {
        ++misses[miss];
      } else if (support::GreatestDistance(support::SurfOf(face), splinedFace.samples) > reach) {
        ++misses[miss + " off its place"];
      } else {
        ++back;
      }
    }
    recovered += back;
    analytic += static_cast<int>(splined.faces.size());
    std::string problems;
    const int faults = static_cast<int>(std::ranges::count_if(
        FaultsOf(*body), [&](const Fault& fault) { return !converted.contains(fault); }));
    const double change = std::abs(support::Volume(*body) - volume) / std::abs(volume);
    if (code != MND_ERROR_no_errors) problems += " error " + std::to_string(code);
    if (faults != 0) problems += " faults " + std::to_string(faults);
    problems += Infidelity(*body, options.tolerance);
    if (change > kLargestVolumeChange) problems += " volume " + std::to_string(change);
    if (!problems.empty()) damagedSolids.push_back(solid.name);
    const std::string outcome = problems.empty() ? "sound" : "damaged:" + problems;
    std::printf("%-32s %5zu %10.3f %4d/%-4zu  %s\n", solid.name.c_str(),
                support::Faces(*body).size(), seconds, back, splined.faces.size(), outcome.c_str());
  }
  // At the solids' own size, in both forms, Pump_Nut/1 gives back two of its cone faces as planes:
  // each of its two chamfer cones has a face of its own at the seam, 1.3e-6 m wide and 5e-5 m
  // long. The cylinder through it has a radius of 0.05 m, more than ten times the face's size, and
  // is refused, as the cone of 0.03 m would be; the whole face lies within the tolerance of a
  // plane, which is tried before a sphere or a cone.
  for (const auto& [miss, times] : misses) std::printf("missed %s: %d\n", miss.c_str(), times);
  std::printf("form: %s\n", NameOf(form));
  std::printf("tolerance: %g m\n", options.tolerance);
  if (form == support::SplineForm::kApproximated) {
    std::printf("greatest deviation: surfaces %.2e m, curves %.2e m\n", surfaceDeviation,
                curveDeviation);
    std::printf("edges given precisions that cover their gaps: %d\n", tolerantEdges);
    std::printf("solids not clean once approximated: %zu\n", unclean.size());
    for (const std::string& name : unclean) std::printf("  %s\n", name.c_str());
  }
  wrongSolids.insert(wrongSolids.end(), unclean.begin(), unclean.end());
  std::printf("clean solids: %d of %zu\n", clean, solids.size());
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("faces recovered: %d of %d\n", recovered, analytic);
  wrongSolids.insert(wrongSolids.end(), damagedSolids.begin(), damagedSolids.end());
}

int SimplifyBothForms(Solids solids, const Settings& settings) {
  const support::WithoutKernelSimplification withoutKernel;
  std::vector<std::string> damagedSolids;
  SimplifyAll(solids, settings, support::SplineForm::kExact, damagedSolids);
  // Shrunk, the approximation's gaps of up to 1e-7 m are no longer small beside the shortest
  // edges: at a thousandth of their size, precisions that cover them would make vertices swallow
  // an edge, and 16 solids do not check clean once approximated. The form is not made there.
  if (settings.scale >= 1) {
    SimplifyAll(solids, settings, support::SplineForm::kApproximated, damagedSolids);
  } else {
    std::printf("form: approximated, not measured below the solids' own size\n");
  }
  std::ranges::sort(damagedSolids);
  const auto [first, last] = std::ranges::unique(damagedSolids);
  damagedSolids.erase(first, last);
  // The misses above come of a tolerance as large as the parts; within a tolerance that shrinks
  // with them, as it would for a user's part of that size, none is expected.
  const double tolerance = settings.tolerance.value_or(kDefaultTolerance);
  if (tolerance <= kDefaultTolerance * settings.scale) return Verdict(solids, damagedSolids, {});
  return Verdict(solids, damagedSolids, kKnownMisses);
}

const Command kSimplify("simplify",
                        "makes the analytic faces splines, exact and approximated, and runs "
                        "MND_BODY_simplify_geom on them",
                        SimplifyBothForms, TakesTolerance::kYes);

}  // namespace
}  // namespace corpus
