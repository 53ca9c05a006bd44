#include <algorithm>

#include <vormel/containment.h>

#include "capi/call.h"
#include "capi/values.h"
#include "topology/domain/shapes.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/measure/enclosure.h"
#include "topology/measure/overlap.h"

using namespace standin;

namespace {

MX_CLASH_t TokenOf(Clash clash, bool classify) {
  switch (clash) {
    case Clash::kFirstInside: return MX_CLASH_target_in_tool;
    case Clash::kSecondInside: return MX_CLASH_tool_in_target;
    case Clash::kFirstTouchesInside:
      return classify ? MX_CLASH_target_touches_inside : MX_CLASH_unclassified;
    case Clash::kSecondTouchesInside:
      return classify ? MX_CLASH_tool_touches_inside : MX_CLASH_unclassified;
    case Clash::kAbutting: return classify ? MX_CLASH_abutting : MX_CLASH_unclassified;
    case Clash::kOverlapping: return classify ? MX_CLASH_overlapping : MX_CLASH_unclassified;
    case Clash::kMeeting:
    case Clash::kNone: break;
  }
  return MX_CLASH_unclassified;
}

std::vector<MX_CLASH_record_t> FindClashes(std::span<const Tag> targets, std::span<const Tag> tools,
                                           const MX_TOPOL_clash_o_t& options) {
  std::vector<MX_CLASH_record_t> records;
  for (int i = 0; i < std::ssize(targets); ++i) {
    for (int j = 0; j < std::ssize(tools); ++j) {
      const Clash clash =
          targets[i] == tools[j] ? Clash::kNone : ClassifyClash(targets[i], tools[j]);
      if (clash == Clash::kNone) continue;
      records.push_back({targets[i], i, tools[j], j, TokenOf(clash, options.classify)});
      if (!options.find_all) return records;
    }
  }
  return records;
}

}  // namespace

MX_ERROR_t MX_EDGE_contains_vector(MX_EDGE_t edge, MX_VECTOR_t position, MX_TOPOL_t* topol) {
  return Call(__func__, [&] {
    Out(topol) = LocateOnPath(PathOf(Checked(edge, MX_CLASS_edge)), InVector(position));
  });
}

MX_ERROR_t MX_FACE_contains_vectors(MX_FACE_t face, const MX_FACE_contains_vectors_o_t* options,
                                    MX_TOPOL_t* topols) {
  return Call(__func__, [&] {
    const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(Face(face));
    const double reach = In(options).assume_on_surface ? kInfinity : kLengthResolution;
    for (const Vec3 position : InVectors(options->n_positions, options->positions)) {
      Out(topols++) = trimmed->Locate(position, reach);
    }
  });
}

MX_ERROR_t MX_BODY_contains_vector(MX_BODY_t body, MX_VECTOR_t position,
                                   MX_CONTAINMENT_t* containment, MX_TOPOL_t* topol) {
  return Call(__func__, [&] {
    const Body subject(Checked(body, MX_CLASS_body));
    if (const Tag boundary = LocateOnBody(subject, InVector(position))) {
      Out(containment) = MX_CONTAINMENT_on_boundary;
      SetOptional(topol, boundary);
      return;
    }
    const Region region = RegionAt(subject, FromC(position));
    Out(containment) = region.IsSolid() ? MX_CONTAINMENT_inside : MX_CONTAINMENT_outside;
    SetOptional(topol, region);
  });
}

MX_ERROR_t MX_TOPOL_clash(int n_targets, const MX_TOPOL_t* targets,
                          const MX_TRANSF_t* target_transforms, int n_tools,
                          const MX_TOPOL_t* tools, const MX_TRANSF_t* tool_transforms,
                          const MX_TOPOL_clash_o_t* options, int* n_clashes,
                          MX_CLASH_record_t** clashes) {
  return Call(__func__, [&] {
    const std::span<const Tag> first = InTags(n_targets, targets, MX_CLASS_topol);
    const std::span<const Tag> second = InTags(n_tools, tools, MX_CLASS_topol);
    for (const MX_TRANSF_t* transform : {target_transforms, tool_transforms}) {
      Require(!transform || *transform == 0, MX_ERROR_not_supported);
    }
    HandOut(FindClashes(first, second, In(options)), n_clashes, clashes);
  });
}
