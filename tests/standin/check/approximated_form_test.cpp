// The approximated spline form in which simplification is measured on real solids: cubic
// polynomial splines within a bound of the analytic geometry, on a body that still checks clean.
#include <optional>

#include <vormel/copy.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/corpus/spline_form.h"
#include "support/geometry.h"

namespace support {
namespace {

using ApproximatedForm = KernelTest;

struct RoundCase {
  const char* name;
  MX_BODY_t (*make)();
  MX_CLASS_t surfClass;
};

const RoundCase kRoundCases[] = {
    {"cylinder", [] { return CylinderBody(); }, MX_CLASS_cyl},
    {"cone", [] { return ConeBody(0.02, 0.01); }, MX_CLASS_cone},
    {"torus", [] { return TorusBody(); }, MX_CLASS_torus},
};

TEST_F(ApproximatedForm, PutsPolynomialCubicSurfacesWithinTheBound) {
  for (const RoundCase& round : kRoundCases) {
    SCOPED_TRACE(round.name);
    const MX_FACE_t face = FacesOfClass(round.make(), round.surfClass).front();
    const MX_SURF_t old = Get(MX_ENTITY_copy, SurfOf(face));
    const std::vector<MX_VECTOR_t> samples = SamplesOn(face);
    ASSERT_GT(samples.size(), 20u);
    const std::optional<double> deviation = ApproximateSurface(face, samples);
    ASSERT_TRUE(deviation);
    // No polynomial holds a circle exactly, so a deviation of nothing would be a measure that
    // does not look.
    EXPECT_GT(*deviation, 1e-12);
    EXPECT_LE(*deviation, kApproximation);
    // Over the whole new surface, overhang included, and not only at the samples.
    EXPECT_LE(GreatestGap(SurfOf(face), old), kApproximation);
    const BSurfData data = BSurfDataOf(SurfOf(face));
    EXPECT_EQ(data.uDegree, 3);
    EXPECT_EQ(data.vDegree, 3);
    EXPECT_TRUE(data.weights.empty());
  }
}

TEST_F(ApproximatedForm, LeavesTheBodyCleanWithEveryCurveACubicSpline) {
  for (const RoundCase& round : kRoundCases) {
    SCOPED_TRACE(round.name);
    const MX_BODY_t body = round.make();
    const SplinedBody splined = GiveAnalyticFacesSplines(body, SplineForm::kApproximated);
    EXPECT_EQ(splined.faces.size(), Faces(body).size());
    EXPECT_LE(splined.surfaceDeviation, kApproximation);
    EXPECT_LE(splined.curveDeviation, kApproximation);
    // The approximated faces leave the exact edges that they bound, which are made tolerant; the
    // torus has none.
    EXPECT_EQ(splined.tolerantEdges > 0, !Edges(body).empty());
    EXPECT_THAT(Faults(body, WithoutFacePairs()), testing::IsEmpty());
    for (const MX_FACE_t face : Faces(body)) EXPECT_EQ(ClassOf(SurfOf(face)), MX_CLASS_bsurf);
  }
}

}  // namespace
}  // namespace support
