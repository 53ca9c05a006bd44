// Whether MND_BODY_heal_edges heals each sound solid after one of its analytic faces has had its
// surface moved rigidly by a hair, with its edges and vertices left where they were: the call
// succeeds, the solid checks clean, the relations that held between neighbouring surfaces hold
// exactly again, and the volume is kept. A solid counts as damaged by the call only when it is
// left worse than the damage left it: the call fails, the solid has a fault that the damage did
// not give it, or its volume moved by more than moving every face by the tolerance could move it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <mendrix/heal.h>
#include <vormel/analytic.h>
#include <vormel/entity.h>
#include <vormel/faults.h>
#include <vormel/tracking.h>
#include <vormel/transform.h>

#include "corpus/command.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using namespace support::space;

// DamageOne draws the face, the kind of move and its amount from a generator made of this seed and
// the solid's name. Another value damages other faces by other amounts, so the entries of
// kKnownMisses below would have to be measured again.
constexpr unsigned kSeed = 20261229;
// In radians. Even the least tilt is ten thousand times kAngleBound, so a tilt that the call
// leaves in place shows up as a lost relation instead of passing for exact.
constexpr double kLeastTilt = 1e-7, kMostTilt = 1e-6;
// In metres, whatever the scale of the run. The least shift is ten times kLengthBound, so one
// straight across an axis breaks a coaxial relation by a clear margin.
constexpr double kLeastShift = 1e-7, kMostShift = 5e-7;
// What "exactly" means for the relations afterwards.
constexpr double kAngleBound = 1e-11;
// In metres, for distances between axes or centres and for differences of radii. It does not grow
// with the solid, so the same relative offset can pass at full size and fail at a larger scale.
constexpr double kLengthBound = 1e-8;
// A fraction of the sound volume. Going beyond it makes the solid a miss; whether it is also
// damaged is decided in HealAll against the volume that the tolerance can reach.
constexpr double kLargestVolumeChange = 1e-4;

// The answer stays MX_CLASS_none if the query sets nothing, and ShapeOf then takes its default
// branch and gives no shape.
MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

// For tags kept from before the heal, which may have removed the face since. Both the call's
// success and its answer are needed for a yes.
bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  return MX_ENTITY_is(entity, &exists) == 0 && exists;
}

// What the relations are read from: the axis (a plane's normal), a point on it and the radii.
struct Shape {
  MX_CLASS_t surfClass = MX_CLASS_none;
  Vector point{}, axis{};
  bool hasAxis = false;  // a sphere has only a centre
  // What these hold depends on surfClass: the radius of a cylinder or sphere, the half angle of a
  // cone, the major and minor radius of a torus. A plane leaves both at 0, and only a torus sets
  // `minor`.
  double radius = 0, minor = 0;
};

// Gives nothing for a surface of any other class, such as a B-surface, or when the kernel refuses
// the query. Callers use that as the test for an analytic surface.
std::optional<Shape> ShapeOf(MX_SURF_t surf) {
  Shape shape{.surfClass = ClassOf(surf)};
  // The placement's axis is copied for a sphere too, where it says nothing about the shape. Code
  // that reads `axis` as a direction must therefore look at `hasAxis` first, as RelationsOf does.
  const auto take = [&](const MX_PLACEMENT_t& placement, bool hasAxis) {
    shape.point = placement.location;
    shape.axis = placement.axis;
    shape.hasAxis = hasAxis;
  };
  switch (shape.surfClass) {
    case MX_CLASS_plane: {
      MX_PLANE_form_t form{};
      if (MX_PLANE_ask(surf, &form) != 0) return {};
      take(form.placement, true);
      return shape;
    }
    case MX_CLASS_cyl: {
      MX_CYL_form_t form{};
      if (MX_CYL_ask(surf, &form) != 0) return {};
      take(form.placement, true);
      shape.radius = form.radius;
      return shape;
    }
    case MX_CLASS_cone: {
      MX_CONE_form_t form{};
      if (MX_CONE_ask(surf, &form) != 0) return {};
      take(form.placement, true);
      shape.radius = form.half_angle;  // compared as an angle, not a length
      return shape;
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      if (MX_SPHERE_ask(surf, &form) != 0) return {};
      take(form.placement, false);
      shape.radius = form.radius;
      return shape;
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t form{};
      if (MX_TORUS_ask(surf, &form) != 0) return {};
      take(form.placement, true);
      shape.radius = form.major_radius;
      shape.minor = form.minor_radius;
      return shape;
    }
    default: return {};
  }
}

// The angle between two lines, in [0, pi / 2].
double LineAngle(const Vector& a, const Vector& b) {
  // The cross product gives the sine and the dot product the cosine, both times the same lengths,
  // so neither vector need be a unit one. An arc cosine could not resolve angles near kAngleBound,
  // as the cosine of 1e-11 rounds to 1. The absolute value makes opposite directions one line:
  // (1,0,0) and (-1,0,0) give atan2(0, 1) = 0.
  const double angle = std::atan2(Length(Cross(a, b)), std::abs(Dot(a, b)));
  return angle;
}

double PointLineDistance(const Vector& point, const Vector& origin, const Vector& direction) {
  // The cross product is the distance times the length of `direction`, which the division takes
  // out again, so the direction may have any length but zero. For the point (3,4,0), the origin
  // (0,0,0) and the direction (2,0,0) it is 8 / 2 = 4.
  return Length(Cross(point - origin, direction)) / Length(direction);
}

// The order here is also the order in which LostRelations prints the kinds, since its map is
// sorted by this enum.
enum class Relation { kParallel, kPerpendicular, kCoaxial, kSameRadius, kConcentric };

const char* NameOf(Relation relation) {
  switch (relation) {
    case Relation::kParallel: return "parallel";
    case Relation::kPerpendicular: return "perpendicular";
    case Relation::kCoaxial: return "coaxial";
    case Relation::kSameRadius: return "equal radii";
    case Relation::kConcentric: return "concentric";
  }
  return "";
}

// The relations that hold between the two within the bounds.
std::set<Relation> RelationsOf(const Shape& a, const Shape& b) {
  // Several relations can hold at once: two cylinders of one radius on one axis are parallel,
  // coaxial and of equal radii. With a plane the direction is its normal, so a cylinder is
  // parallel to its end planes and perpendicular to a plane that runs along it.
  std::set<Relation> held;
  if (a.hasAxis && b.hasAxis) {
    const double angle = LineAngle(a.axis, b.axis);
    if (angle < kAngleBound) held.insert(Relation::kParallel);
    if (std::abs(angle - std::numbers::pi / 2) < kAngleBound) held.insert(Relation::kPerpendicular);
    // A plane's location is just one point of it, so its normal through that point is no axis that
    // another surface could share.
    const bool round = a.surfClass != MX_CLASS_plane && b.surfClass != MX_CLASS_plane;
    // The distance is measured from one point of b's axis only, which settles the matter just when
    // the axes are parallel; hence the angle is tested first. Where the two locations lie along
    // the axis makes no difference.
    if (round && angle < kAngleBound && PointLineDistance(b.point, a.point, a.axis) < kLengthBound)
      held.insert(Relation::kCoaxial);
  }
  // Only spheres lack an axis, so this relates two spheres. A sphere whose centre lies on a
  // cylinder's axis is not recorded as related to it by position.
  if (!a.hasAxis && !b.hasAxis && Distance(a.point, b.point) < kLengthBound)
    held.insert(Relation::kConcentric);
  // A plane has no radius, and a cone keeps an angle in that field, which must not be compared
  // with a length. Two cones of the same half angle thus get no relation of equal radii.
  const bool lengths = a.surfClass != MX_CLASS_plane && b.surfClass != MX_CLASS_plane &&
                       a.surfClass != MX_CLASS_cone && b.surfClass != MX_CLASS_cone;
  // Both radii must agree. With `minor` at 0 for cylinders and spheres, those compare by radius
  // alone, while a cylinder of 5 mm does not match a torus of 5 mm and 2 mm, as the second test
  // finds 2 mm between them.
  if (lengths && std::abs(a.radius - b.radius) < kLengthBound &&
      std::abs(a.minor - b.minor) < kLengthBound)
    held.insert(Relation::kSameRadius);
  return held;
}

using FacePair = std::pair<MX_FACE_t, MX_FACE_t>;

// Of every edge between two analytic faces on different surfaces.
std::map<FacePair, std::set<Relation>> NeighbourRelations(MX_BODY_t body) {
  // Keyed by the pair of faces, not by the edge: two faces that meet along several edges give one
  // entry, and each of those edges writes the same relations into it.
  std::map<FacePair, std::set<Relation>> relations;
  for (const MX_EDGE_t edge : support::Edges(body)) {
    const support::Tags faces = support::Faces(edge);
    // An edge with only one face, or with the same face on both sides as along a seam, has no two
    // surfaces to compare.
    if (faces.size() != 2 || faces[0] == faces[1]) continue;
    const MX_SURF_t first = support::SurfOf(faces[0]), second = support::SurfOf(faces[1]);
    // Two faces can share one surface, which would hold every relation to itself whatever the heal
    // did.
    if (first == second) continue;
    const auto a = ShapeOf(first), b = ShapeOf(second);
    if (!a || !b) continue;
    // The smaller tag goes first, so the pair has one key whichever face an edge lists first.
    const FacePair pair = std::minmax(faces[0], faces[1]);
    // A pair in which nothing holds is stored too, with an empty set: DamageOne takes its
    // candidates from all the keys, while LostRelations passes over the empty ones.
    relations[pair] = RelationsOf(*a, *b);
  }
  return relations;
}

// How far the two are from the relation: an angle for the directions, a length otherwise.
double Departure(Relation relation, const Shape& a, const Shape& b) {
  // Angles are in radians and the rest in metres, so the results can be compared only within one
  // kind. The coaxial distance says nothing of a tilt between the axes, but a coaxial pair was
  // recorded as parallel too, and the angle is reported there.
  switch (relation) {
    case Relation::kParallel: return LineAngle(a.axis, b.axis);
    case Relation::kPerpendicular:
      return std::abs(LineAngle(a.axis, b.axis) - std::numbers::pi / 2);
    case Relation::kCoaxial: return PointLineDistance(b.point, a.point, a.axis);
    case Relation::kSameRadius:
      return std::max(std::abs(a.radius - b.radius), std::abs(a.minor - b.minor));
    case Relation::kConcentric: return Distance(a.point, b.point);
  }
  return 0;
}

// The relations that no longer hold, named, each kind with the farthest that its pairs now are
// from it.
std::string LostRelations(const std::map<FacePair, std::set<Relation>>& before) {
  // For each kind, how many pairs lost it and the farthest departure among them. A kind enters at
  // 0 and 0 when its first loss is met.
  std::map<Relation, std::pair<int, double>> lost;
  for (const auto& [pair, held] : before) {
    // The faces are looked up by the tags they had before the heal. A pair of which one face is
    // gone is left out, not counted as lost, and the test must come before its surface is asked
    // for.
    if (held.empty() || !Exists(pair.first) || !Exists(pair.second)) continue;
    const auto a = ShapeOf(support::SurfOf(pair.first)), b = ShapeOf(support::SurfOf(pair.second));
    // If either surface is no longer analytic, nothing counts as held now, so all the pair's
    // relations are lost. They raise the count but not the farthest departure, which cannot be
    // measured then.
    const std::set<Relation> now = a && b ? RelationsOf(*a, *b) : std::set<Relation>{};
    for (const Relation relation : held) {
      if (now.contains(relation)) continue;
      auto& [count, farthest] = lost[relation];
      ++count;
      if (a && b) farthest = std::max(farthest, Departure(relation, *a, *b));
    }
  }
  // Stays empty when nothing was lost, which HealAll relies on to call a solid healed.
  std::string text;
  for (const auto& [relation, counted] : lost) {
    char line[96];
    std::snprintf(line, sizeof line, " lost %d %s (by up to %.1e)", counted.first, NameOf(relation),
                  counted.second);
    text += line;
  }
  return text;
}

// A unit vector at right angles to the unit vector `axis`.
Vector Across(const Vector& axis, std::mt19937& random) {
  // The cross product with any trial vector is at right angles to `axis`. One no longer than 0.1
  // is drawn again, as the trial was short or nearly along the axis and rounding would count for
  // more in the direction. A zero `axis` would never leave the loop.
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  for (;;) {
    // Braces fix the order of the three draws from left to right, so the same generator gives the
    // same vector with every compiler.
    const Vector trial{any(random), any(random), any(random)};
    const Vector across = Cross(axis, trial);
    if (Length(across) > 0.1) return Unit(across);
  }
}

Vector AnyDirection(std::mt19937& random) {
  // The unit vector returned is at right angles to this one fixed direction, so all shifts lie in
  // the plane across it.
  return Across(Unit(Vector{0.267, 0.535, 0.802}), random);
}

struct Damage {
  MX_FACE_t face = MX_ENTITY_null;
  // The class number of the moved surface, then "tilt" or "shift" with its amount, for the damage
  // column of the table.
  std::string what;
  // A shift's length, or a tilt's angle times the largest diagonal of the boxes of the face and
  // its neighbours: what the solver holds against its tolerance when it relates the moved surface
  // to a neighbour's, whose size sets the angle that the tolerance subtends.
  double move = 0;
  // The face's area times the farthest that a point of it goes: the most that the damage changes
  // the volume.
  double swept = 0;
};

// Moves the surface of one analytic face that meets another at an edge.
std::optional<Damage> DamageOne(MX_BODY_t body, std::mt19937& random) {
  std::vector<MX_FACE_t> candidates;
  for (const auto& [pair, held] : NeighbourRelations(body)) {
    candidates.push_back(pair.first);
    candidates.push_back(pair.second);
  }
  // A face stands here once for each pair it is in. Sorting brings its copies together for the
  // next line to drop, so that every face is equally likely to be drawn: the pairs (3,5) and (3,7)
  // give 3, 3, 5, 7 and then 3, 5, 7.
  std::ranges::sort(candidates);
  candidates.erase(std::ranges::unique(candidates).begin(), candidates.end());
  if (candidates.empty()) return {};
  const MX_FACE_t face =
      candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random)];
  // Can be read without a test below, since a face becomes a candidate only after ShapeOf has
  // given a shape for its surface.
  const std::optional<Shape> shape = ShapeOf(support::SurfOf(face));
  // A sphere is only ever shifted, as turning it about its centre changes nothing. The test for an
  // axis comes first, so a sphere uses up no random number here.
  const bool tilt = shape->hasAxis && std::bernoulli_distribution(0.5)(random);
  char text[80];
  // `move` is reported and takes in the neighbours' size; `own` is how far the damaged face itself
  // can go and serves for the swept volume alone.
  double move = 0, own = 0;
  if (tilt) {
    const double angle = std::uniform_real_distribution<double>(kLeastTilt, kMostTilt)(random);
    // The turn must be about a line across the surface's own axis: about the axis itself, a plane,
    // cylinder, cone or torus would be carried onto itself and nothing would be damaged.
    const Vector about = Across(shape->axis, random);
    const auto diagonal = [](MX_FACE_t of) {
      const MX_BOX_t box = support::BoxOf(of);
      return Distance({box.xmin, box.ymin, box.zmin}, {box.xmax, box.ymax, box.zmax});
    };
    // A point at distance d from the line turned about goes about d times the angle, and within
    // the face d is at most the box's diagonal: 1e-6 rad over 0.2 m is 2e-7 m.
    own = angle * diagonal(face);
    for (const MX_EDGE_t edge : support::Edges(face)) {
      // The faces of an edge include the damaged one, so `move` does not come out below `own`.
      for (const MX_FACE_t neighbour : support::Faces(edge))
        move = std::max(move, angle * diagonal(neighbour));
    }
    // The line goes through the face's centre, not the surface's location, which can lie far from
    // the face; a turn about that could carry the face much farther than the angle times its
    // diagonal.
    support::TiltSurface(face, {support::CentreOf(face), about}, angle);
    std::snprintf(text, sizeof text, "tilt %.1e", angle);
  } else {
    // A shift carries every point equally far, so no size enters and both lengths are the same.
    own = move = std::uniform_real_distribution<double>(kLeastShift, kMostShift)(random);
    support::ShiftSurface(face, move * AnyDirection(random));
    std::snprintf(text, sizeof text, "shift %.1e", move);
  }
  return Damage{face, std::to_string(ClassOf(support::SurfOf(face))) + " " + text, move,
                own * support::Area(face)};
}

// At a thousandth of their size the solids are 1e-5 to 1e-3 m across and the tolerance of the heal,
// 1e-6 m, is a thousandth to a tenth of that, while the damage keeps its size in metres.
constexpr std::string_view kTolerancePartSized =
    "at a thousandth of its size the part's faces moved by the tolerance of 1e-6 m would change "
    "its volume by 10% to 390%, and the damage of 1e-7 to 5e-7 m alone by up to 6% (the last two "
    "figures of its volume): the heal, which moves the damaged surface or its neighbours within "
    "the tolerance, ends with the volume 7e-4 to 2e-2 off, beyond the 1e-4 that the job allows of "
    "a heal but within what its tolerance allows";
// The solver relates a tilted surface to a neighbour over the boxes of their faces, within the
// tolerance; from 100 times their size a tilt of 2.4e-7 to 9.8e-7 rad moves a face's far side by
// more.
constexpr std::string_view kTiltBeyondTolerance =
    "the tilt times the diagonal of the largest box of the face and its neighbours comes to 7e-6 "
    "to 1e-4 m (the moves column), beyond the tolerance of 1e-6 m within which the solver relates "
    "the tilted surface to a neighbour over their faces' boxes; so the tilt stays, the edges are "
    "remade on it, and the relations that it broke stay broken, by about the tilt. At full size "
    "the same tilts come to 7e-9 to 1e-7 m and are related";
// Offsets that grow with the size.
constexpr std::string_view kAxisOffsetGrows =
    "the solid's axes all lie 7.55e-8 rad off a coordinate axis. The direction directory, which "
    "starts from the coordinate axes, turns every surface within its angular tolerance of 1e-6 rad "
    "onto one, and with no centre given each turns about its own location, which stays: coaxial "
    "cylinders and tori whose locations lie d apart along the axis end d times 7.55e-8 apart "
    "across it (d of 0.5 and 1.5 m at 1000 times the size: 3.8e-8 and 1.1e-7 m). A tilted torus "
    "keeps as well the shift of its location that the tilt about its face's centre gave it "
    "(2.9e-7 m at 1000 times, 2.5e-7 m off its cylinder). The solver links each torus to the "
    "cylinder beside it, but the torus is the end that adapts, and the node form of the position "
    "tests has none for a torus against a cylinder, so it relates them by direction and radius "
    "alone and nothing moves across the axis. The offsets stay 1.1e-10 to 2.5e-10 of the size at "
    "every scale and pass the 1e-8 m that the job calls exact from 100 times";

// Measured with the seed above at a thousandth, 1, 100 and 1000 times each solid's size; each is
// the same solid's one case.
constexpr KnownMiss kKnownMisses[] = {
    {"Axis_of_bearing/18",
     "a cylinder shifted 3.6e-7, 3.3e-7 of it across its axis, is coaxial with a torus and has "
     "the radius of its spine circle (0.0155, the major radius), while the scale test between a "
     "cylinder and a torus relates only the tube's radius (0.003) and the equators' (0.0185, "
     "0.0125); its other neighbour is an end plane, which the direction test relates to a "
     "cylinder only when parallel to its axis. So the relation graph links it to nothing, no "
     "surface moves, and the edge repair leaves it 3.3e-7 off the torus axis"},
    {"MODERN_Exhaust_1/2",
     "a plane tilted 9.4e-7 rad comes before a sound plane parallel to it among the body's faces, "
     "so the direction directory keeps the tilted normal and turns the sound plane onto it. That "
     "plane then leads its component: four cylinders adapt to it and four planes to them, while "
     "the tilted plane adapts to one cylinder only, which leaves it turned about that cylinder's "
     "axis. The moved planes and a cylinder end 2e-8 to 5.4e-8 rad off the side planes that they "
     "meet at right angles or run across, and nothing relates those (the direction test of two "
     "planes relates only parallel ones, of a plane and a cylinder only a plane along the axis), "
     "so one parallel and six perpendicular relations are lost. No step of the solve repeats",
     1, 1},
    {"MODERN_Exhaust_1/2",
     "the tilt of 9.4e-7 rad comes to 1.2e-5 m over its faces' boxes at 100 times its size and "
     "1.2e-4 m at 1000 times, beyond the tolerance of 1e-6 m within which the solver relates it to "
     "a neighbour, so the edges round the tilted plane are repaired one by one. One of them, "
     "between the plane and a cylinder, has no intersection curve near enough, and the kernel's "
     "repair of it lays a fin curve on the plane that crosses the next edge 1.9e-6 m from their "
     "vertex, outside the vertex's precision of 1.56e-6 m (1.85e-5 and 1.56e-5 m at 1000 times); "
     "that repair is undone, and the edge is left off its face (13823), at 1000 times with an edge "
     "off a B-surface face and a vertex off a face as the damage left them. Four perpendicular "
     "relations are lost by 8.6e-7 rad",
     100},
    {"MODERN_Exhaust_1/3", kTiltBeyondTolerance, 100},
    {"mal_tige/1", kTiltBeyondTolerance, 100},
    {"MODERN_Refrigerator_1_opened/2", kTiltBeyondTolerance, 1000},
    {"MODERN_Sink_1_opened/1",
     "from 100 times its size a cylinder tilted 9.8e-7 rad (7e-7 m over the boxes of its faces and "
     "its neighbours at 100 times, 7e-9 m at full size, where every edge stays good) meets only "
     "its two end planes, whose normals lie along its axis, and the direction test of a plane and "
     "a cylinder relates only a plane parallel to the axis: the relation graph links the cylinder "
     "to nothing and it stays tilted. Its axis ends 9.8e-7 to 1.05e-6 rad off the planes' "
     "normals (1.05e-6 where the direction directory turned a plane by the solid's 7.55e-8 rad "
     "onto the coordinate axis), so two parallel relations are lost; the coaxial ones lost, by "
     "1.1e-8 m at 100 times and 3.8e-8 and 1.1e-7 m at 1000, are those of the offsets that grow "
     "with the size",
     100},
    {"MODERN_Cooker_1_opened/2", kAxisOffsetGrows, 100},
    {"MODERN_Sink_1_opened/2", kAxisOffsetGrows, 100},
    {"Motor-c/9",
     "from 3 to 30 times its size the two edges between the shifted cylinder and the cylinder "
     "beside it are tolerant in the sound solid (precisions 2e-8 and 2.4e-8 m at 10 times), "
     "without curves of their own, and the edge records do not measure a tolerant edge; the "
     "repair of each resets its precision, but no curve of the two cylinders lies within it of "
     "the edge once one of them has moved by 1.3e-7 m, so the reset is not done, and the growth "
     "of the precision that follows fails its check and is undone. The two edges stay off the "
     "shifted face (13823), with a vertex off it. At full size the edges are exact B-curves, "
     "measured bad and remade; from 50 times their precisions (8.4e-8 and 1.2e-7 m) reach the "
     "move, and the reset makes them exact",
     3, 30},
    {"Pump_TopCover/1",
     "from 10 times its size the edge between the shifted sphere and a B-surface is tolerant in "
     "the sound solid: the loader keeps an edge's own curve only where it lies within 5e-9 m of "
     "both faces, which this one passes from 1.5 times already, and gives it curves on its two "
     "faces alone (precision 6.7e-8 m at 10 times, 6.7e-7 m at 100, 6.7e-6 m at 1000). The damage "
     "leaves the curve on the sphere's old surface, which the check finds off the sphere's face "
     "(13823). The edge records do not measure a tolerant edge, and the repair takes a tolerant "
     "edge between an analytic face and one of another class only when asked for any bad edge, "
     "which the export does not ask; so nothing mends it. At full size the edge has its own "
     "curve, is measured bad and gets the forced precision repair (precision 1.2e-7 m), and "
     "checks good",
     10},
    {"bottle/1",
     "a corner sphere shifted 3.5e-7: the call mends every fault, but orienting the links of the "
     "sphere's component (the surfaces with fewer free links adapt first) leaves the sphere last, "
     "so it adapts to nothing and the other 25 surfaces there adapt to it, directly or in turn; 18 "
     "of them move, none further than the damage (a side cylinder of area 3.1e-3 by 3.0e-7, a "
     "plane of area 1.3e-3 by 1.75e-7). Area times move accounts for the change, so the volume "
     "ends 1.06e-4 off, just beyond the 1e-4 that a heal may change it by",
     1, 1},
    {"bottle/1",
     "below its own size the solve is the one at full size, the same surfaces adapting to the "
     "shifted sphere by the same lengths in metres (up to 3.0e-7 m), while the faces' areas "
     "shrink with the square of the size and the volume with its cube: the call mends every "
     "fault, and the volume ends 1.06e-3 off at a tenth of its size, 1.06e-2 at a hundredth and "
     "1.06e-1 at a thousandth, a thousand times the 1.06e-4 at full size; at a thousandth, "
     "moving every face by the tolerance of 1e-6 m would change it 3.3 times over",
     0, 0.1},
    {"MODERN_Chair_1/2", kTolerancePartSized, 0, 0.001},
    {"MODERN_Refrigerator_1/1", kTolerancePartSized, 0, 0.001},
    {"MODERN_Refrigerator_1/2", kTolerancePartSized, 0, 0.001},
    {"MODERN_Refrigerator_1_opened/4",
     "a torus shifted 2.3e-7 m at a thousandth of its size, more than its tube's radius of 2e-7 m, "
     "where moving every face by the tolerance of 1e-6 m would change the volume 3.9 times over. "
     "The solid's axes lie 7.55e-8 rad off the coordinate axes, and the direction directory "
     "turns 22 of its surfaces onto them; the checked replacement refuses (-1) the turn for the "
     "torus and for the plane and the cylinder that share its bad edges, so these three keep the "
     "7.55e-8 rad. The solver then relates "
     "some turned surfaces back to them and leaves others on the axes, where its tests leave the "
     "angle out (a cylinder with a torus and a plane is related to the torus alone): seven "
     "parallel and seven perpendicular relations end 7.55e-8 rad off, each between a surface on "
     "the axes and one off them. The solver moves the torus back across its axis but not the "
     "2.2e-8 m of the shift along it, and moves five of its neighbours by that along with it; the "
     "volume ends 3.8e-3 off",
     0, 0.001},
    {"MODERN_Sink_1_opened/2", kTolerancePartSized, 0, 0.001},
    {"MODERN_Sink_1_opened/3", kTolerancePartSized, 0, 0.001},
    {"Motor-c/1", kTolerancePartSized, 0, 0.001},
    {"Motor-c/2", kTolerancePartSized, 0, 0.001},
    {"Motor-c/5", kTolerancePartSized, 0, 0.001},
    {"Motor-c/6", kTolerancePartSized, 0, 0.001},
    {"Motor-c/9", kTolerancePartSized, 0, 0.001},
    {"Motor-c/12", kTolerancePartSized, 0, 0.001},
    {"Motor-c/14", kTolerancePartSized, 0, 0.001},
    {"Motor-c/17", kTolerancePartSized, 0, 0.001},
    {"Pump_TopCover/1", kTolerancePartSized, 0, 0.001},
};

// A fault as the check names it, so that the faults after the call can be told from those of the
// damage.
using FaultKey = std::tuple<MX_FAULT_t, MX_ENTITY_t, MX_ENTITY_t>;

// The set is by kind and tags alone. A fault that the damage caused but that is found after the
// call on an entity with another tag counts as a new one.
std::set<FaultKey> KeysOf(const std::vector<MX_FAULT_record_t>& faults) {
  std::set<FaultKey> keys;
  for (const MX_FAULT_record_t& fault : faults)
    keys.emplace(fault.token, fault.first, fault.second);
  return keys;
}

// HealAll checks the sound, the damaged and the healed body with these same options, so a fault
// that appears only after the call is not one that an earlier check had left out.
MX_BODY_check_o_t WithoutPairs() {
  MX_BODY_check_o_t options = support::AllChecks();
  options.face_pairs = MX_CHECK_face_pairs_off;
  return options;
}

int HealAll(Solids solids) {
  const MND_BODY_heal_edges_o_t options = MND_BODY_heal_edges_o_defaults;
  int cases = 0, healed = 0, stayedGood = 0;
  std::vector<std::string> damagedSolids, missed;
  std::printf("%-32s %5s %-16s %8s %8s %6s  %s\n", "solid", "faces", "damage", "moves", "heal s",
              "listed", "outcome");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    // A solid with faults of its own is passed over, as they could not be told from those of the
    // damage.
    if (!body || !support::Faults(*body, WithoutPairs()).empty()) continue;
    // The relations, the volume and the area must be read before DamageOne, which changes this
    // same body; no sound copy is kept to compare with afterwards.
    const auto relations = NeighbourRelations(*body);
    const double volume = support::Volume(*body);
    // What moving every face by the tolerance could do to the volume at most.
    const double reachableVolume = support::Area(*body) * options.tolerance;
    std::mt19937 random = RandomFor(solid.name, kSeed);
    const std::optional<Damage> damage = DamageOne(*body, random);
    // Without two analytic faces on different surfaces meeting at an edge there is nothing to
    // damage, and the solid gets no row.
    if (!damage) continue;
    // A small face turned by a hair may keep its edges within the resolution; with no bad edge
    // there is nothing to heal, and the call rightly does nothing.
    if (support::Faults(*body, WithoutPairs()).empty()) {
      // Kept out of both the cases and `missed`, so the share of cases healed is over solids that
      // had something to heal.
      ++stayedGood;
      std::printf("%-32s %5zu %-16s %8.1e %8s %6s  %s\n", solid.name.c_str(),
                  support::Faces(*body).size(), damage->what.c_str(), damage->move, "-", "-",
                  "edges stayed good");
      continue;
    }
    ++cases;
    // Taken between the damage and the call: these are the faults that the call is not blamed for
    // if they remain.
    const std::set<FaultKey> damageFaults = KeysOf(support::Faults(*body, WithoutPairs()));
    MND_BODY_heal_edges_r_t results{};
    MX_TOPOL_track_r_t tracking{};
    MND_ERROR_t code = MND_ERROR_no_errors;
    const double seconds =
        Timed([&] { code = MND_BODY_heal_edges(*body, &options, &results, &tracking); });
    // Copied out before the results are freed on the next line.
    const int listed = results.n_healed_edges;
    MND_BODY_heal_edges_r_f(&results);
    MX_TOPOL_track_r_f(&tracking);
    // An empty text is what makes a solid healed, so every check below must add to it when it
    // fails. `worse` is set only together with some text, which means that a damaged solid is also
    // a missed one.
    std::string problems;
    bool worse = false;
    if (code != MND_ERROR_no_errors) {
      problems += " error " + std::to_string(code);
      worse = true;
    }
    const std::vector<MX_FAULT_record_t> faults = support::Faults(*body, WithoutPairs());
    // One fault that the damage did not cause is enough. Faults of the damage that remain do not
    // make the solid worse, but they are still listed below and make it a miss.
    for (const FaultKey& key : KeysOf(faults)) worse = worse || !damageFaults.contains(key);
    if (!faults.empty()) {
      problems += " faults";
      for (const MX_FAULT_record_t& fault : faults) {
        problems += " " + std::to_string(fault.token);
        // Here the second entity is the edge. The classes of its faces and then of its curve
        // follow the fault's number in brackets, to show which kinds of surface the edge could not
        // be fitted to.
        if (fault.token == MX_FAULT_edge_off_face) {
          problems += "(";
          for (const MX_FACE_t face : support::Faces(fault.second))
            problems += std::to_string(ClassOf(support::SurfOf(face))) + "/";
          problems += std::to_string(ClassOf(support::CurveOf(fault.second))) + ")";
        }
      }
    }
    // The two limits differ with size. For a cube of 1 mm and a tolerance of 1e-6 m the reachable
    // change is 6e-6 x 1e-6 = 6e-12 m3, or 6e-3 of its volume, so a change of 1e-3 is a miss
    // without damage and one of 1e-2 is both.
    const double moved = std::abs(support::Volume(*body) - volume);
    const double change = moved / std::abs(volume);
    if (change > kLargestVolumeChange) {
      char text[128];
      std::snprintf(text, sizeof text,
                    " volume %.2e (the damage alone up to %.2e, every face moved by the tolerance "
                    "%.2e)",
                    change, damage->swept / std::abs(volume), reachableVolume / std::abs(volume));
      problems += text;
      // Asked only once the relative limit is passed. On a cube of 1 m the tolerance reaches just
      // 6e-6 of the volume, and a change of 5e-5 is still accepted.
      worse = worse || moved > reachableVolume;
    }
    problems += LostRelations(relations);
    if (worse) damagedSolids.push_back(solid.name);
    if (problems.empty()) {
      ++healed;
    } else {
      missed.push_back(solid.name);
    }
    const std::string outcome = problems.empty() ? "healed" : "missed:" + problems;
    std::printf("%-32s %5zu %-16s %8.1e %8.3f %6d  %s\n", solid.name.c_str(),
                support::Faces(*body).size(), damage->what.c_str(), damage->move, seconds, listed,
                outcome.c_str());
  }
  std::printf("damages that left every edge good: %d\n", stayedGood);
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("cases healed: %d of %d\n", healed, cases);
  // Each solid has one case, so the known misses name solids and the scales where they hold. All
  // the solids are passed on, including those that were skipped or whose edges stayed good, and
  // none of these is in `missed`.
  return Verdict(solids, missed, kKnownMisses);
}

// HealAll takes the solids alone, which picks the constructor without settings: the command
// accepts no tolerance, and the heal runs with the one in its default options.
const Command kHealEdges("heal-edges",
                         "moves one analytic surface of each solid a hair and runs "
                         "MND_BODY_heal_edges",
                         HealAll);

}  // namespace
}  // namespace corpus
