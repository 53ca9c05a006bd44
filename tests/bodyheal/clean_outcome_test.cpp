// What a whole clean leaves: a body that checks clean, or every fault that is still there listed
// as unfixed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/attach.h>
#include <vormel/standin.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geometry_damage.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

class CleanOutcome : public OperationTest {
 protected:
  ~CleanOutcome() override {
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
  }

  // Cleans the body in place, reporting, and answers the body the clean ends with.
  MX_BODY_t Clean(MX_BODY_t body, int rounds = 2, bool facePairs = false) {
    MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
    options.clean_report = MND_clean_report_yes;
    if (facePairs) options.clean_fa_fa_error = MX_LOGICAL_true;
    std::vector<MX_TOPOL_track_r_t> tracking;
    RemoveBodyErrors remover(body, &options, nullptr, nullptr, kCurrentBehaviour, &tracking);
    remover.maxRounds = rounds;
    remover.Run();
    return remover.body;
  }

  // Three strips folded into a Z whose last one runs back through the first.
  static MX_BODY_t ZFoldedStrips() {
    return Polyhedron({{0, 0, 0},
                       {1, 0, 0},
                       {1, 1, 0},
                       {0, 1, 0},
                       {1, 0, 1},
                       {1, 1, 1},
                       {0, 0, -0.2},
                       {0, 1, -0.2}},
                      {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 6, 7, 5}}, MX_BODY_type_sheet);
  }

  // Faults are left, and every one of them is listed as unfixed.
  static void ExpectLeftAndListed(const std::vector<MX_FAULT_record_t>& left) {
    ASSERT_THAT(left, ::testing::Not(::testing::IsEmpty()));
    for (const MX_FAULT_record_t& fault : left) EXPECT_TRUE(Listed(fault)) << fault.token;
  }

  static bool Listed(const MX_FAULT_record_t& fault) {
    const UnfixedFaultList& listed = ThreadUnfixedFaults();
    return std::any_of(listed.begin(), listed.end(), [&](const UnfixedFault& unfixed) {
      return unfixed.fault.token == fault.token && unfixed.fault.entity1 == fault.first &&
             unfixed.fault.entity2 == fault.second;
    });
  }
};

TEST_F(CleanOutcome, EndsCleanOrListsEveryFaultLeft) {
  struct Case {
    const char* damage;
    std::function<void(MX_BODY_t)> apply;
    bool repairable;
  };
  const std::vector<Case> cases = {
      // Turning the face round leaves the shell inside out there, which the body rounds mend.
      {"a face whose loop runs the wrong way",
       [](MX_BODY_t block) { ReverseLoop(Loops(Faces(block)[0]).front()); }, true},
      // The face check of the closure pass meets these first and leaves them to the later passes.
      {"a face moved off its edges beyond any repair",
       [](MX_BODY_t block) {
         ShiftSurface(Faces(block)[0], {0, 0, 0.005});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    ThreadUnfixedFaults().clear();
    const MX_BODY_t block = Block();
    c.apply(block);
    ASSERT_THAT(Faults(block), ::testing::Not(::testing::IsEmpty()));
    const MX_BODY_t cleaned = Clean(block);
    if (c.repairable) {
      EXPECT_THAT(cleaned, ChecksClean());
      EXPECT_TRUE(ThreadUnfixedFaults().empty());
      continue;
    }
    const std::vector<MX_FAULT_record_t> left = Faults(cleaned);
    ExpectLeftAndListed(left);
  }
}

// A bar whose cross-section, in the plane y = 0, is an arc of a circle on its outer side, from
// below the circle's outermost point to well above it, closed by a top and an inner side that
// reach past the circle and a bottom and an outer side below it. Bent, the bar turns a quarter
// about the z axis and its arc face is a torus; straight, it runs along y and the arc face is a
// cylinder. Either way the arc face has one loop and meets each flat end in an arc, and the end at
// y = 0 comes first in the body.
struct ArcBar {
  static constexpr double kMajor = 0.05, kMinor = 0.01, kClear = 0.002, kLength = 0.05;
  // Where the arc starts below the circle's outermost point and ends above it, in radians.
  static constexpr double kBelow = 0.3, kAbove = 1.2;

  explicit ArcBar(bool bent) {
    const MX_VECTOR_t up{0, 0, 1};
    const double arcLow = kMajor + kMinor * std::cos(kBelow);
    const double inner = kMajor - kMinor - kClear;
    const double high = kMinor * std::sin(kAbove);
    const double bottom = -kMinor - kClear;
    // The corners of the cross-section, from the arc's start round, as (distance out, height).
    const std::vector<std::pair<double, double>> section = {
        {arcLow, -kMinor * std::sin(kBelow)},
        {kMajor + kMinor * std::cos(kAbove), high},
        {inner, high},
        {inner, bottom},
        {arcLow, bottom}};
    const auto far = [&](double out, double z) -> MX_VECTOR_t {
      return bent ? MX_VECTOR_t{0, out, z} : MX_VECTOR_t{out, kLength, z};
    };
    BodyTables tables;
    std::vector<int> start, finish;
    for (const auto& [out, z] : section) start.push_back(tables.AddVertex({out, 0, z}));
    for (const auto& [out, z] : section) finish.push_back(tables.AddVertex(far(out, z)));
    const int startArc =
        tables.AddEdge(start[0], start[1], NewCircle({kMajor, 0, 0}, {0, -1, 0}, kMinor));
    tables.AddEdge(finish[0], finish[1],
                   bent ? NewCircle({0, kMajor, 0}, {1, 0, 0}, kMinor)
                        : NewCircle({kMajor, kLength, 0}, {0, -1, 0}, kMinor));
    for (std::size_t i = 0; i < section.size(); ++i) {
      const auto& [out, z] = section[i];
      tables.AddEdge(start[i], finish[i],
                     bent ? NewCircle({0, 0, z}, up, out) : NewLine({out, 0, z}, far(out, z)));
    }
    // Outward normals; a face of the bent bar across its radius faces the axis.
    const auto side = [&](double out, bool outward) {
      const MX_VECTOR_t normal{outward ? 1.0 : -1.0, 0, 0};
      return tables.AddFace(bent ? NewCylinder({0, 0, 0}, up, out) : NewPlane({out, 0, 0}, normal),
                            !bent || outward);
    };
    tables.AddLoopThrough(tables.AddFace(NewPlane({0, 0, 0}, {0, -1, 0})), start);
    tables.AddLoopThrough(
        tables.AddFace(bent ? NewPlane({0, 0, 0}, {-1, 0, 0}) : NewPlane(far(0, 0), {0, 1, 0})),
        {finish[0], finish[4], finish[3], finish[2], finish[1]});
    tables.AddLoopThrough(tables.AddFace(bent ? NewTorus({0, 0, 0}, up, kMajor, kMinor)
                                              : NewCylinder({kMajor, 0, 0}, {0, 1, 0}, kMinor)),
                          {start[0], finish[0], finish[1], start[1]});
    tables.AddLoopThrough(tables.AddFace(NewPlane({0, 0, high}, up)),
                          {start[2], start[1], finish[1], finish[2]});
    tables.AddLoopThrough(side(inner, false), {finish[3], start[3], start[2], finish[2]});
    tables.AddLoopThrough(tables.AddFace(NewPlane({0, 0, bottom}, {0, 0, -1})),
                          {start[3], finish[3], finish[4], start[4]});
    tables.AddLoopThrough(side(arcLow, true), {start[4], finish[4], finish[0], start[0]});
    body = tables.Build(MX_BODY_type_solid);
    arc = Edges(body)[startArc];
  }

  MX_BODY_t body = MX_ENTITY_null;
  MX_EDGE_t arc = MX_ENTITY_null;  // between the arc face and the end at y = 0
};

// The arc at the bar's start, its curve reversed, runs the long way round its circle: the end's
// boundary crosses itself and the arc face's loop winds round. The end comes first, and its
// crossing repair splits the arc where the fins cross. The piece that still runs the long way
// round is only part of the arc: putting it on the rest of its circle takes it off the end and
// leaves faces clashing, so that repair is undone and the arc face's fault is listed unfixed.
TEST_F(CleanOutcome, UndoesAnArcRepairThatLeavesTheBodyWorse) {
  for (const bool bent : {true, false}) {
    SCOPED_TRACE(bent ? "torus" : "cylinder");
    ThreadUnfixedFaults().clear();
    const ArcBar bar(bent);
    ASSERT_THAT(bar.body, ChecksClean());
    const double sound = Volume(bar.body);
    ReverseCurve(bar.arc);
    const std::vector<MX_FAULT_record_t> given = Faults(bar.body);
    ASSERT_THAT(FaultTokens(bar.body),
                ::testing::IsSupersetOf({MX_FAULT_boundary_crosses, MX_FAULT_inconsistent_loops}));
    const double givenOff = std::abs(Volume(bar.body) / sound - 1);
    const MX_BODY_t cleaned = Clean(bar.body);
    const std::vector<MX_FAULT_record_t> left = Faults(cleaned);
    EXPECT_LE(left.size(), given.size());
    for (const MX_FAULT_record_t& fault : left) {
      EXPECT_TRUE(std::ranges::any_of(given, [&](const MX_FAULT_record_t& earlier) {
        return earlier.token == fault.token;
      })) << fault.token;
      EXPECT_TRUE(Listed(fault)) << fault.token;
    }
    EXPECT_LE(std::abs(Volume(cleaned) / sound - 1), givenOff + 1e-3);
  }
}

// Two corners of a trapezoid prism's face swapped, and the edges at them drawn straight: the
// face's fins cross, and so do those of the face across its first edge. Splitting the loop where
// its fins cross would split edges that the sides share too and leave more faults than were
// given; that repair is undone, and the corners go back onto their faces.
TEST_F(CleanOutcome, UndoesACrossingRepairThatLeavesTheBodyWorse) {
  const Polygon trapezoid = {{0, 0, 0}, {0.1, 0, 0}, {0.07, 0.05, 0}, {0.02, 0.05, 0}};
  for (const std::size_t crossed : {1u, 2u}) {  // the top, a side
    SCOPED_TRACE(crossed);
    ThreadUnfixedFaults().clear();
    const MX_BODY_t prism = Prism(trapezoid, 0.02);
    CrossLoop(Loops(prism)[crossed]);
    ASSERT_THAT(FaultTokens(prism), ::testing::Contains(MX_FAULT_boundary_crosses));
    EXPECT_THAT(Clean(prism), ChecksClean());
  }
}

// A fix of the last round that answers success with the fault still there: the fix of an
// inside-out body typed as a sheet repairs its shells, which leaves the body inside out.
TEST_F(CleanOutcome, ListsWhatTheLastRoundsFixesLeft) {
  for (const int rounds : {1, 2}) {
    SCOPED_TRACE(rounds);
    ThreadUnfixedFaults().clear();
    const MX_BODY_t block = Block();
    TurnInsideOut(block);
    ASSERT_OK(MX_STANDIN_force_type(block, MX_BODY_type_sheet));
    ASSERT_THAT(Faults(block), ::testing::Not(::testing::IsEmpty()));
    const MX_BODY_t cleaned = Clean(block, rounds);
    const std::vector<MX_FAULT_record_t> left = Faults(cleaned);
    ExpectLeftAndListed(left);
  }
}

// A face-pair fix that answers success with the clash still there: while the pair check fails,
// the face-face fix takes the clash for gone, and the rounds after it check no face pairs.
TEST_F(CleanOutcome, ListsAFacePairClashThatAFixLeft) {
  ThreadUnfixedFaults().clear();
  const MX_BODY_t sheet = ZFoldedStrips();
  MX_BODY_check_o_t pairsOnly = NoChecks();
  pairsOnly.face_pairs = MX_CHECK_face_pairs_on;
  const auto clashes = [&](MX_BODY_t body) {
    std::vector<MX_FAULT_record_t> found;
    for (const MX_FAULT_record_t& fault : Faults(body, pairsOnly)) {
      if (fault.token == MX_FAULT_faces_clash) found.push_back(fault);
    }
    return found;
  };
  ASSERT_THAT(clashes(sheet), ::testing::Not(::testing::IsEmpty()));
  Fail("MX_FACE_check_pair", MX_ERROR_failed, {.times = kAlways});
  const MX_BODY_t cleaned = Clean(sheet, 2, true);
  ClearFailures();
  const std::vector<MX_FAULT_record_t> left = clashes(cleaned);
  ExpectLeftAndListed(left);
}

// A clean told to leave surfaces alone: the crease of the face's surface and the edges it throws
// off the face stay, and only a check of the geometry, which the rounds do not make, finds them.
TEST_F(CleanOutcome, ListsTheGeometryFaultsThatItWasToldToLeave) {
  ThreadUnfixedFaults().clear();
  const MX_BODY_t sheet = SplineSheet();
  MX_FACE_t face = Faces(sheet).front();
  MX_GEOM_t creased = DamagedCopy(SurfOf(face), GeometryDamage::kSharpCrease, {});
  ASSERT_NE(creased, MX_ENTITY_null);
  const MX_LOGICAL_t sense = MX_LOGICAL_true;
  ASSERT_OK(MX_TOPOL_detach_geom(face));
  ASSERT_OK(MX_FACE_attach_surfs(1, &face, &creased, &sense));
  ASSERT_THAT(FaultTokens(sheet), ::testing::Contains(MX_FAULT_not_g1));
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.clean_report = MND_clean_report_yes;
  options.remove_self_intersections = MX_LOGICAL_false;
  options.remove_discontinuity = MX_LOGICAL_false;
  std::vector<MX_TOPOL_track_r_t> tracking;
  RemoveBodyErrors remover(sheet, &options, nullptr, nullptr, kCurrentBehaviour, &tracking);
  remover.Run();
  const std::vector<MX_FAULT_record_t> left = Faults(remover.body);
  ExpectLeftAndListed(left);
}

// A clean not asked to fix face pairs: the clash of a strip that runs back through another stays,
// and only a check of the face pairs, which the rounds do not make, finds it.
TEST_F(CleanOutcome, ListsTheFacePairClashesThatItWasNotAskedToFix) {
  ThreadUnfixedFaults().clear();
  const MX_BODY_t sheet = ZFoldedStrips();
  ASSERT_THAT(FaultTokens(sheet), ::testing::Contains(MX_FAULT_faces_clash));
  const MX_BODY_t cleaned = Clean(sheet);
  const std::vector<MX_FAULT_record_t> left = Faults(cleaned);
  ExpectLeftAndListed(left);
}

// A ring edge whose curve runs the other way turns its loop round, which no repair of the clean
// undoes: each fault left is listed, or its face is kept for the report, which checks it again.
TEST_F(CleanOutcome, KeepsTheFacesOfFaultsLeftForTheReport) {
  const std::vector<MX_BODY_t> sheets = Explode(CylinderBody());
  const MX_BODY_t sheet = sheets.front();
  ASSERT_EQ(Loops(Faces(sheet).front()).size(), 2u);
  ReverseCurve(Edges(sheet).front());
  ASSERT_THAT(FaultTokens(sheet), ::testing::Contains(MX_FAULT_inconsistent_loops));
  const MX_BODY_t cleaned = Clean(sheet);
  const std::vector<MX_FAULT_record_t> left = Faults(cleaned);
  ASSERT_THAT(left, ::testing::Not(::testing::IsEmpty()));
  const auto kept = [](MX_TOPOL_t entity) {
    const Tags faces = ClassOf(entity) == MX_CLASS_face ? Tags{entity} : Faces(entity);
    return std::ranges::any_of(
        faces, [](MX_FACE_t face) { return ThreadTrackedEntities().contains(face); });
  };
  for (const MX_FAULT_record_t& fault : left) {
    EXPECT_TRUE(Listed(fault) || kept(fault.first)) << fault.token;
  }
}

}  // namespace
}  // namespace mendrix
