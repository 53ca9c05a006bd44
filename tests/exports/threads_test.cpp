// Eight threads at once, each in a partition of its own, under each thread-safety policy: every
// thread gets what one thread alone gets, and the session's settings are the application's again
// at the end. Run under ThreadSanitizer by the threads preset.
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/partition.h>
#include <vormel/session.h>
#include <vormel/thread.h>
#include <vormel/tracking.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"

namespace {

using namespace support;
using ::testing::ElementsAre;

constexpr int kThreads = 8;

// Puts the thread in a partition of its own for the life of the holder; under the policy that
// wants it, the thread also locks the partition.
class OwnPartition {
 public:
  explicit OwnPartition(MND_thread_safety_t policy)
      : locks_(policy == MND_thread_safety_held_partition) {
    EXPECT_OK(MX_PARTITION_create_empty(&partition_));
    if (!locks_) {
      previous_ = CurrentPartition();
      EXPECT_OK(MX_PARTITION_set_current(partition_));
      return;
    }
    const MX_THREAD_lock_partitions_o_t options{.o_t_version = 1};
    MX_THREAD_lock_partitions_r_t result{};
    EXPECT_OK(MX_THREAD_lock_partitions(1, &partition_, MX_THREAD_lock_all, MX_THREAD_wait_no,
                                        &options, &result));
    EXPECT_EQ(result.status, MX_THREAD_lock_done);
    MX_THREAD_lock_partitions_r_f(&result);
  }
  ~OwnPartition() {
    if (locks_) {
      const MX_THREAD_partitions_o_t options{.o_t_version = 1};
      Ask(MX_THREAD_unlock_partitions, &options);
    } else {
      EXPECT_OK(MX_PARTITION_set_current(previous_));
    }
  }
  OwnPartition(const OwnPartition&) = delete;
  OwnPartition& operator=(const OwnPartition&) = delete;

 private:
  const bool locks_;
  MX_PARTITION_t partition_ = 0;
  MX_PARTITION_t previous_ = 0;
};

MX_CLASS_t ClassOrNone(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

// What a run of the exports that take a policy gives in a new partition, without tags, which differ
// between partitions: codes, counts and classes.
std::vector<int> Work(MND_thread_safety_t policy, MX_BODY_t foreignBody) {
  std::vector<int> outcome;
  const OwnPartition partition(policy);
  const MX_BODY_t body = AsSplines(Block());
  RemoveGeometry(Faces(body)[1]);

  MND_BODY_inspect_o_t inspect = MND_BODY_inspect_o_defaults;
  inspect.thread_safety_policy = policy;
  int count = 0;
  MND_inspect_fault_t* faults = nullptr;
  outcome.push_back(MND_BODY_inspect(body, &inspect, &count, &faults));
  for (const MND_inspect_fault_t& fault : Take(count, faults)) outcome.push_back(fault.state);
  if (policy == MND_thread_safety_held_partition) {
    // A body in a partition that the thread does not hold is refused.
    EXPECT_EQ(MND_BODY_inspect(foreignBody, &inspect, &count, &faults),
              MND_ERROR_thread_safety_conflic);
  }

  MND_TOPOL_generate_fidelity_info_o_t generate = MND_TOPOL_generate_fidelity_info_o_defaults;
  generate.thread_safety_policy = policy;
  outcome.push_back(MND_TOPOL_generate_fidelity_info(Faces(body)[0], 1, &generate));

  MND_BODY_simplify_geom_o_t simplify = MND_BODY_simplify_geom_o_defaults;
  simplify.thread_safety_policy = policy;
  MX_GEOM_t* made = nullptr;
  outcome.push_back(MND_BODY_simplify_geom(body, &simplify, &count, &made));
  for (const MX_GEOM_t geom : Take(count, made)) outcome.push_back(ClassOrNone(geom));

  MND_BODY_check_fidelity_o_t check = MND_BODY_check_fidelity_o_defaults;
  check.thread_safety_policy = policy;
  check.find_infidelity = MND_BODY_find_infidelity_all;
  check.ignore_missing_info = MX_LOGICAL_false;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  outcome.push_back(MND_BODY_check_fidelity(body, &check, &count, &infidelities));
  for (const auto& infidelity : Take(count, infidelities)) outcome.push_back(infidelity.type);

  MND_GEOM_simplify_o_t geomSimplify = MND_GEOM_simplify_o_defaults;
  geomSimplify.thread_safety_policy = policy;
  MX_GEOM_t simpler = 0;
  MX_LOGICAL_t sense = MX_LOGICAL_false;
  outcome.push_back(MND_GEOM_simplify(AsSpline(NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02)),
                                      &geomSimplify, &simpler, &sense));
  outcome.push_back(ClassOrNone(simpler));

  MND_VECTOR_fit_bcurve_o_t fit = MND_VECTOR_fit_bcurve_o_defaults;
  fit.thread_safety_policy = policy;
  const MX_VECTOR_t points[] = {{0, 0, 0}, {0.01, 0.002, 0}, {0.02, 0, 0}, {0.03, -0.002, 0}};
  MX_BCURVE_t curve = 0;
  outcome.push_back(MND_VECTOR_fit_bcurve(4, points, &fit, &curve));
  outcome.push_back(ClassOrNone(curve));

  MND_DEBUG_try_error_handler_o_t tryHandler = MND_DEBUG_try_error_handler_o_defaults;
  tryHandler.thread_safety_policy = policy;
  outcome.push_back(MND_DEBUG_try_error_handler([](void*) {}, &count, &tryHandler));

  // A damaged block cleaned on a copy, and a block of splines optimised.
  const MX_BODY_t damaged = Block();
  ShiftCurve(Edges(damaged)[0], {0, 0, 1e-5});
  RemoveGeometry(Faces(damaged)[2]);
  MND_BODY_clean_o_t clean = MND_BODY_clean_o_defaults;
  clean.thread_safety_policy = policy;
  MX_BODY_t cleaned = MX_ENTITY_null;
  MX_TOPOL_track_r_t tracking{};
  outcome.push_back(MND_BODY_clean(damaged, &clean, &cleaned, &tracking));
  EXPECT_EQ(outcome.back(), MND_ERROR_no_errors) << "the clean";
  outcome.push_back(ClassOrNone(cleaned));
  if (ClassOrNone(cleaned) == MX_CLASS_body) {
    outcome.push_back(static_cast<int>(Faces(cleaned).size()));
    outcome.push_back(static_cast<int>(Faults(cleaned).size()));
    EXPECT_EQ(outcome.back(), 0) << "faults left by the clean";
  }
  MX_TOPOL_track_r_f(&tracking);

  MND_TOPOL_optimise_o_t optimise = MND_TOPOL_optimise_o_defaults;
  optimise.thread_safety_policy = policy;
  const MX_TOPOL_t splines[] = {AsSplines(Block())};
  MND_TOPOL_optimise_r_t optimised{};
  outcome.push_back(MND_TOPOL_optimise(1, splines, &optimise, &optimised));
  EXPECT_EQ(outcome.back(), MND_ERROR_no_errors) << "the optimisation";
  outcome.push_back(optimised.n_optimised_entities);
  for (int i = 0; i < optimised.n_optimised_entities; ++i) {
    outcome.push_back(optimised.optimisation_statuses[i]);
    outcome.push_back(optimised.entity_classes[i]);
  }
  MND_TOPOL_optimise_r_f(&optimised);

  MND_TOPOL_delete_fidelity_o_t remove = MND_TOPOL_delete_fidelity_o_defaults;
  remove.thread_safety_policy = policy;
  outcome.push_back(MND_TOPOL_delete_fidelity_info(Faces(body)[0], &remove));
  outcome.push_back(MND_BODY_delete_fidelity_info(body));
  return outcome;
}

// Settings of the application's own that every call changes while it works, for as long as the
// holder lives.
class ApplicationSettings {
 public:
  ApplicationSettings() {
    Set(kApplication, MX_LOGICAL_false, MX_CELLULAR_GUISE_on, MX_BB_status_on);
  }
  ~ApplicationSettings() {
    Set({MX_SESSION_behave_default, 0}, MX_LOGICAL_true, MX_CELLULAR_GUISE_off, MX_BB_status_off);
  }
  ApplicationSettings(const ApplicationSettings&) = delete;
  ApplicationSettings& operator=(const ApplicationSettings&) = delete;

 private:
  static constexpr MX_SESSION_behaviour_t kApplication{MX_SESSION_behave_as_version, 370000};

  static void Set(MX_SESSION_behaviour_t behaviour, MX_LOGICAL_t checkArguments,
                  MX_CELLULAR_GUISE_t guise, MX_BB_status_t bulletinBoard) {
    const MX_SESSION_behaviour_o_t options{.o_t_version = 1};
    MX_SESSION_behaviour_t granted{};
    MX_SESSION_behaviour_status_t status{};
    EXPECT_OK(MX_SESSION_set_behaviour(behaviour, &options, &granted, &status));
    EXPECT_OK(MX_SESSION_set_check_arguments(checkArguments));
    EXPECT_OK(MX_SESSION_set_cellular_guise(guise));
    EXPECT_OK(MX_BB_set_status(bulletinBoard));
  }
};

class Threads : public KernelTest {};

TEST_F(Threads, EachGetsWhatOneThreadAloneGets) {
  const MX_BODY_t foreignBody = Block();
  const ApplicationSettings applicationSettings;
  for (const MND_thread_safety_t policy :
       {MND_thread_safety_chain, MND_thread_safety_held_partition}) {
    SCOPED_TRACE(policy);
    const auto settingsBefore = Get<std::uint64_t>(MX_STANDIN_digest_settings);
    std::vector<int> alone;
    std::thread([&] { alone = Work(policy, foreignBody); }).join();
    ASSERT_GT(alone.size(), 10u);

    std::vector<std::vector<int>> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (std::vector<int>& outcome : outcomes) {
      threads.emplace_back([&] { outcome = Work(policy, foreignBody); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<int>& outcome : outcomes) EXPECT_EQ(outcome, alone);
    EXPECT_EQ(Get<std::uint64_t>(MX_STANDIN_digest_settings), settingsBefore);
  }
}

MND_ERROR_t TryHeldPartition(int behaviourVersion, void* context, void (*work)(void*)) {
  MND_DEBUG_try_error_handler_o_t options = MND_DEBUG_try_error_handler_o_defaults;
  options.thread_safety_policy = MND_thread_safety_held_partition;
  options.mnd_version = behaviourVersion;
  return MND_DEBUG_try_error_handler(work, context, &options);
}

// What a held-partition call of the current behaviour gives, and the session's behaviour that it
// works with after `meanwhile` has run on another thread that holds a partition of its own.
struct HeldCall {
  MND_ERROR_t code = MND_ERROR_fatal_error;
  MX_SESSION_behaviour_t behaviour{};
};

HeldCall WhileAHeldCallWorks(const std::function<void()>& meanwhile) {
  struct Meeting {
    std::binary_semaphore works{0};
    std::binary_semaphore done{0};
    MX_SESSION_behaviour_t behaviour{};
  } meeting;
  MND_ERROR_t code = MND_ERROR_fatal_error;
  std::thread worker([&] {
    const OwnPartition partition(MND_thread_safety_held_partition);
    code = TryHeldPartition(0, &meeting, [](void* context) {
      auto& meeting = *static_cast<Meeting*>(context);
      meeting.works.release();
      meeting.done.acquire();
      const MX_SESSION_behaviour_o_t options{.o_t_version = 1};
      MX_SESSION_ask_behaviour(&options, &meeting.behaviour);
    });
  });
  std::thread other([&] {
    const OwnPartition partition(MND_thread_safety_held_partition);
    meeting.works.acquire();
    meanwhile();
    meeting.done.release();
  });
  worker.join();
  other.join();
  return {code, meeting.behaviour};
}

// Calls under the held-partition policy share the session's settings, so while one works, another
// that asks for a different behaviour is refused, and leaves the first one's in force.
TEST_F(Threads, CallsHeldAtOnceMustAskForOneBehaviour) {
  const ApplicationSettings applicationSettings;
  const auto settingsBefore = Get<std::uint64_t>(MX_STANDIN_digest_settings);
  std::vector<MND_ERROR_t> second;
  int context = 0;
  const HeldCall first = WhileAHeldCallWorks([&] {
    const MX_THREAD_partitions_o_t options{.o_t_version = 1};
    const std::vector<int> held = Ask(MX_THREAD_ask_partitions, &options);
    const MX_PARTITION_t current = CurrentPartition();
    const std::uint64_t digest = Digest();
    for (const int version : {370000, 380100, 0}) {
      second.push_back(TryHeldPartition(version, &context, [](void*) {}));
      // Each call, refused or not, leaves the thread's partitions as it found them.
      EXPECT_EQ(Ask(MX_THREAD_ask_partitions, &options), held);
      EXPECT_EQ(CurrentPartition(), current);
      EXPECT_EQ(Digest(), digest);
    }
  });

  EXPECT_EQ(first.code, MND_ERROR_no_errors);
  // 38.1.0 behaves as the kernel of 38.1.0, the current call as that of 38.1.1.
  EXPECT_THAT(second, ElementsAre(MND_ERROR_thread_safety_conflic, MND_ERROR_thread_safety_conflic,
                                  MND_ERROR_no_errors));
  EXPECT_EQ(first.behaviour.kind, MX_SESSION_behave_as_version);
  EXPECT_EQ(first.behaviour.version, 380101);
  EXPECT_EQ(Get<std::uint64_t>(MX_STANDIN_digest_settings), settingsBefore);
}

// Asking which release a version maps to sets the session's behaviour only while it asks: a call
// of another thread that works outside its chain meanwhile keeps its own.
TEST_F(Threads, AskingForAVersionLeavesTheBehaviourOfCallsAtWork) {
  const ApplicationSettings applicationSettings;
  const auto settingsBefore = Get<std::uint64_t>(MX_STANDIN_digest_settings);
  MND_ERROR_t asked = MND_ERROR_fatal_error;
  int inEffect = 0;
  // A release whose kernel has no session behaviour of its own.
  const HeldCall held =
      WhileAHeldCallWorks([&] { asked = MND_SESSION_ask_update_version(260001, &inEffect); });

  EXPECT_EQ(held.code, MND_ERROR_no_errors);
  EXPECT_EQ(asked, MND_ERROR_no_errors);
  EXPECT_EQ(inEffect, 260001);
  EXPECT_EQ(held.behaviour.kind, MX_SESSION_behave_as_version);
  EXPECT_EQ(held.behaviour.version, 380101);
  EXPECT_EQ(Get<std::uint64_t>(MX_STANDIN_digest_settings), settingsBefore);
}

}  // namespace
