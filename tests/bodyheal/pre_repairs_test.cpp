// The geometry repairs that run before the face and edge removers: a twisted B-surface refitted
// under every face on it, and the edges of a face that has a new surface given their curves again.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/surface.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/face/change.h"
#include "kernel/face/queries.h"
#include "kernel/face/surf_candidates.h"
#include "kernel/face/topology.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/topol/edits.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/geometry_damage.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/local_edits.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

class PreRepairs : public OperationTest {
 protected:
  MX_BODY_t body = Block();
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
  RemoveBodyErrors remover{body, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
};

// Two faces of one sheet, facing opposite ways, on a flat B-surface whose cross direction leans
// far along its arc, so that it is refitted.
struct TwistedSheet {
  TwistedSheet() {
    const auto polar = [](double radius, double angle) {
      return MX_VECTOR_t{radius * std::cos(angle), radius * std::sin(angle), 0};
    };
    std::vector<std::vector<MX_VECTOR_t>> rows(2);
    for (int i = 0; i <= 60; ++i) {
      const double angle = 3.0 * i / 60;
      rows[0].push_back(polar(1.0, angle));
      rows[1].push_back(polar(1.01, angle + 0.1));
    }
    const MX_SURF_t surf = NewBSurface(rows);
    // Inner and outer arcs of two sectors that meet on a radius.
    Polygon corners;
    constexpr int kSteps = 52;
    for (int i = 0; i <= kSteps; ++i) corners.push_back(polar(1.003, 0.2 + 0.05 * i));
    for (int i = 0; i <= kSteps; ++i) corners.push_back(polar(1.007, 0.2 + 0.05 * i));
    const auto outer = [](int i) { return kSteps + 1 + i; };
    std::vector<int> first, second;
    for (int i = 0; i <= kSteps / 2; ++i) first.push_back(i);
    for (int i = kSteps / 2; i >= 0; --i) first.push_back(outer(i));
    for (int i = kSteps / 2; i <= kSteps; ++i) second.push_back(outer(i));
    for (int i = kSteps; i >= kSteps / 2; --i) second.push_back(i);
    body = Polyhedron(corners, {first, second}, MX_BODY_type_sheet);
    faces = {Faces(body)[0], Faces(body)[1]};
    for (const MX_FACE_t face : faces) EXPECT_EQ(ReplaceSurface(face, surf), MX_LOCAL_done);
  }

  // The z of the face's normal at its first vertex.
  static double Facing(MX_FACE_t face) {
    const MX_SURF_t surf = SurfOf(face);
    const MX_UV_t uv =
        Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(Vertices(face).front()));
    bool orientation = false;
    EXPECT_EQ(ToMXApi::Face::AskOrientation(face, orientation), MX_ERROR_none);
    return SurfNormal(surf, uv).z * (orientation ? 1.0 : -1.0);
  }

  MX_BODY_t body = MX_ENTITY_null;
  std::array<MX_FACE_t, 2> faces{};
};

TEST_F(PreRepairs, RefitsATwistedSurfaceUnderEachFaceOnItWithoutTurningOneOver) {
  const TwistedSheet sheet;
  const MX_SURF_t old = SurfOf(sheet.faces[0]);
  ASSERT_EQ(SurfOf(sheet.faces[1]), old);
  const double firstFacing = TwistedSheet::Facing(sheet.faces[0]);
  const double secondFacing = TwistedSheet::Facing(sheet.faces[1]);
  ASSERT_LT(firstFacing * secondFacing, 0.0);

  RemoveBodyErrors sheetRemover{sheet.body, &options,          nullptr,
                                nullptr,    kCurrentBehaviour, &tracking};
  ASSERT_TRUE(sheetRemover.RefitBSurfFace(sheet.faces[1]));
  EXPECT_NE(SurfOf(sheet.faces[0]), old);
  EXPECT_EQ(SurfOf(sheet.faces[1]), SurfOf(sheet.faces[0]));
  EXPECT_GT(TwistedSheet::Facing(sheet.faces[0]) * firstFacing, 0.0);
  EXPECT_GT(TwistedSheet::Facing(sheet.faces[1]) * secondFacing, 0.0);
  EXPECT_FALSE(Exists(old));
}

// When the second face cannot take the refitted surface, the first gives it back too.
TEST_F(PreRepairs, ARefitThatOneFaceRefusesLeavesEveryFaceOnItsSurface) {
  const TwistedSheet sheet;
  const MX_SURF_t old = SurfOf(sheet.faces[0]);
  const std::uint64_t before = DigestOf(sheet.body);
  const int surfaces = EntityCount(MX_CLASS_surf);

  RemoveBodyErrors sheetRemover{sheet.body, &options,          nullptr,
                                nullptr,    kCurrentBehaviour, &tracking};
  Fail("MX_FACE_attach_surfs", MX_ERROR_wrong_class, {.after = 1});
  EXPECT_FALSE(sheetRemover.RefitBSurfFace(sheet.faces[0]));
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(SurfOf(sheet.faces[0]), old);
  EXPECT_EQ(SurfOf(sheet.faces[1]), old);
  EXPECT_EQ(DigestOf(sheet.body), before);
  EXPECT_EQ(EntityCount(MX_CLASS_surf), surfaces);
}

// A cone face that its boundary still lies on keeps its cone; one that lies on the other nappe of
// its cone's double cone gets the nappe that holds it.
TEST_F(PreRepairs, RebuildsTheConeOfAFaceThatNoLongerLiesOnIt) {
  const MX_BODY_t cone = ConeBody(0.02, 0.01, 0.05);
  const MX_FACE_t face = FacesOfClass(cone, MX_CLASS_cone).front();
  RemoveBodyErrors coneRemover{cone, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
  const MX_SURF_t fitting = SurfOf(face);
  EXPECT_FALSE(coneRemover.RebuildConeOrTorusFace(face, fitting, MX_CLASS_cone));
  EXPECT_EQ(SurfOf(face), fitting);

  MX_SURF_t moved = MX_ENTITY_null;
  ASSERT_EQ(ToMXApi::Common::ReverseConeAtApex(fitting, moved), MX_ERROR_none);
  bool orientation = false;
  ASSERT_EQ(ToMXApi::Face::AskOrientation(face, orientation), MX_ERROR_none);
  // Attached as it is: the kernel's replacement would refuse a surface off the boundary.
  ASSERT_EQ(ToMXApi::Topol::DetachGeom(face, true), MX_ERROR_none);
  ASSERT_EQ(ToMXApi::Face::AttachSurfs(face, moved, orientation), MX_ERROR_none);
  ASSERT_THAT(cone, ::testing::Not(ChecksClean()));
  ASSERT_TRUE(coneRemover.RebuildConeOrTorusFace(face, moved, MX_CLASS_cone));
  EXPECT_NE(SurfOf(face), moved);
  EXPECT_EQ(ToMXApi::Common::AskEntityClass(SurfOf(face)), MX_CLASS_cone);
  bool within = false;
  double deviation = 1.0;
  EXPECT_EQ(ToMXApi::Face::SurfDeviationFromBoundary(face, SurfOf(face), options.tolerance, within,
                                                     deviation),
            MX_ERROR_none);
  EXPECT_TRUE(within);
  EXPECT_THAT(cone, ChecksClean());
}

// A B-surface with a crease is smoothed and put on its face in place of the creased one. A face
// that will not take the new surface keeps its own, whose faults are listed with the face, to be
// checked again.
TEST_F(PreRepairs, SmoothsTheCreaseOfAFacesBSurface) {
  const auto damaged = [](GeometryDamage damage) {
    const MX_BODY_t sheet = SplineSheet();
    MX_FACE_t face = Faces(sheet).front();
    const MX_GEOM_t surf = DamagedCopy(SurfOf(face), damage, {});
    EXPECT_NE(surf, MX_ENTITY_null);
    EXPECT_EQ(ToMXApi::Topol::DetachGeom(face, true), MX_ERROR_none);
    EXPECT_EQ(ToMXApi::Face::AttachSurfs(face, surf, true), MX_ERROR_none);
    return face;
  };
  const auto creases = [](MX_SURF_t surf) {
    int u = 0, v = 0;
    EXPECT_EQ(ToMXApi::Surf::CountDiscontinuities(surf, MX_CONTINUITY_g1, u, v), MX_ERROR_none);
    return u + v;
  };
  options.clean_report = MND_clean_report_yes;
  ThreadUnfixedFaults().clear();

  const MX_FACE_t folded = damaged(GeometryDamage::kFold);
  const MX_SURF_t fold = SurfOf(folded);
  RemoveBodyErrors foldRemover{BodyOf(folded), &options,          nullptr,
                               nullptr,        kCurrentBehaviour, &tracking};
  const int surfaces = EntityCount(MX_CLASS_surf);
  Fail("MX_FACE_attach_surfs", MX_ERROR_wrong_class, {.times = kAlways});
  EXPECT_FALSE(foldRemover.RepairBSurfFace(folded, fold));
  ClearFailures();
  EXPECT_EQ(SurfOf(folded), fold);
  EXPECT_EQ(EntityCount(MX_CLASS_surf), surfaces);
  ASSERT_FALSE(ThreadUnfixedFaults().empty());
  for (const UnfixedFault& listed : ThreadUnfixedFaults()) {
    EXPECT_TRUE(listed.flag);
    EXPECT_EQ(listed.data, folded);
  }
  ThreadUnfixedFaults().clear();

  const MX_FACE_t face = damaged(GeometryDamage::kSlightCrease);
  const MX_SURF_t creased = SurfOf(face);
  ASSERT_GT(creases(creased), 0);
  RemoveBodyErrors remover{BodyOf(face), &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
  ASSERT_TRUE(remover.RepairBSurfFace(face, creased));
  EXPECT_NE(SurfOf(face), creased);
  EXPECT_EQ(creases(SurfOf(face)), 0);
  EXPECT_FALSE(Exists(creased));
  EXPECT_TRUE(ThreadUnfixedFaults().empty());
}

// A tolerant edge whose fin on the face has lost its curve gets a nominal curve from the other
// fin; when its edge type cannot be asked, the re-attachment stops there, so the later edges of
// the face keep their fin curves.
TEST_F(PreRepairs, AFailedEdgeTypeQueryEndsTheReattachmentOfTheFacesEdges) {
  const MX_FACE_t top = FaceAt(body, {0.05, 0.05, 0.1});
  std::vector<int> edges;
  ASSERT_EQ(ToMXApi::Face::AskEdgesVector(top, edges), MX_ERROR_none);
  ASSERT_GE(edges.size(), 2u);
  const MX_EDGE_t bare = edges[0];
  const MX_EDGE_t later = edges[1];
  MakeTolerant(bare, 1e-5);
  MakeTolerant(later, 1e-5);
  ASSERT_EQ(ToMXApi::Topol::DetachGeom(FinOf(bare, top), true), MX_ERROR_none);
  const MX_CURVE_t laterCurve = CurveOf(FinOf(later, top));
  ASSERT_NE(laterCurve, MX_ENTITY_null);

  Fail("MX_EDGE_ask_type", MX_ERROR_wrong_class, {.times = kAlways});
  EXPECT_FALSE(remover.ReattachEdgesOnNewSurf(top, SurfOf(top)));
  ClearFailures();
  EXPECT_EQ(CurveOf(FinOf(later, top)), laterCurve);
  EXPECT_EQ(CurveOf(bare), MX_ENTITY_null);

  // Run through, the bare edge takes the other fin's curve and the later edge's fin on the face
  // is made again on the face's surface.
  EXPECT_TRUE(remover.ReattachEdgesOnNewSurf(top, SurfOf(top)));
  MX_CURVE_t nominal = MX_ENTITY_null;
  EXPECT_EQ(ToMXApi::Edge::AskCurveNominal(bare, nominal), MX_ERROR_none);
  EXPECT_NE(nominal, MX_ENTITY_null);
  EXPECT_NE(CurveOf(FinOf(later, top)), MX_ENTITY_null);
  EXPECT_NE(CurveOf(FinOf(later, top)), laterCurve);
  EXPECT_FALSE(Exists(laterCurve));
}

}  // namespace
}  // namespace mendrix
