// Whether MND_BODY_clean_sheet repairs a sheet made of each face of each sound solid, once damaged
// in one of six ways: a vertex moved, an edge's curve reversed or shifted, a loop crossed, a spike
// or a short edge added. The faces take the damages in turn, each the first of the turn that fits
// the face (the last three need a plane with straight edges, crossing needs a convex loop, and a
// spike or a short edge needs precisions below its size where it goes); a moved vertex fits every
// face with a vertex. A case is repaired when the call returns 0, the sheet checks clean and its
// area is that of the sound sheet within 0.1% (or within what moving the boundary by the tolerance
// could change, where that is more), and for a spike or a short edge also when the feature has
// gone. It counts as damaged by the call when the call dies,
// the sheet checks worse than the damage left it (a fault that the damage did not give it), or the
// sheet has lost its face.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/body.h>

#include "corpus/command.h"
#include "corpus/places.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using namespace support::space;

// Below the options' tolerances, which are 1e-6 m, and above the kernel's resolution.
constexpr double kShift = 5e-7;
constexpr double kSpikeWidth = 5e-7;
constexpr double kSpikeLength = 0.05;  // of the fin's length
constexpr double kShortEdge = 5e-7;
constexpr double kSmallEdge = 1e-6;  // the options' min_length
constexpr double kAllowedError = 1e-3;

enum class Damage { kVertexMoved, kCurveReversed, kCurveShifted, kLoopCrossed, kSpike, kShortEdge };
constexpr int kDamages = 6;

const char* NameOf(Damage damage) {
  switch (damage) {
    case Damage::kVertexMoved: return "vertex moved";
    case Damage::kCurveReversed: return "reversed";
    case Damage::kCurveShifted: return "shifted";
    case Damage::kLoopCrossed: return "crossed";
    case Damage::kSpike: return "spike";
    case Damage::kShortEdge: return "short edge";
  }
  return "";
}

// What goes wrong, measured with the damages above; each known miss below names one.
constexpr std::string_view kRingReversed =
    "a closed edge's curve reversed turns its loop round, so that the loops bound no single "
    "region (13826), and no repair turns one loop of several round: the direction repairs look "
    "only at edges with two vertices, the arc repair only at faces of one loop, and giving the "
    "face its surface again or making it again as a trimmed sheet keeps or turns all its loops "
    "together; the call returns 0, and the fault is listed as unfixed when a report is asked "
    "for";
constexpr std::string_view kArcReversed =
    "the reversed curve of an arc is its circle running the other way, and the edge, which runs "
    "with its curve from the same start to the same end, takes the rest of the circle: no end lies "
    "wrong, so no reversed curve (13819) is found, only the loops bound no single region (13826); "
    "the face fault remover's last cure puts back on its short arc only a fin that runs more than "
    "half way round: on five tori the damaged edge had run the long way and now takes the short "
    "arc, so the one such fin is a sound one and turning it makes the loop run against the face, "
    "and on the cylinder and the other tori the face spans half the period, so that no fin runs "
    "more than half way round; the call returns 0, and the fault is listed as unfixed when a "
    "report is asked for";
constexpr std::string_view kOtherRegion =
    "the reversed curve of an arc makes the edge take the rest of its circle, so that the loops "
    "run the wrong way round (13826) or come to hold a cone's or torus's singular point "
    "(13825); the face repairs leave the face clean but bounding the region that its loops now "
    "enclose, several times the sound face's area (on a plane by giving the face its surface "
    "again; the arc repair, which would put the edge back on its short arc, works only on faces "
    "of one loop on a periodic surface)";
constexpr std::string_view kCleanAfterDamage =
    "the reversed curve of an arc makes the edge take the rest of its circle, and the sheet that "
    "this leaves checks clean: it bounds another region of the surface, which no check tells "
    "from the sound one, so nothing is left to repair";
constexpr std::string_view kLobesKept =
    "the crossing is a boundary fault (13804) with no vertex near it, and every cure of such a "
    "fault cuts the loop at the crossing into its two lobes: the fin repair of the knitting "
    "step would make the lobe that runs backwards a sheet of its own, turned round, which "
    "clashes with the other lobe at the crossing and is undone, and the sheet cleaner then cuts "
    "the face there into two trimmed sheets and unites them; no repair moves a vertex back, so "
    "the sheet checks clean but holds the two lobes, about half the sound area";

// At a thousandth of their size the solids are 7e-6 to 4.7e-4 m across: the damages of 5e-7 m and
// the cleaner's tolerances of 1e-6 m are a large part of a face, and 257 sheets come out damaged,
// 1309 of 1685 cases repaired. With the damages and the tolerances scaled with the solid, 12 sheets
// are damaged and 1572 cases repaired. At 100 and 1000 times their size Bottom/1 is no case (the
// check finds degenerate surfaces in it), three faces take a moved vertex in place of a spike or
// a short edge (their precisions pass its size), and only one more sheet goes wrong: at 1000
// times, bottle/1's sphere of face 68 with its edge shifted.
constexpr std::string_view kThousandth =
    "at a thousandth of its size the damage and the cleaner's tolerances are a large part of the "
    "face";

// Named "solid face damage", as the rows print them.
constexpr KnownMiss kKnownMisses[] = {
    {kEverySolid, kThousandth, 0, 0.001},
    {"Axis_of_bearing/1 1 reversed", kRingReversed},
    {"Axis_of_bearing/1 7 reversed", kRingReversed},
    {"Axis_of_bearing/2 1 reversed", kRingReversed},
    {"Axis_of_bearing/2 7 reversed", kRingReversed},
    {"Axis_of_bearing/16 1 reversed", kRingReversed},
    {"Axis_of_bearing/16 7 reversed", kRingReversed},
    {"Axis_of_bearing/17 1 reversed", kRingReversed},
    {"Axis_of_bearing/18 1 reversed", kRingReversed},
    {"Axis_of_bearing/18 7 reversed", kRingReversed},
    {"Axis_of_bearing/18 13 reversed", kRingReversed},
    {"Ball/1 1 reversed", kArcReversed},
    {"Bottom/1 145 reversed", kRingReversed},
    {"Bottom/1 169 reversed", kArcReversed},
    {"CrankArm/1 1 reversed", kRingReversed},
    {"MODERN_Cooker_1/3 1 reversed", kRingReversed},
    {"MODERN_Cooker_1/3 13 reversed", kRingReversed},
    {"MODERN_Cooker_1/3 25 reversed", kRingReversed},
    {"MODERN_Cooker_1_opened/2 1 reversed", kRingReversed},
    {"MODERN_Refrigerator_1_opened/3 25 reversed", kArcReversed},
    {"MODERN_Refrigerator_1_opened/4 25 reversed", kArcReversed},
    {"MODERN_Sink_1/1 7 reversed", kArcReversed},
    {"MODERN_Sink_1/1 31 reversed", kArcReversed},
    {"MODERN_Sink_1/1 73 reversed", kArcReversed},
    {"MODERN_Sink_1/1 103 reversed", kArcReversed},
    {"MODERN_Sink_1_opened/1 1 reversed", kRingReversed},
    {"MODERN_Sink_1_opened/2 1 reversed", kRingReversed},
    {"Motor-c/3 1 reversed", kRingReversed},
    {"Motor-c/3 19 reversed", kRingReversed},
    {"Motor-c/6 7 reversed", kRingReversed},
    {"Motor-c/7 1 reversed", kRingReversed},
    {"Motor-c/10 1 reversed", kRingReversed},
    {"Motor-c/12 1 reversed", kRingReversed},
    {"Motor-c/12 7 reversed", kRingReversed},
    {"Motor-c/15 25 reversed", kRingReversed},
    {"Motor-c/17 7 reversed", kRingReversed},
    {"Motor-c/17 13 reversed", kRingReversed},
    {"Pump_Nut/1 1 reversed", kRingReversed},
    {"Pump_TopCover/1 1 reversed", kRingReversed},
    {"Pump_TopCover/1 7 reversed", kRingReversed},
    {"mal_tige/1 1 reversed", kRingReversed},
    {"mal_vis/1 1 reversed", kRingReversed},
    {"solid/1 1 reversed", kRingReversed},
    {"Ball/1 7 reversed", kCleanAfterDamage},
    {"Bottom/1 127 reversed", kOtherRegion},
    {"Bottom/1 295 reversed", kCleanAfterDamage},
    {"Bottom/1 313 reversed", kCleanAfterDamage},
    {"MODERN_Sink_1/1 85 reversed", kOtherRegion},
    {"MODERN_Sink_1/1 139 reversed", kOtherRegion},
    {"Motor-c/1 1 reversed", kOtherRegion},
    {"Motor-c/1 7 reversed", kOtherRegion},
    {"Motor-c/2 13 reversed", kCleanAfterDamage},
    {"Motor-c/9 7 reversed", kOtherRegion},
    {"Motor-c/9 13 reversed", kOtherRegion},
    {"Motor-c/13 1 reversed", kOtherRegion},
    {"Motor-c/13 7 reversed", kOtherRegion},
    {"Motor-c/15 1 reversed", kOtherRegion},
    {"Motor-c/15 13 reversed", kOtherRegion},
    {"Motor-c/15 19 reversed", kOtherRegion},
    {"Motor-c/17 1 reversed", kOtherRegion},
    {"Pump_Nut/1 13 reversed", kOtherRegion},
    {"Pump_Nut/1 19 reversed", kOtherRegion},
    {"bottle/1 13 reversed", kCleanAfterDamage},
    {"bottle/1 37 reversed", kCleanAfterDamage},
    {"bottle/1 49 reversed", kCleanAfterDamage},
    {"bottle/1 67 reversed", kOtherRegion},
    {"Bottom/1 279 crossed", kLobesKept},
    {"MODERN_Chair_1/1 9 crossed", kLobesKept},
    {"MODERN_Chair_1/2 9 crossed", kLobesKept},
    {"MODERN_Chair_1/2 39 crossed", kLobesKept},
    {"MODERN_Chair_1/3 9 crossed", kLobesKept},
    {"MODERN_Chair_1/3 39 crossed", kLobesKept},
    {"MODERN_Chair_1/4 9 crossed", kLobesKept},
    {"MODERN_Cooker_1/1 3 crossed", kLobesKept},
    {"MODERN_Cooker_1/1 9 crossed", kLobesKept},
    {"MODERN_Cooker_1/2 3 crossed", kLobesKept},
    {"MODERN_Cooker_1/3 15 crossed", kLobesKept},
    {"MODERN_Cooker_1_opened/1 3 crossed", kLobesKept},
    {"MODERN_Exhaust_1/1 9 crossed", kLobesKept},
    {"MODERN_Exhaust_1/2 15 crossed", kLobesKept},
    {"MODERN_MVCooker_1/1 9 crossed", kLobesKept},
    {"MODERN_MVCooker_1_opened/1 9 crossed", kLobesKept},
    {"MODERN_Refrigerator_1/1 15 crossed", kLobesKept},
    {"MODERN_Refrigerator_1/2 3 crossed", kLobesKept},
    {"MODERN_Refrigerator_1_opened/1 3 crossed", kLobesKept},
    {"MODERN_Refrigerator_1_opened/2 3 crossed", kLobesKept},
    {"MODERN_Refrigerator_1_opened/3 33 crossed", kLobesKept},
    {"MODERN_Refrigerator_1_opened/4 33 crossed", kLobesKept},
    {"MODERN_Sink_1/1 45 crossed", kLobesKept},
    {"MODERN_Sink_1/1 51 crossed", kLobesKept},
    {"MODERN_Sink_1/1 57 crossed", kLobesKept},
    {"MODERN_Sink_1/1 63 crossed", kLobesKept},
    {"MODERN_Sink_1/1 75 crossed", kLobesKept},
    {"MODERN_Sink_1/2 3 crossed", kLobesKept},
    {"MODERN_Sink_1/2 9 crossed", kLobesKept},
    {"MODERN_Sink_1/3 9 crossed", kLobesKept},
    {"MODERN_Sink_1_opened/3 3 crossed", kLobesKept},
    {"MODERN_Sink_1_opened/4 3 crossed", kLobesKept},
    {"MODERN_Table_1/1 9 crossed", kLobesKept},
    {"Motor-c/2 15 crossed", kLobesKept},
    {"Motor-c/2 27 crossed", kLobesKept},
    {"Motor-c/4 3 crossed", kLobesKept},
    {"Motor-c/5 3 crossed", kLobesKept},
    {"Motor-c/5 9 crossed", kLobesKept},
    {"Motor-c/11 3 crossed", kLobesKept},
    {"Motor-c/14 9 crossed", kLobesKept},
    {"Motor-c/15 3 crossed", kLobesKept},
    {"Motor-c/16 3 crossed", kLobesKept},
    {"wedge_ok/1 3 crossed", kLobesKept},
};

MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

std::size_t ShortEdges(MX_BODY_t sheet) {
  return std::ranges::count_if(support::Edges(sheet),
                               [](MX_EDGE_t edge) { return support::LengthOf(edge) < kSmallEdge; });
}

// What the damage left, to be looked for afterwards.
struct Damaged {
  Damage damage;
  std::optional<Vector> tip;  // of a spike
};

MX_EDGE_t LongestEdge(MX_FACE_t face) {
  const support::Tags edges = support::Edges(face);
  return *std::ranges::max_element(edges, {},
                                   [](MX_EDGE_t edge) { return support::LengthOf(edge); });
}

// The kernel puts no vertex within another's precision, and a vertex made on an edge takes the
// edge's. The loader scales precisions with the solid, so that from about 50 times its size some
// pass the short edge's length and the spike's width, and those damages cannot be planted there.
bool TakesShortEdge(MX_FACE_t face) {
  return support::Precision(support::EndsOf(LongestEdge(face))[1]) < kShortEdge;
}
bool TakesSpike(MX_FACE_t face) { return support::Precision(LongestEdge(face)) < kSpikeWidth; }

bool Fits(Damage damage, MX_FACE_t face) {
  switch (damage) {
    case Damage::kVertexMoved: return !support::Vertices(face).empty();
    case Damage::kCurveReversed:
    case Damage::kCurveShifted: return !support::Edges(face).empty();
    case Damage::kLoopCrossed: return IsConvexPolygon(face);
    case Damage::kSpike: return IsPolygon(face) && TakesSpike(face);
    case Damage::kShortEdge: return IsPolygon(face) && TakesShortEdge(face);
  }
  return false;
}

// The damage is applied to the sheet's one face; the longest edge is the one it concerns.
Damaged Apply(Damage damage, MX_BODY_t sheet) {
  const MX_FACE_t face = support::Faces(sheet).front();
  const MX_EDGE_t longest = LongestEdge(face);
  Damaged damaged{damage, {}};
  switch (damage) {
    case Damage::kVertexMoved:
      support::DisplaceVertex(support::Vertices(face).front(), {kShift, -kShift, kShift});
      break;
    case Damage::kCurveReversed: support::ReverseCurve(longest); break;
    case Damage::kCurveShifted: support::ShiftCurve(longest, {kShift, kShift, -kShift}); break;
    case Damage::kLoopCrossed: support::CrossLoop(support::Loops(face).front()); break;
    case Damage::kSpike: {
      const MX_FIN_t fin = support::FinOf(longest, face);
      const double length = kSpikeLength * support::LengthOf(longest);
      damaged.tip = support::Position(support::AddSpike(fin, kSpikeWidth, length));
      break;
    }
    case Damage::kShortEdge: support::AddShortEdge(longest, kShortEdge); break;
  }
  return damaged;
}

std::set<MX_FAULT_t> TokensOf(MX_BODY_t body) {
  const std::vector<MX_FAULT_t> tokens = support::FaultTokens(body);
  return {tokens.begin(), tokens.end()};
}

struct Outcome {
  bool repaired = false, damaged = false;
  std::string text;
};

Outcome CleanOne(MX_BODY_t sheet, const Damaged& damaged, double soundArea, double& seconds) {
  // What moving the boundary by the tolerance could do to the area at most: on a face a millimetre
  // wide that is more than 0.1%.
  double perimeter = 0;
  for (const MX_EDGE_t edge : support::Edges(sheet)) perimeter += support::LengthOf(edge);
  const double reachableArea =
      perimeter * MND_BODY_clean_sheet_o_t(MND_BODY_clean_sheet_o_defaults).tolerance;
  const std::set<MX_FAULT_t> before = TokensOf(sheet);
  const std::size_t shortBefore = ShortEdges(sheet);
  MND_BODY_clean_sheet_o_t options = MND_BODY_clean_sheet_o_defaults;
  options.remove_small_edges = MX_LOGICAL_true;
  options.min_length = kSmallEdge;
  MX_BODY_t cleaned = MX_ENTITY_null;
  MND_ERROR_t code = MND_ERROR_no_errors;
  seconds = Timed([&] { code = MND_BODY_clean_sheet(sheet, &options, &cleaned); });
  Outcome outcome;
  if (cleaned == MX_ENTITY_null) {
    outcome.text = "error " + std::to_string(code) + ", no sheet";
    return outcome;
  }
  const std::set<MX_FAULT_t> after = TokensOf(cleaned);
  std::string faults;
  for (const MX_FAULT_t token : after) {
    faults += " " + std::to_string(token);
    outcome.damaged = outcome.damaged || !before.contains(token);
  }
  if (support::Faces(cleaned).empty()) {
    outcome.damaged = true;
    outcome.text = "face lost";
  } else if (code != MND_ERROR_no_errors) {
    outcome.text = "error " + std::to_string(code);
  } else if (!faults.empty()) {
    outcome.text = "faults" + faults;
  } else if (const double area = support::Area(cleaned);
             std::abs(area - soundArea) > std::max(kAllowedError * soundArea, reachableArea)) {
    char text[64];
    std::snprintf(text, sizeof text, "area %+.2e", area / soundArea - 1);
    outcome.text = text;
  } else if (damaged.tip && Distance(support::Position(support::VertexAt(cleaned, *damaged.tip)),
                                     *damaged.tip) < kSpikeWidth) {
    outcome.text = "spike kept";
  } else if (damaged.damage == Damage::kShortEdge && ShortEdges(cleaned) >= shortBefore) {
    outcome.text = "short edge kept";
  } else {
    outcome.repaired = true;
  }
  if (!outcome.repaired) {
    std::string left;
    for (const MX_FAULT_t token : before) left += " " + std::to_string(token);
    outcome.text += ", damage left" + (left.empty() ? std::string(" none") : left);
    outcome.text += ", surface of class " +
                    std::to_string(ClassOf(support::SurfOf(support::Faces(sheet).front())));
  }
  if (cleaned != sheet) MX_ENTITY_delete(1, &cleaned);
  return outcome;
}

int CleanAll(Solids solids) {
  std::printf("%-32s %5s %-12s %8s  %s\n", "solid", "face", "damage", "clean s", "outcome");
  int cases = 0, repaired = 0;
  std::vector<std::string> damagedSheets, missed, ran;
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body || support::Faces(*body).empty() || !support::Faults(*body).empty()) continue;
    const std::vector<MX_BODY_t> sheets = support::Explode(*body);
    for (std::size_t f = 0; f < sheets.size(); ++f) {
      const MX_BODY_t sheet = sheets[f];
      const MX_FACE_t face = support::Faces(sheet).front();
      std::optional<Damage> damage;
      for (int k = 0; k < kDamages && !damage; ++k) {
        const auto candidate = static_cast<Damage>((f + k) % kDamages);
        if (Fits(candidate, face)) damage = candidate;
      }
      if (!damage || !support::Faults(sheet).empty()) continue;
      const double soundArea = support::Area(sheet);
      const Damaged damaged = Apply(*damage, sheet);
      ++cases;
      double seconds = 0;
      const Outcome outcome = CleanOne(sheet, damaged, soundArea, seconds);
      char label[96];
      std::snprintf(label, sizeof label, "%s %zu %s", solid.name.c_str(), f, NameOf(*damage));
      ran.push_back(label);
      if (outcome.repaired) {
        ++repaired;
      } else {
        missed.push_back(label);
      }
      if (outcome.damaged) damagedSheets.push_back(label);
      std::printf("%-32s %5zu %-12s %8.3f  %s\n", solid.name.c_str(), f, NameOf(*damage), seconds,
                  outcome.repaired ? "repaired" : outcome.text.c_str());
    }
    MX_ENTITY_delete(static_cast<int>(sheets.size()), sheets.data());
  }
  std::printf("sheets damaged: %zu\n", damagedSheets.size());
  std::printf("cases repaired: %d of %d\n", repaired, cases);
  return Verdict(ran, missed, kKnownMisses);
}

const Command kCleanSheet("clean-sheet",
                          "damages a sheet of each face of each sound solid and runs "
                          "MND_BODY_clean_sheet",
                          CleanAll);

}  // namespace
}  // namespace corpus
