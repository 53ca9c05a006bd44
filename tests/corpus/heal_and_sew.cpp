// Whether MND_BODY_heal_and_sew makes each sound solid whole again from its faces taken apart. Each
// solid is taken apart into one sheet per face, each moved by half the gap along its normal, at
// three gaps and in three cases: the sheets as they are, one sheet left out (the hole is filled
// only where it is at most half the solid's size), and the sheets' straight edges on planes made
// tolerant. A case is healed when one closed solid comes back that checks clean and whose volume
// is within 0.1% of what the moved faces enclose.
//
// That volume is measured as the kernel measures any volume: from the faces alone, as the sum of
// the cones from an origin to each face. Sewing closes the gaps with tolerant edges and leaves the
// surfaces where the sheets put them, and the strips that those edges span are no face, so the
// measure of the solid that comes back is that of the moved faces: the sound solid's, plus a
// third of t_f . S_f for each face f moved rigidly by t_f, S_f its vector area (half the integral
// of r x dr round its loops). Against the sound volume, a solid under about 30 cm would miss by
// more than 0.1% at a gap of 1e-4 m whatever the sewing does. The left-out face is not moved, and
// its fill stands for the sound face.
//
// A case counts as damaged by the call when a sheet is lost (the bodies that come back hold less
// area than the sheets), or a body comes back with faults: the sheets all check clean.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/body.h>
#include <vormel/memory.h>
#include <vormel/surface.h>

#include "corpus/command.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using namespace support::space;

constexpr double kGaps[] = {1e-6, 1e-5, 1e-4};
constexpr double kTolerance = 2e-4;
constexpr double kEdgePrecision = 1e-5;  // of the edges made tolerant
constexpr double kAllowedError = 1e-3;
constexpr double kLargestFillRatio = 0.5;  // the hole against the body, by box diagonals
constexpr int kSamplesPerFin = 32;

enum class Case { kAsTheyAre, kOneLeftOut, kTolerantEdges };
constexpr Case kCases[] = {Case::kAsTheyAre, Case::kOneLeftOut, Case::kTolerantEdges};

const char* NameOf(Case sewCase) {
  switch (sewCase) {
    case Case::kAsTheyAre: return "as is";
    case Case::kOneLeftOut: return "one out";
    case Case::kTolerantEdges: return "tolerant";
  }
  return "";
}

// What goes wrong, measured with the cases above; each known miss below names one.
constexpr std::string_view kSlit =
    "the hole is within ten times the tolerance (2 mm) of itself along its whole boundary, and "
    "hole filling takes it for a slit and leaves it open, as its rule says: each chord of its "
    "edges must have a chord of another of its edges within 2 mm, and the edges that meet it at "
    "its corners count, so a face whose sides are all at most 4 mm long is taken for one "
    "(Ball/1, MODERN_Chair_1/1, MODERN_Refrigerator_1_opened/3 and /4, Motor-c/16), as is a strip "
    "under 2 mm wide (Ball/2, MODERN_Chair_1/2 to /4, MODERN_MVCooker_1/1 and its opened form); "
    "the sides of 4 mm of Ball/1 put the middle of each 2.0 mm from its corners";
constexpr std::string_view kRing =
    "the face left out is a plane with a hole in it, so two loops of laminar edges bound the one "
    "gap; hole filling fills each loop on its own, as its rule says: the kernel refuses the cap "
    "over the outer loop (999), which the faces inside it would cross, and caps the inner one";
constexpr std::string_view kFillSurface =
    "the hole is filled through its boundary with a new surface, not the curved surface of the "
    "face left out, so the volume differs";
constexpr std::string_view kBand =
    "the face left out is a band round a cylinder whose rims are whole circles, so two loops of "
    "one laminar edge each bound the one gap; hole filling fills each loop on its own, as its rule "
    "says, and two discs close the solid across the cylinder where the band was";
constexpr std::string_view kPlanarFill =
    "the planar hole is filled through the rim of the moved neighbours, each of whose edges lies "
    "half the gap from the face left out along its own face's normal, so the fill is larger than "
    "that face (by 5.2% of its area for MODERN_Sink_1/2 at 1e-4 m, whose face is 2 mm wide), or "
    "tilted against it where the neighbours move off its plane on both sides (MODERN_Exhaust_1/2), "
    "while the expected volume keeps the sound face; what the difference adds depends on where "
    "the volume's cones start, so the job cannot allow for it, and it grows with the gap (the "
    "fill is a plane where the rim stays in one, else free-form, as the rule for a planar hole "
    "also asks the faces along the loop to turn their normals the way of its plane)";
constexpr std::string_view kTwoBodies =
    "the face left out is a plane ring that alone joins the faces inside it to those outside, so "
    "sewing gives two bodies; hole filling then fills the inner loop on its own, as its rule says";
constexpr std::string_view kTwoHalfCircles =
    "the face left out is a band round a cylinder, each of whose rims is a loop of two half "
    "circles; hole filling passes over a loop of two edges whose distance cannot be measured (they "
    "nowhere run side by side, so the kernel gives no stretch of them), as its rule says, and "
    "filling each rim on its own would close the solid across the cylinder with two discs, 0.57% "
    "off in volume";

// Scaled, the solids keep the gaps and the tolerance: at 100 and 1000 times their size 549 and 540
// of 621 cases heal, against 512 of 630 at their own, as the holes taken for slits (within 2 mm of
// themselves) and the fills that lie off by half the gap come right there; Bottom/1 is no case
// there (the check finds degenerate surfaces in it). Only bottle/1 goes wrong, as below. At 10
// times 546 of 621 heal: the slits are gone, but three planar fills at a gap of 1e-4 m still miss,
// by a tenth of what they miss by at full size (MODERN_Exhaust_1/3 +3.05e-3 against +3.00e-2).
constexpr std::string_view kOwnGapBeyondTolerance =
    "the sound solid has a tolerant edge between a cylinder and a B-surface face (of 203 and 43 m2 "
    "at 1000 times) whose precision, 1.74e-6 m at its own size, grows with it. Each sheet is "
    "cleaned alone before sewing, and the clean makes that edge exact on both sheets, as a lone "
    "fin needs no precision, so sewing must close the solid's own gap there within its tolerance "
    "of 2e-4 m: at a gap of 1e-6 the two edges lie up to 2.06e-4 m apart at 150 times its size "
    "and are sewn, and 2.75e-4 m apart at 200 times and 1.37e-3 m at 1000 times, and are left "
    "open. The cylinder's edge, exact now, comes within 1e-8 m of the B-surface 5e-7 to 6e-7 m "
    "inside that face, which the face-pair check finds clashing (13816). The sheets' moves at a "
    "gap of 1e-4 narrow the gap, and the clash starts there between 200 and 250 times";

// At a thousandth of their size the solids are 7e-6 to 4.7e-4 m across: the gaps of 1e-6 to 1e-4 m
// and the tolerance of 2e-4 m are as large as their faces or the solids themselves. Healing and
// sewing within that tolerance close whole faces into their neighbours (2 of the 11 faces of
// Axis_of_bearing/1 do not come back at a gap of 1e-6 m), and 61 of the 74 solids come out
// damaged, with area lost or with vertices that touch (13821); 72 of 630 cases heal, 12 of 74 in
// the first case. Pump_Nut/1 is no case there (the check finds faults in it), and Top/1 is one
// only there. With the gaps, the tolerance and the precision of the tolerant edges scaled with
// the solid (that precision down to the kernel's least, 2e-8 m), only Top/1 is damaged (a face
// fault, 13806, at every gap), and 433 of 630 cases heal, 73 of 74 in the first case.
constexpr std::string_view kThousandth =
    "at a thousandth of its size the gaps and the sewing tolerance are as large as its faces or "
    "the solid itself, and faces narrower than the tolerance are closed into their neighbours";

// Named "solid gap case", as the rows print them.
constexpr KnownMiss kKnownMisses[] = {
    {kEverySolid, kThousandth, 0, 0.001},
    {"bottle/1 1e-06 as is", kOwnGapBeyondTolerance, 200},
    {"bottle/1 1e-06 one out", kOwnGapBeyondTolerance, 200},
    {"bottle/1 1e-06 tolerant", kOwnGapBeyondTolerance, 200},
    {"bottle/1 1e-05 as is", kOwnGapBeyondTolerance, 200},
    {"bottle/1 1e-05 one out", kOwnGapBeyondTolerance, 200},
    {"bottle/1 1e-05 tolerant", kOwnGapBeyondTolerance, 200},
    {"bottle/1 1e-04 as is", kOwnGapBeyondTolerance, 250},
    {"bottle/1 1e-04 tolerant", kOwnGapBeyondTolerance, 250},
    {"Axis_of_bearing/16 1e-06 one out", kBand},
    {"Axis_of_bearing/16 1e-05 one out", kBand},
    {"Axis_of_bearing/16 1e-04 one out", kBand},
    {"Axis_of_bearing/18 1e-06 one out", kBand},
    {"Axis_of_bearing/18 1e-05 one out", kBand},
    {"Axis_of_bearing/18 1e-04 one out", kBand},
    {"mal_tige/1 1e-04 one out", kFillSurface, 0, 1},
    {"solid/1 1e-04 one out", kFillSurface, 0, 1},
    {"Ball/1 1e-06 one out", kSlit, 0, 1},
    {"Ball/1 1e-05 one out", kSlit, 0, 1},
    {"Ball/1 1e-04 one out", kSlit, 0, 1},
    {"Ball/2 1e-06 one out", kSlit, 0, 1},
    {"Ball/2 1e-05 one out", kSlit, 0, 1},
    {"Ball/2 1e-04 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/1 1e-06 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/1 1e-05 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/1 1e-04 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/2 1e-06 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/2 1e-05 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/2 1e-04 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/3 1e-06 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/3 1e-05 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/3 1e-04 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/4 1e-06 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/4 1e-05 one out", kSlit, 0, 1},
    {"MODERN_Chair_1/4 1e-04 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1/1 1e-06 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1/1 1e-05 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1/1 1e-04 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1_opened/1 1e-06 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1_opened/1 1e-05 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1_opened/1 1e-04 one out", kSlit, 0, 1},
    {"MODERN_MVCooker_1_opened/1 1e-04 one out", kPlanarFill, 10, 10},
    {"MODERN_Refrigerator_1_opened/3 1e-06 one out", kSlit, 0, 1},
    {"MODERN_Refrigerator_1_opened/3 1e-05 one out", kSlit, 0, 1},
    {"MODERN_Refrigerator_1_opened/3 1e-04 one out", kSlit, 0, 1},
    {"MODERN_Refrigerator_1_opened/4 1e-06 one out", kSlit, 0, 1},
    {"MODERN_Refrigerator_1_opened/4 1e-05 one out", kSlit, 0, 1},
    {"MODERN_Refrigerator_1_opened/4 1e-04 one out", kSlit, 0, 1},
    {"Motor-c/16 1e-06 one out", kSlit, 0, 1},
    {"Motor-c/16 1e-05 one out", kSlit, 0, 1},
    {"Motor-c/16 1e-04 one out", kSlit, 0, 1},
    {"CrankArm/1 1e-06 one out", kRing},
    {"CrankArm/1 1e-05 one out", kRing},
    {"CrankArm/1 1e-04 one out", kRing},
    {"MODERN_Exhaust_1/1 1e-06 one out", kRing},
    {"MODERN_Exhaust_1/1 1e-05 one out", kRing},
    {"MODERN_Exhaust_1/1 1e-04 one out", kRing},
    {"Motor-c/3 1e-06 one out", kRing},
    {"Motor-c/3 1e-05 one out", kRing},
    {"Motor-c/3 1e-04 one out", kRing},
    {"MODERN_Exhaust_1/2 1e-04 one out", kPlanarFill, 0, 1},
    {"MODERN_Exhaust_1/3 1e-05 one out", kPlanarFill, 0, 1},
    {"MODERN_Exhaust_1/3 1e-04 one out", kPlanarFill, 0, 10},
    {"MODERN_Refrigerator_1/1 1e-04 one out", kPlanarFill, 0, 1},
    {"MODERN_Sink_1/1 1e-04 one out", kPlanarFill, 0, 1},
    {"MODERN_Sink_1/2 1e-05 one out", kPlanarFill, 0, 1},
    {"MODERN_Sink_1/2 1e-04 one out", kPlanarFill, 0, 10},
    {"MODERN_Table_1/1 1e-04 one out", kPlanarFill, 0, 1},
    {"Motor-c/2 1e-04 one out", kPlanarFill, 0, 1},
    {"Pump_Nut/1 1e-04 one out", kPlanarFill, 0, 1},
    {"bottle/1 1e-04 one out", kPlanarFill, 0, 1},
    {"bottle/1 1e-04 one out", kOwnGapBeyondTolerance, 250},
    {"Motor-c/6 1e-06 one out", kTwoBodies},
    {"Motor-c/6 1e-05 one out", kTwoBodies},
    {"Motor-c/6 1e-04 one out", kTwoBodies},
    {"Pump_TopCover/1 1e-06 one out", kTwoHalfCircles},
    {"Pump_TopCover/1 1e-05 one out", kTwoHalfCircles},
    {"Pump_TopCover/1 1e-04 one out", kTwoHalfCircles},
};

// Half the integral of r x dr round the face's loops, which is the integral of its normal over it.
Vector VectorArea(MX_FACE_t face) {
  Vector sum{0, 0, 0};
  for (const MX_FIN_t fin : support::Fins(face)) {
    Vector previous = support::PositionAlong(fin, 0);
    for (int k = 1; k <= kSamplesPerFin; ++k) {
      const Vector next = support::PositionAlong(fin, static_cast<double>(k) / kSamplesPerFin);
      sum = sum + 0.5 * Cross(previous, next);
      previous = next;
    }
  }
  return sum;
}

double Diagonal(const MX_BOX_t& box) {
  return Distance({box.xmin, box.ymin, box.zmin}, {box.xmax, box.ymax, box.zmax});
}

// Whether the edge's vertices lie on its faces' surfaces within the kernel's resolution, so that
// curves in their parameter space can be made between them. Scaled a thousand times, the vertices
// of mal_tige/1 and solid/1 lie further off their planes than that.
bool EndsOnSurfaces(MX_EDGE_t edge) {
  return std::ranges::all_of(support::Fins(edge), [](MX_FIN_t fin) {
    return std::ranges::all_of(support::EndsOf(fin), [&](MX_VERTEX_t vertex) {
      MX_UV_t uv{};
      return MX_SURF_parameterise_vector(support::SurfOf(support::FaceOf(fin)),
                                         support::Position(vertex), &uv) == MX_ERROR_none;
    });
  });
}

// What MND_BODY_heal_and_sew hands back, with every array freed as the caller must.
struct Result {
  MND_ERROR_t code = MND_ERROR_no_errors;
  std::vector<MX_BODY_t> bodies;
  int listedFaults = 0;
};

Result HealAndSew(const std::vector<MX_BODY_t>& sheets) {
  const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
  Result result;
  int count = 0;
  MX_BODY_t* bodies = nullptr;
  MND_BODY_fault_list_r_t* faults = nullptr;
  result.code = MND_BODY_heal_and_sew(static_cast<int>(sheets.size()), sheets.data(), kTolerance,
                                      &options, &count, &bodies, &faults);
  if (result.code != MND_ERROR_no_errors) return result;
  for (int index = 0; index < count; ++index) {
    result.bodies.push_back(bodies[index]);
    result.listedFaults += faults[index].n_faults;
    MND_BODY_fault_list_r_f(&faults[index]);
  }
  MX_MEMORY_free(bodies);
  MX_MEMORY_free(faults);
  return result;
}

struct Outcome {
  bool healed = false, damaged = false;
  std::string text;
};

struct Sound {
  MX_BODY_t body;
  double volume, diagonal;
  std::vector<MX_FACE_t> faces;
  std::vector<Vector> normals, vectorAreas;  // of each face
  std::size_t leftOut = 0;
};

Outcome RunCase(const Sound& sound, double gap, Case sewCase, double& seconds) {
  std::vector<MX_BODY_t> sheets = support::Explode(sound.body, gap);
  double expected = sound.volume;
  for (std::size_t f = 0; f < sheets.size(); ++f) {
    if (sewCase == Case::kOneLeftOut && f == sound.leftOut) continue;
    expected += Dot(0.5 * gap * sound.normals[f], sound.vectorAreas[f]) / 3;
  }
  if (sewCase == Case::kOneLeftOut) {
    MX_ENTITY_delete(1, &sheets[sound.leftOut]);
    sheets.erase(sheets.begin() + static_cast<std::ptrdiff_t>(sound.leftOut));
  }
  if (sewCase == Case::kTolerantEdges) {
    for (const MX_BODY_t sheet : sheets) {
      for (const MX_EDGE_t edge : support::Edges(sheet)) {
        const bool onPlanes = std::ranges::all_of(support::Faces(edge), [](MX_FACE_t face) {
          MX_CLASS_t surfClass = MX_CLASS_none;
          MX_ENTITY_ask_class(support::SurfOf(face), &surfClass);
          return surfClass == MX_CLASS_plane;
        });
        MX_CLASS_t curveClass = MX_CLASS_none;
        MX_ENTITY_ask_class(support::CurveOf(edge), &curveClass);
        if (onPlanes && curveClass == MX_CLASS_line && EndsOnSurfaces(edge)) {
          support::MakeTolerant(edge, kEdgePrecision);
        }
      }
    }
  }
  double sheetArea = 0;
  for (const MX_BODY_t sheet : sheets) sheetArea += support::Area(sheet);

  Result result;
  seconds = Timed([&] { result = HealAndSew(sheets); });
  Outcome outcome;
  if (result.code != MND_ERROR_no_errors) {
    outcome.text = "error " + std::to_string(result.code);
  } else {
    double area = 0;
    std::string faulty;
    for (const MX_BODY_t body : result.bodies) {
      area += support::Area(body);
      if (const auto faults = support::Faults(body); !faults.empty()) {
        faulty = std::to_string(faults.front().token);
        if (faults.front().token == MX_FAULT_vertices_touch) {
          char text[96];
          std::snprintf(text, sizeof text, " (edge %.1e m, vertices' precision %.1e m)",
                        support::LengthOf(faults.front().first),
                        support::Precision(support::Vertices(faults.front().first).front()));
          faulty += text;
        }
      }
    }
    if (area < sheetArea * (1 - kAllowedError)) {
      outcome.damaged = true;
      outcome.text = "area lost";
    } else if (!faulty.empty()) {
      outcome.damaged = true;
      outcome.text = "fault " + faulty;
    } else if (result.bodies.size() != 1) {
      outcome.text = std::to_string(result.bodies.size()) + " bodies";
    } else if (support::TypeOf(result.bodies.front()) != MX_BODY_type_solid) {
      outcome.text = "open, " +
                     std::to_string(support::LaminarEdges(result.bodies.front()).size()) +
                     " laminar edges, " + std::to_string(result.listedFaults) + " faults listed";
    } else if (const double volume = support::Volume(result.bodies.front());
               std::abs(volume / expected - 1) > kAllowedError) {
      char text[128];
      std::snprintf(text, sizeof text, "volume %+.2e (sound %+.2e, moved %+.2e)",
                    volume / expected - 1, volume / sound.volume - 1, expected / sound.volume - 1);
      outcome.text = text;
    } else {
      outcome.healed = true;
    }
  }
  if (sewCase == Case::kOneLeftOut && !outcome.healed) {
    MX_CLASS_t surfClass = MX_CLASS_none;
    MX_ENTITY_ask_class(support::SurfOf(sound.faces[sound.leftOut]), &surfClass);
    outcome.text += ", hole in a face of class " + std::to_string(surfClass);
  }
  if (!result.bodies.empty()) {
    MX_ENTITY_delete(static_cast<int>(result.bodies.size()), result.bodies.data());
  }
  MX_ENTITY_delete(static_cast<int>(sheets.size()), sheets.data());
  return outcome;
}

int HealAndSewAll(Solids solids) {
  std::printf("%-32s %5s %6s %-8s %8s  %s\n", "solid", "faces", "gap", "case", "heal s", "outcome");
  int cases = 0, healed = 0, firstCases = 0, firstHealed = 0, byRule = 0;
  std::vector<std::string> damagedSolids, missed, ran;
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) continue;
    if (support::Faces(*body).empty() || !support::Faults(*body).empty()) continue;
    Sound sound{*body, support::Volume(*body), Diagonal(support::BoxOf(*body)),
                support::Faces(*body)};
    // The face left out: the largest plane that is at most half the solid's size, else the
    // largest face of that size, else the smallest face. Sewing fills a hole by its boundary only,
    // so a planar one comes back as it was, and a large one is not taken for a slit.
    double leftOutDiagonal = 0, leftOutArea = -1;
    bool leftOutPlane = false;
    for (std::size_t f = 0; f < sound.faces.size(); ++f) {
      sound.normals.push_back({});
      sound.vectorAreas.push_back(VectorArea(sound.faces[f]));
      const double diagonal = Diagonal(support::BoxOf(sound.faces[f]));
      const double area = support::Area(sound.faces[f]);
      MX_CLASS_t surfClass = MX_CLASS_none;
      MX_ENTITY_ask_class(support::SurfOf(sound.faces[f]), &surfClass);
      const bool plane = surfClass == MX_CLASS_plane;
      const bool fits = diagonal <= kLargestFillRatio * sound.diagonal;
      const bool leftOutFits =
          leftOutArea >= 0 && leftOutDiagonal <= kLargestFillRatio * sound.diagonal;
      const bool better = leftOutArea < 0 || (fits && !leftOutFits) ||
                          (fits && plane && !leftOutPlane) ||
                          (fits && plane == leftOutPlane && area > leftOutArea) ||
                          (!fits && !leftOutFits && diagonal < leftOutDiagonal);
      if (better) {
        sound.leftOut = f;
        leftOutDiagonal = diagonal;
        leftOutArea = area;
        leftOutPlane = plane;
      }
    }
    // The normals by which the sheets are moved, as the sheets are made.
    const std::vector<MX_BODY_t> probe = support::Explode(*body, 1);
    for (std::size_t f = 0; f < probe.size(); ++f) {
      sound.normals[f] = 2 * (support::CentreOf(probe[f]) - support::CentreOf(sound.faces[f]));
    }
    MX_ENTITY_delete(static_cast<int>(probe.size()), probe.data());
    bool damaged = false;
    for (const double gap : kGaps) {
      for (const Case sewCase : kCases) {
        if (sewCase == Case::kOneLeftOut && sound.faces.size() < 2) continue;
        double seconds = 0;
        const Outcome outcome = RunCase(sound, gap, sewCase, seconds);
        char label[96];
        std::snprintf(label, sizeof label, "%s %.0e %s", solid.name.c_str(), gap, NameOf(sewCase));
        ++cases;
        ran.push_back(label);
        const bool first = sewCase == Case::kAsTheyAre && gap == kGaps[0];
        firstCases += first;
        damaged = damaged || outcome.damaged;
        std::string text = outcome.text;
        if (outcome.healed) {
          ++healed;
          firstHealed += first;
          text = "healed";
        } else if (sewCase == Case::kOneLeftOut && !outcome.damaged &&
                   leftOutDiagonal > kLargestFillRatio * sound.diagonal) {
          // Holes as large as that are left open on purpose.
          ++byRule;
          text += " (hole above half the solid)";
        } else {
          missed.push_back(label);
        }
        std::printf("%-32s %5zu %6.0e %-8s %8.3f  %s\n", solid.name.c_str(), sound.faces.size(),
                    gap, NameOf(sewCase), seconds, text.c_str());
      }
    }
    if (damaged) damagedSolids.push_back(solid.name);
  }
  std::printf("holes left open as larger than half their solid: %d\n", byRule);
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("first case healed: %d of %d\n", firstHealed, firstCases);
  std::printf("cases healed: %d of %d\n", healed, cases);
  return Verdict(ran, missed, kKnownMisses);
}

const Command kHealAndSew("heal-and-sew",
                          "takes each sound solid apart at three gaps and runs "
                          "MND_BODY_heal_and_sew on its sheets",
                          HealAndSewAll);

}  // namespace
}  // namespace corpus
