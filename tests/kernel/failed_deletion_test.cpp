// Wrappers that delete what they made or were given to delete: a deletion that the kernel refuses
// once leaves nothing behind.
#include <functional>
#include <optional>
#include <vector>

#include <vormel/analytic.h>
#include <vormel/euler.h>

#include "kernel/codes.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/chain_curve.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/throwing/geometry.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/edits.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using FailedDeletion = OperationTest;

constexpr MX_VECTOR_t kOrigin{}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};
constexpr const char* kDeleteEntity = "MX_ENTITY_delete";
constexpr const char* kDeleteSingle = "MX_GEOM_delete_single";

// A circle round a cylinder across the seam of its B-surface, which splits its projection in two.
struct SplitProjection {
  const MX_SURF_t cylinder = NewSeamedCylinder(0.02);
  const MX_CIRCLE_form_t round{{kOrigin, kZ, kX}, 0.02};
  // The circle is made from the address of round, and members are initialised in the order they
  // are declared, so round has to stay above it.
  const MX_CURVE_t circle = Get(MX_CIRCLE_create, &round);
  // The range runs through parameter 0, where the circle lies on the x axis.
  const MX_INTERVAL_t overSeam{-1, 2};
};

// One deletion to be refused. The run function has to call arm after its set-up and just before
// the call under test: a failure armed earlier could be used up by a deletion made while the
// fixture is built.
struct Case {
  const char* name;
  const char* deletion;  // the kernel function whose first call fails
  // Builds what it needs, arms the failure and makes the call; gives the call's code.
  std::function<int(const std::function<void()>& arm)> run;
  // The code while the deletion fails, where the call passes the failure on.
  std::optional<int> codeWhenRefused = std::nullopt;
};

// Runs the cases twice, first untouched and then with the first call of the named deletion
// refused, and compares the two runs. The untouched run is the measure, so a case may leave its
// inputs lying about as long as both runs leave equally many entities.
TEST_F(FailedDeletion, LeavesNoOrphanWhereTheKernelRefusesADeletionOnce) {
  const Case cases[] = {
      {"reversed in place", kDeleteEntity,
       [](const auto& arm) {
         MX_CURVE_t curve = NewLine(kOrigin, kX);
         arm();
         return Curve::ReverseInPlace(curve);
       }},
      {"projection that splits", kDeleteSingle,
       [](const auto& arm) {
         const SplitProjection split;
         MX_CURVE_t made = 0;
         arm();
         return Curve::ProjectChecked(split.circle, split.overSeam, split.cylinder, false, made);
       }},
      {"SP-curves that split", kDeleteEntity,
       [](const auto& arm) {
         const SplitProjection split;
         MX_SPCURVE_t made = 0;
         arm();
         return Curve::MakeSPCurvesOnSurf(split.circle, 1e-6, split.cylinder, made,
                                          &split.overSeam);
       }},
      {"curve of a chain against its reference edge", kDeleteSingle,
       [](const auto& arm) {
         // The corners at 0, 0.5 and 1 on the x axis lie in one line, so one side of the triangle
         // consists of two edges.
         const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         const Tags chain{Edges(sheet)[0], Edges(sheet)[1]};
         // Turning round the edge that also serves as the reference sets it against the rest of
         // the chain.
         EXPECT_OK(MX_EDGE_reverse(chain[0]));
         MX_CURVE_t curve = 0;
         arm();
         return Edge::MakeCurve(chain, 1e-6, chain[0], curve);
       }},
      {"fit that misses before the kernel fails the looser ones", kDeleteEntity,
       [](const auto& arm) {
         // Nearly half a turn of a slender torus cannot be fitted within a nanometre.
         const MX_SURF_t torus = NewTorus(kOrigin, kZ, 30, 1);
         // The first fit goes through to the kernel and misses, and the later ones fail. This is
         // armed in both runs, so even the untouched run has failures of its own.
         Fail("MX_BSURF_create_fitted", MX_ERROR_failed, {.after = 1, .times = kAlways});
         MX_BSURF_t bsurf = 0;
         arm();
         return Surf::CreateFittedBSurf(torus, {0, 0, 3, 3}, 1e-9, 1e-9, bsurf);
       }},
      {"single fit that misses", kDeleteEntity,
       [](const auto& arm) {
         const MX_SURF_t torus = NewTorus(kOrigin, kZ, 30, 1);
         MX_BSURF_t bsurf = 0;
         arm();
         return Surf::CreateFittedBSurfRaw(torus, {0, 0, 3, 3}, 1e-9, 0.1, bsurf);
       }},
      {"detached surface", kDeleteEntity,
       [](const auto& arm) {
         const MX_FACE_t top = Faces(Block())[1];
         arm();
         return Topol::DetachGeom(top, true);
       }},
      {"old point of a vertex", kDeleteEntity,
       [](const auto& arm) {
         const MX_VERTEX_t corner = Vertices(Block())[0];
         const MX_POINT_t point = NewPoint(kOrigin);
         arm();
         return Vertex::ReplacePoint(corner, point);
       }},
      {"detached nominal curve", kDeleteEntity,
       [](const auto& arm) {
         const MX_EDGE_t edge = Edges(RectangleSheet(1, 1))[0];
         MakeTolerant(edge, 1e-6);
         EXPECT_OK(Edge::AttachCurveNominal(edge, NewLine(kOrigin, kX), true));
         arm();
         return Edge::DetachNominalCurve(edge, true);
       }},
      {"new surface of a failed replacement", kDeleteEntity,
       [](const auto& arm) {
         const MX_BODY_t block = Block();
         const MX_FACE_t top = Faces(block)[1];
         // Lifting the top creases its edges, which must stay smooth.
         std::vector<int> smooth = {Edges(top)[0]};
         // With deleteOnFailure the call itself deletes the surface it was given once the
         // replacement fails, and that is the deletion refused here.
         const Face::ReplaceSettings settings{.rules = {.smoothEdges = &smooth, .smoothAngle = 0.1},
                                              .deleteOnFailure = true};
         const MX_SURF_t higher = NewPlane({0, 0, 0.101}, kZ);
         arm();
         return Face::ReplaceSurfsCore(top, {.surf = higher}, 1e-5, settings);
       }},
      {"geometry deleted one by one", kDeleteSingle,
       [](const auto& arm) {
         // Two lines are needed: if the refusal of the first deletion ended the loop, the second
         // line would be left and the counts would differ.
         const std::vector<int> lines{NewLine(kOrigin, kX), NewLine(kOrigin, kY)};
         arm();
         return Geom::DeleteSingles(lines);
       }},
      {"geometry deleted with its owners", kDeleteEntity,
       [](const auto& arm) {
         const MX_CURVE_t line = NewLine(kOrigin, kX);
         arm();
         // The one case with a code of its own for the refused run: the caller is told of the
         // failure, and yet the line has to be gone.
         return Geom::DeleteWithOwners(line);
       },
       MX_ERROR_failed},
      {"geometry deleted alone if set", kDeleteSingle,
       [](const auto& arm) {
         const MX_CURVE_t line = NewLine(kOrigin, kX);
         arm();
         // No code is taken from this call, so the constant makes the comparison of codes hold by
         // itself and the entity counts decide the case.
         MXCall::GeomDeleteSingleIfSet(line);
         return MX_ERROR_none;
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    struct Outcome {
      int code = 0;
      int left = 0;  // entities, the fixture's included
      int failures = 0;
    };
    // Counts the entities before and after one run, so what earlier runs and cases left behind
    // cancels out.
    const auto outcome = [&](bool refuse) {
      const int before = EntityCount(MX_CLASS_entity);
      Outcome made;
      made.code = test.run([&] {
        if (refuse) Fail(test.deletion, MX_ERROR_failed);
      });
      // Clears what was armed before the next run starts, so that a failure that was not used
      // cannot strike there.
      made.failures = ClearFailures();
      made.left = EntityCount(MX_CLASS_entity) - before;
      return made;
    };
    const Outcome clean = outcome(false), refused = outcome(true);
    // Proves that the refusal really took place, without which equal counts would mean nothing. It
    // is compared with the untouched run and not with 1, because the fit that misses arms failures
    // in both.
    EXPECT_EQ(refused.failures, clean.failures + 1);
    // Equal and not zero: the projection that splits, for one, leaves its cylinder and circle in
    // both runs.
    EXPECT_EQ(refused.left, clean.left);
    // Where a case sets no code, the refusal must not show: the call has to give the code it gave
    // untouched.
    EXPECT_EQ(refused.code, test.codeWhenRefused.value_or(clean.code));
  }
}

}  // namespace
}  // namespace mendrix::ToMXApi
