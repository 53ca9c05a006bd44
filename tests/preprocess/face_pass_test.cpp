// The face pass of output preparation: B-surfaces for the faces whose surfaces are asked for, made
// together, with the constraints of the output system.
#include <gmock/gmock.h>

#include <mendrix/preprocess.h>
#include <vormel/analytic.h>
#include <vormel/surface.h>

#include "core/preprocess/faces/face_prep_pass.h"
#include "core/preprocess/faces/face_prep_surface.h"
#include "kernel/common/bsurf.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace mendrix {
namespace {

using namespace support;
using FacePass = OperationTest;

struct PassOptions {
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  MND_GEOM_rep_constraints_o_t constraints = MND_GEOM_rep_constraints_o_defaults;
  MND_GEOM_ensure_continuity_o_t continuity = MND_GEOM_ensure_continuity_o_defaults;
};

int RunFacePass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t& options,
                int version = kCurrentBehaviour) {
  FacePrepPass pass(body, &options, version);
  return pass.Run();
}

TEST_F(FacePass, ConvertsEverySurfaceToAClampedBSurface) {
  for (const bool clamp : {false, true}) {
    SCOPED_TRACE(clamp);
    const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
    const double volume = Volume(cylinder);
    const Counts counts = CountsOf(cylinder);
    PassOptions o;
    o.conversion.surfs_to_bsurfs = MX_LOGICAL_true;
    o.options.spline_conversion = &o.conversion;
    o.constraints.impose_clamping = clamp ? MX_LOGICAL_true : MX_LOGICAL_false;
    o.options.representation_constraints = &o.constraints;
    ASSERT_EQ(RunFacePass(cylinder, o.options), 0);
    EXPECT_EQ(CountsOf(cylinder), counts);
    EXPECT_EQ(FacesOfClass(cylinder, MX_CLASS_bsurf).size(), counts.faces);
    if (clamp) {
      for (const MX_FACE_t face : Faces(cylinder)) {
        bool inU = false, inV = false;
        ASSERT_EQ(ToMXApi::Common::IsBSurfClamped(SurfOf(face), inU, inV), 0);
        EXPECT_TRUE(inU && inV) << face;
      }
    }
    EXPECT_NEAR(Volume(cylinder), volume, 1e-6 * volume);
    EXPECT_THAT(cylinder, ChecksClean());
  }
}

// A sphere, whose faces reach its poles, is converted turned away from them; the releases before
// the joint conversion replace the surfaces record by record.
TEST_F(FacePass, ConvertsSpheresAndTheSurfacesOfEarlyReleases) {
  struct Case {
    const char* name;
    MX_BODY_t (*make)();
    int version;
  };
  for (const Case& c :
       {Case{"sphere", [] { return SphereBody(0.02); }, kCurrentBehaviour},
        Case{"cylinder before 26.0", [] { return CylinderBody(); }, Release(25, 0, 0)},
        Case{"cylinder before 30.1", [] { return CylinderBody(); }, Release(30, 0, 0)}}) {
    SCOPED_TRACE(c.name);
    const MX_BODY_t body = c.make();
    const double volume = Volume(body);
    PassOptions o;
    o.conversion.surfs_to_bsurfs = MX_LOGICAL_true;
    o.options.spline_conversion = &o.conversion;
    ASSERT_EQ(RunFacePass(body, o.options, c.version), 0);
    EXPECT_EQ(FacesOfClass(body, MX_CLASS_bsurf).size(), Faces(body).size());
    EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
    EXPECT_THAT(body, ChecksClean());
  }
}

// Only the classes asked for are converted, and continuity of SP-curves alone starts nothing.
TEST_F(FacePass, ConvertsOnlyWhatIsAskedFor) {
  const MX_BODY_t torus = TorusBody(0.05, 0.01);
  const MX_BODY_t block = Block();
  PassOptions o;
  o.conversion.blend_surf_to_bsurf = MX_LOGICAL_true;
  o.conversion.degenerate_tori_to_bsurf = MX_LOGICAL_true;
  o.options.spline_conversion = &o.conversion;
  for (const MX_BODY_t body : {torus, block}) {
    const Counts counts = CountsOf(body);
    ASSERT_EQ(RunFacePass(body, o.options), 0);
    EXPECT_EQ(CountsOf(body), counts);
    EXPECT_TRUE(FacesOfClass(body, MX_CLASS_bsurf).empty());
  }

  PassOptions c;
  c.continuity.level = MND_GEOM_continuity_level_spcurves;
  c.options.ensure_continuity = &c.continuity;
  const MX_BODY_t cylinder = CylinderBody();
  ASSERT_EQ(RunFacePass(cylinder, c.options), 0);
  EXPECT_TRUE(FacesOfClass(cylinder, MX_CLASS_bsurf).empty());
}

TEST_F(FacePass, RecordsTellDegenerateTori) {
  struct Case {
    double major, minor;
    bool degenerate;
  };
  MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  conversion.degenerate_tori_to_bsurf = MX_LOGICAL_true;
  for (const Case& c : {Case{1.0, 1.0, true}, Case{1.0, 0.5, false}, Case{-0.5, 1.0, true}}) {
    SCOPED_TRACE(::testing::Message() << c.major << ", " << c.minor);
    MX_TORUS_form_t form{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, c.major, c.minor};
    MX_TORUS_t torus = 0;
    ASSERT_EQ(MX_TORUS_create(&form, &torus), 0);
    FacePrepSurface record(torus, kCurrentBehaviour, &conversion, nullptr, nullptr, 0.0);
    EXPECT_EQ(record.Classify(), 0);
    EXPECT_EQ(record.convert, c.degenerate);
    EXPECT_EQ(record.tolerance, c.degenerate ? conversion.tolerance : 0.0);
  }
}

// A record's new surface that faces carry stays in use across the per-face candidates, so that
// the record does not delete it.
TEST_F(FacePass, PerFaceCandidatesLeaveTheRecordsSurfaceInUse) {
  const MX_BODY_t block = BlockWithSplitTop();
  PassOptions o;
  o.conversion.surfs_to_bsurfs = MX_LOGICAL_true;
  MX_SURF_t carried = MX_ENTITY_null;
  {
    FacePrepSurface record(SurfOf(Faces(block)[1]), kCurrentBehaviour, &o.conversion, nullptr,
                           nullptr, 0.0);
    ASSERT_EQ(record.Classify(), 0);
    ASSERT_EQ(record.faces.size(), 2u);
    ASSERT_EQ(record.MakeSplineSurface(nullptr), 0);
    carried = record.newSurf;
    ASSERT_NE(carried, MX_ENTITY_null);
    record.newSurfInUse = true;  // as once a face has taken it
    double tolerance = 0.0;
    std::vector<FaceCandidate> candidates;
    ASSERT_TRUE(record.CollectCandidates(true, false, tolerance, candidates));
    EXPECT_EQ(candidates.size(), 2u);
    EXPECT_EQ(record.newSurf, carried);
    EXPECT_TRUE(record.newSurfInUse);
  }
  EXPECT_TRUE(Exists(carried));
}

// Per-face surfaces that no face takes are not left behind.
TEST_F(FacePass, DeletesPerFaceSurfacesThatNoFaceTakes) {
  const MX_BODY_t block = BlockWithSplitTop();
  PassOptions o;
  o.conversion.surfs_to_bsurfs = MX_LOGICAL_true;
  o.options.spline_conversion = &o.conversion;
  FacePrepPass pass(block, &o.options, kCurrentBehaviour);
  ASSERT_EQ(pass.CollectSurfaces(), 0);
  const int surfaces = EntityCount(MX_CLASS_bsurf);
  const std::uint64_t before = DigestOf(block);
  Fail("MX_FACE_change", MX_ERROR_failed, {.times = kAlways});
  Fail("MX_FACE_replace_surfs_3", MX_ERROR_failed, {.times = kAlways});
  pass.ReplaceByCandidates(true, false);
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(EntityCount(MX_CLASS_bsurf), surfaces);
  EXPECT_EQ(DigestOf(block), before);
}

// A new surface whose faces' boundaries lie beyond the fallback tolerance is retried near that
// tolerance, not at one of the distance that stands for "beyond", which would lift the top.
TEST_F(FacePass, RetriesAFarSurfaceOnlyNearTheFallbackTolerance) {
  // Sides that end a little above the top, where the new surface cannot meet them.
  const MX_BODY_t block = Block();
  for (const MX_VECTOR_t& side :
       {MX_VECTOR_t{0, 0.05, 0.05}, {0.1, 0.05, 0.05}, {0.05, 0, 0.05}, {0.05, 0.1, 0.05}}) {
    GiveSplineSurface(FaceAt(block, side));
  }
  const double volume = Volume(block);
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  PassOptions o;
  o.conversion.surfs_to_bsurfs = MX_LOGICAL_true;
  o.options.spline_conversion = &o.conversion;
  o.options.use_fallback_tolerance = MX_LOGICAL_true;
  o.options.fallback_tolerance = 1e-5;
  FacePrepPass pass(block, &o.options, kCurrentBehaviour);
  ASSERT_EQ(pass.CollectSurfaces(), 0);
  const MX_SURF_t far = NewBSurface(
      {{{-0.01, -0.01, 0.115}, {-0.01, 0.11, 0.115}}, {{0.11, -0.01, 0.115}, {0.11, 0.11, 0.115}}});
  for (FacePrepSurface* record : pass.Records()) {
    if (record->faces != std::vector<int>{top}) continue;
    record->newSurf = far;
    ASSERT_EQ(MX_SURF_ask_uvbox(far, &record->newSurfBox), 0);
  }
  ASSERT_EQ(pass.Finish(), 0);
  EXPECT_NE(SurfOf(top), far);
  EXPECT_NEAR(Volume(block), volume, 1e-6 * volume);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix
