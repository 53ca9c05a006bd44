// Whether MND_TOPOL_optimise makes each sound solid as simple as it was once its faces are
// damaged as a translated model's are: some analytic faces given splines of their surfaces, some
// split in two by an edge on their own surface, and some moved rigidly by up to 1e-7 m or 1e-7 rad
// off the values they share with their neighbours. A face is restored when it has its class
// again; a split face when its two halves are one face again; a moved face when, besides, every
// direction, axis and radius that it shared with an undamaged neighbour is shared again, within
// 1e-12 m or rad. A solid is damaged when the call fails, or leaves the body unsound or its volume
// changed by more than 0.01%; of the faults left, those that the damage did not make are counted
// apart, as ones the call made.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <mendrix/optimise.h>
#include <vormel/analytic.h>
#include <vormel/entity.h>
#include <vormel/imprinting.h>
#include <vormel/memory.h>

#include "corpus/command.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/corpus/spline_form.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using namespace support::space;

constexpr unsigned kSeed = 20261229;
constexpr double kLargestVolumeChange = 1e-4;
constexpr double kLargestMove = 1e-7;  // m or rad
constexpr double kShared = 1e-12;      // m or rad: what counts as the same value

MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

// What an analytic surface can share with another: its axis (a plane's normal), the point that
// places the axis, and its radii (none for a plane).
struct Form {
  MX_CLASS_t surfClass = MX_CLASS_none;
  Vector location{}, axis{};
  std::vector<double> radii;
};

std::optional<Form> FormOf(MX_FACE_t face) {
  const MX_SURF_t surf = support::SurfOf(face);
  Form form{ClassOf(surf)};
  MX_PLACEMENT_t placement{};
  switch (form.surfClass) {
    case MX_CLASS_plane: {
      MX_PLANE_form_t plane{};
      if (MX_PLANE_ask(surf, &plane) != MX_ERROR_none) return std::nullopt;
      placement = plane.placement;
      break;
    }
    case MX_CLASS_cyl: {
      MX_CYL_form_t cyl{};
      if (MX_CYL_ask(surf, &cyl) != MX_ERROR_none) return std::nullopt;
      placement = cyl.placement;
      form.radii = {cyl.radius};
      break;
    }
    case MX_CLASS_cone: {
      MX_CONE_form_t cone{};
      if (MX_CONE_ask(surf, &cone) != MX_ERROR_none) return std::nullopt;
      placement = cone.placement;
      form.radii = {cone.radius};
      break;
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t sphere{};
      if (MX_SPHERE_ask(surf, &sphere) != MX_ERROR_none) return std::nullopt;
      placement = sphere.placement;
      form.radii = {sphere.radius};
      break;
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t torus{};
      if (MX_TORUS_ask(surf, &torus) != MX_ERROR_none) return std::nullopt;
      placement = torus.placement;
      form.radii = {torus.major_radius, torus.minor_radius};
      break;
    }
    default: return std::nullopt;
  }
  form.location = placement.location;
  form.axis = placement.axis;
  return form;
}

// What two neighbours share: a direction (parallel axes or normals), an axis (the same line, for
// surfaces of revolution), a radius.
enum Sharing : unsigned { kDirection = 1, kAxis = 2, kRadius = 4 };

unsigned Shared(const Form& a, const Form& b, double within) {
  unsigned shared = 0;
  if (Length(Cross(a.axis, b.axis)) <= within) shared |= kDirection;
  const bool revolved = a.surfClass != MX_CLASS_plane && b.surfClass != MX_CLASS_plane;
  if (revolved && (shared & kDirection) != 0 &&
      Length(Cross(b.location - a.location, a.axis)) <= within) {
    shared |= kAxis;
  }
  for (const double r : a.radii) {
    for (const double s : b.radii) {
      if (std::abs(r - s) <= within) shared |= kRadius;
    }
  }
  return shared;
}

std::vector<MX_FACE_t> Neighbours(MX_FACE_t face) {
  std::set<MX_FACE_t> found;
  for (const MX_EDGE_t edge : support::Edges(face)) {
    for (const MX_FACE_t other : support::Faces(edge)) {
      if (other != face) found.insert(other);
    }
  }
  return {found.begin(), found.end()};
}

// Splits the face along the middle of its parameter box, and returns the new face, or 0 when the
// cut made none.
MX_FACE_t SplitInTwo(MX_FACE_t face) {
  const MX_UVBOX_t box = support::UvBoxOf(face);
  const MX_FACE_split_at_param_o_t options = MX_FACE_split_at_param_o_defaults;
  for (const MX_DIRECTION_t direction : {MX_DIRECTION_u, MX_DIRECTION_v}) {
    const double param =
        direction == MX_DIRECTION_u ? (box.umin + box.umax) / 2 : (box.vmin + box.vmax) / 2;
    int nEdges = 0, nFaces = 0;
    MX_EDGE_t* edges = nullptr;
    MX_FACE_t* faces = nullptr;
    const MX_ERROR_t code =
        MX_FACE_split_at_param(face, param, direction, &options, &nEdges, &edges, &nFaces, &faces);
    const MX_FACE_t made = code == MX_ERROR_none && nFaces == 1 ? faces[0] : MX_ENTITY_null;
    MX_MEMORY_free(edges);
    MX_MEMORY_free(faces);
    if (made != MX_ENTITY_null || (code == MX_ERROR_none && nEdges > 0)) return made;
  }
  return MX_ENTITY_null;
}

// Moves the face's surface by up to the largest move: along a direction, or about an axis
// through a point of the face.
void MoveOff(MX_FACE_t face, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1, 1), size(0.2 * kLargestMove, kLargestMove);
  Vector direction{unit(random), unit(random), unit(random)};
  if (Length(direction) < 1e-3) direction = {0, 0, 1};
  direction = Unit(direction);
  if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
    support::ShiftSurface(face, size(random) * direction, true);
  } else {
    support::TiltSurface(face, {support::InteriorPoint(face), direction}, size(random), true);
  }
}

bool HoldsAPoint(MX_FACE_t face) {
  const MX_FACE_find_interior_vec_o_t options{.o_t_version = 1};
  MX_VECTOR_t position{};
  return MX_FACE_find_interior_vec(face, &options, &position, nullptr) == MX_ERROR_none;
}

enum class Damage { kSpline, kSplit, kMove };

struct Damaged {
  Damage damage;
  MX_FACE_t face;
  MX_CLASS_t surfClass;
  MX_FACE_t half = MX_ENTITY_null;                  // of a split face
  std::vector<Vector> points;                       // inside the face, or inside each half
  std::vector<std::pair<Vector, unsigned>> shared;  // of a moved face: its neighbours' points
};

// The face that now lies where the damaged face lay, whatever became of its tag: a face merged
// with its neighbours lives on as the face at its place. 0 when the halves of a split face are
// not one face again.
MX_FACE_t FaceNowAt(MX_BODY_t body, const Damaged& damaged) {
  const MX_FACE_t face = support::FaceAt(body, damaged.points.front());
  const bool one = std::ranges::all_of(
      damaged.points, [&](const Vector& point) { return support::FaceAt(body, point) == face; });
  return one ? face : MX_ENTITY_null;
}

bool Restored(MX_BODY_t body, const Damaged& damaged) {
  const MX_FACE_t face = FaceNowAt(body, damaged);
  if (face == MX_ENTITY_null || ClassOf(support::SurfOf(face)) != damaged.surfClass) return false;
  if (damaged.damage != Damage::kMove) return true;
  const std::optional<Form> form = FormOf(face);
  return form && std::ranges::all_of(damaged.shared, [&](const auto& neighbour) {
           const std::optional<Form> other = FormOf(support::FaceAt(body, neighbour.first));
           return other && (Shared(*form, *other, kShared) & neighbour.second) == neighbour.second;
         });
}

const char* NameOf(Damage damage) {
  switch (damage) {
    case Damage::kSpline: return "spline";
    case Damage::kSplit: return "split";
    case Damage::kMove: return "moved";
  }
  return "";
}

// Damages a tenth of the analytic faces by splitting, a tenth by moving and half of the rest by
// splines, each face at most one way, and a moved face's neighbours not at all.
std::vector<Damaged> DamageAll(MX_BODY_t body, std::mt19937& random) {
  std::map<MX_FACE_t, Form> forms;
  for (const MX_FACE_t face : support::Faces(body)) {
    if (const std::optional<Form> form = FormOf(face)) forms[face] = *form;
  }
  std::vector<Damaged> damaged;
  std::set<MX_FACE_t> touched;
  std::uniform_real_distribution<double> pick(0, 1);
  for (const auto& [face, form] : forms) {
    const double roll = pick(random);
    if (touched.contains(face)) continue;
    if (roll < 0.1) {
      touched.insert(face);
      if (const MX_FACE_t half = SplitInTwo(face); half != MX_ENTITY_null) {
        touched.insert(half);
        damaged.push_back({Damage::kSplit,
                           face,
                           form.surfClass,
                           half,
                           {support::InteriorPoint(face), support::InteriorPoint(half)}});
      }
    } else if (roll < 0.2) {
      const std::vector<MX_FACE_t> neighbours = Neighbours(face);
      if (std::ranges::any_of(neighbours,
                              [&](MX_FACE_t other) { return touched.contains(other); })) {
        continue;
      }
      Damaged moved{
          Damage::kMove, face, form.surfClass, MX_ENTITY_null, {support::InteriorPoint(face)}};
      for (const MX_FACE_t other : neighbours) {
        const auto found = forms.find(other);
        if (found == forms.end()) continue;
        if (const unsigned shared = Shared(form, found->second, kShared); shared != 0) {
          moved.shared.emplace_back(support::InteriorPoint(other), shared);
        }
        touched.insert(other);
      }
      touched.insert(face);
      MoveOff(face, random);
      damaged.push_back(moved);
    } else if (roll < 0.6) {
      touched.insert(face);
      if (support::TryGiveSplineSurface(face)) {
        damaged.push_back({Damage::kSpline,
                           face,
                           form.surfClass,
                           MX_ENTITY_null,
                           {support::InteriorPoint(face)}});
      }
    }
  }
  return damaged;
}

// Measured with the seed above. Of the 610 faces damaged, 14 are not restored. 9 of them are faces
// that blend identification takes for blends: the default blend treatment keeps them out of the
// simplification of face geometry and hands them to the blend chain merge, which remakes each
// chain through the kernel's blend change in one call, all its faces or none. The stand-in remakes
// a face between the two faces that the ball rests on, one on each side, and rolls the ball on the
// surface of one face per side, so a corner patch where three blends meet, or a blend one of whose
// sides runs over several faces of other surfaces (on Bottom/1 a fillet of 0.02 m whose side runs
// over three blends of 0.001 m), is refused, and with it every face of its chain: a cylinder and 4
// spheres stay splines that way (one sphere, on bottle/1, never reaches the kernel). 4 come back
// blend surfaces, remade between supports that are still splines. 4 moved faces get their class
// back but not every value they shared: three shared it with blend faces, which the chain merge
// remakes after the relation pass (which relates only the faces that are no blends) from the
// radius that identification measured (4.3e-8 m off on bottle/1) or, for a lone blend, from the
// radius that its supports give (5.1e-6 m off on bottle/1, whose supports do not touch the blend's
// radius exactly); on Axis_of_bearing/16 the relation pass leaves a cylinder's axis 5.7e-10 m off
// its cone's. The last is a spline cone that comes back a plane, as it does in the simplify job (it
// lies within the fit tolerance of one). No solid is left with faults after the call.
//
// At a thousandth of their size the solids are 7e-6 to 4.7e-4 m across, and the call's default
// tolerances (1e-5 m to fit a surface, to make an edge accurate and to fit a mesh) are 2% to 140%
// of a solid: surfaces fitted within them change the volume by up to 435%, and 341 of 600 damaged
// faces are restored. With the tolerances scaled with the solid, 7 solids are damaged and 579
// faces restored; the rest come from the damage, whose moves of up to 1e-7 m are up to 1.4% of a
// solid there. Top/1, sound there alone, is no case. From 100 times their size Bottom/1 is no case
// (the check finds degenerate surfaces in it), and 499 of the other 505 damaged faces come back,
// as at their own size, though Axis_of_bearing/16 and Pump_Nut/1 get one more each back and on
// bottle/1 two more spheres stay splines.
constexpr std::string_view kThousandth =
    "at a thousandth of its size the call's tolerances of 1e-5 m are a large part of the solid, "
    "and the surfaces fitted within them change its volume";

constexpr KnownMiss kKnownMisses[] = {
    {"Axis_of_bearing/1", kThousandth, 0, 0.001},
    {"Axis_of_bearing/2", kThousandth, 0, 0.001},
    {"Axis_of_bearing/16", kThousandth, 0, 0.001},
    {"Axis_of_bearing/18", kThousandth, 0, 0.001},
    {"Ball/1", kThousandth, 0, 0.001},
    {"MODERN_Chair_1/1", kThousandth, 0, 0.001},
    {"MODERN_Chair_1/3", kThousandth, 0, 0.001},
    {"MODERN_Cooker_1/1", kThousandth, 0, 0.001},
    {"MODERN_Exhaust_1/2", kThousandth, 0, 0.001},
    {"MODERN_MVCooker_1/1", kThousandth, 0, 0.001},
    {"MODERN_Refrigerator_1/1", kThousandth, 0, 0.001},
    {"MODERN_Sink_1/1", kThousandth, 0, 0.001},
    {"MODERN_Sink_1_opened/1", kThousandth, 0, 0.001},
    {"MODERN_Sink_1_opened/2", kThousandth, 0, 0.001},
    {"MODERN_Sink_1_opened/4", kThousandth, 0, 0.001},
    {"Motor-c/2", kThousandth, 0, 0.001},
    {"Motor-c/3", kThousandth, 0, 0.001},
    {"Motor-c/9", kThousandth, 0, 0.001},
    {"Motor-c/14", kThousandth, 0, 0.001},
    {"Motor-c/15", kThousandth, 0, 0.001},
    {"Motor-c/17", kThousandth, 0, 0.001},
    {"bottle/1", kThousandth, 0, 0.001},
    {"wedge_ok/1", kThousandth, 0, 0.001},
    {"Bottom/1", kThousandth, 0, 0.001},
};

int OptimiseAll(Solids solids) {
  const support::WithoutKernelSimplification withoutKernel;
  const MND_TOPOL_optimise_o_t options = MND_TOPOL_optimise_o_defaults;
  int restored = 0, total = 0, faceless = 0, pointless = 0;
  std::map<std::string, int> misses;
  std::vector<std::string> damagedSolids;
  std::printf("%-32s %5s %10s %9s  %s\n", "solid", "faces", "optimise s", "restored", "outcome");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body || !support::Faults(*body, support::WithoutFacePairs()).empty()) continue;
    // A body without faces is of the empty type, which the call refuses by its argument check;
    // there is nothing in it to damage, so it is no case.
    if (support::Faces(*body).empty()) {
      ++faceless;
      std::printf("%-32s %5d %10s %9s  %s\n", solid.name.c_str(), 0, "-", "-",
                  "no faces: not a case");
      continue;
    }
    // The damaged faces are found again by points inside them. At a thousandth of its size,
    // where its shortest edge is 1.1e-8 m, Top/1 has faces in which the kernel finds no point.
    if (!std::ranges::all_of(support::Faces(*body), HoldsAPoint)) {
      ++pointless;
      std::printf("%-32s %5zu %10s %9s  %s\n", solid.name.c_str(), support::Faces(*body).size(),
                  "-", "-", "a face without a point inside: not a case");
      continue;
    }
    const double volume = support::Volume(*body);
    std::mt19937 random = RandomFor(solid.name, kSeed);
    const std::vector<Damaged> damaged = DamageAll(*body, random);
    // The faults that the damage made, which the call may leave but must not add to.
    std::set<std::tuple<MX_FAULT_t, MX_ENTITY_t, MX_ENTITY_t>> given;
    for (const MX_FAULT_record_t& fault : support::Faults(*body, support::WithoutFacePairs()))
      given.emplace(fault.token, fault.first, fault.second);
    MND_TOPOL_optimise_r_t results{};
    MND_ERROR_t code = MND_ERROR_no_errors;
    const MX_TOPOL_t topol = *body;
    const double seconds = Timed([&] { code = MND_TOPOL_optimise(1, &topol, &options, &results); });
    MND_TOPOL_optimise_r_f(&results);
    int back = 0;
    for (const Damaged& face : damaged) {
      if (Restored(*body, face)) {
        ++back;
      } else {
        const MX_FACE_t now = FaceNowAt(*body, face);
        ++misses[std::string(NameOf(face.damage)) + " " + std::to_string(face.surfClass) + " as " +
                 (now == MX_ENTITY_null ? "two faces"
                                        : std::to_string(ClassOf(support::SurfOf(now))))];
      }
    }
    restored += back;
    total += static_cast<int>(damaged.size());
    std::string problems;
    if (code != MND_ERROR_no_errors) problems += " error " + std::to_string(code);
    const std::vector<MX_FAULT_record_t> faults =
        support::Faults(*body, support::WithoutFacePairs());
    if (!faults.empty()) {
      const auto added = std::ranges::count_if(faults, [&](const MX_FAULT_record_t& fault) {
        return !given.contains({fault.token, fault.first, fault.second});
      });
      problems +=
          " faults " + std::to_string(faults.size()) + " (" + std::to_string(added) + " new)";
    }
    const double change = std::abs(support::Volume(*body) - volume) / std::abs(volume);
    if (!(change <= kLargestVolumeChange)) problems += " volume " + std::to_string(change);
    if (!problems.empty()) damagedSolids.push_back(solid.name);
    const std::string outcome = problems.empty() ? "sound" : "damaged:" + problems;
    std::printf("%-32s %5zu %10.3f %4d/%-4zu  %s\n", solid.name.c_str(),
                support::Faces(*body).size(), seconds, back, damaged.size(), outcome.c_str());
  }
  for (const auto& [miss, times] : misses)
    std::printf("not restored, %s: %d\n", miss.c_str(), times);
  std::printf("solids without faces, not cases: %d\n", faceless);
  std::printf("solids with a face without a point inside, not cases: %d\n", pointless);
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("faces restored: %d of %d\n", restored, total);
  return Verdict(solids, damagedSolids, kKnownMisses);
}

const Command kOptimise("optimise",
                        "damages analytic faces three ways and runs MND_TOPOL_optimise on them",
                        OptimiseAll);

}  // namespace
}  // namespace corpus
