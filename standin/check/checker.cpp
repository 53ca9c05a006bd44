// The order of the tests, and which of them an earlier fault makes pointless.
#include "check/checker.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "check/geometry_check.h"
#include "check/stages.h"
#include "model/geom.h"
#include "topology/category.h"
#include "topology/distinct.h"

namespace standin {
namespace {

constexpr double kLeastMixedEdgePrecision = 5e-8;

// Where the curve is looked for depends on the edge. An exact edge needs its own curve. A tolerant
// wire edge may have its own or a nominal one. Any other tolerant edge needs a curve on each fin,
// so a single bare fin is enough to make it lack one.
bool LacksCurve(Edge edge) {
  if (!edge.IsTolerant()) return !edge.Data().own.curve;
  if (edge.IsWire()) return !edge.Data().own.curve && !edge.Data().nominal.curve;
  return std::ranges::any_of(edge.Fins(), [](Fin fin) { return !fin.Data().own.curve; });
}

// The pairs whose boxes meet, each with the lower tag first, in the order of their tags.
std::vector<std::pair<const TrimmedSurface*, const TrimmedSurface*>> NearPairs(
    std::vector<const TrimmedSurface*> faces) {
  // Sorting first makes index order the same as tag order, which the pairs below rely on.
  std::ranges::sort(faces, {}, &TrimmedSurface::FaceTag);
  std::vector<Box> boxes;
  // Grown so that faces whose boxes are apart by no more than the resolution still form a pair.
  for (const TrimmedSurface* face : faces) boxes.push_back(face->Bounds().Grown(kLengthResolution));
  const BoxTree tree(boxes);

  std::vector<std::pair<const TrimmedSurface*, const TrimmedSurface*>> pairs;
  for (int index = 0; index < std::ssize(faces); ++index) {
    std::vector<int> later;
    tree.ForEachOverlap(boxes[index], [&](int other) {
      // Leaves out the face itself and the mirrored pair: faces 2 and 5 are noted when index is 2,
      // not again when it is 5.
      if (other > index) later.push_back(other);
    });
    std::ranges::sort(later);
    for (const int other : later) pairs.emplace_back(faces[index], faces[other]);
  }
  return pairs;
}

// Each face has a shell on its back and one on its front, so all four combinations are compared.
bool ShareShell(Face a, Face b) {
  return a.BackShell() == b.BackShell() || a.BackShell() == b.FrontShell() ||
         a.FrontShell() == b.BackShell() || a.FrontShell() == b.FrontShell();
}

// A refused search becomes a fault that names both faces, so that one difficult pair does not end
// the whole check.
Faults ClashesOrFailure(const TrimmedSurface& first, const TrimmedSurface& second) {
  try {
    return FindClashes(first, second);
  } catch (const Refusal&) {
    return {{MX_FAULT_check_failed, first.FaceTag(), second.FaceTag()}};
  }
}

// The face's edges and vertices as Face::Edges() and Face::Vertices() list them, from one walk
// round its loops: a face is checked again after every edit near it.
std::pair<std::vector<Edge>, std::vector<Vertex>> BoundaryOf(Face face) {
  constexpr std::size_t kUsualFins = 16;
  Distinct<Edge> edges;
  Distinct<Vertex> vertices;
  edges.Reserve(kUsualFins);
  vertices.Reserve(kUsualFins);
  for (const Tag tag : LoopsOfFace::Of(face)) {
    const Loop loop(tag);
    const bool isIsolated = loop.IsIsolated();
    if (isIsolated) vertices.Add(loop.IsolatedVertex());
    loop.ForEachFin([&](Fin fin) {
      edges.Add(fin.Edge());
      // The fins of a loop form a closed ring, so their starts alone give all its vertices.
      if (!isIsolated) vertices.Add(fin.Start());
    });
  }
  return {edges.Take(), vertices.Take()};
}

// One check of some faces, edges and vertices, which must include the boundaries of each other.
class Examination {
 public:
  // Options and fault list are held by reference and must outlive the examination.
  Examination(std::vector<Face> faces, std::vector<Edge> edges, std::vector<Vertex> vertices,
              const CheckOptions& options, FaultList& faults)
      : faces_(std::move(faces)),
        edges_(std::move(edges)),
        vertices_(std::move(vertices)),
        options_(options),
        faults_(faults) {}

  // The order matters. Missing and corrupt geometry is found first and whatever depends on it
  // dropped, so that later tests have something to measure. Mesh faults come before edge fit,
  // which skips bad meshes, and the fit tests come before loops, whose results are then used for
  // shells and face pairs.
  void CheckEachEntity() {
    FindMissingGeometry();
    if (options_.geometry != MX_CHECK_geometry_off) CheckCurvesAndSurfaces();
    DropWhatCannotBeMeasured();
    // Sized only after the dropping, since entries match faces_ by index. Nothing may be removed
    // from faces_ from here on.
    trimmed_.assign(faces_.size(), nullptr);
    if (options_.meshes) badMeshes_.AddAll(TestFaces(CheckMesh));
    if (options_.continuity) {
      TestFaces([](const TrimmedSurface& face, FaultList& to) { CheckContinuity(face, to); });
      TestEdges([](Edge edge, FaultList& to) { CheckContinuity(edge, to); });
    }
    if (options_.edgeFit) CheckFitOfEdges();
    if (options_.faceFit) misshapen_.AddAll(TestFaces(CheckFaceFit));
    if (options_.boundary) TestFaces(CheckBoundary);
    CheckCornersAndLoops();
  }

  // After CheckEachEntity.
  void CheckAsBody(Body body, bool hasSoundStructure) {
    if (options_.shells && hasSoundStructure && !faults_.IsFull()) {
      const bool shellsClash = FindShellClashes(body);
      // The flag tells CheckShells whether the geometry can be relied on: no clash, nothing
      // unusable and no bad loops. The shells are checked either way.
      CheckShells(body, !shellsClash && unusable_.empty() && !hasBadLoops_, faults_);
    }
    if (!options_.facePairs || faults_.IsFull()) return;
    for (const auto& [first, second] : NearPairs(WellShapedFaces())) {
      for (const MX_FAULT_record_t& fault : ClashesOrFailure(*first, *second)) faults_.Add(fault);
      if (faults_.IsFull()) return;
    }
  }

 private:
  void FindMissingGeometry() {
    const auto note = [&](Tag topology, bool isMissing) {
      if (!isMissing) return;
      faults_.Add(MX_FAULT_missing_geometry, topology);
      unusable_.insert(topology);
    };
    for (Face face : faces_) note(face, !face.SurfaceTag());
    for (Edge edge : edges_) note(edge, LacksCurve(edge));
    for (Vertex vertex : vertices_) note(vertex, !vertex.PointTag());
  }

  // Geometry may be shared, so each piece is checked once and its verdict remembered. If two faces
  // lie on one corrupt surface, its faults are listed once but both faces become unusable.
  void CheckCurvesAndSurfaces() {
    std::unordered_map<Tag, bool> isCorrupt;
    const auto check = [&](Tag geometry, Tag user) {
      if (!geometry || faults_.IsFull()) return;
      const auto [known, isNew] = isCorrupt.try_emplace(geometry, false);
      if (isNew) known->second = ReportGeometry(geometry);
      if (known->second) unusable_.insert(user);
    };
    for (Face face : faces_) check(face.SurfaceTag(), face);
    for (Edge edge : edges_) {
      check(BasisOf(edge.Data().own.curve), edge);
      // A corrupt fin curve counts against the edge, since edges are what the later steps drop.
      for (Fin fin : edge.Fins()) check(BasisOf(fin.Data().own.curve), edge);
    }
  }

  // Returns whether its data are corrupt.
  bool ReportGeometry(Tag geometry) {
    const Faults found = CheckGeometry(
        geometry,
        {.level = options_.geometry, .detailed = options_.detailed, .spCurveCorners = false});
    for (const MX_FAULT_record_t& fault : found) faults_.Add(fault);
    // Looks at the first fault only, so CheckGeometry must put corruption ahead of anything else.
    return !found.empty() && found.front().token == MX_FAULT_corrupt;
  }

  // Unusability spreads upwards: a vertex without a point removes the edges that end at it and the
  // faces it bounds, and an edge without a curve removes its faces. The faces are asked for their
  // own edges and vertices, so the edges already erased here do not hide anything.
  void DropWhatCannotBeMeasured() {
    if (unusable_.empty()) return;
    const auto isUnusable = [&](Tag topology) { return unusable_.contains(topology); };
    std::erase_if(edges_, [&](Edge edge) {
      return isUnusable(edge) || std::ranges::any_of(edge.Vertices(), isUnusable);
    });
    std::erase_if(faces_, [&](Face face) {
      return isUnusable(face) || std::ranges::any_of(face.Edges(), isUnusable) ||
             std::ranges::any_of(face.Vertices(), isUnusable);
    });
  }

  // A mesh with defects may have no one sense.
  void CheckFitOfEdges() {
    // An edge that fails makes all its faces misshapen, because their common border is then
    // uncertain.
    for (Edge edge : TestEdges(CheckEdgeFit)) misshapen_.AddAll(edge.Faces());
    misshapen_.AddAll(TestFaces([&](const TrimmedSurface& face, FaultList& to) {
      if (!badMeshes_.Contains(face.FaceTag())) CheckMeshSense(face, to);
    }));
  }

  // Overlapping corners explain inconsistent loops, so they are reported in their place.
  void CheckCornersAndLoops() {
    // Stays empty when face fit is off; then the loops of every remaining face are tested.
    Distinct<Face> badCorners;
    if (options_.faceFit) badCorners.AddAll(TestFaces(CheckCorners));
    if (!options_.loops) return;
    const std::vector<Face> badLoops = TestFaces([&](const TrimmedSurface& face, FaultList& to) {
      if (badCorners.Contains(face.FaceTag()) || HasConsistentLoops(face)) return;
      to.Add(MX_FAULT_inconsistent_loops, face.FaceTag());
    });
    misshapen_.AddAll(badLoops);
    hasBadLoops_ = !badLoops.empty();
  }

  // Returns whether any shells clash.
  bool FindShellClashes(Body body) {
    constexpr std::size_t kShellsOfOneClosedSkin = 2;
    // A solid with no more than two shells is taken to have one closed skin, so the costly search
    // over pairs is skipped.
    if (body.IsSolid() && body.Shells().size() <= kShellsOfOneClosedSkin) return false;
    std::set<std::pair<Tag, Tag>> clashing;
    for (const auto& [first, second] : NearPairs(WellShapedFaces())) {
      const Face a(first->FaceTag()), b(second->FaceTag());
      // Ordered, so that shells 7 and 3 give the same key as 3 and 7. The braces matter: this form
      // of minmax returns values, while the one with two arguments would return references to
      // temporaries.
      const std::pair<Tag, Tag> shells = std::minmax<Tag>({a.BackShell(), b.BackShell()});
      // Once two shells are known to clash, further face pairs between them are not searched.
      if (ShareShell(a, b) || clashing.contains(shells)) continue;
      const Faults found = ClashesOrFailure(*first, *second);
      // A failed search proves no clash. It is passed over here and adds no fault.
      if (found.empty() || found.front().token == MX_FAULT_check_failed) continue;
      clashing.insert(shells);
      faults_.Add({MX_FAULT_shells_clash, shells.first, shells.second, found.front().point});
    }
    return !clashing.empty();
  }

  // The faces fit for comparison in pairs. Building a trimmed surface can itself be refused; Fails
  // records that and the face is left out. Once the fault list is full, Fails runs nothing, so no
  // more faces are added. The pointers stay good because trimmed_ keeps the surfaces.
  std::vector<const TrimmedSurface*> WellShapedFaces() {
    std::vector<const TrimmedSurface*> wellShaped;
    for (std::size_t index = 0; index < faces_.size(); ++index) {
      const Face face = faces_[index];
      if (misshapen_.Contains(face)) continue;
      Fails(face, [&] { wellShaped.push_back(&Trimmed(index)); });
    }
    return wellShaped;
  }

  // Of faces_[index].
  const TrimmedSurface& Trimmed(std::size_t index) {
    // Made on first use and kept, so that the tests of one examination share the work.
    TrimmedSurfacePtr& trimmed = trimmed_[index];
    if (!trimmed) trimmed = TrimmedSurfaceOf(faces_[index]);
    return *trimmed;
  }

  // Runs a test of the entity, unless the list is full, and tells whether it added a fault.
  template <class Test>
  bool Fails(Tag entity, Test test) {
    // False here means not tested, so a caller cannot take it as proof that the entity is sound.
    if (faults_.IsFull()) return false;
    // Tests return nothing, so failure is read from the growth of the list. A refusal adds a fault
    // of its own and thus counts as failure too.
    const int before = faults_.Count();
    try {
      test();
    } catch (const Refusal&) {
      faults_.Add(MX_FAULT_check_failed, entity);
    }
    return faults_.Count() > before;
  }

  // Each returns those that failed.
  template <class Test>
  std::vector<Edge> TestEdges(Test test) {
    std::vector<Edge> failed;
    for (Edge edge : edges_) {
      if (Fails(edge, [&] { test(edge, faults_); })) failed.push_back(edge);
    }
    return failed;
  }

  template <class Test>
  std::vector<Face> TestFaces(Test test) {
    std::vector<Face> failed;
    for (std::size_t index = 0; index < faces_.size(); ++index) {
      const Face face = faces_[index];
      // Trimmed is called inside the lambda so that a refusal while building the surface is
      // recorded against this face.
      if (Fails(face, [&] { test(Trimmed(index), faults_); })) failed.push_back(face);
    }
    return failed;
  }

  std::vector<Face> faces_;
  std::vector<Edge> edges_;
  std::vector<Vertex> vertices_;
  const CheckOptions& options_;
  FaultList& faults_;
  std::unordered_set<Tag> unusable_;  // topology whose geometry is missing or corrupt
  Distinct<Face> misshapen_;          // faces of which it is unclear where they end
  Distinct<Face> badMeshes_;
  bool hasBadLoops_ = false;                // then volumes mean nothing
  std::vector<TrimmedSurfacePtr> trimmed_;  // by index in faces_, once made
};

}  // namespace

// With no faces given, the face tests have nothing to run on and only the edge and its vertices
// are examined.
Faults CheckEdge(Edge edge, const CheckOptions& options) {
  FaultList faults(options.limit);
  Examination({}, {edge}, edge.Vertices(), options, faults).CheckEachEntity();
  // The cheap comparison comes first, so the category is worked out only for very precise edges:
  // one of 1e-8 is tested, one of 1e-7 is not.
  if (options.edgeFit && edge.Precision() < kLeastMixedEdgePrecision &&
      OverallCategory(edge) == MX_CATEGORY_mixed) {
    faults.Add(MX_FAULT_mixed_edge_too_precise, edge);
  }
  return faults.Take();
}

Faults CheckFace(Face face, const CheckOptions& options) {
  FaultList faults(options.limit);
  auto [edges, vertices] = BoundaryOf(face);
  Examination({face}, std::move(edges), std::move(vertices), options, faults).CheckEachEntity();
  return faults.Take();
}

Faults CheckBody(Body body, const CheckOptions& options) {
  FaultList faults(options.limit);
  // A structure check that is switched off counts as sound, so the shells are still examined.
  const bool hasSoundStructure =
      !options.structure || CheckStructure(body, options.detailed, faults);
  Examination examination(body.Faces(), body.Edges(), body.Vertices(), options, faults);
  examination.CheckEachEntity();
  // Must come second: it uses the trimmed surfaces and the lists of misshapen and unusable
  // entities that the first pass leaves behind.
  examination.CheckAsBody(body, hasSoundStructure);
  return faults.Take();
}

Faults CheckFacePair(Face first, Face second, int limit) {
  // Faults name the faces in the order given, so the lower tag goes first to make the result
  // independent of the caller's order.
  if (second < first) std::swap(first, second);
  const TrimmedSurfacePtr lower = FindTrimmedSurface(first);
  const TrimmedSurfacePtr higher = FindTrimmedSurface(second);
  // A face for which no trimmed surface is found gives an empty result, not a fault. The test must
  // precede the dereferencing below.
  if (first == second || !lower || !higher) return {};
  FaultList faults(limit);
  // Passed through the list so that the limit applies.
  for (const MX_FAULT_record_t& fault : ClashesOrFailure(*lower, *higher)) faults.Add(fault);
  return faults.Take();
}

}  // namespace standin
