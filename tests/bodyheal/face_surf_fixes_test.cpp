// The fixes of the faults of a face's surface, and the replacement of a surface on its faces.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/faults.h>

#include "core/bodyheal/remove_body_errors/face_surf_fault_fixer.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/face/change.h"
#include "kernel/face/queries.h"
#include "kernel/geom/copy.h"
#include "kernel/surf/boxes.h"
#include "kernel/topol/edits.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using mendrix::FaceSurfFaultFixer;
using mendrix::FaultRecord;

// The helpers build the fixer under test, read which way a face lies on its surface, and prepare a
// block whose top carries an offset surface. Some tests hand a fault to the fixer directly, one
// goes through RemoveBodyErrors, and the others call the replacement and refit functions
// themselves.
class FaceSurfFixes : public OperationTest {
 protected:
  // Cases vary only the surface, its owner, the version and the suppress flag; the tolerances are
  // the same for all of them. The distance bound in the last test is a fraction of the 1e-5 passed
  // here, so the two have to change together.
  static FaceSurfFaultFixer Fixer(MX_SURF_t surf, MX_ENTITY_t owner,
                                  int version = mendrix::kCurrentBehaviour, bool suppress = false) {
    return FaceSurfFaultFixer(surf, owner, version, 1e-5, 1e-4, false, 1e-4, suppress, true, true,
                              false);
  }

  static bool Orientation(MX_FACE_t face) {
    bool orientation = false;
    EXPECT_EQ(mendrix::ToMXApi::Face::AskOrientation(face, orientation), 0);
    return orientation;
  }

  // A block whose top lies on an offset, at `distance`, of a plane beneath or above it.
  static MX_BODY_t BlockWithOffsetTop(double distance, MX_FACE_t& top) {
    const MX_BODY_t block = Block();
    top = FaceAt(block, {0.05, 0.05, 0.1});
    MX_SURF_t offset = 0;
    // The plane is put back by `distance` along its normal, so the offset surface comes out at z =
    // 0.1 whatever the distance. With -1e-3 the plane is at 0.101 and the offset leads back down
    // to 0.1, so the block keeps its shape and only the surface's construction differs.
    EXPECT_EQ(mendrix::ToMXApi::Common::CreateOffsetSurf(
                  NewPlane({0, 0, 0.1 - distance}, {0, 0, 1}), distance, offset),
              0);
    // Attached as it is: the kernel's replacement would refuse a surface with a fault.
    EXPECT_EQ(mendrix::ToMXApi::Topol::DetachGeom(top, true), 0);
    EXPECT_EQ(mendrix::ToMXApi::Face::AttachSurfs(top, offset, true), 0);
    return block;
  }
};

TEST_F(FaceSurfFixes, PutsTheBaseOfANegligibleOffsetInItsPlaceWhicheverWayItPoints) {
  const struct {
    double distance;
    bool replaced;
  } cases[] = {{0, true}, {-1e-8, true}, {3e-8, false}, {-1e-3, false}};
  // The size of the distance decides, not its sign: -1e-8 is negligible and 3e-8 is not. The -1e-3
  // case would fail if the signed value were compared with a limit, since it is below any positive
  // one.
  for (const auto& [distance, replaced] : cases) {
    SCOPED_TRACE(distance);
    MX_FACE_t top = 0;
    const MX_BODY_t block = BlockWithOffsetTop(distance, top);
    FaceSurfFaultFixer fixer = Fixer(SurfOf(top), top);
    EXPECT_EQ(mendrix::FixFaceSurfFault(fixer, {MX_FAULT_offset_negligible, SurfOf(top), 0, {}}),
              replaced);
    // A replacement is recorded in newSurfaces, and a refusal must leave the list empty.
    EXPECT_EQ(fixer.newSurfaces.size(), replaced ? 1u : 0u);
    MX_CLASS_t surfClass = 0;
    ASSERT_EQ(mendrix::ToMXApi::Face::AskSurfClass(top, surfClass), 0);
    EXPECT_EQ(surfClass, replaced ? MX_CLASS_plane : MX_CLASS_offset);
    if (replaced) {
      EXPECT_THAT(block, ChecksClean());
      // The block is a cube of side 0.1, hence 1e-3. For -1e-8 the base plane is 1e-8 above the
      // old top, which over an area of 0.01 adds at most 1e-10.
      EXPECT_NEAR(Volume(block), 1e-3, 1e-10);
    }
  }
}

TEST_F(FaceSurfFixes, TheRemoverFixesTheFaultsThatTheCheckFindsFromItsRelease) {
  for (const int version : {mendrix::kCurrentBehaviour, 280000}) {
    SCOPED_TRACE(version);
    MX_FACE_t top = 0;
    const MX_BODY_t block = BlockWithOffsetTop(0, top);
    MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
    std::vector<MX_TOPOL_track_r_t> tracks;
    mendrix::RemoveBodyErrors remover(block, &options, nullptr, nullptr, version, &tracks);
    const bool current = version == mendrix::kCurrentBehaviour;
    // No fault is passed in here, unlike in the test above. The distance is zero in both rounds,
    // so the version alone makes the difference: at 280000 the answer is false and the offset
    // surface stays.
    EXPECT_EQ(remover.FixFaceSurfFaults(top, SurfOf(top)), current);
    MX_CLASS_t surfClass = 0;
    ASSERT_EQ(mendrix::ToMXApi::Face::AskSurfClass(top, surfClass), 0);
    EXPECT_EQ(surfClass, current ? MX_CLASS_plane : MX_CLASS_offset);
  }
}

// Seen from above, the first square's corners run anticlockwise and the second's clockwise, so on
// a common plane their orientation flags must differ.
TEST_F(FaceSurfFixes, EachFaceOfASharedSurfaceKeepsItsOwnSide) {
  // Two faces of one sheet, facing opposite ways, put on one plane.
  const MX_BODY_t sheet =
      Polyhedron({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}, {0.2, 0, 0}, {0.2, 0.1, 0}},
                 {{0, 1, 2, 3}, {2, 5, 4, 1}}, MX_BODY_type_sheet);
  const MX_FACE_t first = Faces(sheet)[0];
  const MX_FACE_t second = Faces(sheet)[1];
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(ReplaceSurface(first, plane), MX_LOCAL_done);
  ASSERT_EQ(ReplaceSurface(second, plane), MX_LOCAL_done);
  ASSERT_EQ(SurfOf(second), SurfOf(first));
  const bool firstSide = Orientation(first);
  const bool secondSide = Orientation(second);
  // If the flags were equal, a replacement that gave every face the owner's flag would pass
  // unnoticed.
  ASSERT_NE(firstSide, secondSide);

  FaceSurfFaultFixer fixer = Fixer(SurfOf(first), first);
  MX_GEOM_t copy = 0;
  // The copy has the same shape but its own tag, so comparing tags shows which faces were moved.
  ASSERT_EQ(mendrix::ToMXApi::Geom::CopyInPartition(SurfOf(first), copy), 0);
  ASSERT_TRUE(mendrix::ReplaceSurfOnFaces(fixer, copy, true, true));
  EXPECT_EQ(SurfOf(first), copy);
  EXPECT_EQ(SurfOf(second), copy);
  EXPECT_EQ(Orientation(first), firstSide);
  EXPECT_EQ(Orientation(second), secondSide);

  // Without the all-faces flag only the owner moves, and the old surface stays for the other.
  MX_GEOM_t another = 0;
  // Copied from the surface that both faces lie on since the first replacement, so that the second
  // face has something to stay on.
  ASSERT_EQ(mendrix::ToMXApi::Geom::CopyInPartition(copy, another), 0);
  ASSERT_TRUE(mendrix::ReplaceSurfOnFaces(fixer, another, false, false));
  EXPECT_EQ(SurfOf(first), another);
  EXPECT_EQ(SurfOf(second), copy);
  EXPECT_EQ(Orientation(first), firstSide);
}

TEST_F(FaceSurfFixes, ReplacesOnlyOnTheFacesOfAFaceOwner) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  const auto before = DigestOf(block);
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  FaceSurfFaultFixer byEdge = Fixer(SurfOf(Faces(block)[0]), edge);
  // An edge as owner, and then no owner at all, must be refused before anything in the block
  // changes, which the digest confirms.
  EXPECT_FALSE(mendrix::ReplaceSurfOnFaces(byEdge, plane, true, false));
  FaceSurfFaultFixer ownerless = Fixer(SurfOf(Faces(block)[0]), 0);
  EXPECT_FALSE(mendrix::ReplaceSurfOnFaces(ownerless, plane, true, false));
  EXPECT_EQ(DigestOf(block), before);
  // A surface that nothing is built on has nothing to move.
  EXPECT_TRUE(mendrix::RepairPrecisionsOfGeomOwners(ownerless, SurfOf(Faces(block)[0]), plane));
  EXPECT_EQ(DigestOf(block), before);
}

TEST_F(FaceSurfFixes, MakesExactBSurfacesOfBSurfacesOnly) {
  const MX_BODY_t sheet = SplineSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  FaceSurfFaultFixer fixer = Fixer(SurfOf(face), face);
  // Starts at a value that is neither a valid tag nor zero, so a result must have been written.
  MX_SURF_t exact = -1;
  ASSERT_TRUE(mendrix::MakeExactBSurf(fixer, SurfOf(face), UvBoxOf(face), 1e-6, exact));
  MX_CLASS_t exactClass = 0;
  ASSERT_EQ(mendrix::ToMXApi::Common::AskEntityClass(exact, exactClass), 0);
  EXPECT_EQ(exactClass, MX_CLASS_bsurf);
  const MX_FACE_t flat = Faces(Block())[0];
  EXPECT_FALSE(mendrix::MakeExactBSurf(fixer, SurfOf(flat), UvBoxOf(flat), 1e-6, exact));
  // The variable still held the surface from the successful call, so zero here shows that a
  // failure clears the result.
  EXPECT_EQ(exact, 0);
}

TEST_F(FaceSurfFixes, RefitsABSurfaceWithBadEndsUnlessModificationIsSuppressed) {
  const struct {
    MX_FAULT_t token;
    bool suppress;
    bool fixed;
  } cases[] = {{MX_FAULT_bad_u_ends, false, true},
               {MX_FAULT_bad_v_ends_2, false, true},
               {MX_FAULT_bad_u_ends_2, true, false},
               {MX_FAULT_offset_base_not_g1, false, false}};
  // The sheet is built the same way in each round and the fault is only named by its token, so the
  // outcome depends on the token and the suppress flag. The last case is a fault of offsets, which
  // is not fixed on a B-surface even with modification allowed.
  for (const auto& [token, suppress, fixed] : cases) {
    SCOPED_TRACE(token);
    const MX_BODY_t sheet = SplineSheet();
    const MX_FACE_t face = Faces(sheet)[0];
    const MX_SURF_t old = SurfOf(face);
    FaceSurfFaultFixer fixer = Fixer(old, face, mendrix::kCurrentBehaviour, suppress);
    EXPECT_EQ(mendrix::FixFaceSurfFault(fixer, {token, old, 0, {}}), fixed);
    // A fix must put a different surface on the face, and a refusal must leave the old one.
    EXPECT_EQ(SurfOf(face) != old, fixed);
    // The face reaches the ends of its surface: the grid refit puts a surface within the tight
    // tolerance on it, and leaves its edges to the repairs that follow.
    for (const MX_VERTEX_t vertex : Vertices(face)) {
      // The bound is 3.3e-6. It is checked after refusals too, where the face still has its first
      // surface.
      EXPECT_LE(DistanceTo(SurfOf(face), Position(vertex)), 0.33 * 1e-5);
    }
  }
}

}  // namespace
