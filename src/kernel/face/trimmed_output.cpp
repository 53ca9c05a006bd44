/*
 * Asks the kernel for a face as a surface trimmed by SP-curves and hands the answer on in two
 * forms. Both entry points go through Output, which makes the kernel call and gives the originals
 * array its length. OutputSurfTrimmedGuarded copies the arrays into vectors under a mark, while
 * OutputTrimmedSurface leaves them to its caller and turns the originals into track records.
 */
#include "kernel/face/trimmed_output.h"

#include <span>
#include <unordered_map>

#include "api/scoped_mark.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/fin/topology.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Face {

namespace {

// The release function of the KernelResult below. It frees the four arrays and not the struct that
// points to them.
void FreeTrimData(MX_SURF_trim_data_t* data) {
  for (const void* array : std::initializer_list<const void*>{data->spcurves, data->intervals,
                                                              data->trim_loop, data->trim_set})
    FreeKernelBlock(array);
}

int Output(MX_FACE_t face, const MX_FACE_output_surf_trimmed_o_t& options, MX_SURF_t& surf,
           bool& sense, MX_SURF_trim_data_t& trimData, KernelIntArray& originals) {
  const auto output = [&](MX_LOGICAL_t* found) {
    return MX_FACE_output_surf_trimmed(face, &options, &surf, found, &trimData,
                                       originals.DataOut());
  };
  const int code = AskFlag(output, sense);
  // The kernel gives one original for each SP-curve and no count of its own for them, so the
  // length comes from the trim data.
  originals.SetCount(trimData.n_spcurves);
  return code;
}

// A vertex as it is and a fin as its edge; nothing else is tracked.
MX_TOPOL_t TrackedOriginal(MX_TOPOL_t original) {
  const MX_CLASS_t originalClass = Common::AskEntityClass(original);
  if (originalClass == MX_CLASS_vertex) return original;
  MX_EDGE_t edge = MX_ENTITY_null;
  if (originalClass == MX_CLASS_fin) Fin::AskEdge(original, edge);
  return edge;
}

}  // namespace

int OutputSurfTrimmedGuarded(MX_FACE_t face, MX_SURF_t& surf, bool& sense,
                             std::vector<MX_INTERVAL_t>& intervals, std::vector<int>& spcurves,
                             std::vector<int>& originals, bool rollBack) {
  ScopedMark mark(rollBack);
  KernelResult<MX_SURF_trim_data_t, FreeTrimData> trimData;
  KernelIntArray found;
  const int code = mark.RollBackOnError(
      Output(face, MX_FACE_output_surf_trimmed_o_defaults, surf, sense, trimData, found));
  // Intervals, SP-curves and originals run parallel, so one count serves all three.
  intervals.assign(trimData.intervals, trimData.intervals + found.Count());
  spcurves.assign(trimData.spcurves, trimData.spcurves + found.Count());
  originals.assign(found.begin(), found.end());
  return code;
}

int OutputTrimmedSurface(MX_FACE_t face, double tolerance, MX_TRIM_STYLE_t style, bool& sense,
                         MX_SURF_t& surf, MX_SURF_trim_data_t& trimData,
                         std::vector<TrackRecord>& records) {
  records.clear();
  MX_FACE_output_surf_trimmed_o_t options = MX_FACE_output_surf_trimmed_o_defaults;
  options.style = style;
  options.curve_tolerance = tolerance;
  KernelIntArray originals;
  if (const int code = Output(face, options, surf, sense, trimData, originals)) return code;

  records.emplace_back(face, MX_CLASS_face, TrackType::kDerived, surf);
  std::unordered_map<MX_TOPOL_t, std::size_t> recordOf;
  for (int i = 0; i < originals.Count(); ++i) {
    const MX_TOPOL_t original = TrackedOriginal(originals[i]);
    // Null stands for a fin without an edge and for an original of another class; neither gets a
    // record.
    if (original == MX_ENTITY_null) continue;
    // The map holds indices, which stay valid when `records` grows. If two fins of edge 40 give
    // curves 7 and 9, the first opens a record with 7 and the second adds 9 to it.
    if (const auto [entry, isNew] = recordOf.try_emplace(original, records.size()); isNew) {
      records.emplace_back(original, Common::AskEntityClass(original), TrackType::kDerived,
                           trimData.spcurves[i]);
    } else {
      records[entry->second].AddProduct(trimData.spcurves[i]);
    }
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Face
