// The body-error remover as it is built: the class of its body, the check of its rounds, the
// default simplify options it lends the clean, and what its end hands to the thread.
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>
#include <vormel/standin_bodies.h>

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/body/type.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

// Builds removers on small bodies and reads their fields after construction, after a single check,
// or after destruction, without running a whole clean. The fixture owns the options and the
// tracking vector and lends them by pointer, so a test can still see what a remover did to the
// options once it is gone. What the destructor does is tested by closing an inner scope around the
// remover.
class BodyErrorRemover : public OperationTest {
 protected:
  // The tracked entities outlive the fixture, so they are emptied here to keep one test's faces
  // out of the next.
  ~BodyErrorRemover() override { ThreadTrackedEntities().clear(); }

  // The remover is built directly in the caller's variable, so its destructor, which has effects
  // that the tests look for, runs once, when that variable goes out of scope.
  RemoveBodyErrors Remover(MX_BODY_t body, int version = kCurrentBehaviour) {
    return RemoveBodyErrors(body, &options, nullptr, nullptr, version, &tracking);
  }

  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
};

TEST_F(BodyErrorRemover, ClassesTheBodyByItsTypeAndWhatAGeneralBodyHolds) {
  const MX_BODY_t generalWithFaces = Block();
  ASSERT_OK(MX_STANDIN_force_type(generalWithFaces, MX_BODY_type_general));
  const MX_BODY_t generalWithEdges = Wire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  ASSERT_OK(MX_STANDIN_force_type(generalWithEdges, MX_BODY_type_general));
  MX_BODY_t bare = MX_ENTITY_null;
  ASSERT_OK(ToMXApi::Body::MakeMinimumBody({0, 0, 0}, bare));
  ASSERT_OK(MX_STANDIN_force_type(bare, MX_BODY_type_general));
  // The same kind of block is class 1 as a solid and 5 once typed general. It has edges too, so
  // faces take precedence over edges.
  for (const auto& [name, body, bodyClass] : std::vector<std::tuple<const char*, MX_BODY_t, int>>{
           {"solid", Block(), 1},
           {"sheet", RectangleSheet(), 1},
           {"wire", Wire({{0, 0, 0}, {1, 0, 0}}), 2},
           {"general with faces", generalWithFaces, 5},
           {"general with edges", generalWithEdges, 6},
           {"general with neither", bare, 3},
           {"no body", 999999, 4}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Remover(body).bodyClass, bodyClass);
  }
}

TEST_F(BodyErrorRemover, ChecksItsRoundsWithTheSettingsOfTheModeAndTheLimitOfTheVersion) {
  const MX_BODY_t body = Block();
  for (const auto& [version, limit] : std::vector<std::pair<int, int>>{
           {kCurrentBehaviour, 100000}, {Release(30, 0, 0), 1000}, {Release(26, 0, 0), 10}}) {
    RemoveBodyErrors remover = Remover(body, version);
    remover.SetBodyCheckOptions(1);
    remover.CheckBody();
    EXPECT_EQ(remover.checkOptions.max_faults, limit);
    EXPECT_TRUE(remover.faults.empty());
  }
  RemoveBodyErrors remover = Remover(body);
  // One remover goes through modes 0, 2, 3 and 1, so each call has to overwrite what the last one
  // set: face pairs go from on to off, and detail from fine back to coarse.
  remover.SetBodyCheckOptions(0);
  EXPECT_EQ(remover.checkOptions.face_pairs, MX_CHECK_face_pairs_on);
  EXPECT_EQ(remover.checkOptions.geometry, MX_CHECK_geometry_off);
  EXPECT_EQ(remover.checkOptions.shells, MX_CHECK_shells_on);
  remover.SetBodyCheckOptions(2);
  EXPECT_EQ(remover.checkOptions.face_pairs, MX_CHECK_face_pairs_off);
  EXPECT_EQ(remover.checkOptions.detail, MX_CHECK_detail_fine);
  remover.SetBodyCheckOptions(3);
  EXPECT_EQ(remover.checkOptions.detail, MX_CHECK_detail_fine);
  remover.SetBodyCheckOptions(1);
  EXPECT_EQ(remover.checkOptions.detail, MX_CHECK_detail_coarse);
}

TEST_F(BodyErrorRemover, LendsDefaultSimplifyOptionsForItsLifeOnly) {
  options.simplify = MX_LOGICAL_true;
  VHL_GeomSimplifier simplifier(kCurrentBehaviour);
  {
    // Built by hand because the helper passes no simplifier.
    RemoveBodyErrors remover(Block(), &options, &simplifier, nullptr, kCurrentBehaviour, &tracking);
    ASSERT_NE(options.simplify_geometry_options, nullptr);
    EXPECT_EQ(options.simplify_geometry_options->tolerance, 1e-6);
    EXPECT_TRUE(remover.simplify);
  }
  EXPECT_EQ(options.simplify_geometry_options, nullptr);
}

TEST_F(BodyErrorRemover, HandsTheFacesLeftWithFaultsToTheThreadOnlyWhenReporting) {
  const MX_BODY_t body = Block();
  for (const int report : {MND_clean_report_yes, MND_clean_report_no}) {
    SCOPED_TRACE(report);
    // Without this the 10 and 30 left by the reporting pass would fail the pass that expects
    // nothing.
    ThreadTrackedEntities().clear();
    options.clean_report = report;
    {
      RemoveBodyErrors remover = Remover(body);
      // The tags are plain numbers that need no real faces. Only entries marked true are handed
      // over, in ascending order, so 20 drops out.
      remover.facesWithFaults = {{30, true}, {20, false}, {10, true}};
    }
    if (report == MND_clean_report_yes) {
      EXPECT_THAT(ThreadTrackedEntities(), ::testing::ElementsAre(10, 30));
    } else {
      EXPECT_TRUE(ThreadTrackedEntities().empty());
    }
  }
}

}  // namespace
}  // namespace mendrix
