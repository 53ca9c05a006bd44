// MND_BODY_heal_and_sew: the sheets of a solid come back as that solid, holes filled where they
// are small, with the faults that remain listed per body and every array the caller's to free.
#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>
#include <vormel/memory.h>
#include <vormel/partition.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/queries.h"
#include "support/report_fixture.h"

namespace {

using namespace support;

// A listed fault, copied before the list is freed.
struct Listed {
  MND_BODY_fault_type_t type;
  std::vector<MX_ENTITY_t> entities;
  MX_BOX_t location;
};

struct Sewn {
  int code = -1;
  std::vector<MX_BODY_t> bodies;
  std::vector<MND_BODY_fault_list_r_t> faults;  // as handed out, their arrays since freed
  std::vector<std::vector<Listed>> listed;
};

// Frees every array handed out, as the caller must.
Sewn HealAndSew(const std::vector<MX_BODY_t>& sheets, double tolerance,
                const MND_BODY_heal_and_sew_o_t& options = MND_BODY_heal_and_sew_o_defaults) {
  Sewn sewn;
  int count = -1;
  MX_BODY_t* bodies = nullptr;
  MND_BODY_fault_list_r_t* faults = nullptr;
  sewn.code = MND_BODY_heal_and_sew(static_cast<int>(sheets.size()), sheets.data(), tolerance,
                                    &options, &count, &bodies, &faults);
  if (sewn.code != MND_ERROR_no_errors) return sewn;
  for (int index = 0; index < count; ++index) {
    sewn.bodies.push_back(bodies[index]);
    sewn.faults.push_back(faults[index]);
    std::vector<Listed>& listed = sewn.listed.emplace_back();
    for (int fault = 0; fault < faults[index].n_faults; ++fault) {
      const MND_BODY_fault_r_t& given = faults[index].faults[fault];
      listed.push_back(
          {given.type, {given.entities, given.entities + given.n_entities}, given.location});
    }
    EXPECT_OK(MND_BODY_fault_list_r_f(&faults[index]));
  }
  EXPECT_OK(MX_MEMORY_free(bodies));
  EXPECT_OK(MX_MEMORY_free(faults));
  return sewn;
}

// The sheets of a unit cube, up to `gap` apart; the top one is left out, or has a square hole of
// side `hole` in its middle.
std::vector<MX_BODY_t> CubeSheets(double gap, bool withTop = true, double hole = 0) {
  std::vector<MX_BODY_t> sheets = Explode(Block(1, 1, 1), gap);
  const auto top = std::ranges::find_if(sheets, [](MX_BODY_t sheet) {
    return Position(Vertices(sheet).front()).z > 0.5 &&
           std::ranges::all_of(Vertices(sheet),
                               [](MX_VERTEX_t vertex) { return Position(vertex).z > 0.5; });
  });
  if (top == sheets.end() || (withTop && hole == 0)) return sheets;
  const double z = Position(Vertices(*top).front()).z;
  EXPECT_OK(MX_ENTITY_delete(1, &*top));
  sheets.erase(top);
  if (!withTop) return sheets;
  const double low = 0.5 - hole / 2, high = 0.5 + hole / 2;
  sheets.push_back(
      PolygonSheet({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}},
                   {{{low, low, z}, {low, high, z}, {high, high, z}, {high, low, z}}}));
  return sheets;
}

// The one fault listed is the gap that these edges bound.
void ExpectListedGap(const std::vector<Listed>& listed, std::vector<MX_EDGE_t> edges) {
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().type, MND_BODY_fault_type_gap);
  std::vector<MX_ENTITY_t> entities = listed.front().entities;
  std::ranges::sort(entities);
  std::ranges::sort(edges);
  EXPECT_EQ(entities, edges);
}

class HealAndSewTest : public KernelTest {};

TEST_F(HealAndSewTest, SewsTheSheetsOfACubeIntoTheCubeAndLeavesThemAsTheyWere) {
  const std::vector<MX_BODY_t> sheets = CubeSheets(1e-5);
  std::vector<std::uint64_t> before;
  for (const MX_BODY_t sheet : sheets) before.push_back(DigestOf(sheet));
  const int allocations = AllocationCount();
  const Sewn sewn = HealAndSew(sheets, 1e-4);
  ASSERT_OK(sewn.code);
  ASSERT_EQ(sewn.bodies.size(), 1u);
  const MX_BODY_t cube = sewn.bodies.front();
  EXPECT_EQ(TypeOf(cube), MX_BODY_type_solid);
  EXPECT_EQ(Faces(cube).size(), 6u);
  EXPECT_EQ(Edges(cube).size(), 12u);
  EXPECT_EQ(Vertices(cube).size(), 8u);
  EXPECT_EQ(sewn.faults.front().n_faults, 0);
  EXPECT_EQ(sewn.faults.front().faults, nullptr);
  for (std::size_t index = 0; index < sheets.size(); ++index) {
    EXPECT_EQ(DigestOf(sheets[index]), before[index]);
  }
  EXPECT_EQ(AllocationCount(), allocations);
}

TEST_F(HealAndSewTest, FillsASmallHoleAndLeavesALargeOneOpen) {
  {
    SCOPED_TRACE("a hole of a fifth of the side");
    const Sewn sewn = HealAndSew(CubeSheets(1e-5, true, 0.2), 1e-4);
    ASSERT_OK(sewn.code);
    ASSERT_EQ(sewn.bodies.size(), 1u);
    EXPECT_EQ(TypeOf(sewn.bodies.front()), MX_BODY_type_solid);
    EXPECT_TRUE(LaminarEdges(sewn.bodies.front()).empty());
    // The gap that sewing left is filled, and no longer listed.
    EXPECT_THAT(sewn.listed.front(), ::testing::IsEmpty());
  }
  {
    SCOPED_TRACE("the same hole, not to be filled");
    MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
    options.replace_missing_geometry = MX_LOGICAL_false;
    const Sewn sewn = HealAndSew(CubeSheets(1e-5, true, 0.2), 1e-4, options);
    ASSERT_OK(sewn.code);
    ASSERT_EQ(sewn.bodies.size(), 1u);
    EXPECT_EQ(TypeOf(sewn.bodies.front()), MX_BODY_type_sheet);
    EXPECT_EQ(LaminarEdges(sewn.bodies.front()).size(), 4u);
    ExpectListedGap(sewn.listed.front(), LaminarEdges(sewn.bodies.front()));
  }
  {
    SCOPED_TRACE("a whole side missing");
    const Sewn sewn = HealAndSew(CubeSheets(1e-5, false), 1e-4);
    ASSERT_OK(sewn.code);
    ASSERT_EQ(sewn.bodies.size(), 1u);
    EXPECT_EQ(TypeOf(sewn.bodies.front()), MX_BODY_type_sheet);
    EXPECT_EQ(LaminarEdges(sewn.bodies.front()).size(), 4u);
    ExpectListedGap(sewn.listed.front(), LaminarEdges(sewn.bodies.front()));
  }
}

TEST_F(HealAndSewTest, ReturnsIdenticalSheetsUnsewnAndNothingForNothing) {
  const MX_BODY_t square = RectangleSheet(1, 1);
  const Sewn twins = HealAndSew({square, CopyOf(square)}, 1e-4);
  ASSERT_OK(twins.code);
  EXPECT_EQ(twins.bodies.size(), 2u);
  for (const MX_BODY_t body : twins.bodies) EXPECT_EQ(Faces(body).size(), 1u);

  const Sewn none = HealAndSew({}, 1e-4);
  ASSERT_OK(none.code);
  EXPECT_TRUE(none.bodies.empty());
}

TEST_F(HealAndSewTest, RefusesSolidsAndSheetsOfTwoPartitions) {
  EXPECT_EQ(HealAndSew({RectangleSheet(1, 1), Block(1, 1, 1)}, 1e-4).code, MND_ERROR_wrong_entity);
  const MX_BODY_t first = RectangleSheet(1, 1);
  MX_PARTITION_t partition = 0, other = 0;
  ASSERT_OK(MX_SESSION_ask_curr_partition(&partition));
  ASSERT_OK(MX_PARTITION_create_empty(&other));
  ASSERT_OK(MX_PARTITION_set_current(other));
  // A solid in the second partition: the partitions are compared first.
  const MX_BODY_t second = Block(1, 1, 1);
  ASSERT_OK(MX_PARTITION_set_current(partition));
  EXPECT_EQ(HealAndSew({first, second}, 1e-4).code, MND_ERROR_not_in_same_partition);
}

TEST_F(HealAndSewTest, RefusesBadOptionsBeforeTouchingAnything) {
  const std::vector<MX_BODY_t> sheets{RectangleSheet(1, 1)};
  const int bodies = EntityCount(MX_CLASS_body);
  struct Case {
    const char* name;
    void (*spoil)(MND_BODY_heal_and_sew_o_t&);
  };
  for (const Case& spoilt : {
           Case{"layout 6", [](MND_BODY_heal_and_sew_o_t& o) { o.o_t_version = 6; }},
           Case{"no policy", [](MND_BODY_heal_and_sew_o_t& o) { o.thread_safety_policy = 0; }},
           Case{"no policy, old release",
                [](MND_BODY_heal_and_sew_o_t& o) {
                  o.thread_safety_policy = 0;
                  o.mnd_version = 300000;
                }},
       }) {
    SCOPED_TRACE(spoilt.name);
    MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
    spoilt.spoil(options);
    EXPECT_EQ(HealAndSew(sheets, 1e-4, options).code, MND_ERROR_bad_value);
  }
  EXPECT_EQ(HealAndSew(sheets, 0.0 / 0.0).code, MND_ERROR_bad_value);
  int count = -1;
  MX_BODY_t* out = nullptr;
  MND_BODY_fault_list_r_t* faults = nullptr;
  const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
  EXPECT_EQ(MND_BODY_heal_and_sew(-1, sheets.data(), 1e-4, &options, &count, &out, &faults),
            MND_ERROR_bad_value);
  EXPECT_EQ(MND_BODY_heal_and_sew(1, nullptr, 1e-4, &options, &count, &out, &faults),
            MND_ERROR_bad_value);
  EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
}

TEST_F(HealAndSewTest, WorksOnCopiesUnlessAskedToWorkInPlace) {
  struct SecondLayout {
    int o_t_version;
    int unused;
    double angular_tolerance;
    MX_LOGICAL_t replace_missing_geometry;
    MND_ENTITY_copy_input_t heal_and_sew_copies;
  };
  const MX_BODY_t square = RectangleSheet(1, 1);
  const SecondLayout second{2, 0, 0.1, MX_LOGICAL_true, 7};
  const Sewn copied =
      HealAndSew({square}, 1e-4, reinterpret_cast<const MND_BODY_heal_and_sew_o_t&>(second));
  ASSERT_OK(copied.code);
  ASSERT_EQ(copied.bodies.size(), 1u);
  EXPECT_NE(copied.bodies.front(), square);

  MND_BODY_heal_and_sew_o_t inPlace = MND_BODY_heal_and_sew_o_defaults;
  inPlace.heal_and_sew_copies = MND_ENTITY_copy_input_no;
  const Sewn healed = HealAndSew({square}, 1e-4, inPlace);
  ASSERT_OK(healed.code);
  EXPECT_THAT(healed.bodies, ::testing::ElementsAre(square));
}

TEST_F(HealAndSewTest, KeepsTheBodiesOfAGroupWhoseSewingFails) {
  int sewings = CallCount("MX_BODY_sew_bodies");
  ASSERT_OK(HealAndSew(CubeSheets(1e-5, false), 1e-4).code);
  const int sewingsWithoutFailure = CallCount("MX_BODY_sew_bodies") - sewings;

  // The open box is sewn whole by the first pass, which leaves the gap of its top; its group is
  // sewn next, by the second sewing of the call.
  sewings = CallCount("MX_BODY_sew_bodies");
  Fail("MX_BODY_sew_bodies", MX_ERROR_failed, {.after = 1});
  const Sewn sewn = HealAndSew(CubeSheets(1e-5, false), 1e-4);
  ASSERT_EQ(ClearFailures(), 1);
  ASSERT_OK(sewn.code);
  ASSERT_EQ(sewn.bodies.size(), 1u);
  EXPECT_EQ(Faces(sewn.bodies.front()).size(), 5u);
  // The next pass sews the group's bodies again, and once it settles the call still ends with its
  // final sewing over the growing tolerances, as without the failure.
  EXPECT_EQ(CallCount("MX_BODY_sew_bodies") - sewings, sewingsWithoutFailure);
}

TEST_F(HealAndSewTest, ListsTheFaultsThatTheReturnedBodyStillHas) {
  // A corner cut off by a triangle of side 1e-4: at a gap of 1e-4 its edges are shorter than the
  // vertices that sewing makes at their ends, and the triangle cannot shrink away.
  const MX_BODY_t block = Block();
  AddCornerFace(Vertices(block)[0], 1e-4);
  const Sewn sewn = HealAndSew(Explode(block, 1e-4), 2e-4);
  ASSERT_OK(sewn.code);
  ASSERT_EQ(sewn.bodies.size(), 1u);
  const std::vector<MX_FAULT_record_t> faults = Faults(sewn.bodies.front());
  ASSERT_FALSE(faults.empty());
  std::vector<Listed> listed = sewn.listed.front();
  std::erase_if(listed, [](const Listed& fault) {
    return fault.type >= MND_BODY_fault_type_sewing_problem_1 &&
           fault.type <= MND_BODY_fault_type_gap_at_vertex;
  });
  ASSERT_EQ(listed.size(), faults.size());
  for (std::size_t index = 0; index < faults.size(); ++index) {
    const MX_FAULT_record_t& fault = faults[index];
    std::vector<MX_ENTITY_t> entities{fault.first};
    if (fault.second != MX_ENTITY_null) entities.push_back(fault.second);
    EXPECT_EQ(listed[index].type, fault.token);
    EXPECT_EQ(listed[index].entities, entities);
    EXPECT_EQ(listed[index].location.xmin, fault.point.x);
    EXPECT_EQ(listed[index].location.zmax, fault.point.z);
  }
}

class HealAndSewJournal : public ReportTest {};

// The journal shows the options as the call read them: what lies beyond the caller's layout is
// not the caller's, and shows the defaults.
TEST_F(HealAndSewJournal, ShowsTheDefaultsForFieldsThatTheCallersLayoutLacks) {
  MND_BODY_heal_and_sew_o_t first = MND_BODY_heal_and_sew_o_defaults;
  first.o_t_version = 1;
  first.mnd_version = 123;
  first.heal_and_sew_copies = MND_ENTITY_copy_input_no;
  first.shared_pmark = 777;
  const MX_BODY_t square = RectangleSheet(1, 1);
  ASSERT_OK(Start());
  const Sewn sewn = HealAndSew({square}, 1e-4, first);
  ASSERT_OK(Stop());
  ASSERT_OK(sewn.code);
  EXPECT_THAT(sewn.bodies, ::testing::Not(::testing::Contains(square)));
  const auto field = [&](const std::string& name) {
    return Query("normalize-space(//*[@name='" + name + "'])");
  };
  EXPECT_EQ(field("mnd_version"), "0");
  EXPECT_EQ(field("shared_pmark"), "0");
}

}  // namespace
