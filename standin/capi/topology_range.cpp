#include <vormel/range.h>

#include "capi/call.h"
#include "capi/range_limits.h"
#include "capi/values.h"
#include "model/geom.h"
#include "topology/measure/separation.h"

using namespace standin;

namespace {

MX_RANGE_end_t EndAt(const Figure& figure, const Figure::Hit& hit) {
  const Tag entity = figure.OwnerOf(hit.element);
  const Foot& foot = hit.foot;
  const bool isInterior =
      foot.holder == entity || (Is(entity, MX_CLASS_fin) && Is(foot.holder, MX_CLASS_edge));
  const bool isOnFace = std::holds_alternative<TrimmedSurfacePtr>(figure.Elements()[hit.element]);
  return {.entity = entity,
          .sub_entity = isInterior ? 0 : foot.holder,
          .position = ToC(foot.point),
          .parameters = {isOnFace ? foot.uv.u : foot.t, isOnFace ? foot.uv.v : 0}};
}

void RangeToPosition(const Figure& figure, MX_VECTOR_t position, const MX_RANGE_limits_t& limits,
                     MX_RANGE_result_t* result, MX_RANGE_record_t* record) {
  const Figure::Hit hit = figure.Nearest(InVector(position));
  Require(std::isfinite(hit.foot.distance), MX_ERROR_missing_geometry);
  Out(result) = ResultFor(hit.foot.distance, limits);
  Out(record) = {hit.foot.distance, EndAt(figure, hit)};
}

void RangeBetween(const Figure& first, const Figure& second, const MX_RANGE_limits_t& limits,
                  MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record) {
  const Separation found =
      FindSeparation(first, second, limits.lower.is_set ? limits.lower.value : 0);
  Require(std::isfinite(found.Distance()), MX_ERROR_missing_geometry);
  Out(result) = ResultFor(found.Distance(), limits);
  Out(record) = {found.Distance(), {EndAt(first, found.first), EndAt(second, found.second)}};
}

Figure InTopology(Tag topol) { return Figure(Checked(topol, MX_CLASS_topol)); }

// The distances of many points to one topology or another are asked one after another, so each
// thread keeps the room of one figure between the calls. The figure lets go of its elements as the
// call ends, and keeps nothing alive.
struct FigureRoom {
  FigureRoom() = default;
  FigureRoom(const FigureRoom&) = delete;
  FigureRoom& operator=(const FigureRoom&) = delete;
  ~FigureRoom() { figure.Clear(); }

  Figure& figure = Kept();

 private:
  static Figure& Kept() {
    thread_local Figure kept;
    return kept;
  }
};

Figure InTopologies(int count, const Tag* topols) {
  Require(count > 0, MX_ERROR_empty_list);
  return Figure(InTags(count, topols, MX_CLASS_topol));
}

// `extents` is null or has an entry for each entity.
Figure InEntities(int count, const Tag* entities, const MX_RANGE_extent_t* extents) {
  Require(count > 0, MX_ERROR_empty_list);
  Figure figure;
  for (const Tag entity : InArray(count, entities)) {
    if (!Is(entity, MX_CLASS_geom)) Checked(entity, MX_CLASS_topol);
    std::optional<Interval> limits;
    if (extents && extents->is_set && Is(entity, MX_CLASS_curve)) {
      limits = InInterval(extents->interval, CurveOf(entity)->Param());
    }
    figure.Add(entity, limits);
    if (extents) ++extents;
  }
  return figure;
}

}  // namespace

MX_ERROR_t MX_TOPOL_range(MX_TOPOL_t first, MX_TOPOL_t second, const MX_TOPOL_range_o_t* options,
                          MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record) {
  return Call(__func__, [&] {
    RangeBetween(InTopology(first), InTopology(second), In(options).limits, result, record);
  });
}

MX_ERROR_t MX_TOPOL_range_array(int n_first, const MX_TOPOL_t* first, int n_second,
                                const MX_TOPOL_t* second, const MX_TOPOL_range_array_o_t* options,
                                MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record) {
  return Call(__func__, [&] {
    RangeBetween(InTopologies(n_first, first), InTopologies(n_second, second), In(options).limits,
                 result, record);
  });
}

MX_ERROR_t MX_TOPOL_range_geom(MX_TOPOL_t topol, MX_GEOM_t geom,
                               const MX_TOPOL_range_geom_o_t* options, MX_RANGE_result_t* result,
                               MX_RANGE_pair_record_t* record) {
  return Call(__func__, [&] {
    Checked(geom, MX_CLASS_geom);
    RangeBetween(InTopology(topol), InEntities(1, &geom, &In(options).extent), In(options).limits,
                 result, record);
  });
}

MX_ERROR_t MX_TOPOL_range_geom_array(int n_first, const MX_ENTITY_t* first, int n_second,
                                     const MX_ENTITY_t* second,
                                     const MX_TOPOL_range_geom_array_o_t* options,
                                     MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record) {
  return Call(__func__, [&] {
    RangeBetween(InEntities(n_first, first, nullptr),
                 InEntities(n_second, second, In(options).extents), In(options).limits, result,
                 record);
  });
}

MX_ERROR_t MX_TOPOL_range_vector(MX_TOPOL_t topol, MX_VECTOR_t position,
                                 const MX_TOPOL_range_vector_o_t* options,
                                 MX_RANGE_result_t* result, MX_RANGE_record_t* record) {
  return Call(__func__, [&] {
    const FigureRoom room;
    room.figure.Add(Checked(topol, MX_CLASS_topol));
    RangeToPosition(room.figure, position, In(options).limits, result, record);
  });
}

MX_ERROR_t MX_TOPOL_range_array_vector(int n_topols, const MX_TOPOL_t* topols, MX_VECTOR_t position,
                                       const MX_TOPOL_range_array_vector_o_t* options,
                                       MX_RANGE_result_t* result, MX_RANGE_record_t* record) {
  return Call(__func__, [&] {
    RangeToPosition(InTopologies(n_topols, topols), position, In(options).limits, result, record);
  });
}
