/*
 * Damages bodies in known ways and checks what MND_BODY_inspect says about them, beside sound
 * bodies that must yield nothing. The tests reach the call through the two Inspect helpers, which
 * gather its code and faults into one value and check the count on every call, refused ones
 * included. A table of damage functions gives the expected state and entities of each fault, while
 * separate tests cover positions, option layouts and narrowing options. Planned kernel failures
 * and call counters show how failed checks are reported and which pairs of faces are compared.
 * Several tests take a digest before and after, since inspecting must not change the model.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <mendrix/inspect.h>
#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/edge_geometry.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace {

using namespace support;

struct Inspection {
  MND_ERROR_t code = MND_ERROR_no_errors;
  std::vector<MND_inspect_fault_t> faults;
};

Inspection Inspect(MX_BODY_t body, const MND_BODY_inspect_o_t* options) {
  Inspection result;
  // Starting at -1 makes a call that leaves the count unwritten fail the comparison below. As
  // refused calls come through here too, the inspection has to set the count to 0 even when it
  // returns an error.
  int count = -1;
  MND_inspect_fault_t* faults = nullptr;
  result.code = MND_BODY_inspect(body, options, &count, &faults);
  if (faults != nullptr) result.faults = Take(count, faults);
  EXPECT_EQ(count, static_cast<int>(result.faults.size()));
  return result;
}

Inspection Inspect(MX_BODY_t body) {
  const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  return Inspect(body, &options);
}

// Gives one "state entity1 entity2; " group for each fault, to show in the message of a failed
// expectation.
std::string Describe(const std::vector<MND_inspect_fault_t>& faults) {
  std::string text;
  for (const MND_inspect_fault_t& fault : faults) {
    text += std::to_string(fault.state) + " " + std::to_string(fault.entity1.entity) + " " +
            std::to_string(fault.entity2.entity) + "; ";
  }
  return text;
}

class BodyInspect : public KernelTest {};

TEST_F(BodyInspect, FindsNothingInSoundBodies) {
  // The table holds functions rather than bodies, so that each body is built under its own trace
  // and just before the digest it is compared with.
  const std::vector<std::pair<const char*, std::function<MX_BODY_t()>>> builders{
      {"block", [] { return Block(); }},
      {"cylinder", [] { return CylinderBody(); }},
      {"cone", [] { return ConeBody(0.02, 0.01); }},
      {"sphere", [] { return SphereBody(); }},
      {"torus", [] { return TorusBody(); }},
      {"prism",
       [] {
         return Prism({{0, 0, 0}, {0.1, 0, 0}, {0.05, 0.08, 0}}, 0.03);
       }},
      {"plate", [] { return DrilledPlate(4); }},
      {"filleted", [] { return FilletedBlock(); }},
      {"hollow", [] { return HollowBlock(); }},
      {"rectangle", [] { return RectangleSheet(); }},
      {"open box", [] { return OpenBox(); }},
      {"spline sheet", [] { return SplineSheet(); }},
      {"splines", [] { return AsSplines(CylinderBody()); }},
  };
  for (const auto& [name, build] : builders) {
    SCOPED_TRACE(name);
    const MX_BODY_t body = build();
    const auto before = Digest();
    const Inspection found = Inspect(body);
    EXPECT_EQ(found.code, MND_ERROR_no_errors);
    EXPECT_TRUE(found.faults.empty()) << Describe(found.faults);
    // Inspection is a query: building up its answer must leave nothing behind in the kernel.
    EXPECT_EQ(Digest(), before);
  }
}

// The old curve has to go before the new one is attached. A failed assertion returns from this
// helper alone, so the calling test runs on with the edge as it then is.
void Replace(MX_EDGE_t edge, MX_CURVE_t curve) {
  RemoveGeometry(edge);
  ASSERT_OK(MX_EDGE_attach_curves(1, &edge, &curve));
}

// What a damage function made and the one fault it should lead to. The second entity stays 0 when
// the fault names a single entity.
struct Damaged {
  MX_BODY_t body;
  MND_inspect_state_t state;
  MX_ENTITY_t entity1;
  MX_ENTITY_t entity2 = 0;
};

// This table is initialised before any fixture has run, so the damage is wrapped in functions and
// no kernel call is made until a test invokes them.
const std::vector<std::pair<const char*, std::function<Damaged()>>> kDamaged{
    {"face without surface",
     [] {
       const MX_BODY_t body = Block();
       RemoveGeometry(Faces(body)[1]);
       return Damaged{body, MND_inspect_state_missing_geometry, Faces(body)[1]};
     }},
    {"edge without curve",
     [] {
       const MX_BODY_t body = Block();
       RemoveGeometry(Edges(body)[3]);
       return Damaged{body, MND_inspect_state_missing_geometry, Edges(body)[3]};
     }},
    {"self-crossing edge curve",
     [] {
       // The points start at (0, 0, 0) and end at (0.1, 0, 0), but the inner two are swapped in x,
       // 0.2 before -0.1, which makes the curve cross over itself. The fault is expected on the
       // curve and not on the edge that carries it.
       const MX_BODY_t body = RectangleSheet();
       const MX_CURVE_t looped =
           NewBCurve({{0, 0, 0}, {0.2, -0.1, 0}, {-0.1, -0.1, 0}, {0.1, 0, 0}});
       Replace(Edges(body)[0], looped);
       return Damaged{body, MND_inspect_state_self_intersecting_geometry, looped};
     }},
    {"reversed edge curve",
     [] {
       const MX_BODY_t body = Block();
       ReverseCurve(Edges(body)[3]);
       return Damaged{body, MND_inspect_state_edge_against_curve, Edges(body)[3]};
     }},
    {"inside out",
     [] {
       const MX_BODY_t body = Block();
       TurnInsideOut(body);
       return Damaged{body, MND_inspect_state_inside_out, body};
     }},
};

TEST_F(BodyInspect, NamesTheStateEntitiesAndPositionOfEachFault) {
  for (const auto& [name, damage] : kDamaged) {
    SCOPED_TRACE(name);
    const Damaged damaged = damage();
    const auto before = Digest();
    const Inspection found = Inspect(damaged.body);
    EXPECT_EQ(Digest(), before);
    ASSERT_EQ(found.code, MND_ERROR_no_errors);
    // One fault exactly: a missing surface or a reversed curve must not also bring reports about
    // the neighbouring edges and faces.
    ASSERT_EQ(found.faults.size(), 1u) << Describe(found.faults);
    const MND_inspect_fault_t& fault = found.faults[0];
    EXPECT_EQ(fault.state, damaged.state);
    EXPECT_EQ(fault.entity1.entity, damaged.entity1);
    EXPECT_EQ(fault.entity2.entity, damaged.entity2);
    EXPECT_EQ(fault.entity3.entity, 0);
  }
}

TEST_F(BodyInspect, PlacesASelfCrossingOnItsCurve) {
  const MX_BODY_t body = RectangleSheet();
  const MX_CURVE_t looped = NewBCurve({{0, 0, 0}, {0.2, -0.1, 0}, {-0.1, -0.1, 0}, {0.1, 0, 0}});
  Replace(Edges(body)[0], looped);
  const Inspection found = Inspect(body);
  ASSERT_EQ(found.faults.size(), 1u);
  const MND_inspect_fault_entity_t& curve = found.faults[0].entity1;
  // A place on a curve is given as a box shrunk to one parameter, with umin equal to umax and v
  // left at 0. Evaluating the curve at that parameter has to lead back to the reported position.
  // The curve lies in z = 0, so x and y are enough.
  EXPECT_EQ(curve.param_box.umin, curve.param_box.umax);
  EXPECT_EQ(curve.param_box.vmin, 0.0);
  const MX_VECTOR_t onCurve = CurvePoint(looped, curve.param_box.umin);
  EXPECT_NEAR(onCurve.x, curve.position.x, 1e-6);
  EXPECT_NEAR(onCurve.y, curve.position.y, 1e-6);
}

TEST_F(BodyInspect, ReportsAVertexOffItsEdgesAtTheVertex) {
  const MX_BODY_t body = Block();
  const MX_VERTEX_t vertex = Vertices(body)[0];
  // Three edges meet at the corner, and one of them runs along z. Moving the vertex in z keeps it
  // on that edge's line, so two edges are left to report it and not three.
  DisplaceVertex(vertex, {0, 0, 1e-3});
  const Inspection found = Inspect(body);
  ASSERT_EQ(found.faults.size(), 2u) << Describe(found.faults);
  for (const MND_inspect_fault_t& fault : found.faults) {
    EXPECT_EQ(fault.state, MND_inspect_state_vertex_off_curve);
    EXPECT_EQ(ClassOf(fault.entity1.entity), MX_CLASS_edge);
    EXPECT_EQ(fault.entity2.entity, vertex);
  }
}

TEST_F(BodyInspect, OlderLayoutsAgreeWithTheNewest) {
  const MX_BODY_t body = Block();
  RemoveGeometry(Faces(body)[1]);
  // The first layout written out by hand. It is passed through a cast, so the order and types of
  // its members have to match what the library reads for version 1, and it ends at the face list,
  // without the later members.
  const struct {
    int o_t_version = 1;
    int max_faults = 100000;
    int check_fa_fa = MND_BODY_check_fa_fa_local;
    int check_part_geometry = MND_BODY_check_part_geom_yes;
    int check_nominal_geometry = MND_BODY_check_nom_geom_yes;
    int check_model = MND_BODY_check_model_yes;
    int n_edges = 0;
    const int* edges = nullptr;
    int n_faces = 0;
    const int* faces = nullptr;
  } first;
  MND_BODY_inspect_o_t second = MND_BODY_inspect_o_defaults;
  // The second layout is taken from the present structure with just its version number changed, so
  // the version alone tells the library how much to read.
  second.o_t_version = 2;
  const MND_BODY_inspect_o_t newest = MND_BODY_inspect_o_defaults;
  const Inspection expected = Inspect(body, &newest);
  ASSERT_EQ(expected.faults.size(), 1u);
  for (const Inspection& other :
       {Inspect(body, reinterpret_cast<const MND_BODY_inspect_o_t*>(&first)),
        Inspect(body, &second)}) {
    EXPECT_EQ(other.code, MND_ERROR_no_errors);
    ASSERT_EQ(other.faults.size(), 1u);
    EXPECT_EQ(other.faults[0].state, expected.faults[0].state);
    EXPECT_EQ(other.faults[0].entity1.entity, expected.faults[0].entity1.entity);
  }
}

TEST_F(BodyInspect, RefusesUnknownLayoutsAndWireBodies) {
  MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  // The present layout is version 3, which the next lines go back to so that the remaining
  // refusals come from the entity or the lists and not from the version.
  options.o_t_version = 4;
  EXPECT_EQ(Inspect(Block(), &options).code, MND_ERROR_bad_value);
  options.o_t_version = 3;
  EXPECT_EQ(Inspect(Wire({{0, 0, 0}, {0.1, 0, 0}}), &options).code, MND_ERROR_wrong_entity);
  const MX_BODY_t block = Block();
  EXPECT_EQ(Inspect(Faces(block)[0], &options).code, MND_ERROR_wrong_entity);
  // Two edges are announced although no list of them has been set. The count is put back to 0
  // afterwards, so that the last refusal is owed to the edge passed in the list of faces.
  options.n_edges = 2;
  EXPECT_EQ(Inspect(block, &options).code, MND_ERROR_bad_value);
  options.n_edges = 0;
  const MX_EDGE_t notAFace = Edges(block)[0];
  options.n_faces = 1;
  options.faces = &notAFace;
  EXPECT_EQ(Inspect(block, &options).code, MND_ERROR_wrong_entity);
}

TEST_F(BodyInspect, OptionsNarrowTheSearch) {
  const MX_BODY_t body = Block();
  const MX_FACE_t bare = Faces(body)[1];
  RemoveGeometry(bare);
  MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  // The missing surface is found by the model check, so with that check off the same damaged body
  // yields nothing.
  options.check_model = MND_BODY_check_model_no;
  EXPECT_TRUE(Inspect(body, &options).faults.empty());
  options = MND_BODY_inspect_o_defaults;
  // A limit of no faults is a valid request: it gives an empty list and no error.
  options.max_faults = 0;
  const Inspection none = Inspect(body, &options);
  EXPECT_EQ(none.code, MND_ERROR_no_errors);
  EXPECT_TRUE(none.faults.empty());
  options = MND_BODY_inspect_o_defaults;
  const MX_FACE_t sound = Faces(body)[0];
  options.n_faces = 1;
  // When faces are listed the search keeps to them, so the bare face goes unreported until it is
  // the one listed.
  options.faces = &sound;
  EXPECT_TRUE(Inspect(body, &options).faults.empty());
  options.faces = &bare;
  EXPECT_EQ(Inspect(body, &options).faults.size(), 1u);
}

TEST_F(BodyInspect, ReportsFaultsOfNominalCurvesLast) {
  const MX_BODY_t body = Block();
  const MX_EDGE_t edge = EdgeAt(body, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  std::vector<MX_VECTOR_t> looped{{0, 0, 0}, {0.2, -0.1, 0}, {-0.1, -0.1, 0}, {0.1, 0, 0}};
  // The points run from x = 0 to x = 0.1. If the edge starts at the far end they are turned round,
  // so that the nominal curve runs the same way as the edge.
  if (Position(EndsOf(edge)[0]).x > 0) std::ranges::reverse(looped);
  ASSERT_OK(MX_BODY_set_curve_nmnl_state(body, MX_NOMINAL_state_on));
  const MX_CURVE_t nominal = NewBCurve(looped);
  const MX_EDGE_attach_curve_nmnl_o_t options{};
  ASSERT_OK(MX_EDGE_attach_curve_nmnl(edge, nominal, &options));
  const Inspection found = Inspect(body);
  ASSERT_FALSE(found.faults.empty());
  // The tolerant edge may bring faults of its own, so the test looks at the last one instead of
  // expecting a single fault. Turning the nominal check off must then take away exactly that one.
  EXPECT_EQ(found.faults.back().state, MND_inspect_state_self_intersecting_geometry);
  EXPECT_EQ(found.faults.back().entity1.entity, nominal);
  MND_BODY_inspect_o_t without = MND_BODY_inspect_o_defaults;
  without.check_nominal_geometry = MND_BODY_check_nom_geom_no;
  EXPECT_EQ(Inspect(body, &without).faults.size(), found.faults.size() - 1)
      << Describe(found.faults);
}

// Two squares side by side in z = 0, `gap` apart in x.
MX_BODY_t SquaresApart(double gap) {
  // Left side of the second square: for a gap of 5e-9 it lies at 0.100000005, just clear of the
  // first square's right side at 0.1.
  const double x = 0.1 + gap;
  return Polyhedron({{0, 0, 0},
                     {0.1, 0, 0},
                     {0.1, 0.1, 0},
                     {0, 0.1, 0},
                     {x, 0, 0},
                     {x + 0.1, 0, 0},
                     {x + 0.1, 0.1, 0},
                     {x, 0.1, 0}},
                    {{0, 1, 2, 3}, {4, 5, 6, 7}}, MX_BODY_type_sheet);
}

TEST_F(BodyInspect, PairsFacesWhoseBoxesTouch) {
  MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  options.check_fa_fa = MND_BODY_check_fa_fa_all;
  // Boxes 5e-9 apart still count as touching and boxes 2e-8 apart do not, so the margin lies
  // between the two. The expected number of calls is 2 in the first case and 0 in the second.
  for (const auto& [gap, pairs] : {std::pair{5e-9, 1}, std::pair{2e-8, 0}}) {
    const MX_BODY_t body = SquaresApart(gap);
    // The counter runs on through the whole test, so each case compares it with its value just
    // before the inspection.
    const int before = CallCount("MX_FACE_check_pair");
    EXPECT_EQ(Inspect(body, &options).code, MND_ERROR_no_errors);
    // The pair is checked both ways.
    EXPECT_EQ(CallCount("MX_FACE_check_pair") - before, 2 * pairs) << gap;
  }
  // The local setting compares no pairs at all, even at the gap that gave a pair above.
  options.check_fa_fa = MND_BODY_check_fa_fa_local;
  const int before = CallCount("MX_FACE_check_pair");
  Inspect(SquaresApart(5e-9), &options);
  EXPECT_EQ(CallCount("MX_FACE_check_pair"), before);
}

TEST_F(BodyInspect, ReportsAFailedCheckAsAFaultFromRelease32_1_1) {
  const MX_BODY_t body = Block();
  MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  Fail("MX_FACE_check", MX_ERROR_failed);
  const Inspection current = Inspect(body, &options);
  ASSERT_EQ(current.code, MND_ERROR_no_errors);
  // A block has six faces but one fault is expected, so the planned failure strikes once. It has
  // to be planned again for the second inspection.
  ASSERT_EQ(current.faults.size(), 1u);
  EXPECT_EQ(current.faults[0].state, MND_inspect_state_check_failed);
  EXPECT_EQ(ClassOf(current.faults[0].entity1.entity), MX_CLASS_face);
  // 320050 stands before 32.1.1, where a failed check ends the inspection and its error code comes
  // straight back to the caller.
  options.mnd_version = 320050;
  Fail("MX_FACE_check", MX_ERROR_failed);
  EXPECT_EQ(Inspect(body, &options).code, MX_ERROR_failed);
  ClearFailures();
}

// A body check that fails without naming an entity still leaves a fault, on the body itself: an
// empty list would read as a clean verdict.
TEST_F(BodyInspect, ReportsABodyCheckThatFailsOnNothingInParticularAgainstTheBody) {
  const MX_BODY_t body = Block();
  const int before = CallCount("MX_BODY_check");
  EXPECT_TRUE(Inspect(body).faults.empty());
  // An inspection without failures shows how many body checks are made. Letting all but the last
  // succeed, two out of three for example, makes the failure fall on the final check.
  const int checks = CallCount("MX_BODY_check") - before;
  ASSERT_GE(checks, 1);
  MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  Fail("MX_BODY_check", MX_ERROR_failed, {.after = checks - 1});
  const Inspection inspection = Inspect(body, &options);
  // The count of 1 ties the fault below to the planned failure having been met.
  EXPECT_EQ(ClearFailures(), 1);
  ASSERT_EQ(inspection.code, MND_ERROR_no_errors);
  ASSERT_EQ(inspection.faults.size(), 1u);
  EXPECT_EQ(inspection.faults[0].state, MND_inspect_state_check_failed);
  EXPECT_EQ(inspection.faults[0].entity1.entity, body);
}

}  // namespace
