// Whether MND_BODY_output_preprocess prepares each sound solid for a system that takes only
// clamped B-splines, curves in parameter space on every fin and no face that wraps round its
// surface: afterwards every face has a clamped B-surface, every edge with a curve of its own a
// clamped B-curve, every fin a curve in parameter space and no edge both fins on one face, and the
// body checks clean with its volume within 0.1%. A solid that meets all of this is prepared; one
// that fails the call, the check or the volume is damaged.
//
// Scaled by 100 or 1000, every solid is prepared as at its own size, Bottom/1 apart, which is no
// case there (the check finds degenerate surfaces in it), and Motor-c/9, which keeps one cylinder
// from about 70 times its size: the precisions of its edges, which the loader scales with the
// solid (1.25e-8 m times the scale), reach 8.8e-7 m at 70 times, near the conversion's tolerance
// of 1e-6 m. At a thousandth of their size the solids are 7e-6 to 4.7e-4 m across, and the
// tolerances of 1e-6 m that the job asks for (of the conversion, the representation constraints
// and the curves in parameter space) are a large part of them: 13 of 74 are damaged there, as
// listed below, and 61 are prepared. Of the 13, nine are refused, the body put back as it was, and
// four are prepared with their volume moved. Motor-c/6 is among the nine since the kernel refuses
// a precision for one of its edges that would leave a vertex off the end of a fin curve it makes.
// Pump_Nut/1 is no case there (the check finds faults in it), and Top/1 is one only there. With
// those tolerances scaled with the solid, down to the kernel's least precision of 2e-8 m, 72 of the
// 74 are prepared, Top/1 keeps 40 fins without curves and 5 cones, and only MODERN_Cooker_1/3 is
// damaged (4 faults).
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/bspline.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "corpus/command.h"
#include "support/checks.h"
#include "support/corpus/spline_form.h"
#include "support/measures.h"
#include "support/queries.h"

namespace corpus {
namespace {

constexpr double kLargestVolumeChange = 1e-3;

constexpr std::string_view kThousandthMoved =
    "at a thousandth of its size the tolerance of 1e-6 m within which every edge is given curves "
    "in parameter space is a large part of the solid: making its edges tolerant there, and "
    "removing the small faces and short edges that the kernel names in the way, moves its volume "
    "(by 0.1% to 5.5%) while it checks clean; with the tolerances scaled with the solid, none of "
    "these is damaged";

constexpr std::string_view kThousandthRefused =
    "at a thousandth of its size the tolerance of 1e-6 m within which every edge is given curves "
    "in parameter space is a large part of the solid: the steps leave it with faults that it did "
    "not have, so the call fails with MND_ERROR_cant_clean_body and puts it back as it was; with "
    "the tolerances scaled with the solid, none of these is damaged";

constexpr KnownMiss kKnownMisses[] = {
    {"Ball/1", kThousandthMoved, 0, 0.001},
    {"Bottom/1", kThousandthRefused, 0, 0.001},
    {"MODERN_Chair_1/2", kThousandthRefused, 0, 0.001},
    {"MODERN_Chair_1/3", kThousandthRefused, 0, 0.001},
    {"MODERN_MVCooker_1/1", kThousandthMoved, 0, 0.001},
    {"MODERN_MVCooker_1_opened/1", kThousandthMoved, 0, 0.001},
    {"MODERN_Refrigerator_1_opened/3", kThousandthRefused, 0, 0.001},
    {"MODERN_Refrigerator_1_opened/4", kThousandthRefused, 0, 0.001},
    {"MODERN_Sink_1/1", kThousandthRefused, 0, 0.001},
    {"Motor-c/3", kThousandthRefused, 0, 0.001},
    {"Motor-c/6", kThousandthRefused, 0, 0.001},
    {"Motor-c/13", kThousandthMoved, 0, 0.001},
    {"Top/1", kThousandthRefused, 0, 0.001},
};

MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

// Whether the ends of a knot sequence have full multiplicity.
bool Clamped(int degree, int count, const int* multiplicities) {
  return count >= 2 && multiplicities[0] == degree + 1 && multiplicities[count - 1] == degree + 1;
}

bool IsClampedBSurf(MX_SURF_t surf) {
  if (ClassOf(surf) != MX_CLASS_bsurf) return false;
  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  if (MX_BSURF_ask(surf, &form) != MX_ERROR_none) return false;
  const bool clamped = Clamped(form.u_degree, form.n_u_knots, form.u_multiplicities) &&
                       Clamped(form.v_degree, form.n_v_knots, form.v_multiplicities);
  for (void* array : {static_cast<void*>(form.vertices), static_cast<void*>(form.u_knots),
                      static_cast<void*>(form.v_knots), static_cast<void*>(form.u_multiplicities),
                      static_cast<void*>(form.v_multiplicities)}) {
    MX_MEMORY_free(array);
  }
  return clamped;
}

// A B-curve, or the B-curve under a curve in parameter space.
bool IsClampedBCurve(MX_CURVE_t curve) {
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  if (MX_BCURVE_ask(curve, &form) != MX_ERROR_none) return false;
  const bool clamped = Clamped(form.degree, form.n_knots, form.multiplicities);
  MX_MEMORY_free(form.vertices);
  MX_MEMORY_free(form.knots);
  MX_MEMORY_free(form.multiplicities);
  return clamped;
}

// What of the request the body misses, by kind, counted.
std::map<std::string, int> Unmet(MX_BODY_t body) {
  std::map<std::string, int> unmet;
  for (const MX_FACE_t face : support::Faces(body)) {
    if (!IsClampedBSurf(support::SurfOf(face)))
      ++unmet["surface " + std::to_string(ClassOf(support::SurfOf(face)))];
  }
  for (const MX_EDGE_t edge : support::Edges(body)) {
    const MX_CURVE_t curve = support::CurveOf(edge);
    if (curve != MX_ENTITY_null && (ClassOf(curve) != MX_CLASS_bcurve || !IsClampedBCurve(curve))) {
      ++unmet["curve " + std::to_string(ClassOf(curve))];
    }
    const support::Tags fins = support::Fins(edge);
    if (fins.size() == 2 && support::FaceOf(fins[0]) == support::FaceOf(fins[1])) ++unmet["seam"];
    for (const MX_FIN_t fin : fins) {
      const MX_CURVE_t own = support::CurveOf(fin);
      if (own == MX_ENTITY_null || ClassOf(own) != MX_CLASS_spcurve) ++unmet["fin curve"];
    }
  }
  return unmet;
}

int PreprocessAll(Solids solids) {
  MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  conversion.surfs_to_bsurfs = MX_LOGICAL_true;
  conversion.curves_to_bcurves = MX_LOGICAL_true;
  MND_GEOM_rep_constraints_o_t constraints = MND_GEOM_rep_constraints_o_defaults;
  constraints.impose_clamping = MX_LOGICAL_true;
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  options.spline_conversion = &conversion;
  options.representation_constraints = &constraints;
  options.ensure_pspace_loops = MX_LOGICAL_true;
  options.split_periodic_faces = MX_LOGICAL_true;
  int clean = 0, prepared = 0, faceless = 0;
  std::map<std::string, int> misses;
  std::vector<std::string> damagedSolids;
  std::printf("%-32s %5s %12s  %s\n", "solid", "faces", "preprocess s", "outcome");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body || !support::Faults(*body, support::WithoutFacePairs()).empty()) continue;
    // The call takes solid, sheet and wire bodies; a body without faces is of the empty type,
    // which its argument check refuses. There is nothing in it to prepare, so it is no case.
    if (support::Faces(*body).empty()) {
      ++faceless;
      std::printf("%-32s %5d %12s  %s\n", solid.name.c_str(), 0, "-", "no faces: not a case");
      continue;
    }
    ++clean;
    const double volume = support::Volume(*body);
    MND_ERROR_t code = MND_ERROR_no_errors;
    const double seconds = Timed([&] { code = MND_BODY_output_preprocess(*body, &options); });
    std::string problems;
    if (code != MND_ERROR_no_errors) problems += " error " + std::to_string(code);
    const std::size_t faults = support::Faults(*body, support::WithoutFacePairs()).size();
    if (faults != 0) problems += " faults " + std::to_string(faults);
    const double change = std::abs(support::Volume(*body) - volume) / std::abs(volume);
    if (!(change <= kLargestVolumeChange)) problems += " volume " + std::to_string(change);
    if (!problems.empty()) damagedSolids.push_back(solid.name);
    std::string unmet;
    for (const auto& [what, count] : Unmet(*body)) {
      unmet += " " + what + " x" + std::to_string(count);
      ++misses[what];
    }
    if (problems.empty() && unmet.empty()) ++prepared;
    const std::string outcome = problems.empty() && unmet.empty() ? "prepared"
                                : problems.empty()                ? "unmet:" + unmet
                                                                  : "damaged:" + problems + unmet;
    std::printf("%-32s %5zu %12.3f  %s\n", solid.name.c_str(), support::Faces(*body).size(),
                seconds, outcome.c_str());
  }
  for (const auto& [miss, times] : misses)
    std::printf("solids with %s unmet: %d\n", miss.c_str(), times);
  std::printf("solids without faces, not cases: %d\n", faceless);
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("solids prepared: %d of %d\n", prepared, clean);
  return Verdict(solids, damagedSolids, kKnownMisses);
}

const Command kPreprocess("preprocess",
                          "asks MND_BODY_output_preprocess for clamped B-splines, curves in "
                          "parameter space on every fin and periodic faces split",
                          PreprocessAll);

}  // namespace
}  // namespace corpus
