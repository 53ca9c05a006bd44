// The kernel's face change of blend chains: each qualifying chain face becomes a blend of its
// chain's radius between its under-faces, for one chain or for all the chains of a group at once.

#include <algorithm>
#include <set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/face_change.h>
#include <vormel/local_edit.h>
#include <vormel/tracking.h>

#include "api/kernel_option_defaults.h"
#include "api/library_report.h"
#include "api/rollback_handler.h"
#include "api/track_record.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/optimise/optimise_context.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/surf/classes.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// From this release a face on a blend surface is given its under-faces, and neighbours may grow.
constexpr int kNamesUnderFacesOfBlendSurfs = 160100;
// From this release the retry edges' precisions are reset after a successful change.
constexpr int kResetsRetryEdges = 350105;
// The under-face references of one face in the change.
constexpr int kSlotsPerFace = 3;
// The records of the kernel's report that name the vertices, edges and faces in the way of a
// refused change.
constexpr int kReportTypes[] = {23873, 23874, 23880};

// Version 0 passes each of these tests, as if it were the newest; otherwise 160099 fails a test
// for 160100 and 160100 passes it.
bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

// The settings that tell one chain's change from a group's.
struct ChangeSettings {
  int version;
  // Added to kernel option values below, so it is a number and not a flag: 0 leaves the clash test
  // and its cure off, 1 selects the value after "off" in both.
  int avoidFaceFace;
  double tolerance;
  // The least tolerance that retried edges and vertices are given for the change.
  double edgeTolerance;
};

// Arrays of kernel memory, freed at the end of the change.
template <class T>
class KernelArray {
 public:
  KernelArray() = default;
  // A copy would hold the same pointer, and the block would be freed twice.
  KernelArray(const KernelArray&) = delete;
  KernelArray& operator=(const KernelArray&) = delete;
  ~KernelArray() {
    if (data_ != nullptr) ToMXApi::Common::FreeMemory(data_);
  }

  // To be called once per array, since the pointer is simply overwritten. A count of 0 is raised
  // to 1, so that success leaves a pointer that is not null, and the elements start out
  // value-initialised.
  bool Allocate(std::size_t count) {
    void* memory = nullptr;
    if (count == 0) count = 1;
    if (ToMXApi::Common::AllocMemory(count * sizeof(T), memory) != MX_ERROR_none) return false;
    data_ = static_cast<T*>(memory);
    std::fill(data_, data_ + count, T{});
    return true;
  }
  T* Data() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
};

// Describes one blend change per usable face, hands them all to the kernel in a single call, and
// then tidies the vertices. With ownMark the function brackets itself with a mark and undoes a
// failed change; without it the caller must hold a mark and roll back. On failure both face sets
// come back empty, and records may say what stood in the way.
bool ChangeBlendFaces(const ChangeSettings& settings, const std::vector<BlendChain*>& chains,
                      std::set<int>& changedSurfaceFaces, std::set<int>& keptFaces,
                      const std::set<int>* retryEntities, std::vector<TrackRecord>* records,
                      bool ownMark) {
  changedSurfaceFaces.clear();
  keptFaces.clear();
  if (records != nullptr) records->clear();
  std::size_t total = 0;
  for (const BlendChain* chain : chains) total += chain->faces.size();
  // Chains without faces are a success with nothing done, unlike chains whose faces are all passed
  // over further down, which fail.
  if (total == 0) return true;

  const bool from160100 = IsAtLeast(settings.version, kNamesUnderFacesOfBlendSurfs);
  MX_FACE_change_o_t options = MX_FACE_change_o_defaults;
  options.check_faces = MX_LOGICAL_true;
  options.clash_test = MX_CHECK_face_pairs_off + settings.avoidFaceFace;
  options.edge_data.use = MX_EDGE_CURVES_hints;
  KernelOptionDefaults::FillFaceChangeOptions(options);
  options.growth = from160100 ? MX_CHANGE_GROWTH_extended : MX_CHANGE_GROWTH_plain;
  options.tracking = MX_CHANGE_TRACKING_detailed;
  options.clash_cure = MX_CLASH_CURE_off + settings.avoidFaceFace;
  options.report_small_surfs = MX_LOGICAL_false;
  // The kernel is asked for a report just when the caller wants records, since nothing else reads
  // it.
  options.report = records != nullptr ? MX_CHANGE_REPORT_on : MX_CHANGE_REPORT_off;
  options.strictness = MX_CHANGE_STRICTNESS_permissive;

  // Kernel memory that cannot be had fails the change before the kernel is called.
  KernelArray<int> changeOfFace;
  KernelArray<MX_FACE_change_t> changes;
  KernelArray<MX_CHANGE_blend_o_t> blends;
  KernelArray<MX_FACE_t> references;
  KernelArray<MX_BLEND_SIDE_t> sides;
  // Sized for all faces before the loop, since the changes keep pointers to elements of blends,
  // which must not move. Faces that are passed over leave unused elements at the end.
  if (!changeOfFace.Allocate(total) || !changes.Allocate(total) || !blends.Allocate(total)) {
    return false;
  }

  std::vector<int> faces;
  std::vector<int> surfsBefore;
  std::size_t slot = 0;  // of the face among all the faces of the call
  for (BlendChain* chain : chains) {
    for (const int face : chain->faces) {
      // Counts the faces that are passed over as well, whereas index below counts accepted ones.
      // Either stays below total.
      const std::size_t position = slot++;
      MX_SURF_t surf = 0;
      bool onBlendSurf = false;
      if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
          ToMXApi::Surf::IsClass4007(surf, onBlendSurf) != MX_ERROR_none) {
        continue;
      }
      const std::set<int>& under = chain->underFaces[face];
      // A flagged face goes to the kernel without named under-faces. From 160100 this no longer
      // holds for one that lies on a blend surface: it is treated like an unflagged face.
      const bool kernelBlend = chain->faceFlags[face] && !(from160100 && onBlendSurf);
      const int n = kernelBlend ? 0 : static_cast<int>(under.size());
      // A face has room for three references, so four or more under-faces rule it out.
      if (n >= 4) continue;
      const std::vector<std::vector<int>>& lists = chain->underFaceGroups[face];
      // A single under-face is accepted when each group consists of just that face: with
      // under-face 7, groups {7} and {7} pass, while {7, 8} or an empty group rules the face out.
      // Having no groups passes too.
      if (n == 1 && std::ranges::any_of(lists, [&](const std::vector<int>& list) {
            return list.size() != 1 || list.front() != *under.begin();
          })) {
        continue;
      }
      // Three under-faces need one group each.
      if (n == 3 && lists.size() != 3) continue;

      const std::size_t index = faces.size();
      faces.push_back(face);
      surfsBefore.push_back(surf);
      MX_CHANGE_blend_o_t& blend = blends[index];
      blend = MX_CHANGE_blend_o_defaults;
      // The radius stays at the kernel's default for three under-faces, and for a lone face with
      // none named. A lone face with two under-faces gets the chain's radius, as does each face of
      // a longer chain that names none.
      if (n != 3 && (chain->faces.size() > 1 || n != 0)) blend.radius = chain->radius;
      blend.n_unders = n;
      if (n > 0) {
        // Allocated at the first face that names an under-face, and at full size, because earlier
        // faces already point into these arrays when later ones are filled.
        if (references.Data() == nullptr && (!references.Allocate(kSlotsPerFace * total) ||
                                             !sides.Allocate(kSlotsPerFace * total))) {
          return false;
        }
        // Each face owns three consecutive slots: with 5 faces, position 4 has slots 12 to 14 of
        // 15.
        MX_FACE_t* faceReferences = &references[kSlotsPerFace * position];
        MX_BLEND_SIDE_t* faceSides = &sides[kSlotsPerFace * position];
        int k = 0;
        // The set yields the faces in ascending order, and side k belongs to reference k.
        for (const int u : under) {
          faceReferences[k] = u;
          faceSides[k] = chain->kind == MX_BLEND_CONVEXITY_convex ? MX_BLEND_SIDE_convex
                                                                  : MX_BLEND_SIDE_concave;
          ++k;
        }
        blend.unders = faceReferences;
        // With three under-faces no sides are given, although the slots have been filled.
        blend.sides = n == 3 ? nullptr : faceSides;
      }
      MX_FACE_change_t& change = changes[index];
      change = MX_FACE_change_defaults;
      change.kind = MX_CHANGE_blend;
      change.blend_options = &blend;
      // Every face has a change of its own, so the map from face to change is the identity.
      changeOfFace[index] = static_cast<int>(index);
    }
  }
  if (faces.empty()) return false;

  // The options will point into these vectors, so they must outlive the kernel call and must not
  // grow once their addresses are taken.
  std::vector<int> retryEdges, retryEdgeCurves, retryVertices;
  std::vector<double> retryEdgeTolerances, retryVertexTolerances;
  std::vector<MX_VECTOR_t> retryPositions;
  if (retryEntities != nullptr) {
    for (const int entity : *retryEntities) {
      MX_CLASS_t entityClass = 0;
      // Entities that cannot be queried, or are neither edge nor vertex, are left out of the hints
      // without failing the change.
      if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) continue;
      if (entityClass == MX_CLASS_edge) {
        double precision = 0.0;
        if (ToMXApi::Edge::AskPrecision(entity, precision) != MX_ERROR_none) continue;
        retryEdges.push_back(entity);
        // No curve is proposed; the 0 keeps this list as long as the list of edges.
        retryEdgeCurves.push_back(0);
        // Tolerances are raised but not lowered: a precision of 1e-5 with an edge tolerance of
        // 1e-4 gives 1e-4, and a precision of 1e-3 stays.
        retryEdgeTolerances.push_back(std::max(precision, settings.edgeTolerance));
      } else if (entityClass == MX_CLASS_vertex) {
        MX_VECTOR_t position{};
        double precision = 0.0;
        if (ToMXApi::Vertex::AskPrecisionAndPosition(entity, position, precision) !=
            MX_ERROR_none) {
          continue;
        }
        retryVertices.push_back(entity);
        retryPositions.push_back(position);
        retryVertexTolerances.push_back(std::max(precision, settings.edgeTolerance));
      }
    }
  }
  if (!retryEdges.empty()) {
    options.edge_data.n_edges = static_cast<int>(retryEdges.size());
    options.edge_data.edges = retryEdges.data();
    options.edge_data.curves = retryEdgeCurves.data();
    options.edge_data.tolerances = retryEdgeTolerances.data();
  }
  if (!retryVertices.empty()) {
    options.vertex_data.n_vertices = static_cast<int>(retryVertices.size());
    options.vertex_data.vertices = retryVertices.data();
    options.vertex_data.positions = retryPositions.data();
    options.vertex_data.tolerances = retryVertexTolerances.data();
  }

  VHL_RollbackHandler* rollback = GetCurrentRollbackHandler();
  MX_PMARK_t mark = 0;
  // No mark is made when the caller has one of its own, and marked then stays false, which leaves
  // the rollback at the end to the caller.
  const bool marked = ownMark && rollback != nullptr && rollback->MakePmark(mark, true);
  // A change that must bracket itself is not made without its mark.
  if (ownMark && !marked) return false;

  MX_TOPOL_track_r_t tracking{};
  MX_TOPOL_local_r_t result{};
  const int count = static_cast<int>(faces.size());
  const int code = MX_FACE_change(count, faces.data(), changeOfFace.Data(), count, changes.Data(),
                                  settings.tolerance, &options, &tracking, &result);
  bool changed = false;
  if (code == MX_ERROR_none) {
    // A call without error may still have left the body as it was; the status decides.
    changed = result.status == MX_LOCAL_done;
    if (changed) {
      bool tooLarge = false;
      // Trouble with the vertices undoes the change just when it is reported as too large; other
      // non-zero results are accepted.
      if (OptimiseVerticesWithReport(std::max(settings.edgeTolerance, settings.tolerance),
                                     &tooLarge, true, nullptr) != 0 &&
          tooLarge) {
        changed = false;
      }
    }
    if (changed) {
      // Kept faces are those that went into the change and still have a surface to ask for;
      // changed ones are the part of them whose surface is now a different entity.
      for (std::size_t i = 0; i < faces.size(); ++i) {
        MX_SURF_t surf = 0;
        if (ToMXApi::Face::AskSurf(faces[i], surf) != MX_ERROR_none) continue;
        keptFaces.insert(faces[i]);
        if (surf != surfsBefore[i]) changedSurfaceFaces.insert(faces[i]);
      }
      // Must come before the tracking is freed below.
      if (tracking.n_track_records > 0) GetCurrentTrackList().AppendKernelTracking(tracking);
    }
    MX_TOPOL_track_r_f(&tracking);
    MX_TOPOL_local_r_f(&result);
    if (changed && IsAtLeast(settings.version, kResetsRetryEdges)) {
      for (const int edge : retryEdges) ResetEdgePrecision(edge, settings.version, 1e-7, nullptr);
    }
  } else if (code == MX_ERROR_change_not_made && records != nullptr) {
    // The report is read before it is cleared. Refusals with other error codes leave the records
    // empty.
    if (const MX_REPORT_t report = FindKernelReport(); report != MX_REPORT_null) {
      *records = ReadReportTrackRecords(report, {std::begin(kReportTypes), std::end(kReportTypes)});
      ClearKernelReport(report);
    }
  }
  if (!changed) {
    changedSurfaceFaces.clear();
    keptFaces.clear();
  }
  if (marked) {
    // The rollback needs the mark, so it comes before the release.
    if (!changed) rollback->RollBackToPmark(mark);
    rollback->ReleasePmark(mark, true);
  }
  return changed;
}

}  // namespace

// Runs all chains of the group through one kernel call, so they succeed or fail together. The
// chains are passed by pointer, and the context's own tolerances and version apply, not those
// stored in each chain.
bool OptimiseContext::ChangeChainGroupFaces(const ChainGroup& group,
                                            std::set<int>& changedSurfaceFaces,
                                            std::set<int>& keptFaces,
                                            const std::set<int>* retryEntities,
                                            std::vector<TrackRecord>* records, bool ownMark) {
  std::vector<BlendChain*> chains;
  for (const int chain : group) chains.push_back(&blendChains[chain]);
  return ChangeBlendFaces({version, avoidFaceFace ? 1 : 0, tolerance, edgeTolerance}, chains,
                          changedSurfaceFaces, keptFaces, retryEntities, records, ownMark);
}

// The same change for this chain alone, with the version, tolerances and clash setting that the
// chain itself holds.
bool BlendChain::ChangeFaces(std::set<int>& changedSurfaceFaces, std::set<int>& keptFaces,
                             const std::set<int>* retryEntities, std::vector<TrackRecord>* records,
                             bool ownMark) {
  return ChangeBlendFaces({version, avoidFaceFace, tolerance, edgeTolerance}, {this},
                          changedSurfaceFaces, keptFaces, retryEntities, records, ownMark);
}

}  // namespace mendrix
