// Real solids have the tangencies, slivers and rippling splines that builders lack.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <BRepCheck_Analyzer.hxx>
#include <TopoDS_Shape.hxx>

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

// In the spline form the check without face pairs, as it is timed, and Open CASCADE's analyzer pass
// and fail the same solids, but CrankArm/2, whose surfaces and curves turn at knots of full
// multiplicity in the file already, which the analyzer does not test. The conversion alone leaves
// the analyzer two faults of its own making: the curve of a thread on bottle/1's neck that runs
// past the seam of a spline of one period, no longer periodic, and on MODERN_Sink_1/1 an arc whose
// range and curve on a face stop short of its vertex.
TEST_F(RealSolids, PassOrFailInOpenCascadesSplineFormAsItsAnalyzerHasItButWhereCreased) {
  MX_BODY_check_o_t options = AllChecks();
  options.geometry = MX_CHECK_geometry_basic;
  options.face_pairs = MX_CHECK_face_pairs_off;
  std::map<std::string, bool> passedByTheCheckAlone;
  for (const CorpusSolid& solid : ReadSolids(DefaultCorpusFiles())) {
    const CorpusSolid splined{solid.name,
                              std::make_shared<const TopoDS_Shape>(AsSplines(*solid.shape))};
    const bool analyzerPasses = BRepCheck_Analyzer(*splined.shape).IsValid();
    const bool checkPasses = Faults(Load(splined), options).empty();
    if (analyzerPasses != checkPasses) passedByTheCheckAlone[solid.name] = checkPasses;
  }
  const decltype(passedByTheCheckAlone) known = {{"CrankArm/2", false}};
  EXPECT_EQ(passedByTheCheckAlone, known);
}

}  // namespace
}  // namespace support
