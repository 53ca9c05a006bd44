// The functions of vormel/copy.h.
#include "topology/copy.h"

#include <vormel/copy.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "model/attributes.h"
#include "model/geom.h"
#include "model/groups.h"

using namespace standin;

namespace {

Tag CopyGeometry(Tag geometry, CopyDepth depth) {
  GeomCopies copies;
  const Tag copy = CopyGeom(geometry, copies, depth);
  std::vector<CopyPair> pairs;
  for (const auto& [original, made] : copies) pairs.push_back({original, made});
  OnCopy(pairs);
  return copy;
}

Tag CopyEntity(Tag entity, CopyDepth depth = CopyDepth::kShareSurfaces) {
  if (Is(entity, MX_CLASS_body)) return CopyBody(Body(entity));
  if (Is(entity, MX_CLASS_transf)) return Create(Read<TransformRecord>(entity));
  return CopyGeometry(Checked(entity, MX_CLASS_geom), depth);
}

void DropUnwanted(const Tracking& watch, const MX_ENTITY_copy_2_o_t& options) {
  if (!options.want_attribs) {
    for (Tag attribute : watch.Created(MX_CLASS_attrib)) DeleteAttribute(attribute);
  }
  if (options.want_groups) return;
  for (Tag group : watch.Created(MX_CLASS_group)) {
    if (IsLive(group)) DeleteGroup(group);  // it may have gone with its last member
  }
}

}  // namespace

MX_ERROR_t MX_ENTITY_copy(MX_ENTITY_t entity, MX_ENTITY_t* copy) {
  return Call(__func__, [&] { Out(copy) = CopyEntity(entity); });
}

MX_ERROR_t MX_ENTITY_copy_2(MX_ENTITY_t entity, const MX_ENTITY_copy_2_o_t* options,
                            MX_ENTITY_t* copy, MX_ENTITY_track_r_t* tracking) {
  return Call(__func__, [&] {
    SetOptional(tracking, {});
    const MX_PARTITION_t partition = In(options).partition;
    if (partition) PlaceNewEntitiesIn(partition);
    const bool leavesPartition = partition && partition != Read(entity).header.partition;
    const Tracking watch;
    Out(copy) =
        CopyEntity(entity, leavesPartition ? CopyDepth::kEverything : CopyDepth::kShareSurfaces);
    DropUnwanted(watch, *options);
    if (options->want_tracking) HandOut(watch.Tracks(), tracking);
  });
}

MX_ERROR_t MX_ENTITY_apply_transf(MX_ENTITY_t entity, MX_TRANSF_t transf, int* failure) {
  const MX_ERROR_t code = Call(__func__, [&] {
    if (Is(entity, MX_CLASS_body)) return TransformBody(Body(entity), TransformOf(transf));
    const Tag moved[] = {Checked(entity, MX_CLASS_geom)};
    TransformInPlace(moved, TransformOf(transf));
  });
  SetOptional(failure, code);
  return code;
}
