// MND_BODY_output_preprocess through the shared library alone: the refusals of its options, which
// leave the model untouched, curves in parameter space on every fin, and facets in place of the
// body's geometry.
#include <cmath>
#include <utility>
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/edge_geometry.h>
#include <vormel/errors.h>
#include <vormel/facet.h>
#include <vormel/precision.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;

// Puts the output preprocessing through refused options, curves in parameter space, loop
// constraints, frames and facets. Refusals and failures are judged by the return code and by a
// body that has not changed; successes by the curves on the fins, the volume and an empty list of
// faults. The fixture's options start at the defaults for each test, while the tests made of many
// cases build options of their own for each case. Records such as gap limits are linked into the
// options by address, so they are locals that outlive the call.
class OutputPreprocess : public KernelTest {
 protected:
  MND_BODY_output_preprocess_o_t options_ = MND_BODY_output_preprocess_o_defaults;
};

TEST_F(OutputPreprocess, RefusesBadOrContradictoryOptionsBeforeTouchingTheModel) {
  MND_BODY_simplify_geom_o_t simplifyCurves = MND_BODY_simplify_geom_o_defaults;
  simplifyCurves.simplify_bcurves = MX_LOGICAL_true;
  MND_GEOM_convert_to_bspline_o_t toCurves = MND_GEOM_convert_to_bspline_o_defaults;
  toCurves.curves_to_bcurves = MX_LOGICAL_true;
  MND_LOOP_2d_constraints_o_t tightGaps = MND_LOOP_2d_constraints_o_defaults;
  // Exactly 1e-8 is refused, while the next test gets 1.1e-8 accepted, so the bound itself lies
  // outside the allowed range.
  tightGaps.gap_limit_in_2_space = 1e-8;
  MND_GEOM_convert_to_bspline_o_t unknownLayout = MND_GEOM_convert_to_bspline_o_defaults;
  unknownLayout.o_t_version = 4;
  // Each row changes one thing in otherwise accepted options. The change is a plain function
  // pointer, which a lambda converts to only when it captures nothing, so the record it needs
  // travels beside it as a void pointer and is cast back inside.
  const struct {
    const char* name;
    void (*change)(MND_BODY_output_preprocess_o_t&, void*);
    void* record;
    int code;
  } cases[] = {
      {"a simplification of the curves that are to become B-curves",
       [](auto& o, void* r) {
         o.simplify_spline_geometry = static_cast<MND_BODY_simplify_geom_o_t*>(r);
       },
       &simplifyCurves, MX_ERROR_request_refused},
      {"a gap limit of 1e-8",
       [](auto& o, void* r) { o.constraints_in_2d = static_cast<MND_LOOP_2d_constraints_o_t*>(r); },
       &tightGaps, MX_ERROR_request_refused},
      {"curves in parameter space within 1e-8, which no edge takes",
       [](auto& o, void*) {
         // The same 1e-8 is accepted further down once the fallback tolerance is switched on, so
         // it is refused for want of a retry and not as a value.
         o.ensure_pspace_loops = MX_LOGICAL_true;
         o.pspace_curve_tolerance = 1e-8;
       },
       nullptr, MX_ERROR_request_refused},
      {"layout 0", [](auto& o, void*) { o.o_t_version = 0; }, nullptr, MND_ERROR_bad_value},
      {"layout 16", [](auto& o, void*) { o.o_t_version = 16; }, nullptr, MND_ERROR_bad_value},
      {"an unknown thread-safety policy", [](auto& o, void*) { o.thread_safety_policy = 10912; },
       nullptr, MND_ERROR_bad_value},
      {"an unknown split method", [](auto& o, void*) { o.split_periodic_face_method = 10183; },
       nullptr, MND_ERROR_bad_value},
      {"a tolerance that is not a number",
       [](auto& o, void*) { o.pspace_curve_tolerance = std::nan(""); }, nullptr,
       MND_ERROR_bad_value},
      {"a spline conversion of an unknown layout",
       [](auto& o, void* r) {
         o.spline_conversion = static_cast<MND_GEOM_convert_to_bspline_o_t*>(r);
       },
       &unknownLayout, MND_ERROR_bad_value},
  };
  const MX_BODY_t body = CylinderBody();
  // One body and one digest serve all the rows, because no refusal may change the body.
  const std::uint64_t before = DigestOf(body);
  for (const auto& [name, change, record, code] : cases) {
    SCOPED_TRACE(name);
    MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
    // With both splits off, cutting the cylinder plays no part in the outcome. The unknown split
    // method must be refused all the same, so the value is checked even when no split is asked
    // for.
    options.split_periodic_faces = MX_LOGICAL_false;
    options.split_ring_edges = MX_LOGICAL_false;
    change(options, record);
    // The contradiction takes two records and a row carries only one, so the conversion to
    // B-curves is added here for the row that asked for the simplification.
    if (options.simplify_spline_geometry != nullptr) options.spline_conversion = &toCurves;
    EXPECT_EQ(MND_BODY_output_preprocess(body, &options), code);
    EXPECT_EQ(DigestOf(body), before);
  }
  // Null options are an error of their own and do not stand for the defaults.
  EXPECT_EQ(MND_BODY_output_preprocess(body, nullptr), MND_ERROR_bad_value);
  EXPECT_EQ(DigestOf(body), before);
}

TEST_F(OutputPreprocess, TakesAGapLimitJustAboveTheLeast) {
  MND_LOOP_2d_constraints_o_t gaps = MND_LOOP_2d_constraints_o_defaults;
  gaps.gap_limit_in_2_space = 1.1e-8;
  options_.constraints_in_2d = &gaps;
  const MX_BODY_t body = Block();
  // Success is enough here together with a body free of faults; the size of the gaps left is not
  // measured.
  EXPECT_OK(MND_BODY_output_preprocess(body, &options_));
  EXPECT_THAT(Faults(body), ::testing::IsEmpty());
}

TEST_F(OutputPreprocess, GivesEveryFinACurveInParameterSpace) {
  options_.ensure_pspace_loops = MX_LOGICAL_true;
  // The block is taken both with its own geometry and as splines, and the cylinder adds ring edges
  // and a periodic face. The same options serve all three bodies.
  for (const MX_BODY_t body : {Block(), AsSplines(Block()), CylinderBody()}) {
    const double volume = Volume(body);
    ASSERT_OK(MND_BODY_output_preprocess(body, &options_));
    for (const MX_EDGE_t edge : Edges(body)) {
      // Curves on the fins go with a tolerant edge, which a precision above 5e-9 shows.
      EXPECT_GT(Precision(edge), 5e-9);
      for (const MX_FIN_t fin : Fins(edge)) {
        ASSERT_NE(CurveOf(fin), MX_ENTITY_null);
        EXPECT_EQ(ClassOf(CurveOf(fin)), MX_CLASS_spcurve);
      }
    }
    EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
    EXPECT_THAT(Faults(body), ::testing::IsEmpty());
  }
}

// The least precision of a tolerant edge is enough for the curves in parameter space, and so is a
// smaller tolerance whose retries reach it.
TEST_F(OutputPreprocess, GivesFinsCurvesFromTheLeastPrecisionOrAfterTheFallback) {
  options_.ensure_pspace_loops = MX_LOGICAL_true;
  // 2e-8 must do without a retry. 1e-8 is refused on its own in the table of bad options, so here
  // the call has to fall back to a larger tolerance.
  for (const auto& [tolerance, fallback] : {std::pair{2e-8, false}, std::pair{1e-8, true}}) {
    SCOPED_TRACE(tolerance);
    options_.pspace_curve_tolerance = tolerance;
    options_.use_fallback_tolerance = fallback ? MX_LOGICAL_true : MX_LOGICAL_false;
    const MX_BODY_t body = CylinderBody();
    ASSERT_OK(MND_BODY_output_preprocess(body, &options_));
    for (const MX_EDGE_t edge : Edges(body)) {
      for (const MX_FIN_t fin : Fins(edge)) EXPECT_NE(CurveOf(fin), MX_ENTITY_null);
    }
    EXPECT_THAT(Faults(body), ::testing::IsEmpty());
  }
}

// At a tolerance near the size of a solid, making one edge tolerant can leave the faces round it
// with faults. Such an edge is undone and left to the later steps, so that a shallow notch comes
// out clean (some of its fins without curves); and a thin plate that the steps cannot prepare
// without faults makes the call fail with the body as it was, never succeed on a worse one.
TEST_F(OutputPreprocess, NeverReportsSuccessOnASmallSolidThatItMadeWorse) {
  // A bar of 1e-5 by 5e-6 with a slot in its upper side from x = 4.2e-6 to 5.8e-6, so 1.6e-6 wide.
  // A depth of 0.8e-6 puts the floor of the slot at y = 4.2e-6, and a depth of 3e-6 puts it at y =
  // 2e-6.
  const auto notch = [](double depth, double height) {
    return Prism({{0, 0, 0},
                  {1e-5, 0, 0},
                  {1e-5, 5e-6, 0},
                  {5.8e-6, 5e-6, 0},
                  {5.8e-6, 5e-6 - depth, 0},
                  {4.2e-6, 5e-6 - depth, 0},
                  {4.2e-6, 5e-6, 0},
                  {0, 5e-6, 0}},
                 height);
  };
  // The bodies are only a few times 1e-6 in size. The last plate is 1.3e-6 high, thinner than its
  // slot is wide, and is the one row where the call must fail.
  const struct {
    const char* name;
    MX_BODY_t body;
    MND_ERROR_t code;
  } cases[] = {{"block", Block(5e-6, 4e-6, 3e-6), MND_ERROR_no_errors},
               {"spline torus", AsSplines(TorusBody(6e-6, 2e-6)), MND_ERROR_no_errors},
               {"shallow notch", notch(0.8e-6, 3e-6), MND_ERROR_no_errors},
               {"thin notched plate", notch(3e-6, 1.3e-6), MND_ERROR_cant_clean_body}};
  options_.ensure_pspace_loops = MX_LOGICAL_true;
  options_.split_periodic_faces = MX_LOGICAL_true;
  for (const auto& [name, body, code] : cases) {
    SCOPED_TRACE(name);
    // The body must start without faults, so that any found afterwards come from the call.
    ASSERT_THAT(Faults(body), ::testing::IsEmpty());
    const double volume = Volume(body);
    const std::size_t faces = Faces(body).size();
    // An EXPECT, so that the faults and the volume are still checked when the code is not the one
    // expected.
    EXPECT_EQ(MND_BODY_output_preprocess(body, &options_), code);
    EXPECT_THAT(Faults(body), ::testing::IsEmpty());
    // Looser than the 1e-6 used for larger bodies, because on a solid this small a tolerant edge
    // may shift a larger share of the volume.
    EXPECT_NEAR(Volume(body), volume, 1e-3 * volume);
    if (code != MND_ERROR_no_errors) {
      // Compared exactly and not within a tolerance: after a failure the body has to be the one it
      // was, so its volume must come out as the same number.
      EXPECT_EQ(Volume(body), volume);
      EXPECT_EQ(Faces(body).size(), faces);
    }
  }
}

TEST_F(OutputPreprocess, ClosesLoopGapsConfinesAndTrimsFinCurvesWithoutHarm) {
  MND_LOOP_2d_constraints_o_t loose = MND_LOOP_2d_constraints_o_defaults;
  loose.continuity = MND_LOOP_2d_continuity_level_1;
  // Starts as a copy of the loose record, so the two differ in their continuity level alone.
  MND_LOOP_2d_constraints_o_t strictest = loose;
  strictest.continuity = MND_LOOP_2d_continuity_level_4;
  MND_LOOP_2d_constraints_o_t confined = MND_LOOP_2d_constraints_o_defaults;
  confined.confinement = MND_LOOP_2d_confinement_yes;
  // The last row passes no loop constraints, so trimming is tried by itself.
  const struct {
    const char* name;
    const MND_LOOP_2d_constraints_o_t* loops;
    MND_LOOP_trim_geom_t trim;
  } cases[] = {{"gaps closed loosely", &loose, MND_LOOP_trim_geom_no},
               {"gaps closed most strictly", &strictest, MND_LOOP_trim_geom_no},
               {"fin curves confined", &confined, MND_LOOP_trim_geom_no},
               {"fin geometry trimmed", nullptr, MND_LOOP_trim_geom_yes}};
  for (const auto& [name, loops, trim] : cases) {
    SCOPED_TRACE(name);
    for (const MX_BODY_t body : {Block(), CylinderBody()}) {
      const double volume = Volume(body);
      // Built anew for every body, so that no constraint or trim setting carries over from the
      // case before.
      MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
      options.ensure_pspace_loops = MX_LOGICAL_true;
      options.constraints_in_2d = loops;
      options.trim_fin_geom = trim;
      ASSERT_OK(MND_BODY_output_preprocess(body, &options));
      // Goes over the fins of the whole body, so a single fin left without a curve fails the case.
      for (const MX_FIN_t fin : Fins(body)) EXPECT_NE(CurveOf(fin), MX_ENTITY_null);
      // Tolerant edges of 1e-6 on a curved face move the volume a little.
      EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
      EXPECT_THAT(Faults(body), ::testing::IsEmpty());
    }
  }
}

TEST_F(OutputPreprocess, ImprintsFramesOnlyWhereThereAreSome) {
  options_.imprint_frames = MND_FRAME_imprint_yes;
  const MX_BODY_t body = Block();
  const std::uint64_t before = DigestOf(body);
  EXPECT_OK(MND_BODY_output_preprocess(body, &options_));
  // The block has no frames, so the request succeeds and the digest stays the same; the other
  // steps at their defaults must leave a plain block alone too.
  EXPECT_EQ(DigestOf(body), before);
  // A frames query that fails ends the call before anything is changed.
  Fail("MX_BODY_ask_frames", MX_ERROR_internal_failure, {.times = kAlways});
  // The kernel's internal failure reaches the caller as a wrong entity, not under its own code.
  EXPECT_EQ(MND_BODY_output_preprocess(body, &options_), MND_ERROR_wrong_entity);
  // Cleared before the digest, so that the injected failure cannot disturb the comparison.
  ClearFailures();
  EXPECT_EQ(DigestOf(body), before);
}

TEST_F(OutputPreprocess, PutsTheFacesOnMeshesOrLeavesTheBodyAsItWas) {
  MND_GEOM_convert_to_facet_o_t facets = MND_GEOM_convert_to_facet_o_defaults;
  // The facet record is otherwise at its defaults; this field is what asks for the facets.
  facets.make_facet = MND_GEOM_make_facet_yes;
  options_.facet_conversion = &facets;
  const MX_BODY_t body = CylinderBody();
  const std::size_t faces = Faces(body).size();

  // A second cylinder takes the failure, so that the first is still unused when the successful run
  // comes.
  const MX_BODY_t failing = CylinderBody();
  const std::uint64_t before = DigestOf(failing);
  // Set only once both bodies are built and the digest is taken, so that the preprocessing is what
  // meets it.
  Fail("MX_TOPOL_make_facet_topol", MX_ERROR_faceting_failed);
  EXPECT_EQ(MND_BODY_output_preprocess(failing, &options_), MND_ERROR_failed_to_facet);
  // The failure comes in the middle of the work and not at the check of the options, so an equal
  // digest means that nothing of a half-made conversion is left.
  EXPECT_EQ(DigestOf(failing), before);
  ClearFailures();

  ASSERT_OK(MND_BODY_output_preprocess(body, &options_));
  // The count is the one from before the call: each face gets a mesh for its surface, and none is
  // cut or merged on the way.
  EXPECT_EQ(Faces(body).size(), faces);
  for (const MX_FACE_t face : Faces(body)) EXPECT_EQ(ClassOf(SurfOf(face)), MX_CLASS_mesh);
}

}  // namespace
