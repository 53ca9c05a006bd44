// The growth with size of inspection and of the fidelity check.
#include <functional>
#include <vector>

#include <mendrix/fidelity.h>
#include <mendrix/inspect.h>
#include <vormel/memory.h>

#include "figure.h"
#include "support/builders.h"
#include "support/queries.h"

namespace {

constexpr int kBlockFaces = 6;

// Each repetition gets a new plate in a new session, so that it finds nothing cached. `prepare`
// readies the plate, untimed; `work` is timed.
double SecondsOnPlate(int faceCount, const std::function<void(MX_BODY_t)>& prepare,
                      const std::function<void(MX_BODY_t)>& work) {
  MX_BODY_t plate = 0;
  return bench::SecondsInNewSessions(
      [&] {
        plate = support::DrilledPlate(faceCount - kBlockFaces);
        prepare(plate);
      },
      [&] { work(plate); });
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

// Each face carries the positions of up to five of its vertices as test points, for an
// application entity of its own.
void AttachVertexPositions(MX_BODY_t body) {
  constexpr std::size_t kPointsPerFace = 5;
  int entity = 0;
  for (const MX_FACE_t face : support::Faces(body)) {
    std::vector<MX_VECTOR_t> points;
    for (const MX_VERTEX_t vertex : support::Vertices(face)) {
      if (points.size() < kPointsPerFace) points.push_back(support::Position(vertex));
    }
    MND_TOPOL_attach_fidelity_info(face, ++entity, static_cast<int>(points.size()), points.data());
  }
}

void CheckFidelity(MX_BODY_t body) {
  MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults;
  options.find_infidelity = MND_BODY_find_infidelity_all;
  int count = 0;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  MND_BODY_check_fidelity(body, &options, &count, &infidelities);
  if (infidelities != nullptr) MX_MEMORY_free(infidelities);
}

double SecondsToCheckFidelity(int faceCount) {
  return SecondsOnPlate(faceCount, AttachVertexPositions, CheckFidelity);
}

const bench::Figure kFidelity("fidelity check, 10 times the faces", bench::AtMost(13), [] {
  return SecondsToCheckFidelity(2000) / SecondsToCheckFidelity(200);
});

}  // namespace
