// Whether each sound solid can be sewn together again from its faces, once these have been moved.
#include <cmath>
#include <cstdio>
#include <random>

#include <vormel/regions.h>

#include "corpus/command.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/sewing.h"

namespace corpus {
namespace {

// Takes each sound corpus solid apart into sheets, shifts each sheet a little at random, sews them
// and compares the outcome with the solid. Resew does this for one solid and relies on the solid
// outlasting the taking apart, since its volume is measured after the sewing. Several sewn bodies
// are first joined into one, so that faults and volume are judged on the whole. ResewAll gathers
// the names of the failures, and Verdict turns them into the exit code.
constexpr double kGreatestShift = 1e-6;
// A sheet moves by at most 1e-6, so two neighbours part by at most 2e-6, which the first tolerance
// already covers.
constexpr double kTolerances[] = {3e-6, 1e-5};
constexpr double kAllowedError = 1e-3;

constexpr KnownMiss kKnownMisses[] = {
    {kEverySolid,
     "at a thousandth of its size, many of a solid's edges are shorter than the sewing tolerance "
     "of 1e-5 m, and the shift of 1e-6 m is a large share of them",
     0, 0.001},
};

support::Tags ScatteredSheets(MX_BODY_t solid) {
  std::mt19937 random(1);
  const auto component = [&] {
    // The root of three bounds the whole shift, not each component: three components at their
    // limit of 5.8e-7 make a length of 1e-6.
    return (2.0 * random() / std::mt19937::max() - 1) * kGreatestShift / std::sqrt(3);
  };
  const support::Tags sheets = support::Explode(solid);
  for (const MX_BODY_t sheet : sheets) {
    support::Translate(sheet, {component(), component(), component()});
  }
  return sheets;
}

// Sewing makes a solid of each closed skin, also of one that lies round a cavity.
MX_BODY_t Nested(const support::Tags& solids) {
  // Starts at 1 because the first body takes in the others; a single body passes through the loop
  // untouched.
  for (std::size_t i = 1; i < solids.size(); ++i) {
    MX_REGION_combine_bodies(support::Regions(solids[0])[0], solids[i]);
  }
  const MX_BODY_repair_shells_o_t options = MX_BODY_repair_shells_o_defaults;
  MX_SHELL_REPAIR_t status = 0;
  // Called once all bodies are combined, so that it sees their shells together. The status is not
  // read here: the fault and volume checks in Complaint judge the result.
  MX_BODY_repair_shells(solids[0], &options, &status, nullptr);
  return solids[0];
}

// Empty if all is well.
std::string Complaint(const support::Sewn& sewn, double volume) {
  if (sewn.code != MX_ERROR_none) return "error " + std::to_string(sewn.code);
  // Comes before Nested, so only a sewing that left no sheet over and reported no problem is
  // joined and measured.
  if (!sewn.unsewn.empty() || !sewn.problems.empty()) return "open";
  const MX_BODY_t body = Nested(sewn.bodies);
  if (const auto faults = support::FaultTokens(body); !faults.empty()) {
    return "fault " + std::to_string(faults.front());
  }
  return std::abs(support::Volume(body) / volume - 1) <= kAllowedError ? "" : "volume differs";
}

bool Resew(const std::string& name, MX_BODY_t solid) {
  const support::Tags sheets = ScatteredSheets(solid);
  MX_BODY_sew_bodies_o_t options = MX_BODY_sew_bodies_o_defaults;
  options.n_tolerances = std::size(kTolerances);
  options.tolerances = kTolerances;
  support::Sewn sewn;
  // Timed returns the seconds, so the result leaves the lambda through `sewn`.
  const double seconds = Timed([&] { sewn = support::Sew(sheets, kTolerances[1], options); });
  const std::string complaint = Complaint(sewn, support::Volume(solid));
  std::printf("%-32s %6zu %7.3f  %s\n", name.c_str(), sheets.size(), seconds, complaint.c_str());
  return complaint.empty();
}

int ResewAll(Solids solids) {
  std::printf("%-32s %6s %7s\n", "solid", "sheets", "sew s");
  int tried = 0, resewn = 0;
  std::vector<std::string> missed;
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) continue;
    if (support::Faces(*body).empty() || !support::Faults(*body).empty()) {
      std::printf("%-32s is not sound to begin with\n", solid.name.c_str());
      continue;
    }
    ++tried;
    if (Resew(solid.name, *body)) {
      ++resewn;
    } else {
      // Kept by name, not just counted, because Verdict is given the names along with the known
      // misses.
      missed.push_back(solid.name);
    }
  }
  std::printf("resewn: %d of %d\n", resewn, tried);
  return Verdict(solids, missed, kKnownMisses);
}

const Command kSew("sew", "takes each sound solid apart and sews it together again", ResewAll);

}  // namespace
}  // namespace corpus
