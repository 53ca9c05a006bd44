// MND_TOPOL_optimise, through the shared library alone: spline faces that are really analytic
// become so, faces split on one surface become one again, and a refusal touches nothing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/analytic.h>
#include <vormel/attrib.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/report_fixture.h"

namespace {

using namespace support;
using ::testing::IsEmpty;

bool HasEdgeAttribute(MX_BODY_t body) {
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  if (MX_ATTDEF_find("VHL_ASOLVER_EDGE_ATTRIB", &attdef) != 0 || attdef == MX_ENTITY_null)
    return false;
  return std::ranges::any_of(Edges(body), [&](MX_EDGE_t edge) {
    return !Ask(MX_ENTITY_ask_attribs, edge, attdef).empty();
  });
}

class TopolOptimise : public ReportTest {
 protected:
  ~TopolOptimise() override { MND_TOPOL_optimise_r_f(&results_); }

  MND_ERROR_t Optimise(std::vector<MX_TOPOL_t> topols, const MND_TOPOL_optimise_o_t* options) {
    MND_TOPOL_optimise_r_f(&results_);
    return MND_TOPOL_optimise(static_cast<int>(topols.size()), topols.data(), options, &results_);
  }
  MND_ERROR_t Optimise(MX_TOPOL_t topol) { return Optimise({topol}, &options_); }

  MND_TOPOL_optimise_o_t options_ = MND_TOPOL_optimise_o_defaults;
  MND_TOPOL_optimise_r_t results_{};
};

// A unit block whose top is a B-surface of the same plane.
MX_BODY_t BlockWithSplineTop() {
  const MX_BODY_t block = Block(1, 1, 1);
  GiveSplineSurface(Faces(block)[1]);
  return block;
}

TEST_F(TopolOptimise, MakesASplineTopThatIsFlatAPlane) {
  const MX_BODY_t block = BlockWithSplineTop();
  const MX_FACE_t top = Faces(block)[1];
  ASSERT_EQ(ClassOf(SurfOf(top)), MX_CLASS_bsurf);
  ASSERT_OK(Optimise({block}, nullptr));
  EXPECT_EQ(ClassOf(SurfOf(top)), MX_CLASS_plane);
  EXPECT_THAT(Faults(block), IsEmpty());
  EXPECT_NEAR(Volume(block), 1.0, 1e-9);
  EXPECT_FALSE(HasEdgeAttribute(block));
  // Edges first, then faces, each in ascending tag order; the top is among the faces.
  const int n = results_.n_optimised_entities;
  ASSERT_GT(n, 0);
  std::vector<MX_ENTITY_t> faces;
  std::vector<MX_ENTITY_t> edges;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(results_.optimisation_statuses[i], MND_optimise_status_optimised);
    const MX_CLASS_t entityClass = results_.entity_classes[i];
    ASSERT_TRUE(entityClass == MX_CLASS_edge || entityClass == MX_CLASS_face);
    if (entityClass == MX_CLASS_edge) {
      EXPECT_THAT(faces, IsEmpty());
    }
    (entityClass == MX_CLASS_edge ? edges : faces).push_back(results_.optimised_entities[i]);
  }
  EXPECT_TRUE(std::ranges::is_sorted(edges));
  EXPECT_TRUE(std::ranges::is_sorted(faces));
  EXPECT_THAT(faces, ::testing::Contains(top));

  ASSERT_OK(MND_TOPOL_optimise_r_f(&results_));
  EXPECT_EQ(results_.n_optimised_entities, 0);
  EXPECT_EQ(results_.optimised_entities, nullptr);
  EXPECT_EQ(results_.entity_classes, nullptr);
  EXPECT_EQ(results_.optimisation_statuses, nullptr);
}

// The top of a unit block on an offset of the spline bottom: the two are simplified together.
TEST_F(TopolOptimise, SimplifiesAnOffsetWithTheSurfaceUnderIt) {
  const MX_BODY_t block = Block(1, 1, 1);
  const Tags faces = Faces(block);
  GiveSplineSurface(faces[0]);
  const MX_SURF_t bottom = SurfOf(faces[0]);
  const MX_UVBOX_t box = SurfBox(bottom);
  const MX_UV_t middle{(box.umin + box.umax) / 2, (box.vmin + box.vmax) / 2};
  const double distance = SurfPoint(NewOffset(bottom, 1), middle).z > 0.5 ? 1 : -1;
  ASSERT_EQ(ReplaceSurface(faces[1], NewOffset(bottom, distance)), MX_LOCAL_done);
  ASSERT_EQ(ClassOf(SurfOf(faces[1])), MX_CLASS_offset);
  ASSERT_OK(Optimise(block));
  EXPECT_EQ(ClassOf(SurfOf(faces[0])), MX_CLASS_plane);
  EXPECT_EQ(ClassOf(SurfOf(faces[1])), MX_CLASS_plane);
  EXPECT_THAT(Faults(block), IsEmpty());
  EXPECT_NEAR(Volume(block), 1.0, 1e-9);
}

TEST_F(TopolOptimise, MergesASplitTopOnlyWhenAskedTo) {
  const MX_BODY_t merged = BlockWithSplitTop();
  ASSERT_EQ(Faces(merged).size(), 7u);
  ASSERT_OK(Optimise(merged));
  EXPECT_EQ(Faces(merged).size(), 6u);
  EXPECT_EQ(Edges(merged).size(), 12u);
  EXPECT_EQ(Vertices(merged).size(), 8u);
  EXPECT_THAT(Faults(merged), IsEmpty());
  EXPECT_NEAR(Volume(merged), 1.0, 1e-9);

  const MX_BODY_t kept = BlockWithSplitTop();
  options_.merge_geoms_topols = MND_optimise_merge_none;
  ASSERT_OK(Optimise(kept));
  EXPECT_EQ(Faces(kept).size(), 7u);
}

// Blends told apart are left to the blend passes: the spline fillet of a block stays a spline while
// the faces beside it become planes, unless blends are treated like any other face or merged.
TEST_F(TopolOptimise, SimplifiesBlendsOnlyWhenTheyAreTreatedLikeOtherFaces) {
  const struct {
    MND_optimise_blend_t treatment;
    MX_CLASS_t fillet;
  } cases[] = {{MND_optimise_blend_ignore, MX_CLASS_cyl},
               {MND_optimise_blend_identify, MX_CLASS_bsurf},
               // Merged, the one-face chain is remade by the kernel, exactly.
               {MND_optimise_blend_merge, MX_CLASS_cyl}};
  for (const auto& [treatment, fillet] : cases) {
    SCOPED_TRACE(treatment);
    const MX_BODY_t block = AsSplines(FilletedBlock());
    const double volume = Volume(block);
    options_.blend_treatment = treatment;
    ASSERT_OK(Optimise(block));
    const Tags faces = Faces(block);
    EXPECT_EQ(ClassOf(SurfOf(faces.back())), fillet);
    for (std::size_t i = 0; i + 1 < faces.size(); ++i)
      EXPECT_EQ(ClassOf(SurfOf(faces[i])), MX_CLASS_plane);
    EXPECT_THAT(Faults(block), IsEmpty());
    EXPECT_NEAR(Volume(block), volume, 1e-9);
  }
}

// A side of a block tilted by 1e-7 rad off the others stands square with them again, exactly.
TEST_F(TopolOptimise, MakesNearlyParallelFacesExactlySo) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_FACE_t right = Faces(block)[5];
  TiltSurface(right, {{1, 0, 0}, {0, 0, 1}}, 1e-7);
  MX_PLANE_form_t plane{};
  ASSERT_OK(MX_PLANE_ask(SurfOf(right), &plane));
  ASSERT_NE(std::abs(plane.placement.axis.x), 1.0);
  ASSERT_OK(Optimise(block));
  ASSERT_OK(MX_PLANE_ask(SurfOf(right), &plane));
  EXPECT_EQ(std::abs(plane.placement.axis.x), 1.0);
  EXPECT_EQ(plane.placement.axis.y, 0.0);
  EXPECT_EQ(plane.placement.axis.z, 0.0);
  EXPECT_THAT(Faults(block), IsEmpty());
}

// Faces of facets get planes again when asked.
TEST_F(TopolOptimise, GivesMeshFacesAnalyticSurfacesWhenAsked) {
  const MX_BODY_t block = Faceted(Block(1, 1, 1), 1e-4);
  ASSERT_EQ(ClassOf(SurfOf(Faces(block)[1])), MX_CLASS_mesh);
  options_.simplify_mesh = MND_mesh_simplify_yes;
  ASSERT_OK(Optimise(block));
  for (const MX_FACE_t face : Faces(block)) EXPECT_EQ(ClassOf(SurfOf(face)), MX_CLASS_plane);
  EXPECT_THAT(Faults(block), IsEmpty());
  EXPECT_NEAR(Volume(block), 1.0, 1e-6);
}

// Blends that cannot be identified end the passes: the call fails and the body is as it was.
TEST_F(TopolOptimise, FailsWithoutChangingAnythingWhenBlendsCannotBeIdentified) {
  const MX_BODY_t block = BlockWithSplineTop();
  const auto before = DigestOf(block);
  Fail("MX_FACE_identify_blends", MX_ERROR_failed);
  EXPECT_EQ(Optimise(block), MND_ERROR_internal_error);
  ClearFailures();
  EXPECT_EQ(DigestOf(block), before);
  EXPECT_EQ(results_.n_optimised_entities, 0);
  // Blends treated like other faces are never asked for.
  options_.blend_treatment = MND_optimise_blend_ignore;
  Fail("MX_FACE_identify_blends", MX_ERROR_failed);
  EXPECT_OK(Optimise(block));
  EXPECT_EQ(ClearFailures(), 0);
  EXPECT_EQ(ClassOf(SurfOf(Faces(block)[1])), MX_CLASS_plane);
}

TEST_F(TopolOptimise, LeavesAnExactBlockAsItWas) {
  const MX_BODY_t block = Block(1, 1, 1);
  ASSERT_OK(Optimise(block));
  EXPECT_EQ(results_.n_optimised_entities, 0);
  EXPECT_EQ(results_.optimised_entities, nullptr);
  EXPECT_EQ(Faces(block).size(), 6u);
  EXPECT_THAT(Faults(block), IsEmpty());
}

// A bumpy spline sheet has no analytic surface; when asked, its surface gets new parameters, and
// a reparameterisation that fails leaves it out of the results.
TEST_F(TopolOptimise, ReparameterisesSurfacesWhenAsked) {
  const MX_BODY_t sheet = SplineSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_UVBOX_t box = SurfBox(SurfOf(face));
  options_.reparam_surfaces = MND_SURF_reparam_yes;
  Fail("MX_FACE_reparameterise_surf", MX_ERROR_reparameterisation_failed);
  ASSERT_OK(Optimise(sheet));
  ClearFailures();
  EXPECT_EQ(results_.n_optimised_entities, 0);
  EXPECT_EQ(SurfBox(SurfOf(face)).umax, box.umax);

  ASSERT_OK(Optimise(sheet));
  ASSERT_EQ(results_.n_optimised_entities, 1);
  EXPECT_EQ(results_.optimised_entities[0], face);
  EXPECT_NE(SurfBox(SurfOf(face)).umax, box.umax);
  EXPECT_THAT(Faults(sheet), IsEmpty());

  // Without the option the surface keeps its parameters.
  const MX_BODY_t other = SplineSheet();
  const MX_UVBOX_t otherBox = SurfBox(SurfOf(Faces(other)[0]));
  options_.reparam_surfaces = MND_SURF_reparam_no;
  ASSERT_OK(Optimise(other));
  EXPECT_EQ(SurfBox(SurfOf(Faces(other)[0])).umax, otherBox.umax);
}

// Options that a layout or a release did not have keep their defaults.
TEST_F(TopolOptimise, ReadsOlderLayoutsAndReleases) {
  const struct {
    const char* what;
    int layout;
    int release;
    bool reparameterised;
  } cases[] = {
      {"layout 5 has no reparameterisation", 5, 0, false},
      {"27.0 did not reparameterise", 8, 270000, false},
      {"28.1 did", 8, 280100, true},
  };
  for (const auto& [what, layout, release, reparameterised] : cases) {
    SCOPED_TRACE(what);
    const MX_BODY_t sheet = SplineSheet();
    const MX_FACE_t face = Faces(sheet)[0];
    const double umax = SurfBox(SurfOf(face)).umax;
    options_ = MND_TOPOL_optimise_o_defaults;
    options_.reparam_surfaces = MND_SURF_reparam_yes;
    options_.o_t_version = layout;
    options_.mnd_version = release;
    ASSERT_OK(Optimise(sheet));
    EXPECT_EQ(SurfBox(SurfOf(face)).umax != umax, reparameterised);
  }

  // The first layout has no release: its fields follow the layout number directly.
  struct FirstLayout {
    int o_t_version;
    MND_optimise_simplify_t simplify_faces;
    double surface_fit_tolerance;
    MND_optimise_edge_acc_t improve_edge_accuracy;
    double edge_tolerance;
    MND_optimise_merge_t merge_geoms_topols;
    MND_optimise_blend_t blend_treatment;
  };
  const MND_TOPOL_optimise_o_t defaults = MND_TOPOL_optimise_o_defaults;
  const FirstLayout first{1,
                          defaults.simplify_faces,
                          defaults.surface_fit_tolerance,
                          defaults.improve_edge_accuracy,
                          defaults.edge_tolerance,
                          defaults.merge_geoms_topols,
                          defaults.blend_treatment};
  const MX_BODY_t sheet = SplineSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const double umax = SurfBox(SurfOf(face)).umax;
  ASSERT_OK(Optimise({sheet}, reinterpret_cast<const MND_TOPOL_optimise_o_t*>(&first)));
  EXPECT_EQ(SurfBox(SurfOf(face)).umax, umax);
}

TEST_F(TopolOptimise, RefusesBadTargetsAndOptionsWithoutTouchingAnything) {
  const MX_BODY_t block = BlockWithSplineTop();
  const MX_BODY_t other = Block(1, 1, 1, {3, 0, 0});
  const auto with = [](auto change) {
    MND_TOPOL_optimise_o_t options = MND_TOPOL_optimise_o_defaults;
    change(options);
    return options;
  };
  const struct {
    const char* what;
    std::vector<MX_TOPOL_t> topols;
    MND_TOPOL_optimise_o_t options;
    int expected;
  } cases[] = {
      {"the body and one of its faces",
       {block, Faces(block)[0]},
       with([](auto&) {}),
       MND_ERROR_bad_value},
      {"faces of two bodies",
       {Faces(block)[0], Faces(other)[0]},
       with([](auto&) {}),
       MND_ERROR_wrong_entity},
      {"no topologies", {}, with([](auto&) {}), MND_ERROR_bad_value},
      {"an edge", {Edges(block)[0]}, with([](auto&) {}), MND_ERROR_wrong_entity},
      {"layout 0", {block}, with([](auto& o) { o.o_t_version = 0; }), MND_ERROR_bad_value},
      {"layout 9", {block}, with([](auto& o) { o.o_t_version = 9; }), MND_ERROR_bad_value},
      {"an unknown policy",
       {block},
       with([](auto& o) { o.thread_safety_policy = static_cast<MND_thread_safety_t>(12345); }),
       MND_ERROR_bad_value},
      {"a later release",
       {block},
       with([](auto& o) { o.mnd_version = 999999; }),
       MND_ERROR_unsupported_version},
  };
  MX_ENTITY_t sentinel = 0;
  for (const auto& [what, topols, options, expected] : cases) {
    SCOPED_TRACE(what);
    const auto before = Digest();
    results_ = {.n_optimised_entities = 7, .optimised_entities = &sentinel};
    EXPECT_EQ(
        MND_TOPOL_optimise(static_cast<int>(topols.size()), topols.data(), &options, &results_),
        expected);
    EXPECT_EQ(results_.n_optimised_entities, 7);
    EXPECT_EQ(results_.optimised_entities, &sentinel);
    EXPECT_EQ(Digest(), before);
  }
  results_ = {};
  EXPECT_EQ(MND_TOPOL_optimise(1, &block, &options_, nullptr), MND_ERROR_bad_value);
  EXPECT_EQ(MND_TOPOL_optimise_r_f(nullptr), MND_ERROR_bad_value);
}

TEST_F(TopolOptimise, JournalsNothingOfALayoutItCannotRead) {
  const MX_BODY_t block = Block(1, 1, 1);
  ASSERT_OK(Start());
  options_.o_t_version = 9;
  EXPECT_EQ(Optimise(block), MND_ERROR_bad_value);
  ASSERT_OK(Stop());
  EXPECT_EQ(Count(All("MND_TOPOL_optimise_o_t")), 0);
}

// A null array with a count of one is journalled as no topologies, then refused.
TEST_F(TopolOptimise, RefusesANullArrayWhileAReportRuns) {
  ASSERT_OK(Start());
  EXPECT_EQ(MND_TOPOL_optimise(1, nullptr, &options_, &results_), MND_ERROR_bad_value);
  ASSERT_OK(Stop());
}

// An output that cannot be allocated reaches the caller as no output at all.
TEST_F(TopolOptimise, GivesNoPartOfAnOutputThatCannotBeAllocated) {
  // The output's three arrays are the last memory that a run takes.
  const int before = CallCount("MX_MEMORY_alloc");
  ASSERT_OK(Optimise(BlockWithSplineTop()));
  ASSERT_EQ(results_.n_optimised_entities > 0, true);
  const int taken = CallCount("MX_MEMORY_alloc") - before;
  const MX_BODY_t block = BlockWithSplineTop();
  Fail("MX_MEMORY_alloc", MX_ERROR_failed, {.after = taken - 2});
  EXPECT_EQ(Optimise(block), MND_ERROR_insufficient_memory);
  ClearFailures();
  EXPECT_EQ(results_.n_optimised_entities, 0);
  EXPECT_EQ(results_.optimised_entities, nullptr);
  EXPECT_EQ(results_.entity_classes, nullptr);
  EXPECT_EQ(results_.optimisation_statuses, nullptr);
}

TEST_F(TopolOptimise, FreesNothingOfAnEmptyOutputButNullsItsPointers) {
  MX_ENTITY_t sentinel = 0;
  results_ = {.n_optimised_entities = 0, .optimised_entities = &sentinel};
  ASSERT_OK(MND_TOPOL_optimise_r_f(&results_));
  EXPECT_EQ(results_.optimised_entities, nullptr);
}

}  // namespace
