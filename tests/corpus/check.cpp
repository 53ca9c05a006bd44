// What the body check finds in each solid.
#include <cstdio>
#include <map>

#include "corpus/command.h"
#include "support/checks.h"
#include "support/queries.h"

namespace corpus {
namespace {

// "13805 x2 13823 x1"
std::string Summary(const std::vector<MX_FAULT_record_t>& faults) {
  std::map<MX_FAULT_t, int> counts;
  for (const MX_FAULT_record_t& fault : faults) ++counts[fault.token];
  std::string summary;
  for (const auto& [token, count] : counts) {
    summary += " " + std::to_string(token) + " x" + std::to_string(count);
  }
  return faults.empty() ? " clean" : summary;
}

// The faults are the files' own: the loader repairs nothing.
constexpr KnownMiss kKnownMisses[] = {
    {"CrankArm/2", "some of its splines are creased inside"},
    // Shrunk, the crossing becomes too small for the check, whose tests of one are in metres
    // (sheets 1e-7 m from one place are taken for one sheet): it finds both crossings at a tenth
    // of the solid's size, one at a hundredth and none at three thousandths.
    {"Top/1", "one of its surfaces crosses itself", 0.01},
    {"Pump_Nut/1",
     "at a thousandth of its size, the vertex precisions that the loader gives (2e-8 m at least) "
     "reach across the edge whose vertices sewing finds touching",
     0, 0.001},
    // A side of a B-surface is a pole only if each of its vertices lies within the resolution of
    // its first, as for a kernel whose resolution is in metres; a side that is no pole is nearly
    // collapsed, a degeneracy, below 1e-5 m and a thousandth of the surface's width. Faces are
    // counted from 0 in the file's order; the side is v = 0, the box that MX_SURF_find_degens
    // gives. The spreads, as loaded (the file's millimetres read as 1e-3 m), set the scales where
    // each side stops being a pole: 1e-8 m over 1.13e-9 m is 8.8, and the check finds two sides
    // from 8.9 times, four from 259, five from 351 and six from 378. At 100 times the two sides'
    // control polygons are 1.24e-7 m long, their surfaces 0.163 m wide.
    {"Bottom/1",
     "from 100 times its size, the check finds nearly collapsed sides, not poles, on the "
     "B-surfaces of faces 245 and 250 (from 1000 times also 22, 24, 115 and 116): the file's own "
     "vertices on each of those sides lie up to 1.13e-9 m from the first (2.7e-11 to 3.9e-11 m), "
     "within the resolution of 1e-8 m that makes a pole, and so up to 1.13e-7 m at 100 times and "
     "1.13e-6 m at 1000",
     100},
};

int CheckAll(Solids solids) {
  MX_BODY_check_o_t withoutPairs = support::AllChecks();
  withoutPairs.face_pairs = MX_CHECK_face_pairs_off;
  int clean = 0, cleanWithPairs = 0;
  std::vector<std::string> missed;
  std::printf("%-32s %5s %7s %7s  %s\n", "solid", "faces", "check s", "full s", "all faults");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) {
      missed.push_back(solid.name);
      continue;
    }
    std::vector<MX_FAULT_record_t> faults;
    const double checking = Timed([&] { faults = support::Faults(*body, withoutPairs); });
    const bool cleanWithoutPairs = faults.empty();
    const double checkingAll = Timed([&] { faults = support::Faults(*body); });
    clean += cleanWithoutPairs;
    cleanWithPairs += faults.empty();
    if (!cleanWithoutPairs || !faults.empty()) missed.push_back(solid.name);
    std::printf("%-32s %5zu %7.3f %7.3f %s\n", solid.name.c_str(), support::Faces(*body).size(),
                checking, checkingAll, Summary(faults).c_str());
  }
  std::printf("with the face-face check too: %d\n", cleanWithPairs);
  std::printf("clean: %d of %zu\n", clean, solids.size());
  return Verdict(solids, missed, kKnownMisses);
}

const Command kCheck("check", "runs the body check, without and with the face-face check",
                     CheckAll);

}  // namespace
}  // namespace corpus
