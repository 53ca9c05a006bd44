// What MND_BODY_inspect finds in each solid, with its default options.
#include <cstdio>
#include <map>
#include <string>

#include <mendrix/inspect.h>
#include <vormel/memory.h>

#include "corpus/command.h"
#include "support/queries.h"

namespace corpus {
namespace {

// "50925 x2 50933 x1"
std::string Summary(int count, const MND_inspect_fault_t* faults) {
  // An ordered map merges equal states and lists them in ascending order, whatever order the
  // faults come in: states 50933, 50925, 50925 give " 50925 x2 50933 x1", with a leading space.
  std::map<MND_inspect_state_t, int> counts;
  for (int i = 0; i < count; ++i) ++counts[faults[i].state];
  std::string summary;
  for (const auto& [state, times] : counts) {
    summary += " " + std::to_string(state) + " x" + std::to_string(times);
  }
  return count == 0 ? " none" : summary;
}

int InspectAll(Solids solids) {
  const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  int inspected = 0;
  std::vector<std::string> missed;
  std::printf("%-32s %5s %9s  %s\n", "solid", "faces", "inspect s", "faults");
  for (const support::CorpusSolid& solid : solids) {
    // A solid that does not load gets its line from TryLoad, so it is only noted as missed here
    // and has no row in the table.
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) {
      missed.push_back(solid.name);
      continue;
    }
    int count = 0;
    MND_inspect_fault_t* faults = nullptr;
    MND_ERROR_t code = MND_ERROR_no_errors;
    const double seconds =
        Timed([&] { code = MND_BODY_inspect(*body, &options, &count, &faults); });
    if (code == MND_ERROR_no_errors) {
      ++inspected;
    } else {
      // Only a failed call counts as a miss. Faults found in a solid are printed but leave the
      // verdict alone.
      missed.push_back(solid.name);
    }
    const std::string outcome =
        code == MND_ERROR_no_errors ? Summary(count, faults) : " error " + std::to_string(code);
    std::printf("%-32s %5zu %9.3f %s\n", solid.name.c_str(), support::Faces(*body).size(), seconds,
                outcome.c_str());
    // The fault array is released only after Summary has read it into outcome.
    if (faults != nullptr) MX_MEMORY_free(faults);
  }
  std::printf("inspected: %d of %zu\n", inspected, solids.size());
  // No known misses are passed, so a single missed solid makes the job return a failing status.
  return Verdict(solids, missed, {});
}

const Command kInspect("inspect", "runs MND_BODY_inspect with its default options", InspectAll);

}  // namespace
}  // namespace corpus
