// Lines and arcs for the runs of edges along a face's laminar loops.

#include "core/optimise/edges/surf_edge_simplifiers.h"

#include <gmock/gmock.h>

#include <vormel/errors.h>
#include <vormel/types.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/local_edits.h"

namespace mendrix {
namespace {

using ::testing::IsEmpty;
using SurfEdgeSimplifiers = support::KernelTest;

TEST_F(SurfEdgeSimplifiers, GiveSplineEdgesOfAPlaneLines) {
  // A square sheet whose edges are B-curves and whose face is on a plane again.
  const MX_BODY_t sheet = support::AsSplines(support::RectangleSheet());
  const MX_FACE_t face = support::Faces(sheet)[0];
  ASSERT_EQ(support::ReplaceSurface(face, support::NewPlane({0, 0, 0}, {0, 0, 1})), MX_LOCAL_done);
  for (const MX_EDGE_t edge : support::Edges(sheet))
    ASSERT_EQ(support::ClassOf(support::CurveOf(edge)), MX_CLASS_bcurve);

  VHL_LaminarLoopSimplifier simplifier({face}, 1e-5, 1e-5, 0);
  std::set<int> changed;
  ASSERT_TRUE(simplifier.Run(changed));
  const support::Tags edges = support::Edges(sheet);
  EXPECT_EQ(changed, std::set<int>(edges.begin(), edges.end()));
  for (const MX_EDGE_t edge : edges)
    EXPECT_EQ(support::ClassOf(support::CurveOf(edge)), MX_CLASS_line);
  EXPECT_THAT(support::Faults(sheet), IsEmpty());
}

// Under a running operation, so that the simplifiers' marks can undo their work.
using UndoneSurfEdgeSimplifiers = support::OperationTest;

TEST_F(UndoneSurfEdgeSimplifiers, ReportNoEdgeWhoseChangeWasUndone) {
  // The face check after the fit fails: before 28.0 each chain is undone on its own, from then on
  // the face's chains together. Either way the edges keep their curves and none is reported.
  for (const int version : {270000, 0}) {
    SCOPED_TRACE(version);
    const MX_BODY_t sheet = support::AsSplines(support::RectangleSheet());
    const MX_FACE_t face = support::Faces(sheet)[0];
    ASSERT_EQ(support::ReplaceSurface(face, support::NewPlane({0, 0, 0}, {0, 0, 1})),
              MX_LOCAL_done);
    VHL_LaminarLoopSimplifier simplifier({face}, 1e-5, 1e-5, version);
    std::set<int> changed;
    support::Fail("MX_FACE_check", MX_ERROR_failed, {.times = support::kAlways});
    EXPECT_FALSE(simplifier.Run(changed));
    support::ClearFailures();
    EXPECT_THAT(changed, IsEmpty());
    for (const MX_EDGE_t edge : support::Edges(sheet))
      EXPECT_EQ(support::ClassOf(support::CurveOf(edge)), MX_CLASS_bcurve);
  }
}

TEST_F(SurfEdgeSimplifiers, FailWhenARunsEndCannotBeRead) {
  // The run of the line between the two halves of the top: the test of its first vertex may fail
  // and only stops the walk back, but one of its last vertex fails the search.
  const MX_BODY_t split = support::BlockWithSplitTop();
  VHL_MergeableEdgesimplifier mergeable(support::Faces(split), 1e-5, 1e-5, 0);
  std::set<int> changed;
  support::Fail("MX_VERTEX_ask_oriented_edges", MX_ERROR_failed);
  EXPECT_TRUE(mergeable.Run(changed));
  support::Fail("MX_VERTEX_ask_oriented_edges", MX_ERROR_failed, {.after = 1});
  EXPECT_FALSE(mergeable.Run(changed));
  EXPECT_THAT(changed, IsEmpty());
}

TEST_F(SurfEdgeSimplifiers, LeaveLinesAndSplineFacesAlone) {
  const MX_BODY_t lines = support::RectangleSheet();
  std::set<int> changed;
  VHL_LaminarLoopSimplifier onLines(support::Faces(lines), 1e-5, 1e-5, 0);
  EXPECT_TRUE(onLines.Run(changed));
  EXPECT_THAT(changed, IsEmpty());
  // A face of a B-surface gives no chains at all.
  const MX_BODY_t splines = support::SplineSheet();
  VHL_LaminarLoopSimplifier onSplines(support::Faces(splines), 1e-5, 1e-5, 0);
  EXPECT_TRUE(onSplines.Run(changed));
  EXPECT_THAT(changed, IsEmpty());
  // The line between two faces on one plane stays as it is.
  const MX_BODY_t split = support::BlockWithSplitTop();
  VHL_MergeableEdgesimplifier mergeable(support::Faces(split), 1e-5, 1e-5, 0);
  EXPECT_TRUE(mergeable.Run(changed));
  EXPECT_THAT(changed, IsEmpty());
}

}  // namespace
}  // namespace mendrix
