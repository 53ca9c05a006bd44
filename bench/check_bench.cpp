// The body check against Open CASCADE's two checkers, its growth with size, and the model's weight.
#include <malloc.h>

#include <BRepAlgoAPI_Check.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <TopoDS_Shape.hxx>

#include "figure.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/corpus/solids.h"
#include "support/corpus/spline_shape.h"

namespace {

using Bodies = std::vector<MX_BODY_t>;

// Each run gets new bodies in a new session, so that it finds nothing cached.
double SecondsToCheck(const std::function<Bodies()>& make, const MX_BODY_check_o_t& options) {
  Bodies bodies;
  return bench::SecondsInNewSessions([&] { bodies = make(); },
                                     [&] {
                                       for (const MX_BODY_t body : bodies)
                                         support::Faults(body, options);
                                     });
}

// The solids of the corpus, or the same with every face on a B-surface and every edge on a B-curve.
std::vector<support::CorpusSolid> CorpusSolids(bool asSplines) {
  std::vector<support::CorpusSolid> solids = support::ReadSolids(support::DefaultCorpusFiles());
  if (!asSplines) return solids;
  for (support::CorpusSolid& solid : solids) {
    solid.shape = std::make_shared<const TopoDS_Shape>(support::AsSplines(*solid.shape));
  }
  return solids;
}

double AgainstReference(const MX_BODY_check_o_t& options, void (*reference)(const TopoDS_Shape&),
                        bool asSplines = false) {
  const auto solids = CorpusSolids(asSplines);
  const auto load = [&] {
    Bodies bodies;
    for (const support::CorpusSolid& solid : solids) bodies.push_back(support::Load(solid));
    return bodies;
  };
  return SecondsToCheck(load, options) / bench::Seconds([&] {
           for (const support::CorpusSolid& solid : solids) reference(*solid.shape);
         });
}

MX_BODY_check_o_t QuickCheck() {
  MX_BODY_check_o_t options = support::AllChecks();
  options.geometry = MX_CHECK_geometry_basic;
  options.face_pairs = MX_CHECK_face_pairs_off;
  return options;
}

void Analyze(const TopoDS_Shape& shape) { BRepCheck_Analyzer(shape).IsValid(); }

const bench::Figure kQuick("body check without clashes, against BRepCheck_Analyzer",
                           bench::AtMost(1),
                           [] { return AgainstReference(QuickCheck(), Analyze); });

// On the spline form the two give every solid the same verdict but two. Only the check fails
// CrankArm/2: its surfaces turn by 3e-5 rad across knot lines and its curves by 1e-4 rad at knots,
// in the file as in the spline form, and the analyzer does not test creases (the agree job measures
// them afresh). Only the analyzer fails Top/1, as it does the file, on a plane whose boundary it
// finds crossing itself, though the curves of its edges on the plane meet only within 2e-8 mm of
// their vertices, whose tolerances are at least 1e-7 mm; the check with all its geometry fails
// Top/1 on its surfaces that cross themselves, which the analyzer does not test either.
const bench::Figure kQuickOnSplines(
    "body check without clashes, on splines, against BRepCheck_Analyzer", bench::AtMost(1),
    [] { return AgainstReference(QuickCheck(), Analyze, true); });

const bench::Figure kFull("body check in full, against BRepAlgoAPI_Check", bench::AtMost(0.5), [] {
  return AgainstReference(support::AllChecks(),
                          [](const TopoDS_Shape& shape) { BRepAlgoAPI_Check(shape).IsValid(); });
});

double SecondsToCheckPlate(int faceCount) {
  constexpr int kBlockFaces = 6;
  return SecondsToCheck([&] { return Bodies{support::DrilledPlate(faceCount - kBlockFaces)}; },
                        support::AllChecks());
}

const bench::Figure kScaling("body check, 10 times the faces", bench::AtMost(13),
                             [] { return SecondsToCheckPlate(2000) / SecondsToCheckPlate(200); });

double HeapBytes() {
  const auto heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// The model alone, without what measuring or checking it leaves in the caches.
const bench::Figure kWeight("memory of an analytic face, against 1 KB", bench::AtMost(4), [] {
  constexpr int kBlocks = 1000;
  MX_STANDIN_start();
  const double before = HeapBytes();
  std::size_t faceCount = 0;
  for (int i = 0; i < kBlocks; ++i) faceCount += support::Faces(support::FilletedBlock()).size();
  const double bytes = HeapBytes() - before;
  MX_STANDIN_stop();
  return bytes / 1024 / static_cast<double>(faceCount);
});

}  // namespace
