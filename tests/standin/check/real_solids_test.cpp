// Real solids have the tangencies, slivers and rippling splines that builders lack.
#include <map>

#include "support/checks.h"
#include "support/corpus/solids.h"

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

}  // namespace
}  // namespace support
