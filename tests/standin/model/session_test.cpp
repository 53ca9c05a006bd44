// The call frame's errors, the test aids, memory, reports and attribute fields.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <vormel/group.h>
#include <vormel/report.h>

#include "model/kernel_report.h"
#include "standin/model/toy_model.h"

namespace {

using namespace support;
using namespace toy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Session = KernelTest;

// Leaves out the logical that tells whether there was an error. A thread that had none gets a
// report with the code MX_ERROR_none.
MX_ERROR_report_t LastError() {
  MX_LOGICAL_t wasError = false;
  return Get<MX_ERROR_report_t>(MX_THREAD_ask_last_error, &wasError);
}

TEST_F(Session, BadInputIsAMildErrorThatChangesNothing) {
  const auto [body, faces] = MakeModel(2);
  InCall([&] { RemoveFace(faces[1]); });
  const MX_GROUP_t group = Get(MX_GROUP_create_from_entities, body, MX_CLASS_face, 1, faces.data());
  // Only the face is unsuitable for deletion, since it belongs to a body. The group listed before
  // it must survive too, as the digest has to stay the same.
  const Tag groupAndFace[] = {group, faces[0]};
  // Takes the answers of the queries, and also serves as an address that the kernel's allocator
  // never gave out.
  int out = 0;
  const std::pair<std::function<int()>, MX_ERROR_t> cases[] = {
      {[&] { return MX_ENTITY_ask_class(0, &out); }, MX_ERROR_unsuitable_entity},
      {[&] { return MX_ENTITY_ask_class(faces[1], &out); }, MX_ERROR_dead_tag},
      {[&] { return MX_ENTITY_ask_class(-5, &out); }, MX_ERROR_dead_tag},
      {[&] { return MX_GROUP_ask_part(body, &out); }, MX_ERROR_wrong_class},
      {[&] { return MX_GROUP_add_entities(group, 1, &body); }, MX_ERROR_wrong_class},
      {[&] { return MX_PMARK_goto(body); }, MX_ERROR_wrong_class},
      {[&] { return MX_ENTITY_delete(-1, &body); }, MX_ERROR_bad_argument},
      {[&] { return MX_ENTITY_delete(1, nullptr); }, MX_ERROR_bad_argument},
      {[&] { return MX_ENTITY_delete(2, groupAndFace); }, MX_ERROR_unsuitable_entity},
      {[&] { return MX_GROUP_create_from_entities(body, MX_CLASS_face, 1, faces.data(), nullptr); },
       MX_ERROR_bad_argument},
      {[&] { return MX_PARTITION_make_pmark(CurrentPartition(), nullptr); }, MX_ERROR_bad_argument},
      {[&] { return MX_PARTITION_delete(CurrentPartition()); }, MX_ERROR_request_refused},
      {[&] { return MX_MEMORY_free(&out); }, MX_ERROR_bad_argument}};
  // Taken after the setup, so that the removed face and the group are part of the expected state.
  const std::uint64_t before = Digest();
  for (const auto& entry : cases) {
    // The distance from the start of the table names the failing case, so the third one shows as
    // 2.
    SCOPED_TRACE(&entry - cases);
    EXPECT_EQ(entry.first(), entry.second);
    EXPECT_EQ(LastError().severity, MX_SEVERITY_mild);
    EXPECT_EQ(Digest(), before);
  }
}

TEST_F(Session, TheThreadsCallbackRunsUnlockedAfterTheUndoingAndMayThrow) {
  // Static because the callback is a plain function pointer, and a lambda that captures cannot
  // become one.
  static std::uint64_t digestInCallback;
  const Tag body = MakeModel(1).body;
  const std::uint64_t before = Digest();
  ASSERT_OK(MX_THREAD_register_error_cbs({[](MX_ERROR_report_t* report) -> MX_ERROR_t {
    // Another thread has to get into the kernel here and is waited for, so the test would hang if
    // the failing call still held its lock. The digest it takes shows whether the new face was
    // already undone.
    std::jthread([] { digestInCallback = Digest(); }).join();
    throw *report;
  }}));
  try {
    // The first read succeeds on the face just added, so there is a change to undo. The second
    // asks for a Face under a body's tag and raises the error.
    standin::Call("MX_TOY_work",
                  [&] { standin::Read<Face>(AddFace(body)), standin::Read<Face>(body); });
    // Reached only when the call returns normally, without the callback's exception passing
    // through it.
    ADD_FAILURE() << "the callback was not called";
  } catch (const MX_ERROR_report_t& report) {
    EXPECT_STREQ(report.function, "MX_TOY_work");
    EXPECT_STREQ(report.code_name, "MX_ERROR_wrong_class");
    EXPECT_EQ(report.entity, body);
  }
  EXPECT_EQ(digestInCallback, before);
  // The last error belongs to the thread that had it, so a new thread sees none.
  std::jthread([] { EXPECT_EQ(LastError().code, MX_ERROR_none); }).join();
  // The callback throws, so leaving it registered would send an exception out of the next failing
  // call on this thread.
  ASSERT_OK(MX_THREAD_register_error_cbs({}));
}

TEST_F(Session, TheApplicationsHandlerSeesRaisedAndKernelErrors) {
  // Static so that the handler can reach it without a capture, and therefore cleared, as it
  // outlives one run of the test.
  static std::vector<MX_ERROR_t> seen;
  seen.clear();
  ASSERT_OK(MX_STANDIN_set_error_handler([](MX_ERROR_report_t* report) {
    seen.push_back(report->code);
    return 0;
  }));
  MX_ERROR_report_t report{};
  report.code = MX_ERROR_aborted;
  EXPECT_OK(MX_ERROR_raise(&report));
  const MX_DEBUG_try_error_handler_o_t options{};
  // The kernel's error comes from going to tag 0, which is no mark, inside the function that is
  // handed over.
  EXPECT_OK(MX_DEBUG_try_error_handler([](void*) { MX_PMARK_goto(0); }, nullptr, &options));
  EXPECT_THAT(seen, ElementsAre(MX_ERROR_aborted, MX_ERROR_unsuitable_entity));
}

TEST_F(Session, AnExclusiveChainKeepsOtherThreadsWaitingUntilItStops) {
  const MX_THREAD_chain_start_o_t start{.o_t_version = 1};
  const MX_THREAD_chain_stop_o_t stop{.o_t_version = 1};
  ASSERT_OK(MX_THREAD_chain_start(MX_THREAD_chain_exclusive, &start));
  std::atomic<bool> stopped = false;
  std::atomic<bool> waited = false;
  std::thread other([&] {
    // Has to wait for as long as this test's thread holds the exclusive chain, so the flag read
    // next tells whether the chain had ended.
    MX_SESSION_comment("other");
    waited = stopped.load();
  });
  // The thread that owns the chain is not kept out by it.
  for (int i = 0; i < 20; ++i) MX_SESSION_comment("chain");
  // Gives the other thread time to reach its call while the chain still holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Set before the chain stops: the other way round, the other thread could get in between and
  // read false although it had waited.
  stopped = true;
  ASSERT_OK(MX_THREAD_chain_stop(&stop));
  other.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(Journal().back(), "other");

  // A concurrent chain keeps nobody out.
  ASSERT_OK(MX_THREAD_chain_start(MX_THREAD_chain_concurrent, &start));
  // Joined while the chain is still open, so a chain that kept this thread out would make the test
  // hang.
  std::thread([] { EXPECT_OK(MX_SESSION_comment("beside")); }).join();
  ASSERT_OK(MX_THREAD_chain_stop(&stop));
}

TEST_F(Session, InjectedFailuresHitOnlyTheChosenCalls) {
  // One call passes, two fail, and then calls pass again: "a" is written, "b" and "c" are not, "d"
  // is. The failed ones still count as calls, which makes four.
  Fail("MX_SESSION_comment", MX_ERROR_failed,
       {.severity = MX_SEVERITY_fatal, .after = 1, .times = 2});
  for (const char* comment : {"a", "b", "c", "d"}) MX_SESSION_comment(comment);
  EXPECT_THAT(Journal(), ElementsAre("a", "d"));
  EXPECT_EQ(LastError().severity, MX_SEVERITY_fatal);
  EXPECT_EQ(CallCount("MX_SESSION_comment"), 4);
  EXPECT_EQ(LastFailed(), "MX_SESSION_comment");

  // The allocation is the first call counted and the tidying the second. The free between them is
  // passed over, and the failure strikes once.
  FailNthCall(2, MX_ERROR_out_of_memory);
  EXPECT_OK(MX_MEMORY_free(Get<void*>(MX_MEMORY_alloc, 8)));
  EXPECT_EQ(MX_THREAD_tidy(), MX_ERROR_out_of_memory);
  EXPECT_EQ(LastFailed(), "MX_THREAD_tidy");
  EXPECT_OK(MX_THREAD_tidy());
  // The three failures that were given out: two comments and one tidying.
  EXPECT_EQ(ClearFailures(), 3);
}

// Uses no fixture of its own, because it opens and closes fixtures itself and looks at the
// failures they report.
TEST(SharedFixture, FailsATestThatLeavesSomethingBehind) {
  struct Fixture : KernelTest {
    void TestBody() override {}
  };
  // The fixture looks for leftovers when it is destroyed at the end of this function, after the
  // body has run.
  const auto run = [](const std::function<void()>& body) {
    const Fixture fixture;
    body();
  };
  void* leak = nullptr;
  EXPECT_NONFATAL_FAILURE(run([&] { MX_MEMORY_alloc(1, &leak); }), "leaked");
  // The block outlives its session, and is given back here so that it does not count against the
  // next fixture.
  EXPECT_OK(MX_MEMORY_free(leak));
  EXPECT_NONFATAL_FAILURE(run([] { Get(MX_PARTITION_make_pmark, CurrentPartition()); }), "mark");
  EXPECT_NONFATAL_FAILURE(run([] { MX_SESSION_set_close_knots(true); }), "setting");
  EXPECT_NONFATAL_FAILURE(run([] { MX_SESSION_set_software_option(4750, 1); }), "setting");
  // The last fixture closed its session, so there is none to tidy.
  EXPECT_EQ(MX_THREAD_tidy(), MX_ERROR_no_session);
}

TEST_F(Session, ChainsReadBackAndDoNotNest) {
  const MX_THREAD_chain_start_o_t options{2, 7, MX_THREAD_level_local};
  ASSERT_OK(MX_THREAD_chain_start(MX_THREAD_chain_exclusive, &options));
  // The refused start must leave the running chain as it was: the number 7 and the exclusive type
  // are read back only afterwards.
  EXPECT_EQ(MX_THREAD_chain_start(MX_THREAD_chain_concurrent, &options), MX_ERROR_request_refused);
  MX_THREAD_chain_t type = 0;
  EXPECT_EQ(Get(MX_THREAD_is_in_chain, &type), 7);
  EXPECT_EQ(type, MX_THREAD_chain_exclusive);
  EXPECT_EQ(Get(MX_THREAD_ask_local_level, nullptr), MX_THREAD_level_local);
  ASSERT_OK(MX_THREAD_chain_stop(nullptr));
}

TEST_F(Session, FreesResultsThatTheCallerBuilt) {
  // Takes the memory from the kernel's allocator, as the freeing functions hand it back there. The
  // type comes from the pointer, which is set in place.
  const auto allocate = []<class T>(T*& array) {
    array = static_cast<T*>(Get<void*>(MX_MEMORY_alloc, sizeof(T)));
  };
  MX_TOPOL_track_r_t tracking{};
  tracking.n_track_records = 1;
  allocate(tracking.track_records);
  allocate(tracking.internal_origs);
  // The record must exist before an array can be hung on it, so this comes after the records.
  allocate(tracking.track_records->original_topols);
  EXPECT_OK(MX_TOPOL_track_r_f(&tracking));
  // The first call has to leave the structure empty, or this one would free the same arrays again.
  // The fixture reports an array that was missed.
  EXPECT_OK(MX_TOPOL_track_r_f(&tracking));

  MX_MEMORY_block_t chain{};
  allocate(chain.bytes);
  allocate(chain.next);
  // The second block is reached only through the first, so its bytes show whether the freeing
  // follows the chain.
  allocate(chain.next->bytes);
  EXPECT_OK(MX_MEMORY_block_f(&chain));
}

TEST_F(Session, AReportKeepsDeepCopiesThroughRollbackAndClosing) {
  EXPECT_EQ(Get(MX_REPORT_find, "mine"), MX_REPORT_null);
  // Made before the report exists, so the rollback goes back to a time without it. The report must
  // be there all the same.
  const Mark mark;
  const MX_REPORT_t report = Get(MX_REPORT_create, "mine");
  // A closed report can still be found by its name and still takes records.
  ASSERT_OK(MX_REPORT_close(report));
  std::vector<double> values{1.5, 2.5};
  MX_REPORT_doubles_t list{values.data(), 2};
  MX_REPORT_record_t record{};
  record.type = 7;
  record.n_double_lists = 1;
  record.double_lists = &list;
  const MX_REPORT_item_t item{"writer", MX_REPORT_item_general, &record};
  ASSERT_OK(MX_REPORT_add_records(report, 1, &item));
  // Changes the caller's array after the record was added. The 1.5 read back below can therefore
  // only come from a copy.
  values[0] = 0;
  mark.RollBack();

  auto answer = Get<MX_REPORT_r_t>(MX_REPORT_ask, Get(MX_REPORT_find, "mine"));
  ASSERT_EQ(answer.n_items, 1);
  EXPECT_STREQ(answer.items[0].function, "writer");
  const MX_REPORT_doubles_t copy =
      *static_cast<MX_REPORT_record_t*>(answer.items[0].record)->double_lists;
  EXPECT_THAT(std::vector(copy.values, copy.values + copy.n_values), ElementsAre(1.5, 2.5));
  EXPECT_OK(MX_REPORT_r_f(&answer));
}

TEST_F(Session, TheKernelsReportTellsOfTheLastCallThatWroteEvenIfItFailed) {
  const std::vector<Tag> faces = MakeModel(2).faces;
  // This call succeeds and writes a report of its own, which the failing call after it has to
  // replace. Otherwise three items would be found instead of two.
  InCall([&] { standin::ReportEntities(MX_RECORD_short_edges, faces); });
  standin::Call("MX_TOY_work", [&] {
    standin::ReportEntities(MX_RECORD_obstructing_faces, faces);
    standin::ReportEntities(MX_RECORD_surfaces_too_small, faces);
    standin::Refuse(MX_ERROR_failed);
  });
  auto answer = Get<MX_REPORT_r_t>(MX_REPORT_ask, Get(MX_REPORT_find, MX_REPORT_kernel_name));
  ASSERT_EQ(answer.n_items, 2);
  // The kind of item follows from the type of record: the first one lists the faces as tracked
  // originals, the second as general data with a class beside each entity.
  ASSERT_EQ(answer.items[0].kind, MX_REPORT_item_track);
  ASSERT_EQ(answer.items[1].kind, MX_REPORT_item_general);
  EXPECT_EQ(static_cast<MX_REPORT_track_record_t*>(answer.items[0].record)->original_topols[1],
            faces[1]);
  EXPECT_EQ(static_cast<MX_REPORT_record_t*>(answer.items[1].record)->classified_classes->values[1],
            MX_CLASS_face);
  EXPECT_OK(MX_REPORT_r_f(&answer));
}

TEST_F(Session, AttributeFieldsAreReachedByNumberOrNameAndKeepTheirTypes) {
  const MX_CLASS_t owner = MX_CLASS_topol;
  const MX_FIELD_t types[] = {MX_FIELD_ints, MX_FIELD_positions, MX_FIELD_string};
  const char* const names[] = {"id", "points", "text"};
  const MX_ATTDEF_sf_2_t form{
      "mixed", MX_ATTRIB_class_positional, 1, &owner, 3, types, false, names, nullptr};
  // Not const, because the refused second creation below needs somewhere to put its answer.
  MX_ATTDEF_t attdef = Get(MX_ATTDEF_create_2, &form);
  EXPECT_EQ(MX_ATTDEF_create_2(&form, &attdef), MX_ERROR_request_refused);
  const MX_ATTRIB_t attrib =
      Get(MX_ATTRIB_create_empty, MakeModel(0).body, Get(MX_ATTDEF_find, "mixed"));
  // A new empty attribute has all its fields, but they hold nothing: no numbers, and a null
  // string.
  EXPECT_THAT(Ask(MX_ATTRIB_ask_named_ints, attrib, "id"), IsEmpty());
  EXPECT_EQ(Get<char*>(MX_ATTRIB_ask_string, attrib, 2), nullptr);

  const MX_VECTOR_t points[] = {{1, 2, 3}, {4, 5, 6}};
  ASSERT_OK(MX_ATTRIB_set_named_vectors(attrib, "points", 2, points));
  ASSERT_OK(MX_ATTRIB_set_string(attrib, 2, "abc"));
  int count = 0;
  // Written by the name "points" and read by the number 1, so both ways have to lead to the same
  // field.
  MX_VECTOR_t* const stored = Get<MX_VECTOR_t*>(MX_ATTRIB_ask_vectors, attrib, 1, &count);
  EXPECT_EQ(Take(count, stored).at(1).z, 6);
  // Four characters, as the closing zero is part of what is handed over.
  EXPECT_THAT(Take(4, Get<char*>(MX_ATTRIB_ask_string, attrib, 2)), ElementsAre('a', 'b', 'c', 0));

  // Field 0 holds ints, field 3 is past the last one, which is 2, and no field is called "other".
  // The last query asks for the first number of a field that was never filled.
  EXPECT_EQ(MX_ATTRIB_set_vectors(attrib, 0, 2, points), MX_ERROR_bad_argument);
  EXPECT_EQ(MX_ATTRIB_set_vectors(attrib, 3, 2, points), MX_ERROR_bad_argument);
  EXPECT_EQ(MX_ATTRIB_set_named_vectors(attrib, "other", 2, points), MX_ERROR_bad_argument);
  EXPECT_EQ(MX_ATTRIB_ask_nth_int(attrib, 0, 0, &count), MX_ERROR_bad_argument);
}

}  // namespace
