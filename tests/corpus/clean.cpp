// Whether MND_BODY_clean repairs each sound solid once it is damaged in one of sixteen ways, one at
// a time, at a place that a seed chooses; and whether MND_TOPOL_clean puts the topology of the
// damaged faces in order. The solid gets its test points first, and the clean runs with its default
// options, asked only to write the faults that it leaves to the library's report.
//
// A case is repaired when the clean returns 0, the cleaned body checks clean and its volume is that
// of the sound solid within 0.1%; left when the clean returns 0 and lists what remains as unfixed,
// and the body is no worse than it was given (no more faults, no new kind of fault, the volume no
// further off); failed when the clean returns an error and the damaged body and the entities of the
// session are as they were; and damaged otherwise. A damage is seen when the kernel's check finds a
// fault in the damaged body. The small features (a short piece, a sliver, a spike) are planted
// where they leave a body that the check finds sound, and the clean's defaults do not remove them:
// their rows say whether the feature is still there.
//
// The topology clean is given the faces that the damage touched and those next to them across an
// edge, with their loops, edges and vertices; it has put them in order when it returns 0 with the
// same topologies and relations, each loop's edges chained end to start in its senses, and each
// edge of two of its loops taken by them in opposite senses.
#include <algorithm>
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

#include <mendrix/clean.h>
#include <mendrix/report.h>
#include <vormel/body.h>
#include <vormel/entity.h>
#include <vormel/measures.h>
#include <vormel/report.h>
#include <vormel/topology.h>

#include "corpus/command.h"
#include "corpus/places.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/corpus/spline_form.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using namespace support::space;
using support::ClassOf;
using support::Tags;

// RandomFor mixes this with a text: the solid's name for the draws of its damages, and the name
// with the damage for the retries of small features. Another seed moves the damages to other
// places, so the entries of kKnownMisses, which hold for the places drawn now, would have to be
// found again.
constexpr unsigned kSeed = 20261229;
// The moves of a vertex are counted in this unit: 10 times it is the 1e-7 of kVertexNear, 1000
// times it the 1e-5 of kVertexFar.
constexpr double kResolution = 1e-8;
// A share of the sound volume. CleanOne uses it twice: as the most that a repaired body may be
// off, and as the slack by which a body with faults left may be further off than it was given.
constexpr double kLargestVolumeChange = 1e-3;
constexpr double kApart = 1e-5;      // a shifted curve, faces pulled apart
constexpr double kSplineOff = 1e-6;  // a spline in place of a surface
constexpr double kPiece = 1e-6;      // a short piece, a sliver's width, a spike's width
constexpr double kLongEdge = 1e-3;   // where a small feature may go
// TopolCleanOne prints this code as "refused" and other errors by their number; neither counts as
// in order.
constexpr int kTopolCleanRefused = 15106;

enum class Damage {
  kVertexNear,
  kVertexFar,
  kCurveReversed,
  kCurveShifted,
  kCurveRemoved,
  kFinCurveRemoved,
  kSurfaceRemoved,
  kSplineOff,
  kLoopCrossed,
  kLoopReversed,
  kFaceReversed,
  kInsideOut,
  kShortPiece,
  kSliver,
  kSpike,
  kPulledApart
};
// CleanAll runs these in this order on one generator for each solid, so adding, removing or moving
// an entry changes the draws of those after it, and with them their places and outcomes. The rows
// of the summary follow the same order.
constexpr Damage kDamages[] = {
    Damage::kVertexNear,   Damage::kVertexFar,       Damage::kCurveReversed,  Damage::kCurveShifted,
    Damage::kCurveRemoved, Damage::kFinCurveRemoved, Damage::kSurfaceRemoved, Damage::kSplineOff,
    Damage::kLoopCrossed,  Damage::kLoopReversed,    Damage::kFaceReversed,   Damage::kInsideOut,
    Damage::kShortPiece,   Damage::kSliver,          Damage::kSpike,          Damage::kPulledApart};

// These names are more than print: with the solid's name they make the labels that kKnownMisses is
// matched by, and they seed the retries in DamagedCopyOf. A name changed here must be changed in
// that table too, and it moves the retried places.
const char* NameOf(Damage damage) {
  switch (damage) {
    case Damage::kVertexNear: return "vertex 1e-7";
    case Damage::kVertexFar: return "vertex 1e-5";
    case Damage::kCurveReversed: return "curve reversed";
    case Damage::kCurveShifted: return "curve shifted";
    case Damage::kCurveRemoved: return "curve removed";
    case Damage::kFinCurveRemoved: return "fin curve removed";
    case Damage::kSurfaceRemoved: return "surface removed";
    case Damage::kSplineOff: return "spline off";
    case Damage::kLoopCrossed: return "loop crossed";
    case Damage::kLoopReversed: return "loop reversed";
    case Damage::kFaceReversed: return "face reversed";
    case Damage::kInsideOut: return "inside out";
    case Damage::kShortPiece: return "short piece";
    case Damage::kSliver: return "sliver";
    case Damage::kSpike: return "spike";
    case Damage::kPulledApart: return "pulled apart";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default.
  return "";
}

// The three damages that are meant to leave a sound body. For them a planting that the check
// faults is tried again, a body without faults is not marked unseen, and the summary fills the
// column of features kept.
bool IsSmallFeature(Damage damage) {
  return damage == Damage::kShortPiece || damage == Damage::kSliver || damage == Damage::kSpike;
}

// What goes wrong, measured with the damages above; each known miss below names one.
constexpr std::string_view kNoSurface =
    "a face without its surface is given none, and the fault (13803) is listed unfixed: the face "
    "fault remover answers missing face geometry by merging the face's close edges and fitting a "
    "surface to its boundary: a plane; the surface ruled between the two loops of a band that "
    "turn at no vertex, or across a loop of four sides between the two that are not straight; "
    "for a loop of four sides between two arcs about one axis, the surface swept by turning "
    "another side about it; for a boundary that lies on one line or circle turned about the axis "
    "of its arcs, the surface swept by turning that; or a spline through points of the edges. A "
    "whole sphere has no loop, and so no edge to fit to: the kernel fits from the boundary curves "
    "alone, and refuses a face without any";
constexpr std::string_view kLoopTurned =
    "one loop of a face of several turned round, by itself or by reversing the curve of its "
    "closed edge, leaves loops that bound no single region (13826). The face geometry repair "
    "turns loops round in one step only: it puts the face's own surface on again with the face's "
    "sense turned over, which turns the face and keeps its loops as they run, so that all of the "
    "face's loops change side together (a face of one loop comes right that way: the shell "
    "repair then turns the face round again, its loops with it). With one loop of several wrong, "
    "that step leaves the others wrong, the check still finds 13826 and the step is undone; the "
    "steps after it turn no single loop (the loop regrouping nests loops by where they lie, "
    "whichever way they run, and the arc repair takes faces of one loop), so the fault is listed "
    "unfixed. The same holds for a closed edge reversed in the one loop of a cylinder that also "
    "runs along its seam: that turns part of the loop, which turning the face over cannot mend";
constexpr std::string_view kNoCurve =
    "an edge without its curve is given none, and the fault is listed unfixed: its faces' "
    "surfaces meet in two curves, and the one taken is the one nearest to where the edge's "
    "vertices should lie, which the nearest points of the other curves at them tell, pair by pair "
    "over the whole curves. The closed circle of Axis_of_bearing/1 and /18 is the only edge at its "
    "vertex, so no pair is left and neither of the cylinder's two circles on the torus is taken";
constexpr std::string_view kArcCrossing =
    "the reversed circle of an arc between a plane and a torus takes the arc round the rest of "
    "the circle, which the edge check does not see: the plane's boundary crosses itself (13804) "
    "and the torus's loops bound no single region (13826). The plane comes first, and the fin "
    "repair splits it and the arc where its fins cross; the crossing goes. The arc repair of the "
    "torus then finds a piece of the arc that still runs the long way round, but putting that "
    "piece alone on the rest of its circle leaves the body worse, so it is undone and the torus's "
    "fault is listed unfixed. No repair turns an arc's curve round when only its faces' checks "
    "find fault";
constexpr std::string_view kPairsUnchecked =
    "faces clash (13816) as the damage left them; with its defaults (clean_fa_fa_error off) the "
    "clean repairs no face pairs, and lists the clash unfixed";
// A worked case: on a plate 3 mm thick, one whole side moved by 1e-5 m changes the volume by 1e-5
// / 3e-3, or 0.33%, over the 0.1% allowed; at 10 mm the same move comes to just 0.1%.
constexpr std::string_view kPulledVolume =
    "the edges of the moved face lie up to 1e-5 m off it, and the clean's pass over every edge "
    "that no earlier repair touched runs the kernel's edge repair on each at the clean's "
    "tolerance of 1e-5 m: an edge whose faces' surfaces meet within that of its curve is remade "
    "on their intersection, with its vertices at the corners of their faces, and the others "
    "become tolerant at 1e-5 m. Either way the face stays where the damage put it, so the body "
    "checks clean with the volume of the moved face: its area times 1e-5 m off the sound "
    "solid's where the edges were remade, and what the damaged body reads where they became "
    "tolerant, over 0.1% on solids a few millimetres thick. No step of the clean reads the "
    "body's test points or its volume after a repair, or moves a face back onto its edges; the "
    "passes before that one leave the edges off the face alone (the edge check does not see "
    "them, and of the face fault remover's two checks the first leaves fit out and the second "
    "mends only closure and parameterisation faults)";
constexpr std::string_view kCrossedOff =
    "the two corners that the crossing swapped each lie an edge's length off a neighbouring face "
    "(13822, 13823): moving a vertex onto its face keeps to the repair tolerance, so those "
    "faults are listed unfixed; where the fins still cross (13804), splitting the loop there "
    "would split edges that the neighbouring faces share and leave the body worse, so that "
    "repair is undone and the crossing is listed unfixed too";
constexpr std::string_view kCrossedSplitStays =
    "the fin repair cuts the loop where its fins cross into two, which meet at one new vertex "
    "there, and that vertex's optimised precision of 0.052 m holds the crossing and the gaps "
    "round it between the edges and their faces, as a vertex's sphere may: the body has a fault "
    "fewer, so the split stays. That sphere lies one edge from the two corners that the crossing "
    "swapped, each an edge's length off a neighbouring face (13822, 13823), and a vertex may not "
    "grow to touch a neighbour's sphere, so the edge repair cannot grow them to 0.028 m towards "
    "their faces: those faults, the other crossing (13804) and the loops that bound no single "
    "region (13826) are listed unfixed";
constexpr std::string_view kOtherSurface =
    "the surface fitted to the boundary of a sphere face of two loops, the last step of the face "
    "fault remover's answer to missing face geometry (13803), is the surface ruled between the "
    "loops, not the sphere: two circles lie on a cone and on tori as well, a fit from the "
    "boundary curves alone cannot tell them apart, and nothing after the fit compares it with "
    "anything but its edges, so the body checks clean with its volume 43% off";

// At a thousandth of their size the solids are 7e-6 to 4.7e-4 m across: the damages (vertices and
// curves moved and faces pulled apart by 1e-5 m, splines put 1e-6 m off) and the clean's tolerance
// of 1e-5 m are 2% to 140% of a solid, and 61 solids come out damaged, 513 of 738 cases repaired.
constexpr std::string_view kThousandth =
    "at a thousandth of its size the damage and the clean's tolerance are a large part of the "
    "solid";

// Scaled by 100 and 1000 the solids keep the damages and the clean its tolerances, Bottom/1 is no
// case (the check finds degenerate surfaces in it), and 759 and 755 cases are repaired, against 756
// at their own size: the faces pulled apart by 1e-5 m, a smaller part of them there, keep the
// volume, and these go wrong that come right at their own size. At 10 times 756 of 818 are
// repaired: Ball/2's missing surface and Motor-c/2's turned loop go wrong as from 100 times, and
// mal_tige/1's turned loop as at its own size.
constexpr std::string_view kNoSurfaceScaled =
    "from 100 times its size a sphere face of one loop of three arcs whose surface was removed "
    "gets none back (13803 listed unfixed), where at its own size it does: the spline fitted to "
    "its boundary must hold each edge within the edge's precision or the resolution of 1e-8 m, "
    "which do not grow with the solid, and the fit, made through 64 points of each edge, meets "
    "that at the points and bulges further between them (2.3e-8 m on MODERN_Chair_1/4 at 100)";
constexpr std::string_view kTolerantNoSurfaceScaled =
    "from 10 times its size the face drawn is another, a sphere face of one loop (at 1000 a "
    "B-surface face) whose edges are tolerant, with curves of their own on the face: a surface "
    "fitted to its boundary must hold such curves within the resolution of 1e-8 m, as they lie "
    "on the face's surface, and none of the surfaces that the fit tries does, so the missing "
    "surface (13803) is listed unfixed";
constexpr std::string_view kTurnedScaled =
    "from 10 (solid/1: 100; mal_tige/1, Motor-c/17: 1000) times its size edges of the solid miss "
    "their faces by more than the exact precision of 5e-9 m, which does not grow with the solid, "
    "and are loaded tolerant, without a curve of their own and with their vertices' precisions "
    "widened to cover them. The damages before this one then have other places to choose from (a "
    "vertex moved needs precisions under half the move, a curve reversed or removed an edge "
    "curve), the seeded draws fall otherwise, and the loop turned is another than at its own size, "
    "where a known cause holds: the loop of one fin of a band (solid/1), or the closed edge of a "
    "cylinder's loop whose curve is reversed (mal_tige/1, Motor-c/17), leaves loops that bound no "
    "single region (13826), as for the other loops turned; the loop of a torus face of one loop "
    "(Motor-c/2) leaves that face clashing with its neighbours (13816), as for the other clashes";

// Named "solid damage", as the rows print them.
constexpr KnownMiss kKnownMisses[] = {
    {kEverySolid, kThousandth, 0, 0.001},
    {"MODERN_Chair_1/4 surface removed", kNoSurfaceScaled, 100},
    {"Ball/2 surface removed", kTolerantNoSurfaceScaled, 10},
    {"Motor-c/2 loop reversed", kTurnedScaled, 10},
    {"solid/1 loop reversed", kTurnedScaled, 100},
    {"Motor-c/17 curve reversed", kTurnedScaled, 1000},
    {"mal_tige/1 curve reversed", kTurnedScaled, 1000},
    {"Axis_of_bearing/3 surface removed", kNoSurface},
    {"Axis_of_bearing/4 surface removed", kNoSurface},
    {"Axis_of_bearing/5 surface removed", kNoSurface},
    {"Axis_of_bearing/6 surface removed", kNoSurface},
    {"Axis_of_bearing/7 surface removed", kNoSurface},
    {"Axis_of_bearing/8 surface removed", kNoSurface},
    {"Axis_of_bearing/9 surface removed", kNoSurface},
    {"Axis_of_bearing/10 surface removed", kNoSurface},
    {"Axis_of_bearing/11 surface removed", kNoSurface},
    {"Axis_of_bearing/12 surface removed", kNoSurface},
    {"Axis_of_bearing/13 surface removed", kNoSurface},
    {"Axis_of_bearing/14 surface removed", kNoSurface},
    {"Axis_of_bearing/1 curve reversed", kLoopTurned},
    {"Axis_of_bearing/1 loop reversed", kLoopTurned},
    {"Axis_of_bearing/2 curve reversed", kLoopTurned},
    {"Axis_of_bearing/2 loop reversed", kLoopTurned},
    {"Axis_of_bearing/16 curve reversed", kLoopTurned},
    {"Axis_of_bearing/16 loop reversed", kLoopTurned},
    {"Axis_of_bearing/17 curve reversed", kLoopTurned},
    {"Axis_of_bearing/17 loop reversed", kLoopTurned},
    {"Axis_of_bearing/18 curve reversed", kLoopTurned},
    {"Axis_of_bearing/18 loop reversed", kLoopTurned},
    {"Bottom/1 loop reversed", kLoopTurned, 1},
    {"CrankArm/1 curve reversed", kLoopTurned},
    {"CrankArm/1 loop reversed", kLoopTurned},
    {"MODERN_Cooker_1/3 loop reversed", kLoopTurned},
    {"MODERN_Cooker_1_opened/2 curve reversed", kLoopTurned},
    {"MODERN_Exhaust_1/1 loop reversed", kLoopTurned},
    {"MODERN_Sink_1/2 loop reversed", kLoopTurned},
    {"MODERN_Sink_1_opened/1 curve reversed", kLoopTurned},
    {"MODERN_Sink_1_opened/1 loop reversed", kLoopTurned},
    {"MODERN_Sink_1_opened/2 curve reversed", kLoopTurned},
    {"MODERN_Sink_1_opened/2 loop reversed", kLoopTurned},
    {"MODERN_Table_1/1 loop reversed", kLoopTurned},
    {"Motor-c/3 loop reversed", kLoopTurned},
    {"Motor-c/7 curve reversed", kLoopTurned},
    {"Motor-c/7 loop reversed", kLoopTurned},
    {"Motor-c/8 curve reversed", kLoopTurned},
    {"Motor-c/8 loop reversed", kLoopTurned},
    {"Motor-c/10 curve reversed", kLoopTurned},
    {"Motor-c/10 loop reversed", kLoopTurned},
    {"Motor-c/12 curve reversed", kLoopTurned},
    {"Motor-c/12 loop reversed", kLoopTurned},
    {"Motor-c/17 loop reversed", kLoopTurned},
    {"Pump_TopCover/1 curve reversed", kLoopTurned},
    {"Pump_TopCover/1 loop reversed", kLoopTurned},
    {"bottle/1 loop reversed", kLoopTurned},
    {"mal_ecrou/1 curve reversed", kLoopTurned},
    {"mal_tige/1 loop reversed", kLoopTurned, 0, 10},
    {"mal_vis/1 curve reversed", kLoopTurned},
    {"solid/1 curve reversed", kLoopTurned},
    {"Axis_of_bearing/1 curve removed", kNoCurve},
    {"Axis_of_bearing/18 curve removed", kNoCurve},
    {"MODERN_Refrigerator_1_opened/4 curve reversed", kArcCrossing},
    {"Ball/1 loop reversed", kPairsUnchecked},
    {"MODERN_Chair_1/4 loop reversed", kPairsUnchecked},
    {"MODERN_Sink_1/1 loop reversed", kPairsUnchecked},
    {"MODERN_Cooker_1/2 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Cooker_1_opened/1 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Cooker_1_opened/2 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Exhaust_1/3 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Refrigerator_1_opened/1 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Refrigerator_1_opened/3 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Sink_1_opened/3 pulled apart", kPulledVolume, 0, 1},
    {"Motor-c/4 pulled apart", kPulledVolume, 0, 1},
    {"Motor-c/11 pulled apart", kPulledVolume, 0, 1},
    {"Motor-c/16 pulled apart", kPulledVolume, 0, 1},
    {"MODERN_Cooker_1/1 loop crossed", kCrossedOff},
    {"MODERN_Exhaust_1/3 loop crossed", kCrossedSplitStays},
    {"Motor-c/15 loop crossed", kCrossedOff},
    {"Pump_TopCover/1 surface removed", kOtherSurface, 0, 1},
};

// Swept, spun, offset and B-surfaces answer false, so the spline damage replaces only surfaces of
// these five classes.
bool IsAnalytic(MX_SURF_t surface) {
  const MX_CLASS_t surfClass = ClassOf(surface);
  return surfClass == MX_CLASS_plane || surfClass == MX_CLASS_cyl || surfClass == MX_CLASS_cone ||
         surfClass == MX_CLASS_sphere || surfClass == MX_CLASS_torus;
}

// The edges count as well as the vertex itself, since a move that stays within the precision of an
// edge there need be no fault. With the vertex at 5e-9 and one edge at 1e-6 the answer is 1e-6:
// too much for the move of 1e-7, whose limit is 5e-8, but fit for the move of 1e-5, whose limit is
// 5e-6.
double LargestPrecision(MX_VERTEX_t vertex) {
  double largest = support::Precision(vertex);
  for (const MX_EDGE_t edge : support::Edges(vertex)) {
    largest = std::max(largest, support::Precision(edge));
  }
  return largest;
}

// The places that the damage fits, in the body's own order. A vertex moved, a curve shifted, a
// spline put off its face and faces pulled apart go where the precisions are less than half the
// move, for the move to be a fault at all, and a spline only onto a face with edges; a loop is
// crossed where the edges that the crossing straightens are straight.
Tags PlacesOf(Damage damage, MX_BODY_t body) {
  // These are entities of the body passed in, so the damage must be applied to that same body.
  // Their order matters too, as DamagedCopyOf draws an index into the list.
  Tags places;
  const auto keep = [&](const Tags& all, auto fits) {
    std::ranges::copy_if(all, std::back_inserter(places), fits);
  };
  // An edge may have no curve of its own, as a tolerant edge has not; there is then nothing on it
  // to reverse, shift or remove.
  const auto hasCurve = [](MX_EDGE_t edge) { return support::CurveOf(edge) != MX_ENTITY_null; };
  switch (damage) {
    case Damage::kVertexNear:
    case Damage::kVertexFar: {
      // Apply works out the same move from the same figures. The two must agree, or the limit of
      // half the move would be set for another move than the one made.
      const double move = (damage == Damage::kVertexNear ? 10 : 1000) * kResolution;
      keep(support::Vertices(body), [&](MX_VERTEX_t vertex) {
        // A vertex on no face is passed over: the damage would have no faces to hand to the
        // topology clean.
        return !support::Faces(vertex).empty() && LargestPrecision(vertex) < 0.5 * move;
      });
      break;
    }
    case Damage::kCurveReversed:
    case Damage::kCurveRemoved: keep(support::Edges(body), hasCurve); break;
    case Damage::kCurveShifted:
    case Damage::kPulledApart:
      keep(support::Edges(body), [&](MX_EDGE_t edge) {
        const Tags faces = support::Faces(edge);
        // Pulling apart needs a face on each side of the edge. An edge on the border of a sheet
        // has one face, and along a seam both sides may be the same face, which cannot be parted
        // from itself. A shifted curve needs neither condition.
        const bool twoFaces = faces.size() == 2 && faces[0] != faces[1];
        return hasCurve(edge) && support::Precision(edge) < 0.5 * kApart &&
               (damage == Damage::kCurveShifted || twoFaces);
      });
      break;
    case Damage::kFinCurveRemoved:
      // Fins have curves of their own where their edge is tolerant, so a solid with none such
      // gives no place and has no case of this damage.
      keep(support::Fins(body),
           [](MX_FIN_t fin) { return support::CurveOf(fin) != MX_ENTITY_null; });
      break;
    case Damage::kSurfaceRemoved:
    case Damage::kFaceReversed: places = support::Faces(body); break;
    case Damage::kSplineOff:
      keep(support::Faces(body), [](MX_FACE_t face) {
        const Tags edges = support::Edges(face);
        // The test for edges is needed: all_of is true of an empty list, so a whole sphere, which
        // has no edges to come off its surface, would pass without it.
        return IsAnalytic(support::SurfOf(face)) && !edges.empty() &&
               std::ranges::all_of(edges, [](MX_EDGE_t edge) {
                 const auto [start, end] = support::EndsOf(edge);
                 // A closed edge may have no vertices; a missing end counts as precision 0 and
                 // leaves the decision to the edge. The limit is half of 1e-6, so one vertex at
                 // 6e-7 rules out the whole face.
                 return std::max({support::Precision(edge), start ? support::Precision(start) : 0.0,
                                  end ? support::Precision(end) : 0.0}) < 0.5 * kSplineOff;
               });
      });
      break;
    case Damage::kLoopCrossed:
      keep(support::Loops(body), [](MX_LOOP_t loop) {
        const MX_FACE_t face = support::Get(MX_LOOP_ask_face, loop);
        // Asked of the whole face before the edges at the two corners are looked at.
        if (!IsConvexPolygon(face)) return false;
        // The ends of the loop's first fin are the two corners that Apply takes as touched. Every
        // edge at them must be a line, those of the neighbouring faces included, since these run
        // to the same corners and change with them.
        for (const MX_VERTEX_t end : support::EndsOf(support::Get(MX_LOOP_ask_first_fin, loop))) {
          if (!std::ranges::all_of(support::Edges(end), IsLine)) return false;
        }
        return true;
      });
      break;
    case Damage::kLoopReversed:
      // A loop without fins has no direction to turn round.
      keep(support::Loops(body), [](MX_LOOP_t loop) { return !support::Fins(loop).empty(); });
      break;
    // The whole body is the one place, so there is no choice to make.
    case Damage::kInsideOut: places = {body}; break;
    case Damage::kShortPiece:
      // The test of edges lets all of them through; the kind of feature and the least length are
      // what restrict the places, here and in the two cases below.
      places = FeaturePlaces(body, Feature::kChain, kLongEdge, [](MX_EDGE_t) { return true; });
      break;
    case Damage::kSliver:
      places = FeaturePlaces(body, Feature::kSliver, kLongEdge, [](MX_EDGE_t) { return true; });
      break;
    case Damage::kSpike:
      places = FeaturePlaces(body, Feature::kSpike, kLongEdge, [](MX_EDGE_t) { return true; });
      break;
  }
  return places;
}

std::string GeometryName(MX_GEOM_t geom) {
  // Null is answered before the class is asked, so that a missing curve or surface reads as "none"
  // in the rows.
  if (geom == MX_ENTITY_null) return "none";
  static const std::map<MX_CLASS_t, std::string> kNames = {
      {MX_CLASS_line, "line"},     {MX_CLASS_circle, "circle"},   {MX_CLASS_ellipse, "ellipse"},
      {MX_CLASS_bcurve, "bcurve"}, {MX_CLASS_spcurve, "spcurve"}, {MX_CLASS_trcurve, "trcurve"},
      {MX_CLASS_plane, "plane"},   {MX_CLASS_cyl, "cylinder"},    {MX_CLASS_cone, "cone"},
      {MX_CLASS_sphere, "sphere"}, {MX_CLASS_torus, "torus"},     {MX_CLASS_bsurf, "bsurf"},
      {MX_CLASS_offset, "offset"}, {MX_CLASS_swept, "swept"},     {MX_CLASS_spun, "spun"}};
  const auto name = kNames.find(ClassOf(geom));
  // A class that the table lacks is printed by its number, so a row still tells what was hit.
  return name == kNames.end() ? std::to_string(ClassOf(geom)) : name->second;
}

std::string FaceText(MX_FACE_t face) {
  // Gives texts such as "plane of 1 loop" or "cylinder of 2 loops".
  const std::size_t loops = support::Loops(face).size();
  return GeometryName(support::SurfOf(face)) + " of " + std::to_string(loops) +
         (loops == 1 ? " loop" : " loops");
}

// What the damage went to, for the rows: the geometry of the place and the surfaces round it.
std::string PlaceText(MX_ENTITY_t place) {
  // Must be called while the place is still as it was, since a removed curve or surface would read
  // "none". Vertices and the whole body give an empty text, and CleanAll then leaves out the "at"
  // part of the row.
  switch (ClassOf(place)) {
    case MX_CLASS_edge: {
      std::string text = GeometryName(support::CurveOf(place));
      // A closed edge without vertices is marked as a ring. The rim of a plain cylinder reads
      // "circle ring, plane of 1 loop, cylinder of 2 loops", with the faces in the order that the
      // kernel gives them.
      if (support::EndsOf(place)[0] == MX_ENTITY_null) text += " ring";
      for (const MX_FACE_t face : support::Faces(place)) text += ", " + FaceText(face);
      return text;
    }
    case MX_CLASS_fin:
      return GeometryName(support::CurveOf(place)) + ", " + FaceText(support::FaceOf(place));
    case MX_CLASS_face: return FaceText(place);
    case MX_CLASS_loop:
      return std::to_string(support::Fins(place).size()) + " fins, " +
             FaceText(support::Get(MX_LOOP_ask_face, place));
    default: return "";
  }
}

Vector RandomDirection(std::mt19937& random) {
  // Three independent normal values favour no direction, unlike three uniform ones, which crowd
  // towards the corners of a cube. The distribution lives for one call only, so a value that it
  // may hold back never reaches the next call, and the result depends on the generator alone.
  std::normal_distribution<double> normal;
  for (;;) {
    const Vector direction{normal(random), normal(random), normal(random)};
    // A vector near zero is drawn again, because scaling it to unit length would divide by next to
    // nothing.
    if (Length(direction) > 1e-3) return Unit(direction);
  }
}

// The faces that a damage touched, and where its small feature lies; nothing is done where the
// kernel makes no spline of the surface.
struct Done {
  // Only the spline damage can clear this; DamagedCopyOf then throws the copy away.
  bool done = true;
  // These go to the topology clean, which takes them with their neighbours.
  std::set<MX_FACE_t> faces;
  // A point taken when the feature is planted. FeatureKept looks for the feature there in the
  // cleaned body, whose entities need not be the ones planted. It stays empty for the other
  // damages.
  std::optional<Vector> feature;
};

void AddFaces(std::set<MX_FACE_t>& faces, MX_TOPOL_t topol) {
  for (const MX_FACE_t face : support::Faces(topol)) faces.insert(face);
}

// Changes the body in place; the place must be one that PlacesOf gave for the same damage. The
// faces are gathered before the change, while they can still be reached from the place as it was;
// only the strip of a sliver is added after, as it does not exist before. The generator is used
// only by the damages that need a direction or a length.
Done Apply(Damage damage, MX_ENTITY_t place, std::mt19937& random) {
  Done done;
  switch (damage) {
    case Damage::kVertexNear:
    case Damage::kVertexFar: {
      const double move = (damage == Damage::kVertexNear ? 10 : 1000) * kResolution;
      AddFaces(done.faces, place);
      // The length of the move is fixed and only its direction is drawn. The standard leaves the
      // method of its distributions open, so another standard library may give other directions
      // and places from the same seed.
      support::DisplaceVertex(place, move * RandomDirection(random));
      break;
    }
    case Damage::kCurveReversed:
      AddFaces(done.faces, place);
      support::ReverseCurve(place);
      break;
    case Damage::kCurveShifted:
      AddFaces(done.faces, place);
      support::ShiftCurve(place, kApart * RandomDirection(random));
      break;
    case Damage::kCurveRemoved:
    case Damage::kSurfaceRemoved:
      // Two damages share this code: the place is a face when its surface goes, and an edge when
      // its curve goes, which touches the faces on all its sides.
      if (ClassOf(place) == MX_CLASS_face) {
        done.faces.insert(place);
      } else {
        AddFaces(done.faces, place);
      }
      support::RemoveGeometry(place);
      break;
    case Damage::kFinCurveRemoved:
      // The curve belongs to one side of the edge, so only the face of that fin is touched and not
      // the one across the edge.
      done.faces.insert(support::FaceOf(place));
      support::RemoveGeometry(place);
      break;
    case Damage::kSplineOff:
      done.faces.insert(place);
      // False where the kernel makes no spline of the surface. As this damage has one attempt
      // only, the solid then has no case of it.
      done.done = support::GiveSplineOff(place, kSplineOff);
      break;
    case Damage::kLoopCrossed:
      // All faces round the two corners are taken, not just the loop's own, because the crossing
      // changes the edges that the neighbours have there. The fin is asked for before the crossing
      // alters the loop.
      for (const MX_VERTEX_t end : support::EndsOf(support::Get(MX_LOOP_ask_first_fin, place))) {
        AddFaces(done.faces, end);
      }
      support::CrossLoop(place);
      break;
    case Damage::kLoopReversed:
      done.faces.insert(support::Get(MX_LOOP_ask_face, place));
      support::ReverseLoop(place);
      break;
    case Damage::kFaceReversed:
      done.faces.insert(place);
      support::ReverseFace(place);
      break;
    case Damage::kInsideOut: {
      // Turning a body inside out touches all its faces, so the topology clean gets the topology
      // of the whole body.
      const Tags faces = support::Faces(place);
      done.faces.insert(faces.begin(), faces.end());
      support::TurnInsideOut(place);
      break;
    }
    case Damage::kShortPiece: {
      AddFaces(done.faces, place);
      const MX_EDGE_t piece = support::AddShortEdge(place, kPiece);
      done.feature = support::PositionAlong(piece);
      break;
    }
    case Damage::kSliver: {
      done.faces.insert(support::FaceOf(place));
      // The strip is a new face, so it can join the touched faces only once it is made; the face
      // that it was cut from is already among them.
      const MX_FACE_t strip = support::AddSliver(place, kPiece);
      done.faces.insert(strip);
      done.feature = support::InteriorPoint(strip);
      break;
    }
    case Damage::kSpike: {
      done.faces.insert(support::FaceOf(place));
      // The spike is from a tenth to three tenths as long as the edge that it stands at: 2 to 6 mm
      // on an edge of 20 mm, at a width of 1e-6 m.
      const double length = std::uniform_real_distribution<double>(0.1, 0.3)(random) *
                            support::LengthOf(support::EdgeOf(place));
      done.feature = support::Position(support::AddSpike(place, kPiece, length));
      break;
    }
    case Damage::kPulledApart:
      AddFaces(done.faces, place);
      support::PullApart(place, kApart);
      break;
  }
  return done;
}

constexpr int kAttempts = 8;  // places tried for a small feature

struct DamagedCopy {
  // Whoever receives the struct owns this copy; CleanAll deletes it when the case is done.
  MX_BODY_t body;
  std::string where;  // the place, as the rows describe it
  Done done;
};

// A copy of the body damaged at a place that the generator chooses; none where the damage fits
// nowhere. A small feature is to leave a valid body: while the check finds the planting unsound,
// it is planted again on a fresh copy at another place, which a generator of its own chooses.
std::optional<DamagedCopy> DamagedCopyOf(MX_BODY_t sound, Damage damage, const std::string& name,
                                         std::mt19937& random) {
  // The retries keep off the solid's own generator, so that however many are needed, the damages
  // that follow draw the same places. The first attempt does use the solid's generator, like any
  // other damage.
  std::mt19937 again = RandomFor(name + " " + NameOf(damage), kSeed);
  const int attempts = IsSmallFeature(damage) ? kAttempts : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::mt19937& chooser = attempt == 0 ? random : again;
    // Each attempt needs a new copy, since a damage is never taken back from the old one. The
    // places are asked of that copy, because an entity of the sound body would not do in it.
    MX_BODY_t copy = support::CopyOf(sound);
    const Tags places = PlacesOf(damage, copy);
    // The copies are alike, so a second attempt would find no place either. It also guards the
    // draw below, where a size of 0 less 1 would wrap round to the largest index.
    if (places.empty()) {
      MX_ENTITY_delete(1, &copy);
      return std::nullopt;
    }
    const MX_ENTITY_t place =
        places[std::uniform_int_distribution<std::size_t>(0, places.size() - 1)(chooser)];
    // Members in braces are initialised from left to right, so PlaceText reads the place before
    // Apply damages it. With the members the other way round, a removed curve would be described
    // as "none".
    DamagedCopy damaged{copy, PlaceText(place), Apply(damage, place, chooser)};
    // The check is asked only about small features. Any other damage is taken whether or not the
    // check finds it, and CleanAll notes the ones that it does not.
    if (damaged.done.done && (!IsSmallFeature(damage) || support::Faults(copy).empty())) {
      return damaged;
    }
    MX_ENTITY_delete(1, &copy);
  }
  // A small feature comes here after eight rejected plantings, one drawn from the solid's
  // generator and seven from the other; the solid then has no case of that damage.
  return std::nullopt;
}

// Whether a small feature is still at its place: a short edge, a narrow face, an edge at the tip.
bool FeatureKept(Damage damage, MX_BODY_t body, const Vector& place) {
  switch (damage) {
    case Damage::kShortPiece:
      return std::ranges::any_of(support::Edges(body), [&](MX_EDGE_t edge) {
        // The bounds are 1e-5 m for the length, ten times that of the piece, and 1e-6 m for the
        // distance. The length matters because once the piece is merged into its neighbour, the
        // long edge still passes through the point.
        return support::LengthOf(edge) < 10 * kPiece && support::DistanceTo(edge, place) < kPiece;
      });
    case Damage::kSliver:
      return std::ranges::any_of(support::Faces(body), [&](MX_FACE_t face) {
        // Once the sliver is merged, the large face covers the point, so the area must tell the
        // two apart. The root of the body's area stands for its size: at 0.01 square metres it is
        // 0.1 m and the limit is 2e-7 square metres, which a strip 1e-6 m wide stays under up to a
        // length of 0.2 m.
        return support::DistanceTo(face, place) < 0.1 * kPiece &&
               support::Area(face) < 2 * kPiece * std::sqrt(support::Area(body));
      });
    case Damage::kSpike:
      return std::ranges::any_of(support::Edges(body), [&](MX_EDGE_t edge) {
        // Distance alone decides here: some edge must come within 1e-7 m of the tip, a tenth of
        // the spike's width.
        return support::DistanceTo(edge, place) < 0.1 * kPiece;
      });
    default: return false;
  }
}

// Gives nothing when the kernel cannot work out the volume or the result is not finite. That
// happens with damaged bodies, so a caller must have an answer for it and not take the absence for
// a volume of 0.
std::optional<double> TryVolume(MX_BODY_t body) {
  const MX_TOPOL_eval_mass_props_o_t options{
      .o_t_version = 7, .wanted = MX_MASS_wanted_all, .periphery = MX_MASS_periphery_no};
  double volume = 0;
  MX_VECTOR_t centre{};
  if (MX_TOPOL_eval_mass_props(1, &body, 1, &options, &volume, nullptr, &centre, nullptr,
                               nullptr) != MX_ERROR_none ||
      !std::isfinite(volume)) {
    return std::nullopt;
  }
  return volume;
}

MX_REPORT_t LibraryReport() {
  MX_REPORT_t report = MX_REPORT_null;
  MND_REPORT_identify(&report);
  return report;
}

// How many faults the last clean listed as unfixed in the library's report; none if it wrote no
// list.
std::optional<int> UnfixedCount(MX_REPORT_t report) {
  MX_REPORT_r_t contents{};
  if (MX_REPORT_ask(report, &contents) != MX_ERROR_none) return std::nullopt;
  std::optional<int> count;
  // Reads all the items, so where several records speak of unfixed faults the last one counts.
  for (int i = 0; i < contents.n_items; ++i) {
    const MX_REPORT_item_t& item = contents.items[i];
    // The cast below holds only for items of the general kind; the record of another kind is
    // another type.
    if (item.kind != MX_REPORT_item_general) continue;
    const auto& record = *static_cast<const MX_REPORT_record_t*>(item.record);
    // A list that says there are no unfixed faults counts as 0, which differs from no list at all,
    // where the count stays empty.
    if (record.type == MND_REPORT_record_no_unfixed_faults) count = 0;
    if (record.type == MND_REPORT_record_unfixed_faults) {
      count = record.n_int_lists > 0 ? record.int_lists[0].n_values : 0;
    }
  }
  // The contents are freed only after the loop, as the items and records lie in them; the count is
  // a plain number and outlives them.
  MX_REPORT_r_f(&contents);
  return count;
}

enum class Outcome { kRepaired, kLeft, kFailed, kDamaged };

struct Judged {
  // The worst outcome is the default, so each better one must be earned: a path through CleanOne
  // that sets nothing counts the case as damaged.
  Outcome outcome = Outcome::kDamaged;
  std::string text;
};

// Names each kind of fault once, in rising order, however many faults there are of it. Each number
// brings its own leading space, so the text follows straight after a word, as in "faults 13804
// 13826".
std::string TokensText(const std::vector<MX_FAULT_record_t>& faults) {
  std::set<MX_FAULT_t> tokens;
  for (const MX_FAULT_record_t& fault : faults) tokens.insert(fault.token);
  std::string text;
  for (const MX_FAULT_t token : tokens) text += " " + std::to_string(token);
  return text;
}

std::string VolumeText(double change) {
  char text[48];
  // A change of 0.0123 reads "volume +1.23e-02". The sign is always printed, and a body without a
  // volume shows an infinite change.
  std::snprintf(text, sizeof text, "volume %+.2e", change);
  return text;
}

// The clean of the damaged body, and what came of it.
Judged CleanOne(MX_BODY_t body, const std::vector<MX_FAULT_record_t>& given, double soundVolume,
                double& seconds, std::optional<MX_BODY_t>& cleanedBody) {
  // The digest and the count of bodies have to be taken before the clean, since after an error
  // they are what shows whether it put everything back.
  const std::uint64_t digest = support::DigestOf(body);
  const int bodies = support::EntityCount(MX_CLASS_body);
  const MX_REPORT_t report = LibraryReport();
  // Cleared so that the list read after this clean is its own; a list from the case before could
  // otherwise be counted for it.
  if (report != MX_REPORT_null) MX_REPORT_clear(report);
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.clean_report = MND_clean_report_yes;
  MX_BODY_t cleaned = MX_ENTITY_null;
  MX_TOPOL_track_r_t tracking{};
  MND_ERROR_t code = MND_ERROR_no_errors;
  // Only the call itself is timed, without the checks and measures round it.
  seconds = Timed([&] { code = MND_BODY_clean(body, &options, &cleaned, &tracking); });
  // The tracking is not read here; it is freed before the error path returns, so that both paths
  // are served.
  MND_ENTITY_track_r_f(&tracking);
  Judged judged;
  if (code != MND_ERROR_no_errors) {
    const bool undone =
        support::DigestOf(body) == digest && support::EntityCount(MX_CLASS_body) == bodies;
    judged.outcome = undone ? Outcome::kFailed : Outcome::kDamaged;
    judged.text = "error " + std::to_string(code) + (undone ? "" : ", not undone");
    return judged;
  }
  // Set on each path where the clean returned no error, whatever the verdict, so that the caller
  // can look for the feature and delete the body. After an error it stays empty.
  cleanedBody = cleaned;
  const std::vector<MX_FAULT_record_t> after = support::Faults(cleaned);
  const std::optional<double> volume = TryVolume(cleaned);
  // The change is relative: a sound volume of 2 and a cleaned one of 1.999 give -0.0005, which is
  // kept, while 1.99 gives -0.005, which is not. A volume that cannot be had counts as infinitely
  // far off and is never kept. The caller has ruled out a sound volume of 0.
  const double change = volume ? *volume / soundVolume - 1 : INFINITY;
  const bool volumeKept = std::abs(change) <= kLargestVolumeChange;
  // A body without faults is judged by its volume alone; what the report lists plays no part.
  if (after.empty()) {
    judged.outcome = volumeKept ? Outcome::kRepaired : Outcome::kDamaged;
    if (!volumeKept) {
      const std::optional<double> givenVolume = TryVolume(body);
      judged.text = VolumeText(change);
      if (givenVolume) judged.text += " (given " + VolumeText(*givenVolume / soundVolume - 1) + ")";
    }
    return judged;
  }
  std::set<MX_FAULT_t> givenTokens;
  for (const MX_FAULT_record_t& fault : given) givenTokens.insert(fault.token);
  // Kinds are compared here, not numbers of faults: a body given with two faults 13804 and left
  // with one 13826 has fewer faults but a new kind, and so is worse.
  const bool newKind = std::ranges::any_of(
      after, [&](const MX_FAULT_record_t& fault) { return !givenTokens.contains(fault.token); });
  const std::optional<double> givenVolume = TryVolume(body);
  const double givenChange = givenVolume ? *givenVolume / soundVolume - 1 : INFINITY;
  // A volume within 0.1% of the sound one is never further off. Beyond that the slack applies:
  // given 2% off, a body at 2.05% passes and one at 2.2% does not. A cleaned body without a volume
  // is always further off, even if the given one had none either.
  const bool furtherOff =
      !volumeKept &&
      (!std::isfinite(change) || std::abs(change) > std::abs(givenChange) + kLargestVolumeChange);
  const std::optional<int> unfixed = UnfixedCount(LibraryReport());
  judged.text = "faults" + TokensText(after);
  // The conditions go from the report to the faults to the volume, and the first that holds is the
  // one printed. Only a body that passes all three reaches the last branch and counts as left;
  // faults that remain without being listed make it damaged, however few they are.
  if (!unfixed || *unfixed == 0) {
    judged.text += ", none listed unfixed, given" + TokensText(given);
  } else if (after.size() > given.size() || newKind) {
    judged.text += ", given" + TokensText(given);
  } else if (furtherOff) {
    judged.text += ", " + VolumeText(change) + " (given " + VolumeText(givenChange) + ")";
  } else {
    judged.outcome = Outcome::kLeft;
    judged.text += " listed unfixed";
  }
  return judged;
}

// A topology as MND_TOPOL_clean takes it.
struct Topology {
  // A topology is known by its index here; the relations below refer to it by that number.
  std::vector<MX_CLASS_t> classes;
  // Three arrays in step: entry i of each makes relation i, from parent to child with its sense.
  std::vector<int> parents, children, senses;
};

// The faces with those next to them across an edge, their shells, loops, edges and vertices, each
// fin a relation from its loop to its edge.
Topology Describe(MX_BODY_t body, const std::set<MX_FACE_t>& damaged) {
  std::set<MX_FACE_t> faces = damaged;
  // Walks the damaged faces and not the growing set, so that just one ring of neighbours is added;
  // walking the set itself would spread over the body.
  for (const MX_FACE_t face : damaged) {
    for (const MX_EDGE_t edge : support::Edges(face)) AddFaces(faces, edge);
  }
  Topology topology;
  std::map<MX_ENTITY_t, int> index;
  const auto row = [&](MX_ENTITY_t entity) {
    // An entity gets the next free number when first met and keeps it. A class is appended only
    // then, so the number is always the index of its class: the body is 0, the first shell 1.
    const auto [at, added] = index.try_emplace(entity, static_cast<int>(topology.classes.size()));
    if (added) topology.classes.push_back(ClassOf(entity));
    return at->second;
  };
  const auto relate = [&](MX_ENTITY_t parent, MX_ENTITY_t child, int sense) {
    topology.parents.push_back(row(parent));
    topology.children.push_back(row(child));
    topology.senses.push_back(sense);
  };
  // Numbers the body first, so that it is topology 0 whatever the faces bring.
  row(body);
  std::set<std::pair<MX_ENTITY_t, MX_ENTITY_t>> related;
  std::set<MX_EDGE_t> edges;
  for (const MX_FACE_t face : faces) {
    MX_SHELL_t shells[2] = {MX_ENTITY_null, MX_ENTITY_null};
    MX_FACE_ask_shells(face, shells);
    // A face has a shell on each of its two sides, and either may be missing. One is enough to
    // hang the face on, the first if it is there; a face with neither is left out.
    const MX_SHELL_t shell = shells[0] != MX_ENTITY_null ? shells[0] : shells[1];
    if (shell == MX_ENTITY_null) continue;
    // Many faces share a shell, so its relation to the body is written only the first time that
    // the shell is met.
    if (related.insert({body, shell}).second) relate(body, shell, MND_TOPOL_sense_none);
    relate(shell, face, MND_TOPOL_sense_none);
    for (const MX_LOOP_t loop : support::Loops(face)) {
      relate(face, loop, MND_TOPOL_sense_none);
      for (const MX_FIN_t fin : support::Fins(loop)) {
        const MX_EDGE_t edge = support::EdgeOf(fin);
        // One relation for each fin, in the order round the loop. An edge between two faces thus
        // appears under both loops, and a seam edge twice under one loop, once in each sense.
        relate(loop, edge,
               support::IsPositive(fin) ? MND_TOPOL_sense_with : MND_TOPOL_sense_against);
        // The vertices are written when the edge is first met and not again for its other fin;
        // Disorder would otherwise find four ends on an edge and pass over it.
        if (!edges.insert(edge).second) continue;
        const auto [start, end] = support::EndsOf(edge);
        // The start is written before the end, the order in which Disorder reads them back. An
        // edge without vertices gets no relation here.
        for (const MX_VERTEX_t vertex : {start, end}) {
          if (vertex != MX_ENTITY_null) relate(edge, vertex, MND_TOPOL_sense_none);
        }
      }
    }
  }
  return topology;
}

// Whether the topology clean's answer is the same topology in order; what is wrong if not.
std::string Disorder(const Topology& given, const Topology& clean) {
  if (clean.classes != given.classes) return "classes changed";
  // The relations are compared without regard to their order or senses, since those are what the
  // clean is there to change. A multiset is needed because a pair may rightly occur twice, as a
  // loop and its seam edge do.
  const auto unordered = [](const Topology& t) {
    std::multiset<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i < t.parents.size(); ++i) pairs.insert({t.parents[i], t.children[i]});
    return pairs;
  };
  if (unordered(clean) != unordered(given)) return "relations changed";
  std::map<int, std::vector<int>> ends;                  // an edge's vertices, start first
  std::map<int, std::vector<std::pair<int, int>>> runs;  // a loop's edges with their senses
  // The order of the relations in the answer carries meaning: the first vertex of an edge is its
  // start, and the edges of a loop follow one another as they are listed.
  for (std::size_t i = 0; i < clean.parents.size(); ++i) {
    const MX_CLASS_t parentClass = clean.classes[clean.parents[i]];
    if (parentClass == MX_CLASS_edge) ends[clean.parents[i]].push_back(clean.children[i]);
    if (parentClass == MX_CLASS_loop && clean.classes[clean.children[i]] == MX_CLASS_edge) {
      runs[clean.parents[i]].push_back({clean.children[i], clean.senses[i]});
    }
  }
  std::map<int, std::vector<int>> sensesOfEdge;
  for (const auto& [loop, run] : runs) {
    for (std::size_t k = 0; k < run.size(); ++k) {
      // Noted before the chain is tested, so that edges without two ends, which the chain passes
      // over, still have their senses compared below.
      sensesOfEdge[run[k].first].push_back(run[k].second);
      const auto& [edge, sense] = run[k];
      // The last edge is followed by the first, so the loop has to close. A loop of one edge is
      // compared with itself, and holds if the edge starts and ends at the same vertex.
      const auto& [next, nextSense] = run[(k + 1) % run.size()];
      // Without two ends on both edges there is no vertex to compare; a ring edge has none.
      if (ends[edge].size() != 2 || ends[next].size() != 2) continue;
      // An edge with ends 4 and 7 taken against its sense is left at 4, so the next edge must
      // begin at 4: with its sense if its start is 4, against it if its end is 4.
      const int arrives = sense == MND_TOPOL_sense_with ? ends[edge][1] : ends[edge][0];
      const int leaves = nextSense == MND_TOPOL_sense_with ? ends[next][0] : ends[next][1];
      if (arrives != leaves) return "a loop not chained";
    }
  }
  for (const auto& [edge, senses] : sensesOfEdge) {
    // Only an edge used twice is judged. At the rim of the described faces an edge is used once,
    // as the face beyond it is not described, and more than two uses have no single opposite.
    if (senses.size() == 2 && senses[0] == senses[1]) return "an edge taken twice one way";
  }
  return "";
}

// "in order", or what went wrong.
std::string TopolCleanOne(MX_BODY_t body, const std::set<MX_FACE_t>& faces) {
  const Topology given = Describe(body, faces);
  const std::size_t n = given.classes.size(), m = given.parents.size();
  // The answer's arrays are as long as those given, since a topology in order has the same
  // topologies and relations as before.
  Topology clean{std::vector<MX_CLASS_t>(n), std::vector<int>(m), std::vector<int>(m),
                 std::vector<int>(m)};
  int cleanTopols = 0, cleanRelations = 0;
  // The clean gets numbers only and no entity of the body, so this leaves the damaged body as it
  // is for the body clean that follows.
  const MND_ERROR_t code = MND_TOPOL_clean(
      static_cast<int>(n), given.classes.data(), static_cast<int>(m), given.parents.data(),
      given.children.data(), given.senses.data(), &cleanTopols, clean.classes.data(),
      &cleanRelations, clean.parents.data(), clean.children.data(), clean.senses.data());
  if (code == kTopolCleanRefused) return "refused";
  if (code != MND_ERROR_no_errors) return "error " + std::to_string(code);
  // Tested before Disorder, which compares whole arrays: with fewer relations returned, the rest
  // would still hold zeros and be read as relations of topology 0.
  if (cleanTopols != static_cast<int>(n) || cleanRelations != static_cast<int>(m)) {
    return "counts changed";
  }
  const std::string disorder = Disorder(given, clean);
  return disorder.empty() ? "in order" : disorder;
}

// What each kind of damage came to.
struct Tally {
  // The four outcomes add up to the cases. The other counts are independent of them: a repaired
  // case may be unseen, keep its feature or have its topology out of order.
  int cases = 0, seen = 0, repaired = 0, left = 0, failed = 0, damaged = 0, kept = 0, ordered = 0;
};

// Each case damages a fresh copy, tries the topology clean on it, then the body clean, and deletes
// what is left, so that no case sees the damage of another. A case that is not wholly right is
// collected under its label, and the value returned is the verdict on those against the known
// misses.
int CleanAll(Solids solids, const Settings& settings) {
  std::printf("%-32s %-17s %6s %8s  %-9s %s\n", "solid", "damage", "faults", "clean s", "topology",
              "outcome");
  std::map<Damage, Tally> tallies;
  std::set<std::string> damagedSolids;
  std::vector<std::string> missed, labels;
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    // A solid that does not load, has no faces or has faults already is no case, for its faults
    // could not be told from those of the damage.
    if (!body || support::Faces(*body).empty() || !support::Faults(*body).empty()) continue;
    const std::optional<double> soundVolume = TryVolume(*body);
    // The volume is the divisor of the changes in CleanOne, so a solid without one, or with 0,
    // cannot be judged.
    if (!soundVolume || *soundVolume == 0) continue;
    support::AttachFidelity(*body, settings.scale);
    // Seeded by the solid's name, so its places do not depend on which other solids run or in what
    // order.
    std::mt19937 random = RandomFor(solid.name, kSeed);
    for (const Damage damage : kDamages) {
      // Where the damage fits nowhere, or no planting was sound, there is no row and no case; the
      // number of cases can thus differ from one damage to another.
      std::optional<DamagedCopy> damaged = DamagedCopyOf(*body, damage, solid.name, random);
      if (!damaged) continue;
      MX_BODY_t copy = damaged->body;
      const std::string& where = damaged->where;
      const Done& done = damaged->done;
      // Taken before either clean: it tells whether the damage is seen, and it is the baseline by
      // which CleanOne finds a body worse.
      const std::vector<MX_FAULT_record_t> given = support::Faults(copy);
      Tally& tally = tallies[damage];
      ++tally.cases;
      if (!given.empty()) ++tally.seen;
      // Must be spelt as in kKnownMisses: the solid, a space and the damage, as in "Ball/1 loop
      // reversed".
      const std::string label = solid.name + " " + NameOf(damage);
      labels.push_back(label);
      std::printf("%-32s %-17s %6zu ", solid.name.c_str(), NameOf(damage), given.size());
      // The line is still open, so it would stay in the buffer; flushed, it shows which case was
      // running if a clean hangs or brings the program down.
      std::fflush(stdout);
      // Must come before the body clean, which may change or delete the faces that are named here.
      const std::string topology = TopolCleanOne(copy, done.faces);
      if (topology == "in order") ++tally.ordered;
      double seconds = 0;
      std::optional<MX_BODY_t> cleaned;
      Judged judged = CleanOne(copy, given, *soundVolume, seconds, cleaned);
      // After an error there is no cleaned body to look in. A feature that is kept is counted and
      // printed, but does not make the case a miss.
      if (done.feature && cleaned && FeatureKept(damage, *cleaned, *done.feature)) {
        ++tally.kept;
        judged.text += judged.text.empty() ? "feature kept" : ", feature kept";
      }
      switch (judged.outcome) {
        case Outcome::kRepaired: ++tally.repaired; break;
        case Outcome::kLeft: ++tally.left; break;
        case Outcome::kFailed: ++tally.failed; break;
        case Outcome::kDamaged:
          ++tally.damaged;
          damagedSolids.insert(solid.name);
          break;
      }
      // A damage that the check does not find is a miss even when the clean leaves a good body, as
      // a repair of it would prove little.
      const bool unseen = given.empty() && !IsSmallFeature(damage);
      if (unseen) judged.text += judged.text.empty() ? "unseen" : ", unseen";
      if (judged.outcome != Outcome::kRepaired || topology != "in order" || unseen) {
        missed.push_back(label);
        if (!where.empty()) judged.text += "; at " + where;
      }
      // Indexed by the value of the outcome, so the order must be that of the enumerators of
      // Outcome.
      static constexpr const char* kOutcomes[] = {"repaired", "left", "failed", "damaged"};
      std::printf("%8.3f  %-9s %s%s%s\n", seconds, topology.c_str(),
                  kOutcomes[static_cast<int>(judged.outcome)], judged.text.empty() ? "" : ": ",
                  judged.text.c_str());
      // The clean may hand back the body that it was given; it is then deleted once, by the line
      // below.
      if (cleaned && *cleaned != copy) MX_ENTITY_delete(1, &*cleaned);
      MX_ENTITY_delete(1, &copy);
    }
    MX_BODY_t sound = *body;
    MX_ENTITY_delete(1, &sound);
  }
  int cases = 0, repaired = 0;
  std::printf("%-17s %5s %5s %8s %5s %6s %7s %5s %9s\n", "damage", "cases", "seen", "repaired",
              "left", "failed", "damaged", "kept", "in order");
  for (const Damage damage : kDamages) {
    // A damage that had no case on any solid gets a tally of zeros here, so its row is printed all
    // the same.
    const Tally& tally = tallies[damage];
    cases += tally.cases;
    repaired += tally.repaired;
    std::printf("%-17s %5d %5d %8d %5d %6d %7d %5s %9d\n", NameOf(damage), tally.cases, tally.seen,
                tally.repaired, tally.left, tally.failed, tally.damaged,
                IsSmallFeature(damage) ? std::to_string(tally.kept).c_str() : "-", tally.ordered);
  }
  // Counts solids and not cases: one that came out damaged from three damages counts once.
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("cases repaired: %d of %d\n", repaired, cases);
  // The labels hold all the cases that ran and missed those that were not wholly right, so a known
  // miss can be told apart from one whose case did not run.
  return Verdict(labels, missed, kKnownMisses);
}

const Command kClean("clean",
                     "damages each sound solid in sixteen ways, one at a time, and runs "
                     "MND_BODY_clean and MND_TOPOL_clean on it",
                     CleanAll);

}  // namespace
}  // namespace corpus
