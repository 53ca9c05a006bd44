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

int CheckAll(Solids solids) {
  MX_BODY_check_o_t withoutPairs = support::AllChecks();
  withoutPairs.face_pairs = MX_CHECK_face_pairs_off;
  int loaded = 0, clean = 0, cleanWithPairs = 0;
  std::printf("%-32s %5s %7s %7s  %s\n", "solid", "faces", "check s", "full s", "all faults");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) continue;
    ++loaded;
    std::vector<MX_FAULT_record_t> faults;
    const double checking = Timed([&] { faults = support::Faults(*body, withoutPairs); });
    clean += faults.empty();
    const double checkingAll = Timed([&] { faults = support::Faults(*body); });
    cleanWithPairs += faults.empty();
    std::printf("%-32s %5zu %7.3f %7.3f %s\n", solid.name.c_str(), support::Faces(*body).size(),
                checking, checkingAll, Summary(faults).c_str());
  }
  std::printf("with the face-face check too: %d\n", cleanWithPairs);
  std::printf("clean: %d of %zu\n", clean, solids.size());
  return loaded == std::ssize(solids) ? 0 : 1;
}

const Command kCheck("check", "runs the body check, without and with the face-face check",
                     CheckAll);

}  // namespace
}  // namespace corpus
