// Sewing, uniting, lofting and filling.
#include <gmock/gmock.h>

#include <vormel/memory.h>

#include "kernel/body/construction.h"
#include "kernel/body/sewing.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

// Holds the output lists that the sewing calls fill. The entity arrays inside the problem groups
// belong to the caller and come from the kernel's memory, so they are freed in the destructor,
// after a test has read them, even when an assertion ends the test early.
class BodySewing : public OperationTest {
 protected:
  ~BodySewing() override {
    for (const SewProblemGroup& group : problems) MX_MEMORY_free(group.entities);
  }

  std::vector<int> sewn, unsewn;
  std::vector<SewProblemGroup> problems;
};

TEST_F(BodySewing, SewsSixSheetsWithGapsIntoOneBody) {
  // The sheets stand apart by a gap of 1e-5. The first tolerance, 1e-6, is too small to close it
  // and the second, 1e-4, is large enough, so the call has to work through the list.
  ASSERT_OK(Body::SewBodiesProtectedWithOptions(Explode(Block(), 1e-5), {1e-6, 1e-4}, true, sewn,
                                                unsewn, problems));
  ASSERT_THAT(sewn, SizeIs(1));
  EXPECT_THAT(unsewn, IsEmpty());
  EXPECT_THAT(problems, IsEmpty());
  EXPECT_THAT(Faces(sewn[0]), SizeIs(6));
  // Six separate squares have 24 edges; 12 remain when each has been joined with its neighbour.
  EXPECT_THAT(Edges(sewn[0]), SizeIs(12));
  EXPECT_EQ(FaultCount(sewn[0]), 0);
}

TEST_F(BodySewing, ACrashLeavesTheSheetsAsTheyWere) {
  const std::vector<int> sheets = Explode(Block(), 1e-5);
  const auto before = Digest();
  Fail("MX_BODY_sew_bodies", MX_ERROR_call_crashed, {.severity = MX_SEVERITY_serious});
  // A leftover entry shows that the output is cleared even when the sewing fails.
  sewn = {1};
  EXPECT_EQ(Body::SewBodiesWithOptions(sheets, {1e-4}, true, sewn, unsewn), MX_ERROR_call_crashed);
  EXPECT_THAT(sewn, IsEmpty());
  EXPECT_THAT(sheets, Each(Truly(Exists)));
  EXPECT_EQ(Digest(), before);
}

TEST_F(BodySewing, RefusesEmptyListsWithoutAskingTheKernel) {
  EXPECT_EQ(Body::SewBodiesWithOptions({}, {1e-4}, true, sewn, unsewn), MX_ERROR_no_bodies);
  EXPECT_EQ(Body::SewBodiesWithOptions({RectangleSheet()}, {}, true, sewn, unsewn),
            MX_ERROR_bad_tolerance);
  // Both refusals come from the wrapper's own tests of its arguments: no bodies in one case, no
  // tolerances in the other.
  EXPECT_EQ(CallCount("MX_BODY_sew_bodies"), 0);
}

TEST_F(BodySewing, ReportsTheGapThatIsLeftOpen) {
  // Groups are added to those already in the list, so there is one after the first pass and two
  // after the second. sewn is replaced each time, so the last group is the one that belongs to
  // sewn[0].
  for (const std::size_t total : {1, 2}) {
    ASSERT_OK(
        Body::SewBodiesTracked(Explode(OpenBox()), 1e-6, true, false, sewn, unsewn, problems));
    ASSERT_THAT(problems, SizeIs(total));
    const SewProblemGroup& gap = problems.back();
    EXPECT_EQ(gap.problem, MX_SEW_PROBLEM_open_gap);
    EXPECT_THAT(Tags(gap.entities, gap.entities + gap.n_entities),
                UnorderedElementsAreArray(LaminarEdges(sewn[0])));
  }
  // This form drops the groups; the fixture notices if it leaks them.
  EXPECT_OK(Body::SewBodiesWithOptions(Explode(OpenBox()), {1e-6}, true, sewn, unsewn));
}

TEST_F(BodySewing, AManifoldSplitLosesNoFace) {
  // The first three triangles share the edge between corners 0 and 1. The flap shares the edge
  // between corners 1 and 2 with the first of them, which makes four faces in all.
  const Polygon corners{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, {1, 0, 1}};
  for (const int version : {kCurrentBehaviour, Release(36, 0, 0)}) {
    UseBehaviour(version);
    const MX_BODY_t fan =
        Polyhedron(corners, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}}, MX_BODY_type_general);
    const MX_BODY_t flap = Polyhedron(corners, {{2, 1, 5}}, MX_BODY_type_sheet);
    ASSERT_OK(Body::SewBodiesTracked({fan, flap}, 1e-6, true, true, sewn, unsewn, problems));
    // Current behaviour gives several bodies, release 36 a single one. In both, no edge may keep
    // more than two fins, so the shared edge of the fan has to be split even where the result
    // stays one body.
    EXPECT_EQ(sewn.size() > 1, version == kCurrentBehaviour);
    std::size_t faces = 0;
    for (const MX_BODY_t body : sewn) {
      faces += Faces(body).size();
      for (const MX_EDGE_t edge : Edges(body)) EXPECT_LE(Fins(edge).size(), 2u);
    }
    EXPECT_EQ(faces, 4u);
  }
}

using BodyConstruction = OperationTest;

TEST_F(BodyConstruction, UnitesAbuttingSheetsAndRestoresTheSession) {
  // Three unit squares in a row along x, from 0 to 3, each sharing a side with the next.
  const Tags sheets{RectangleSheet(1, 1), RectangleSheet(1, 1, {1, 0, 0}),
                    RectangleSheet(1, 1, {2, 0, 0})};
  const auto before = Digest();
  Fail("MX_BODY_boolean_2", MX_ERROR_failed);
  EXPECT_EQ(Body::UniteAll(sheets), MX_ERROR_failed);
  Fail("MX_BODY_boolean_2", MX_ERROR_call_crashed, {.severity = MX_SEVERITY_serious});
  // The lambda drops the returned code, so what is checked here has to reach CodeOf by another way
  // than the return value.
  EXPECT_NE(CodeOf([&] { Body::UniteAll(sheets); }), 0);
  // Compared after both failures, so neither the plain error nor the crash may leave a trace. The
  // sheets are then still fit for the real call.
  EXPECT_EQ(Digest(), before);

  ASSERT_OK(Body::UniteAll(sheets));
  EXPECT_EQ(TypeOf(sheets[0]), MX_BODY_type_sheet);
  // Three squares have 12 sides. The two seams use up two sides each, which leaves 8 on the
  // outline. The result lives on in the first sheet's tag.
  EXPECT_THAT(LaminarEdges(sheets[0]), SizeIs(8));
  EXPECT_EQ(FaultCount(sheets[0]), 0);
}

TEST_F(BodyConstruction, LoftsThroughProfilesWithTheirStartVertices) {
  // The second profile climbs to z = 0.2 while the first stays flat, so the surface between them
  // is twisted and cannot be a plane.
  const Tags profiles{Wire({{0, 0, 0}, {1, 0, 0}}), Wire({{0, 1, 0}, {1, 1, 0.2}})};
  const Tags starts{Vertices(profiles[0])[0], Vertices(profiles[1])[0]};
  MX_BODY_t body = 0;
  MX_LOFT_t status = 0;
  // One start vertex for two profiles is refused, and the status tells the reason more exactly
  // than the code does.
  EXPECT_EQ(Body::MakeLoftedBody(profiles, {starts[0]}, {}, body, status, true),
            MX_ERROR_unsuitable_entities);
  EXPECT_EQ(status, MX_LOFT_vertex_count_differs);

  ASSERT_OK(Body::MakeLoftedBody(profiles, starts, {}, body, status, true));
  EXPECT_EQ(status, MX_LOFT_done);
  EXPECT_THAT(FacesOfClass(body, MX_CLASS_bsurf), SizeIs(1));
}

TEST_F(BodyConstruction, FillsAHoleWithTheSurfaceOfASheet) {
  const MX_BODY_t box = OpenBox(0.1);
  // The sheet lies in the plane of the opening, z = 0.1, and reaches from -0.1 to 0.2, past the
  // rim on each side. It supplies the surface; the rim edges bound the new face.
  ASSERT_OK(
      Body::FillHole(box, LaminarEdges(box), RectangleSheet(0.3, 0.3, {-0.1, -0.1, 0.1}), 1e-6));
  EXPECT_THAT(LaminarEdges(box), IsEmpty());
  EXPECT_EQ(FaultCount(box), 0);
}

}  // namespace
}  // namespace mendrix::ToMXApi
