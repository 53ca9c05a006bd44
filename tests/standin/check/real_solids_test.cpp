// Real solids have the tangencies, slivers and rippling splines that builders lack.
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>

#include "support/checks.h"
#include "support/corpus/solids.h"
#include "support/corpus/spline_shape.h"

namespace support {
namespace {

using RealSolids = KernelTest;

TEST_F(RealSolids, HaveNoFaultsButTheTwoThatAreKnownToBeReal) {
  const std::vector<CorpusSolid> solids = ReadSolids(DefaultCorpusFiles());
  ASSERT_FALSE(solids.empty());
  std::map<std::string, std::vector<MX_FAULT_t>> found;
  for (const CorpusSolid& solid : solids) {
    const std::vector<MX_FAULT_t> tokens = FaultTokens(Load(solid));
    if (!tokens.empty()) found[solid.name] = tokens;
  }
  const decltype(found) known = {
      {"CrankArm/2", {MX_FAULT_not_g1}},         // creases of 1e-4 radians
      {"Top/1", {MX_FAULT_self_intersection}}};  // two three-sided patches fold over at their tips
  EXPECT_EQ(found, known);
}

// Open CASCADE's own conversion joins the curves of edges on their faces from pieces whose
// tangents part, by up to a hundredth of a radian, where the curves that it converts are smooth.
TEST_F(RealSolids, KeepTheFinCurvesOfTheirEdgesSmoothInOpenCascadesSplineForm) {
  std::vector<std::string> files;
  for (const std::string& file : DefaultCorpusFiles()) {
    if (file.ends_with("/Ball.brep") || file.ends_with("/Motor-c.brep")) files.push_back(file);
  }
  ASSERT_EQ(files.size(), 2u);
  MX_BODY_check_o_t options = AllChecks();
  options.face_pairs = MX_CHECK_face_pairs_off;
  std::map<std::string, int> creasedFins;
  for (const CorpusSolid& solid : ReadSolids(files)) {
    const CorpusSolid splined{solid.name,
                              std::make_shared<const TopoDS_Shape>(AsSplines(*solid.shape))};
    for (const MX_FAULT_record_t& fault : Faults(Load(splined), options)) {
      if (fault.token == MX_FAULT_not_g1 && fault.second != MX_ENTITY_null) {
        ++creasedFins[solid.name];
      }
    }
  }
  EXPECT_THAT(creasedFins, ::testing::IsEmpty());
}

// How far the farthest crossing of the curves of two edges on the face lies beyond the tolerance of
// the nearest vertex of the two: at most 0 where they meet only at their vertices.
double CrossingBeyondTheVertices(const TopoDS_Face& face) {
  std::vector<TopoDS_Edge> edges;
  for (TopExp_Explorer edge(face, TopAbs_EDGE); edge.More(); edge.Next()) {
    edges.push_back(TopoDS::Edge(edge.Current()));
  }
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  const auto onFace = [&](const TopoDS_Edge& edge) -> Handle(Geom2d_Curve) {
    double low = 0, high = 0;
    const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, low, high);
    return curve.IsNull() ? curve : new Geom2d_TrimmedCurve(curve, low, high);
  };
  double beyond = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const Handle(Geom2d_Curve) one = onFace(edges[i]), other = onFace(edges[j]);
      if (one.IsNull() || other.IsNull()) continue;
      const Geom2dAPI_InterCurveCurve crossings(one, other, 1e-12);
      for (int k = 1; k <= crossings.NbPoints(); ++k) {
        const gp_Pnt at = surface->Value(crossings.Point(k).X(), crossings.Point(k).Y());
        double nearest = std::numeric_limits<double>::infinity();
        for (const TopoDS_Edge& edge : {edges[i], edges[j]}) {
          for (TopExp_Explorer vertex(edge, TopAbs_VERTEX); vertex.More(); vertex.Next()) {
            const TopoDS_Vertex& end = TopoDS::Vertex(vertex.Current());
            nearest =
                std::min(nearest, at.Distance(BRep_Tool::Pnt(end)) - BRep_Tool::Tolerance(end));
          }
        }
        beyond = std::max(beyond, nearest);
      }
    }
  }
  return beyond;
}

// In the spline form the check without face pairs, as it is timed, and Open CASCADE's analyzer pass
// and fail the same solids, but two. Only the check fails CrankArm/2, whose surfaces and curves
// turn at knots of full multiplicity in the file already, which the analyzer does not test. Only
// the analyzer fails Top/1, as it does the file, on a face whose boundary it finds crossing itself,
// though the curves of its edges on the face meet only within the tolerances of their vertices (the
// check with all its geometry finds Top/1's surfaces that cross themselves). The conversion alone
// leaves the analyzer two more faults of its own making: the curve of a thread on bottle/1's neck
// that runs past the seam of a spline of one period, no longer periodic, and on MODERN_Sink_1/1 an
// arc whose range and curve on a face stop short of its vertex.
TEST_F(RealSolids, PassOrFailInOpenCascadesSplineFormAsItsAnalyzerHasItButWhereItsTestsDiffer) {
  MX_BODY_check_o_t options = AllChecks();
  options.geometry = MX_CHECK_geometry_basic;
  options.face_pairs = MX_CHECK_face_pairs_off;
  std::map<std::string, bool> passedByTheCheckAlone;
  for (const CorpusSolid& solid : ReadSolids(DefaultCorpusFiles())) {
    const CorpusSolid splined{solid.name,
                              std::make_shared<const TopoDS_Shape>(AsSplines(*solid.shape))};
    const bool analyzerPasses = BRepCheck_Analyzer(*splined.shape).IsValid();
    const bool checkPasses = Faults(Load(splined), options).empty();
    if (analyzerPasses == checkPasses) continue;
    passedByTheCheckAlone[solid.name] = checkPasses;
    if (!checkPasses) continue;
    EXPECT_FALSE(BRepCheck_Analyzer(*solid.shape).IsValid()) << solid.name;
    int failedFaces = 0;
    for (TopExp_Explorer face(*splined.shape, TopAbs_FACE); face.More(); face.Next()) {
      if (BRepCheck_Analyzer(face.Current()).IsValid()) continue;
      ++failedFaces;
      EXPECT_LE(CrossingBeyondTheVertices(TopoDS::Face(face.Current())), 0) << solid.name;
    }
    EXPECT_GT(failedFaces, 0) << solid.name;
  }
  const decltype(passedByTheCheckAlone) known = {{"CrankArm/2", false}, {"Top/1", true}};
  EXPECT_EQ(passedByTheCheckAlone, known);
}

}  // namespace
}  // namespace support
