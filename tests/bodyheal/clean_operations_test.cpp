// MND_BODY_clean and MND_BODY_clean_sheet: what they hand back, what
// they leave of the input, and what they refuse.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>
#include <vormel/faults.h>
#include <vormel/standin_bodies.h>

#include "core/inspect/unfixed_faults.h"
#include "support/builders.h"
#include "support/kernel_test.h"
#include "support/queries.h"
#include "support/report_fixture.h"

namespace {

using namespace support;

// Calls the two public clean functions through wrappers that gather the return code, the output
// body and the tracking in one value, so that a refusal can be examined as closely as a success.
// Entity counts, digests and allocation counts taken before a call and compared after it show
// whether the input changed or something was left behind. The journal tests start a report, make
// one clean call, stop the report and then query what it recorded.
struct Cleaned {
  int code = -1;
  MX_BODY_t body = 0;
  // The count starts at -1, so a test that finds 0 knows that the call wrote it.
  MX_TOPOL_track_r_t tracking{-1, nullptr, nullptr, nullptr, nullptr};
};

Cleaned Clean(MX_BODY_t body, const MND_BODY_clean_o_t& options) {
  Cleaned result;
  result.code = MND_BODY_clean(body, &options, &result.body, &result.tracking);
  return result;
}

Cleaned CleanSheet(MX_BODY_t body, const MND_BODY_clean_sheet_o_t& options) {
  Cleaned result;
  // This function has no tracking output, so the tracking in the result keeps its starting values.
  result.code = MND_BODY_clean_sheet(body, &options, &result.body);
  return result;
}

// A solid whose box is open at the top: the check finds its structure bad.
MX_BODY_t OpenSolid() {
  const MX_BODY_t body = OpenBox();
  // A fatal assertion would need a function that returns void, so a failure here is only noted and
  // the body is still returned.
  EXPECT_OK(MX_STANDIN_force_type(body, MX_BODY_type_solid));
  return body;
}

class CleanOperations : public KernelTest {
 protected:
  // The unfixed faults outlive the fixture, so a refusal in one test would otherwise show up in
  // the next.
  ~CleanOperations() override { mendrix::ThreadUnfixedFaults().clear(); }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  MND_BODY_clean_sheet_o_t sheetOptions_ = MND_BODY_clean_sheet_o_defaults;
};

TEST_F(CleanOperations, CleansACopyAndLeavesTheInputAsItWas) {
  const MX_BODY_t cube = Block(1, 1, 1);
  const auto before = DigestOf(cube);
  const Cleaned cleaned = Clean(cube, options_);
  ASSERT_OK(cleaned.code);
  EXPECT_NE(cleaned.body, cube);
  EXPECT_EQ(TypeOf(cleaned.body), MX_BODY_type_solid);
  EXPECT_EQ(Faces(cleaned.body).size(), 6u);
  EXPECT_EQ(Edges(cleaned.body).size(), 12u);
  EXPECT_EQ(DigestOf(cube), before);
  // Cleaning a sound cube changes no topology worth a record, so the tracking comes back empty,
  // with no arrays to free.
  EXPECT_EQ(cleaned.tracking.n_track_records, 0);
  EXPECT_EQ(cleaned.tracking.track_records, nullptr);
  EXPECT_EQ(cleaned.tracking.internal_origs, nullptr);
  EXPECT_EQ(cleaned.tracking.internal_classes, nullptr);
  EXPECT_EQ(cleaned.tracking.internal_prods, nullptr);

  // Comes last because this call works on the cube itself, which the digest comparison above needs
  // untouched.
  options_.clean_copy = MND_ENTITY_copy_input_no;
  EXPECT_EQ(Clean(cube, options_).body, cube);
}

TEST_F(CleanOperations, RefusesABodyWithABadStructureOnceInTheFaultList) {
  const MX_BODY_t body = OpenSolid();
  options_.clean_report = MND_clean_report_yes;
  // Counted once the input exists, so an equal count after each refusal means that no copy stayed
  // behind.
  const int bodies = EntityCount(MX_CLASS_body);
  // The second call meets the same fault again and must not add it again: two refusals leave one
  // entry, not two.
  for (int call = 0; call < 2; ++call) {
    const Cleaned cleaned = Clean(body, options_);
    EXPECT_EQ(cleaned.code, MND_ERROR_cant_clean_body);
    EXPECT_EQ(cleaned.body, 0);
    EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
  }
  const auto& unfixed = mendrix::ThreadUnfixedFaults();
  ASSERT_EQ(unfixed.size(), 1u);
  EXPECT_EQ(unfixed.front().fault.token, MX_FAULT_bad_structure);
  EXPECT_EQ(unfixed.front().fault.entity1, 0);

  // The entry from the calls above has to go first, or the check for an empty list would fail
  // whatever this call does.
  mendrix::ThreadUnfixedFaults().clear();
  options_.clean_report = MND_clean_report_no;
  EXPECT_EQ(Clean(body, options_).code, MND_ERROR_cant_clean_body);
  EXPECT_TRUE(mendrix::ThreadUnfixedFaults().empty());
}

TEST_F(CleanOperations, RefusesBadOptionsAndEntities) {
  const MX_BODY_t cube = Block(1, 1, 1);
  const int bodies = EntityCount(MX_CLASS_body);
  struct Case {
    const char* name;
    void (*spoil)(MND_BODY_clean_o_t&);
  };
  // Each case spoils fresh default options, so no fault carries over to the next. The lambdas
  // capture nothing, which lets them convert to the plain function pointer. The tolerance 0.0 /
  // 0.0 is a NaN, for which every ordered comparison is false, so a lone test such as tolerance <
  // 0 would not catch it.
  for (const Case& spoilt : {
           Case{"layout 16", [](MND_BODY_clean_o_t& o) { o.o_t_version = 16; }},
           Case{"no policy", [](MND_BODY_clean_o_t& o) { o.thread_safety_policy = 0; }},
           Case{"no policy, old release",
                [](MND_BODY_clean_o_t& o) {
                  o.thread_safety_policy = 0;
                  // An older release number does not excuse the missing policy: the answer is the
                  // same as in the case before.
                  o.mnd_version = 300000;
                }},
           Case{"tolerance not a number", [](MND_BODY_clean_o_t& o) { o.tolerance = 0.0 / 0.0; }},
           Case{"unknown repair", [](MND_BODY_clean_o_t& o) { o.self_int_repair = 7; }},
       }) {
    SCOPED_TRACE(spoilt.name);
    MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
    spoilt.spoil(options);
    EXPECT_EQ(Clean(cube, options).code, MND_ERROR_bad_value);
  }
  // The fixture's options are still the defaults here, so the refusal can only come from passing a
  // face where a body is due.
  EXPECT_EQ(Clean(Faces(cube)[0], options_).code, MND_ERROR_wrong_entity);
  EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
}

// The options of the first layout, which has no repair tolerance.
struct FirstLayout {
  // The layout number stands first, where it can be read before any field that differs between
  // layouts. The order and types of the fields matter, because the struct is passed off as the
  // current options.
  int o_t_version;
  MX_LOGICAL_t remove_small_edges;
  double min_length;
  double tolerance;
  MX_LOGICAL_t remove_self_intersections;
  MX_LOGICAL_t remove_discontinuity;
  double angular_tolerance;
};

class CleanJournal : public ReportTest {
 protected:
  ~CleanJournal() override { mendrix::ThreadUnfixedFaults().clear(); }

  static std::string Named(const std::string& name) { return "//*[@name='" + name + "']"; }
};

TEST_F(CleanJournal, ReadsAFirstLayoutRecordWithItsToleranceForRepairs) {
  const FirstLayout first{1, MX_LOGICAL_false, 0.0, 2e-4, MX_LOGICAL_true, MX_LOGICAL_true, 0.1};
  const MX_BODY_t cube = Block(1, 1, 1);
  ASSERT_OK(Start());
  // Clean takes a reference and passes on only its address. Copying the options on the way would
  // read fields that this shorter struct does not have.
  const Cleaned cleaned = Clean(cube, reinterpret_cast<const MND_BODY_clean_o_t&>(first));
  ASSERT_OK(Stop());
  ASSERT_OK(cleaned.code);
  EXPECT_NE(cleaned.body, cube);
  const std::string tolerance = Query("normalize-space(" + Named("tolerance") + ")");
  // For a name that is not in the record, normalize-space gives an empty string, so without this
  // check two missing entries would compare equal below.
  EXPECT_FALSE(tolerance.empty());
  EXPECT_EQ(Query("normalize-space(" + Named("repair_tolerance") + ")"), tolerance);
  // The first layout has no version field, and the record shows 0 for it.
  EXPECT_EQ(Query("normalize-space(" + Named("mnd_version") + ")"), "0");
}

TEST_F(CleanJournal, RecordsTheRefusalOfABodyWithABadStructure) {
  const MX_BODY_t body = OpenSolid();
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.clean_report = MND_clean_report_yes;
  ASSERT_OK(Start());
  EXPECT_EQ(Clean(body, options).code, MND_ERROR_cant_clean_body);
  ASSERT_OK(Stop());
  // The journal holds the symbolic name of the code, not its number.
  EXPECT_EQ(Query("string(" + All("Error") + "/@code)"), "MND_ERROR_cant_clean_body");
}

TEST_F(CleanOperations, CleansACopyOfASheetAndFreesItsTracking) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  // Taken after the sheet is built, so the comparison covers the clean alone. The caller is given
  // no tracking to free, so whatever the clean allocates for it must be released inside.
  const int allocations = AllocationCount();
  const Cleaned cleaned = CleanSheet(sheet, sheetOptions_);
  ASSERT_OK(cleaned.code);
  EXPECT_NE(cleaned.body, sheet);
  EXPECT_EQ(TypeOf(cleaned.body), MX_BODY_type_sheet);
  EXPECT_EQ(Faces(cleaned.body).size(), 1u);
  EXPECT_EQ(Edges(cleaned.body).size(), 4u);
  EXPECT_EQ(AllocationCount(), allocations);
}

// A run that the kernel breaks off after the copy was made: the copy goes, and so does any body
// that the undone work made, so the only body handed back is the input cleaned in place.
TEST_F(CleanOperations, HandsBackNoBodyThatAFailedSheetCleanTookAway) {
  for (const MND_ENTITY_copy_input_t copy : {MND_ENTITY_copy_input_yes, MND_ENTITY_copy_input_no}) {
    SCOPED_TRACE(copy);
    const MX_BODY_t sheet = RectangleSheet(1, 1);
    const int bodies = EntityCount(MX_CLASS_body);
    sheetOptions_.clean_copy = copy;
    Fail("MX_BODY_ask_fins", MX_ERROR_call_crashed, {.severity = MX_SEVERITY_serious});
    const Cleaned cleaned = CleanSheet(sheet, sheetOptions_);
    // Lifted before the checks and before the next pass, so that the planned failure reaches
    // nothing but the clean.
    ClearFailures();
    EXPECT_EQ(cleaned.code, MX_ERROR_call_crashed);
    EXPECT_EQ(cleaned.body, copy == MND_ENTITY_copy_input_no ? sheet : MX_ENTITY_null);
    EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
  }
}

TEST_F(CleanOperations, CleansOnlySheetsOfTheOrdinaryConfiguration) {
  EXPECT_EQ(CleanSheet(Block(1, 1, 1), sheetOptions_).code, MND_ERROR_wrong_entity);
  const MX_BODY_t compound = RectangleSheet(1, 1);
  // The body stays a sheet and only its configuration changes, so it gets past the type test that
  // stops the block and is refused with a code of its own.
  ASSERT_OK(MX_STANDIN_force_config(compound, MX_BODY_config_compound));
  EXPECT_EQ(CleanSheet(compound, sheetOptions_).code, MND_ERROR_compound_body);
}

}  // namespace
