// Analytic forms, shared geometry and blends.
#include <span>

#include <vormel/blends.h>
#include <vormel/imprinting.h>
#include <vormel/simplification.h>
#include <vormel/standin.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/local_edits.h"
#include "support/measures.h"

namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using KernelSimplification = KernelTest;
using BlendRecognition = KernelTest;

// Lists the surface classes in face order, then the curve classes in edge order. Two bodies
// therefore compare equal only if their faces and edges also come in the same order.
std::vector<MX_CLASS_t> GeometryClasses(MX_BODY_t body) {
  std::vector<MX_CLASS_t> classes;
  for (const MX_FACE_t face : Faces(body)) classes.push_back(ClassOf(SurfOf(face)));
  for (const MX_EDGE_t edge : Edges(body)) classes.push_back(ClassOf(CurveOf(edge)));
  return classes;
}

// The new plane's normal {0.1, 0.2, 1} is tilted against z, so it cuts a cylinder that stands
// along z in an ellipse rather than a circle.
MX_BODY_t SlantedCylinder() {
  const MX_BODY_t body = CylinderBody();
  EXPECT_EQ(ReplaceSurface(Faces(body)[2], NewPlane({0, 0, 0.05}, {0.1, 0.2, 1})), MX_LOCAL_done);
  return body;
}

// Cuts the fillet at v = 0.05. Only the counts are taken: the caller finds the pieces again by
// their class, so no lists are asked for.
void SplitAcross(MX_FACE_t fillet) {
  const MX_FACE_split_at_param_o_t options = MX_FACE_split_at_param_o_defaults;
  int edgeCount = 0, faceCount = 0;
  EXPECT_OK(MX_FACE_split_at_param(fillet, 0.05, MX_DIRECTION_v, &options, &edgeCount, nullptr,
                                   &faceCount, nullptr));
}

TEST_F(KernelSimplification, RecoversEveryAnalyticClassFromExactSplines) {
  for (const MX_BODY_t exact : {DrilledPlate(1), FilletedBlock(), ConeBody(0.02, 0.01), ConeBody(),
                                SphereBody(), TorusBody(), SlantedCylinder()}) {
    SCOPED_TRACE(exact);
    // The axis {0.6, 0, 0.8} is a unit vector off all the coordinate axes, so the planes and axes
    // to be recovered are not simply those of the coordinate frame.
    const MX_BODY_t body = AsSplines(Rotate(exact, {{0.1, 0, 0}, {0.6, 0, 0.8}}, 1));
    // One new geometry is expected for each face and each edge, so a single spline left as it was
    // fails here. The filleted block, a prism on five sides, has 7 faces and 15 edges and must
    // give 22.
    EXPECT_THAT(Ask(MX_BODY_simplify_geom, body, false),
                SizeIs(Faces(body).size() + Edges(body).size()));
    EXPECT_EQ(GeometryClasses(body), GeometryClasses(exact));
    EXPECT_THAT(body, ChecksClean());
    // The bodies differ in size, so the volumes are compared by their ratio.
    EXPECT_NEAR(Volume(body) / Volume(exact), 1, 1e-6);
  }
}

TEST_F(KernelSimplification, LeavesWhatIsOnlyNearlyAnalytic) {
  const MX_BODY_t sheet = SplineSheet(0.1, 1e-7);
  // What this call returns is left unchecked, since only the surface is bound to stay as it is.
  // The digest is taken after it, so the second call is measured against a body that has already
  // been through simplification once.
  Ask(MX_BODY_simplify_geom, sheet, true);
  EXPECT_EQ(ClassOf(SurfOf(Faces(sheet)[0])), MX_CLASS_bsurf);
  const auto before = Digest();
  EXPECT_THAT(Ask(MX_BODY_simplify_geom, sheet, true), IsEmpty());
  EXPECT_EQ(Digest(), before);
}

TEST_F(KernelSimplification, MovesTheFinCurvesOfTolerantEdgesAndTouchesOnlyTheGivenFaces) {
  const MX_BODY_t body = AsSplines(FilletedBlock());
  const MX_FACE_t fillet = Faces(body).back();
  // A precision of its own makes each edge of the fillet tolerant, with its geometry on the fins.
  // Those curves belong to the old spline surface and have to follow the face to its new cylinder,
  // which the clean check at the end confirms.
  for (const MX_EDGE_t edge : Edges(fillet)) ASSERT_OK(SetEdgePrecision(edge, 1e-6));
  const MX_FACE_simplify_geom_o_t options{.o_t_version = 1, .list_geoms = true};
  const Tags made = Ask(MX_FACE_simplify_geom, 1, &fillet, &options);
  // Only the new surface is listed; the fin curves that moved along with it are not.
  EXPECT_THAT(made, ElementsAre(SurfOf(fillet)));
  EXPECT_THAT(FacesOfClass(body, MX_CLASS_cyl), ElementsAre(fillet));
  // The planar faces were turned into splines too. That none is a plane again shows that the call
  // kept to the one face it was given.
  EXPECT_THAT(FacesOfClass(body, MX_CLASS_plane), IsEmpty());
  EXPECT_THAT(body, ChecksClean());
}

// Switched off for the session, the body and face calls find nothing and change nothing; switched
// back on, the same body is simplified.
TEST_F(KernelSimplification, FindsNothingWhenSwitchedOff) {
  const MX_BODY_t body = AsSplines(FilletedBlock());
  const MX_FACE_t fillet = Faces(body).back();
  const MX_FACE_simplify_geom_o_t options{.o_t_version = 1, .list_geoms = true};
  const auto before = Digest();
  // The setting outlasts the calls below. They are checked with EXPECT, which does not return on
  // failure, so the line that switches simplification on again is still reached.
  ASSERT_OK(MX_STANDIN_set_simplification(MX_LOGICAL_false));
  EXPECT_THAT(Ask(MX_FACE_simplify_geom, 1, &fillet, &options), IsEmpty());
  EXPECT_THAT(Ask(MX_BODY_simplify_geom, body, false), IsEmpty());
  EXPECT_EQ(Digest(), before);
  ASSERT_OK(MX_STANDIN_set_simplification(MX_LOGICAL_true));
  // The full count shows that the empty lists above came from the switch and not from the body.
  EXPECT_THAT(Ask(MX_BODY_simplify_geom, body, false),
              SizeIs(Faces(body).size() + Edges(body).size()));
  EXPECT_THAT(FacesOfClass(body, MX_CLASS_bsurf), IsEmpty());
}

// A block's bottom on a B-surface that sags 1.1e-8 m under the middle of the front edge, whose
// curve sags 1.8e-9 m with it: the curve lies within the resolution of its faces, and the line
// through its ends within the resolution of the curve, but 1.1e-8 m off the bottom. The edge
// keeps its curve, and the block stays clean.
TEST_F(KernelSimplification, KeepsACurveWhoseLineWouldLeaveAFace) {
  constexpr double kSurfaceSag = 1.1e-8, kCurveSag = 1.8e-9;
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  // In the middle of a quadratic the inner control point weighs 2 * 0.5 * 0.5 = 0.5, so it is
  // placed at twice the sag: 0.5 * -2.2e-8 = -1.1e-8. The surface is linear in v, so the sag fades
  // to nothing at the back edge.
  const MX_SURF_t sagging = NewBSurfOf({.uDegree = 2,
                                        .vDegree = 1,
                                        .vertices = {{{0, 0, 0}, {0, 0.1, 0}},
                                                     {{0.05, 0, -2 * kSurfaceSag}, {0.05, 0.1, 0}},
                                                     {{0.1, 0, 0}, {0.1, 0.1, 0}}},
                                        .uKnots = {0, 0, 0, 1, 1, 1},
                                        .vKnots = {0, 0, 1, 1}});
  // With u along x and v along y the surface's normal points up, while the block's bottom faces
  // down, so the face runs against its surface.
  const MX_LOGICAL_t sense = MX_LOGICAL_false;
  ASSERT_OK(MX_TOPOL_detach_geom(bottom));
  ASSERT_OK(MX_FACE_attach_surfs(1, &bottom, &sagging, &sense));
  const MX_EDGE_t front = EdgeAt(block, {0.05, 0, 0});
  // The curve has to run from the edge's first vertex to its second, and which end comes first is
  // up to the builder. The poles are turned round to suit.
  const bool forward = Position(Vertices(front)[0]).x == 0;
  std::vector<MX_VECTOR_t> bowed{{0, 0, 0}, {0.05, 0, -2 * kCurveSag}, {0.1, 0, 0}};
  if (!forward) std::ranges::reverse(bowed);
  const MX_CURVE_t curve =
      NewBCurveOf({.degree = 2, .vertices = bowed, .knots = {0, 0, 0, 1, 1, 1}});
  ReplaceCurve(front, curve);
  // The curve lies 1.1e-8 - 1.8e-9 = 9.2e-9 off the sagging surface in the middle, which still
  // passes. The straight line would lie the full 1.1e-8 off, which would not.
  ASSERT_THAT(block, ChecksClean());

  Ask(MX_BODY_simplify_geom, block, false);
  // Comparing tags rather than classes shows that the very same curve is still attached.
  EXPECT_EQ(CurveOf(front), curve);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(KernelSimplification, SharesCoincidentGeometryOnce) {
  // The tips of the prongs lie in one plane, and their edges on two lines.
  const MX_BODY_t fork = Prism({{0, 0, 0},
                                {0.3, 0, 0},
                                {0.3, 0.2, 0},
                                {0.2, 0.2, 0},
                                {0.2, 0.1, 0},
                                {0.1, 0.1, 0},
                                {0.1, 0.2, 0},
                                {0, 0.2, 0}},
                               0.1);
  // The count is of geometries saved: one plane for the two tips, and one line each for their
  // edges at height 0 and at height 0.1. The repeated call below has nothing left to share.
  EXPECT_EQ(Get(MX_BODY_share_geom, fork, false), 3);
  EXPECT_EQ(SurfOf(FaceAt(fork, {0.05, 0.2, 0.05})), SurfOf(FaceAt(fork, {0.25, 0.2, 0.05})));
  EXPECT_EQ(CurveOf(EdgeAt(fork, {0.05, 0.2, 0})), CurveOf(EdgeAt(fork, {0.25, 0.2, 0})));
  EXPECT_THAT(fork, ChecksClean());
  // The outline's area is 0.3 * 0.2 less the gap of 0.1 * 0.1, so 0.05, times the height of 0.1.
  EXPECT_NEAR(Volume(fork), 0.005, 1e-12);
  EXPECT_EQ(Get(MX_BODY_share_geom, fork, false), 0);
}

struct Chain {
  Tags faces;
  double radius;
  MX_BLEND_CONVEXITY_t convexity;
};

// Copies each chain's faces, radius and convexity out of the kernel's result before that is freed,
// so the chains returned stay valid.
std::vector<Chain> Identify(const Tags& faces, MX_BLEND_REQUEST_t request,
                            double tolerance = 1e-6) {
  MX_FACE_identify_blends_o_t options = MX_FACE_identify_blends_o_defaults;
  options.tolerance = tolerance;
  // The loop below reads both arrays for every chain, so both have to be asked for.
  options.want_radii = options.want_convexities = true;
  auto result = Get<MX_FACE_identify_blends_r_t>(
      MX_FACE_identify_blends, static_cast<int>(faces.size()), faces.data(), request, &options);
  std::vector<Chain> chains;
  for (int i = 0; i < result.n_chains; ++i) {
    const MX_FACE_list_t& list = result.chains[i];
    chains.push_back(
        {{list.faces, list.faces + list.n_faces}, result.radii[i], result.convexities[i]});
  }
  EXPECT_OK(MX_FACE_identify_blends_r_f(&result));
  return chains;
}

// Gives one list of faces for each side that the blend rests on, copied before the result is
// freed. A face that is no blend gives no lists at all.
std::vector<Tags> Unders(MX_FACE_t face) {
  const MX_FACE_find_blend_unders_o_t options = MX_FACE_find_blend_unders_o_defaults;
  auto result = Get<MX_FACE_find_blend_unders_r_t>(MX_FACE_find_blend_unders, face, &options);
  std::vector<Tags> sides;
  for (const MX_FACE_list_t& side : std::span(result.groups, result.n_groups))
    sides.emplace_back(side.faces, side.faces + side.n_faces);
  EXPECT_OK(MX_FACE_find_blend_unders_r_f(&result));
  return sides;
}

TEST_F(BlendRecognition, FindsAFilletOfAnyClassWithItsRadiusAndSupports) {
  const MX_BODY_t approximated = FilletedBlock(), hollow = FilletedBlock();
  const MX_FACE_t rounded = Faces(approximated).back();
  // A polynomial spline can only approximate a circular arc, so this fillet has no exact radius to
  // read off and must be recognised within the tolerance.
  ASSERT_EQ(ReplaceSurface(
                rounded, SurfAsSpline(SurfOf(rounded), UvBoxOf(rounded), SplineKind::kPolynomial)),
            MX_LOCAL_done);
  TurnInsideOut(hollow);
  for (const MX_BODY_t body : {FilletedBlock(), AsSplines(FilletedBlock()), approximated, hollow}) {
    SCOPED_TRACE(body);
    const std::vector<Chain> chains = Identify(Faces(body), MX_BLEND_REQUEST_chains_within);
    ASSERT_THAT(chains, SizeIs(1));
    EXPECT_THAT(chains[0].faces, ElementsAre(Faces(body).back()));
    EXPECT_NEAR(chains[0].radius, 0.02, 1e-6);
    // Turning the body inside out puts the material on the other side of the fillet, so the same
    // face counts as concave.
    EXPECT_EQ(chains[0].convexity,
              body == hollow ? MX_BLEND_CONVEXITY_concave : MX_BLEND_CONVEXITY_convex);
  }
  EXPECT_THAT(Unders(Faces(hollow).back()),
              UnorderedElementsAre(ElementsAre(FaceAt(hollow, {0.1, 0.04, 0.05})),
                                   ElementsAre(FaceAt(hollow, {0.04, 0.1, 0.05}))));
}

// Recognition is asked of all the faces at once, but the supports only of each body's last face.
TEST_F(BlendRecognition, TakesNoOtherRoundFaceForABlend) {
  for (const MX_BODY_t body : {DrilledPlate(1), ConeBody(), TorusBody(), SplineSheet()}) {
    EXPECT_THAT(Identify(Faces(body), MX_BLEND_REQUEST_which), IsEmpty());
    EXPECT_THAT(Unders(Faces(body).back()), IsEmpty());
  }
}

TEST_F(BlendRecognition, FollowsAChainAsFarAsRequested) {
  const MX_BODY_t body = FilletedBlock();
  SplitAcross(Faces(body).back());
  const Tags halves = FacesOfClass(body, MX_CLASS_cyl);
  ASSERT_THAT(halves, SizeIs(2));
  // Returns the faces of the one chain found, or none. A fatal ASSERT cannot be used in a function
  // that returns a value, so a surplus chain is reported without stopping.
  const auto facesFound = [](MX_FACE_t given, MX_BLEND_REQUEST_t request) {
    const std::vector<Chain> chains = Identify({given}, request);
    EXPECT_LE(chains.size(), 1u);
    return chains.empty() ? Tags{} : chains[0].faces;
  };
  // The other half adjoins this one but was not given, so a chain kept within the given faces
  // stops at the cut.
  EXPECT_THAT(facesFound(halves[0], MX_BLEND_REQUEST_chains_within), ElementsAre(halves[0]));
  EXPECT_EQ(facesFound(halves[0], MX_BLEND_REQUEST_chains_through), halves);
  EXPECT_THAT(facesFound(FaceAt(body, {0.1, 0.04, 0.05}), MX_BLEND_REQUEST_resting_on), SizeIs(2));
  // The fillet only ends at the top of the block and does not rest on it, unlike the side above,
  // on which both halves rest.
  EXPECT_THAT(facesFound(FaceAt(body, {0.04, 0.04, 0.1}), MX_BLEND_REQUEST_resting_on), IsEmpty());
}

}  // namespace
