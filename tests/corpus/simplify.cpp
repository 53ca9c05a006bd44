// Whether MND_BODY_simplify_geom gives each solid its analytic faces back once they are splines,
// with the kernel's own simplification doing nothing, and leaves the solid sound: no fault that
// the splines did not bring, every test point within the tolerance, and the volume kept as far as
// the faces' movement within it lets it be kept.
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
// The share of the volume that the simplification may change, or more where its faces have moved
// further than that share allows: see VolumeDamaged.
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

// The worst test point of a fidelity check: its distance from the model and the class of the
// entity nearest it, where one lies beyond the tolerance.
struct WorstPoint {
  MND_ERROR_t code = MND_ERROR_no_errors;
  bool beyond = false;
  double distance = 0;
  MX_CLASS_t nearest = MX_CLASS_none;
};

WorstPoint WorstTestPoint(MX_BODY_t body, double tolerance) {
  MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults;
  options.tolerance = tolerance;
  options.find_infidelity = MND_BODY_find_infidelity_worst;
  int count = 0;
  MND_BODY_check_fidelity_r_t* found = nullptr;
  WorstPoint worst{.code = MND_BODY_check_fidelity(body, &options, &count, &found)};
  if (worst.code == MND_ERROR_no_errors && count > 0) {
    worst = {.beyond = true,
             .distance =
                 support::space::Distance(found[0].vormel_position, found[0].application_position),
             .nearest = ClassOf(found[0].vormel_tag)};
  }
  if (found != nullptr) MX_MEMORY_free(found);
  return worst;
}

// The worst test point's distance from the model and the class of the entity nearest it, or an
// empty text when all lie within the tolerance.
std::string Infidelity(MX_BODY_t body, double tolerance) {
  const WorstPoint worst = WorstTestPoint(body, tolerance);
  if (worst.code != MND_ERROR_no_errors) return " fidelity error " + std::to_string(worst.code);
  if (!worst.beyond) return "";
  char line[80];
  std::snprintf(line, sizeof line, " infidelity %.2e at %d", worst.distance, worst.nearest);
  return line;
}

// A simplification that moves no point of the solid's faces by more than some distance can change
// the volume by up to about that distance times the area: nearly as much where every face moves
// the same way, as where rounded corners become cylinders that all lie on one side of them. So a
// change of the volume beyond the share allowed is damage only if it is also more than the
// greatest distance of a test point from the simplified solid, measured with no tolerance, times
// the area that the solid had. At the solids' own size the faces hardly move: in the exact form
// that bound exceeds the share on one solid at 1e-5 m and on three at 1e-4 m, and is 2% at most.
// The tolerance times the area would exceed it on 74 of 75 solids, and be more than 1% on half of
// them at 1e-5 m, where no solid's volume changes by 0.1%. Shrunk to a thousandth, where a
// tolerance of 1e-5 m is as large as parts are thick and corners and fillets smaller than it
// become cylinders, seven solids change by 0.16% to 2.1% while their faces move by 4e-7 to
// 4.3e-6 m, which allows 49% to 712%: what the tolerance lets the simplification do, not damage.
// Whether each face kept within the tolerance is the fidelity check's to say.
bool VolumeDamaged(MX_BODY_t body, double change, double area, double volume) {
  if (!(change > kLargestVolumeChange)) return false;
  const WorstPoint worst = WorstTestPoint(body, 0.0);
  return worst.code != MND_ERROR_no_errors || change > worst.distance * area / std::abs(volume);
}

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
  int recovered = 0, analytic = 0, clean = 0, tolerantEdges = 0, volumeWithinMovement = 0;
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
    const double area = support::Area(*body);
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
    if (VolumeDamaged(*body, change, area, volume)) {
      problems += " volume " + std::to_string(change);
    } else if (change > kLargestVolumeChange) {
      ++volumeWithinMovement;
    }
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
  std::printf("volume changed by more than %g%%, within the faces' movement times the area: %d\n",
              100 * kLargestVolumeChange, volumeWithinMovement);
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
  return Verdict(solids, damagedSolids, {});
}

const Command kSimplify("simplify",
                        "makes the analytic faces splines, exact and approximated, and runs "
                        "MND_BODY_simplify_geom on them",
                        SimplifyBothForms, TakesTolerance::kYes);

}  // namespace
}  // namespace corpus
