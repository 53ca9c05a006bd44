// Edits that are made all over a sound solid and then taken back, which must leave it sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <vormel/copy.h>

#include "corpus/command.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/local_edits.h"
#include "support/measures.h"

namespace corpus {
namespace {

using namespace support;

// Runs an edit and its reversal on each corpus solid that loads and checks sound, then judges the
// body that is left. The two commands differ only in the function they hand to RunOnAll, which
// does the loading, timing, printing and verdict for both. That function changes the body in place
// and returns a Tally, so the volume to compare with is measured before it runs. The tallies are
// only printed: faults and volume alone decide whether a solid counts as clean.
constexpr double kPrecision = 1e-6;
// A surface that is recovered by fitting is off by about this much along each axis.
constexpr double kRecoveryError = 1.5e-7;
constexpr double kAllowedError = 1e-3;
constexpr double kRequiredShare = 0.9;

// How many edges or faces were tried, changed and changed back.
struct Tally {
  int tried = 0, there = 0, back = 0;
};

Tally LoosenAndReset(MX_BODY_t body) {
  Tally tally;
  for (const MX_EDGE_t edge : Edges(body)) {
    ++tally.tried;
    // The larger value is set, so an edge already looser than 1e-6 is not tightened: one at 5e-6
    // stays at 5e-6.
    tally.there += SetEdgePrecision(edge, std::max(kPrecision, Precision(edge))) == MX_ERROR_none;
  }
  // Starts only once the first loop has been over all edges, so the body is loosened throughout
  // before any edge is reset.
  for (const MX_EDGE_t edge : Edges(body)) tally.back += ResetEdgePrecision(edge) == MX_RESET_done;
  return tally;
}

bool IsAnalytic(MX_SURF_t surf) {
  const MX_CLASS_t kind = ClassOf(surf);
  return kind == MX_CLASS_plane || kind == MX_CLASS_cyl || kind == MX_CLASS_cone ||
         kind == MX_CLASS_sphere || kind == MX_CLASS_torus;
}

Tally SplineAndRecover(MX_BODY_t body) {
  Tally tally;
  std::vector<std::pair<MX_FACE_t, MX_SURF_t>> originals;
  for (const MX_FACE_t face : Faces(body)) {
    const MX_SURF_t surf = SurfOf(face);
    if (!IsAnalytic(surf)) continue;
    ++tally.tried;
    // Copied before the face gets its spline, so the surface to give back does not depend on what
    // the replacement does with the face's own.
    originals.emplace_back(face, Get(MX_ENTITY_copy, surf));
    tally.there += ReplaceSurface(face, SurfAsSpline(surf, UvBoxOf(face),
                                                     SplineKind::kPolynomial)) == MX_LOCAL_done;
  }
  std::mt19937 random(1);
  // Maps the generator's range onto -1 to 1 and scales it: a draw of 0 gives -1.5e-7, the greatest
  // draw 1.5e-7. The fixed seed gives a solid the same shifts on every run.
  const auto error = [&] { return (2.0 * random() / std::mt19937::max() - 1) * kRecoveryError; };
  // Goes over every face tried, also one whose spline was refused, so `back` can exceed `there`.
  for (const auto& [face, surf] : originals) {
    Translate(surf, {error(), error(), error()});
    tally.back += ReplaceSurface(face, surf) == MX_LOCAL_done;
  }
  return tally;
}

// Empty if all is well.
std::string Complaint(MX_BODY_t body, double volume) {
  if (const auto faults = FaultTokens(body); !faults.empty())
    return "fault " + std::to_string(faults.front());
  // Relative to the volume before: 2.001 times becomes a complaint, 1.0005 times does not. A ratio
  // that is not a number fails the comparison too, and so is reported.
  return std::abs(Volume(body) / volume - 1) <= kAllowedError ? "" : "volume differs";
}

int RunOnAll(Solids solids, Tally (*roundTrip)(MX_BODY_t)) {
  std::printf("%-32s %6s %6s %6s %7s\n", "solid", "tried", "there", "back", "edit s");
  int tried = 0, clean = 0;
  for (const CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) continue;
    if (Faces(*body).empty() || !Faults(*body).empty()) {
      std::printf("%-32s is not sound to begin with\n", solid.name.c_str());
      continue;
    }
    const double volume = Volume(*body);
    Tally tally;
    const double seconds = Timed([&] { tally = roundTrip(*body); });
    const std::string complaint = Complaint(*body, volume);
    std::printf("%-32s %6d %6d %6d %7.3f  %s\n", solid.name.c_str(), tally.tried, tally.there,
                tally.back, seconds, complaint.c_str());
    ++tried;
    clean += complaint.empty();
  }
  std::printf("still clean: %d of %d\n", clean, tried);
  // Of 75 solids tried, 68 must be clean, since 0.9 * 75 is 67.5. Solids skipped above count on
  // neither side.
  return clean >= kRequiredShare * tried ? 0 : 1;
}

const Command kReset("reset", "makes every edge tolerant and resets it again",
                     [](Solids solids) { return RunOnAll(solids, LoosenAndReset); });

const Command kReplace("replace",
                       "gives each analytic face a B-surface, and then nearly its own again",
                       [](Solids solids) { return RunOnAll(solids, SplineAndRecover); });

}  // namespace
}  // namespace corpus
