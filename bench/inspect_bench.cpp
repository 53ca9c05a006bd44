// The growth with size of inspection and of the fidelity check.
#include <functional>
#include <vector>

#include <mendrix/fidelity.h>
#include <mendrix/inspect.h>
#include <vormel/memory.h>
#include <vormel/standin.h>

#include "figure.h"
#include "support/builders.h"

namespace {

constexpr int kBlockFaces = 6;

// Each repetition gets a new plate in a new session, so that it finds nothing cached. `prepare`
// readies the plate, untimed; `work` is timed.
double SecondsOnPlate(int faceCount, const std::function<void(MX_BODY_t)>& prepare,
                      const std::function<void(MX_BODY_t)>& work) {
  MX_BODY_t plate = 0;
  MX_STANDIN_start();
  const double seconds = bench::Seconds(
      [&] {
        MX_STANDIN_stop();
        MX_STANDIN_start();
        plate = support::DrilledPlate(faceCount - kBlockFaces);
        prepare(plate);
      },
      [&] { work(plate); });
  MX_STANDIN_stop();
  return seconds;
}

void Inspect(MX_BODY_t body) {
  const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  int count = 0;
  MND_inspect_fault_t* faults = nullptr;
  MND_BODY_inspect(body, &options, &count, &faults);
  if (faults != nullptr) MX_MEMORY_free(faults);
}

double SecondsToInspect(int faceCount) {
  return SecondsOnPlate(
      faceCount, [](MX_BODY_t) {}, Inspect);
}

const bench::Figure kInspection("inspection, 10 times the faces", bench::AtMost(13),
                                [] { return SecondsToInspect(2000) / SecondsToInspect(200); });

}  // namespace
