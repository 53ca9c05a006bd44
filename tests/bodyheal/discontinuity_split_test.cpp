// Splitting edges where their fins' SP-curves are not smooth.
#include <array>

#include <gmock/gmock.h>

#include <vormel/geom.h>
#include <vormel/surface.h>

#include "bodyheal/edge_fix_fixture.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "support/builders.h"
#include "support/checks.h"

namespace mendrix {
namespace {

using namespace support;
using DiscontinuitySplit = EdgeFixTest;

MX_UV_t Lerp(const MX_UV_t& a, const MX_UV_t& b, double t) {
  return {a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
}

// The sheet's first edge made tolerant, with the curve of its first fin kinked at the given
// fractions of the way along it.
struct KinkedFin {
  // `params` holds one knot for each point, both ends included, so it needs two more values than
  // `kinks`: two kinks go with four parameters.
  KinkedFin(const std::vector<double>& kinks, const std::vector<double>& params) {
    sheet = RectangleSheet();
    edge = Edges(sheet)[0];
    MakeTolerant(edge, 1e-6);
    fin = Fins(edge)[0];
    const MX_SURF_t surf = SurfOf(FaceOf(fin));
    const auto ends = EndsOf(fin);
    // The fin's ends are taken into the surface's parameters, so that the new curve still starts
    // and stops at the fin's vertices.
    const MX_UV_t start = Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(ends[0]));
    const MX_UV_t end = Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(ends[1]));
    std::vector<MX_UV_t> points{start};
    // The points all lie on one straight line in parameter space, so only the speed jumps at a
    // kink, not the direction. Kinks {0.4, 0.7} at knots {0, 0.2, 0.9, 1} give speeds of 2, about
    // 0.43 and 3 times the whole step.
    for (const double kink : kinks) points.push_back(Lerp(start, end, kink));
    points.push_back(end);
    const MX_CURVE_t curve = PolylineSPCurve(surf, points, params);
    // An EXPECT, since ASSERT macros cannot return from a constructor.
    EXPECT_EQ(ReplaceFinCurve(fin, curve, {params.front(), params.back()}), MX_ERROR_none);
  }
  MX_BODY_t sheet;
  MX_EDGE_t edge;
  MX_FIN_t fin;
};

TEST_F(DiscontinuitySplit, AFinIsSplitAtEachDiscontinuityInside) {
  const KinkedFin kinked({0.4, 0.7}, {0.0, 0.2, 0.9, 1.0});
  const std::size_t before = Edges(kinked.sheet).size();
  // C1 has to be asked for: the curve keeps its direction at the kinks, so it is G1 there.
  EXPECT_EQ(Remover(kinked.edge).SplitAtCurveDiscontinuities(kinked.fin, MX_CONTINUITY_c1),
            kFixDone);
  EXPECT_EQ(Edges(kinked.sheet).size(), before + 2);
  EXPECT_THAT(kinked.sheet, ChecksClean());
}

TEST_F(DiscontinuitySplit, TheOlderSplitGivesTheSamePieces) {
  UseBehaviour(Release(34, 0, 0));
  const KinkedFin kinked({0.5}, {0.0, 0.3, 1.0});
  const std::size_t before = Edges(kinked.sheet).size();
  // The remover gets the same release that the test has switched to.
  EXPECT_EQ(Remover(kinked.edge, {}, Release(34, 0, 0))
                .SplitAtCurveDiscontinuitiesLegacy(kinked.fin, MX_CONTINUITY_c1),
            kFixDone);
  EXPECT_EQ(Edges(kinked.sheet).size(), before + 1);
  EXPECT_THAT(kinked.sheet, ChecksClean());
}

TEST_F(DiscontinuitySplit, ADiscontinuityWithinAVertexIsLeftOutsideTheFin) {
  // 5e-7 from the end, inside the end vertex's precision of 1e-6.
  const KinkedFin kinked({1 - 5e-6}, {0.0, 0.5, 1.0});
  const std::size_t before = Edges(kinked.sheet).size();
  // The result is the same as for a real split, so the edge count has to tell them apart.
  EXPECT_EQ(Remover(kinked.edge).SplitAtCurveDiscontinuities(kinked.fin, MX_CONTINUITY_c1),
            kFixDone);
  EXPECT_EQ(Edges(kinked.sheet).size(), before);
  EXPECT_THAT(kinked.sheet, ChecksClean());
}

TEST_F(DiscontinuitySplit, ACurveWithoutDiscontinuitiesIsLeftAlone) {
  const KinkedFin smooth({}, {0.0, 1.0});
  // Taken after the fin is set up, which itself changes the model.
  const auto before = Digest();
  EXPECT_EQ(Remover(smooth.edge).SplitAtCurveDiscontinuities(smooth.fin, MX_CONTINUITY_c1),
            kFixNotTried);
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
