// MND_BODY_output_preprocess on the geometry of a body: faces of periodic surfaces cut at their
// seams or with the seam moved away, and surfaces and curves made B-splines with clamped knots.
#include <cmath>
#include <numbers>

#include <mendrix/mendrix.h>
#include <vormel/bspline.h>
#include <vormel/sheets.h>
#include <vormel/surface.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace {

using namespace support;

// Prepares cylinders and a part-cylinder sheet for output, then checks the shape of the result by
// its counts of faces, edges and vertices, its parameter boxes or the classes of its geometry. The
// call changes the body in place, so volumes are measured before it, and faces and edges are asked
// for again after it. Each test gets a fresh fixture whose options start at the defaults, but
// within a test the options keep what earlier steps set. The two clamping helpers give the
// conversion test its verdict on single curves and surfaces.
class OutputGeometry : public KernelTest {
 protected:
  MND_BODY_output_preprocess_o_t options_ = MND_BODY_output_preprocess_o_defaults;
};

// The stand-in's cylinder has no seam edges and ring edges at its ends.
TEST_F(OutputGeometry, CutsACylinderAtItsSeamsAndHalfPeriods) {
  struct Case {
    MND_periodic_split_type_t method;
    std::size_t faces, edges, vertices;
  };
  // Cut at seam and half, the side becomes 2 faces, which with the 2 caps makes 4; 2 straight
  // edges and 2 arcs on each of 2 rings make 6 edges, with 2 vertices on each ring. Cut at the
  // seam alone, there are 1 side and 2 caps, 1 straight edge and 2 rings, and 1 vertex on each
  // ring.
  for (const Case& c : {Case{MND_periodic_split_type_seam_and_half, 4, 6, 4},
                        Case{MND_periodic_split_type_seam, 3, 3, 2}}) {
    SCOPED_TRACE(c.method);
    // A new cylinder for each case, since the one before has already been cut.
    const MX_BODY_t cylinder = CylinderBody();
    const double volume = Volume(cylinder);
    options_.split_periodic_face_method = c.method;
    // Set to the same method as the faces, so that the rings are divided at the same angles as the
    // side.
    options_.split_ring_edge_method = c.method;
    ASSERT_OK(MND_BODY_output_preprocess(cylinder, &options_));
    EXPECT_EQ(Faces(cylinder).size(), c.faces);
    EXPECT_EQ(Edges(cylinder).size(), c.edges);
    EXPECT_EQ(Vertices(cylinder).size(), c.vertices);
    // Cutting adds topology without moving a surface, so the volume is held to 1e-8 here, against
    // 1e-6 where geometry is converted.
    EXPECT_NEAR(Volume(cylinder), volume, 1e-8 * volume);
    EXPECT_THAT(cylinder, ChecksClean());
  }
}

// A sheet of a cylinder from -45 to +45 degrees about the seam.
MX_BODY_t SheetAcrossTheSeam() {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02);
  MX_BODY_t sheet = 0;
  // The box runs low u, low v, high u, high v, so the sheet spans a quarter turn and a height of
  // 0.03. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_EQ(MX_SURF_make_sheet_body(
                cylinder, {-std::numbers::pi / 4, 0.0, std::numbers::pi / 4, 0.03}, &sheet),
            0);
  return sheet;
}

TEST_F(OutputGeometry, MovesTheSeamAwayFromASheetOrCutsItThere) {
  options_.conceal_face_seam = MND_seam_conceal_yes;
  const MX_BODY_t concealed = SheetAcrossTheSeam();
  ASSERT_OK(MND_BODY_output_preprocess(concealed, &options_));
  ASSERT_EQ(Faces(concealed).size(), 1u);
  const MX_FACE_t face = Faces(concealed)[0];
  MX_UVBOX_t surfBox{};
  ASSERT_OK(MX_SURF_ask_uvbox(SurfOf(face), &surfBox));
  const MX_UVBOX_t faceBox = UvBoxOf(face);
  // Both comparisons are strict: the face must lie inside the range of its surface, with the seam
  // touching neither side. A quarter-turn sheet leaves three quarters of the turn free for it.
  EXPECT_GT(faceBox.umin, surfBox.umin);
  EXPECT_LT(faceBox.umax, surfBox.umax);
  EXPECT_THAT(concealed, ChecksClean());

  // The options still ask for concealment from the first half, so it is switched off before the
  // cut is asked for.
  options_.conceal_face_seam = MND_seam_conceal_no;
  options_.split_periodic_face_method = MND_periodic_split_type_seam;
  const MX_BODY_t cut = SheetAcrossTheSeam();
  ASSERT_OK(MND_BODY_output_preprocess(cut, &options_));
  // The seam runs down the middle of the sheet, leaving 45 degrees on each side.
  EXPECT_EQ(Faces(cut).size(), 2u);
  EXPECT_THAT(cut, ChecksClean());
}

// True when the first and the last knot each have a multiplicity of degree + 1, so a cubic needs 4
// at both ends. A curve of another class, or one whose form cannot be read, counts as not clamped.
bool IsClampedBCurve(MX_CURVE_t curve) {
  if (ClassOf(curve) != MX_CLASS_bcurve) return false;
  MX_BCURVE_form_t form{};
  if (MX_BCURVE_ask(curve, &form) != 0) return false;
  // The knot count is tested first, since the indexes 0 and n_knots - 1 are valid and distinct
  // only from two knots on.
  const bool clamped = form.n_knots >= 2 && form.multiplicities[0] == form.degree + 1 &&
                       form.multiplicities[form.n_knots - 1] == form.degree + 1;
  MX_MEMORY_free(form.vertices);
  MX_MEMORY_free(form.multiplicities);
  MX_MEMORY_free(form.knots);
  return clamped;
}

// Applies the same end-knot rule in u and in v, and both must hold. A surface clamped in one
// direction only fails.
bool IsClampedBSurf(MX_SURF_t surf) {
  if (ClassOf(surf) != MX_CLASS_bsurf) return false;
  MX_BSURF_form_t form{};
  if (MX_BSURF_ask(surf, &form) != 0) return false;
  auto clamped = [](int count, const int* multiplicities, int degree) {
    return count >= 2 && multiplicities[0] == degree + 1 && multiplicities[count - 1] == degree + 1;
  };
  // Worked out before the arrays are freed, because it reads both sets of multiplicities.
  const bool result = clamped(form.n_u_knots, form.u_multiplicities, form.u_degree) &&
                      clamped(form.n_v_knots, form.v_multiplicities, form.v_degree);
  MX_MEMORY_free(form.vertices);
  MX_MEMORY_free(form.u_multiplicities);
  MX_MEMORY_free(form.v_multiplicities);
  MX_MEMORY_free(form.u_knots);
  MX_MEMORY_free(form.v_knots);
  return result;
}

TEST_F(OutputGeometry, MakesEverySurfaceAndCurveAClampedBSpline) {
  MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  conversion.surfs_to_bsurfs = MX_LOGICAL_true;
  conversion.curves_to_bcurves = MX_LOGICAL_true;
  MND_GEOM_rep_constraints_o_t constraints = MND_GEOM_rep_constraints_o_defaults;
  constraints.impose_clamping = MX_LOGICAL_true;
  // The options hold only the addresses of these local records, which therefore have to live until
  // the call returns.
  options_.spline_conversion = &conversion;
  options_.representation_constraints = &constraints;
  const MX_BODY_t cylinder = CylinderBody();
  const double volume = Volume(cylinder);
  ASSERT_OK(MND_BODY_output_preprocess(cylinder, &options_));
  for (const MX_FACE_t face : Faces(cylinder)) EXPECT_TRUE(IsClampedBSurf(SurfOf(face))) << face;
  for (const MX_EDGE_t edge : Edges(cylinder)) {
    const MX_CURVE_t curve = CurveOf(edge);
    // An edge may have no curve of its own if its precision is above 5e-9, which marks it as
    // tolerant; otherwise its curve must be a clamped B-curve.
    EXPECT_TRUE(curve == MX_ENTITY_null ? Precision(edge) > 5e-9 : IsClampedBCurve(curve))
        << edge << " class " << (curve ? ClassOf(curve) : 0) << " precision " << Precision(edge);
  }
  EXPECT_NEAR(Volume(cylinder), volume, 1e-6 * volume);
  EXPECT_THAT(cylinder, ChecksClean());
}

// Cut at its seams, the cylinder's faces take curves in parameter space on every fin.
TEST_F(OutputGeometry, GivesTheCutCylinderCurvesInParameterSpace) {
  // No split method is set here, yet 4 faces are expected below: two halves of the side and two
  // caps, as in the seam and half case above.
  options_.ensure_pspace_loops = MX_LOGICAL_true;
  const MX_BODY_t cylinder = CylinderBody();
  const double volume = Volume(cylinder);
  ASSERT_OK(MND_BODY_output_preprocess(cylinder, &options_));
  EXPECT_EQ(Faces(cylinder).size(), 4u);
  for (const MX_EDGE_t edge : Edges(cylinder)) {
    EXPECT_GT(Precision(edge), 5e-9) << edge;
    for (const MX_FIN_t fin : Fins(edge)) {
      // An ASSERT, so that the class of a null curve is never asked for.
      ASSERT_NE(CurveOf(fin), MX_ENTITY_null);
      EXPECT_EQ(ClassOf(CurveOf(fin)), MX_CLASS_spcurve);
    }
  }
  EXPECT_NEAR(Volume(cylinder), volume, 1e-6 * volume);
  EXPECT_THAT(cylinder, ChecksClean());
}

}  // namespace
