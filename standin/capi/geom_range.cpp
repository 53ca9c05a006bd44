#include <vormel/range.h>

#include "capi/call.h"
#include "capi/range_limits.h"
#include "capi/values.h"
#include "geometry/closest_approach.h"
#include "model/geom.h"
#include "topology/measure/figure.h"

using namespace standin;

namespace {

constexpr MX_RANGE_guess_t kNoGuess{MX_RANGE_guess_none, {0, 0}};

MX_RANGE_record_t RecordOf(Tag geom, Vec3 point, double distance, Uv parameters) {
  Require(std::isfinite(distance), MX_ERROR_no_range, geom);
  return {distance,
          {.entity = geom, .position = ToC(point), .parameters = {parameters.u, parameters.v}}};
}

MX_RANGE_record_t RecordOf(Tag curve, const CurvePoint& found) {
  return RecordOf(curve, found.point, found.distance, {found.t, 0});
}

MX_RANGE_record_t RecordOf(Tag surf, const SurfacePoint& found) {
  return RecordOf(surf, found.point, found.distance, found.uv);
}

// Parameters come back within the range, whatever period the guess was in.
MX_RANGE_record_t Nearest(Tag geom, Vec3 position, const MX_RANGE_guess_t& guess = kNoGuess) {
  const GeomRecord& record = ReadGeom(geom);
  const bool hasGuess = guess.kind == MX_RANGE_guess_parameters;
  if (const CurvePtr& curve = record.curve) {
    CurvePoint found = hasGuess
                           ? ClosestPointPreferring(*curve, position, InParam(guess.parameters[0]))
                           : ClosestPoint(*curve, position);
    found.t = curve->Param().Wrap(found.t);
    return RecordOf(geom, found);
  }
  if (const SurfacePtr& surface = record.surface) {
    SurfacePoint found =
        hasGuess ? ClosestPointPreferring(*surface, position,
                                          InUv({guess.parameters[0], guess.parameters[1]}))
                 : ClosestPoint(*surface, position);
    found.uv = surface->Wrap(found.uv);
    return RecordOf(geom, found);
  }
  return RecordOf(geom, record.position, Distance(record.position, position), {});
}

// One of the two geometries of a range.
struct Party {
  Tag geom;
  const MX_RANGE_guess_t& guess;
  const MX_RANGE_extent_t& extent;

  // Points come first, then curves, then surfaces.
  int Dimension() const { return ReadGeom(geom).surface ? 2 : ReadGeom(geom).curve ? 1 : 0; }
  std::optional<double> Hint() const {
    if (guess.kind != MX_RANGE_guess_parameters) return std::nullopt;
    return InParam(guess.parameters[0]);
  }
  Interval Limits() const {
    const Curve& curve = *CurveOf(geom);
    return extent.is_set ? InInterval(extent.interval, curve.Param()) : curve.Range();
  }
};

template <class Found>
MX_RANGE_pair_record_t PairOf(const Party& first, const Party& second, const Found& found) {
  return {found.Distance(),
          {RecordOf(first.geom, found.first).end, RecordOf(second.geom, found.second).end}};
}

MX_RANGE_pair_record_t Between(const Party& first, const Party& second) {
  if (first.Dimension() > second.Dimension()) {
    const MX_RANGE_pair_record_t swapped = Between(second, first);
    return {swapped.distance, {swapped.ends[1], swapped.ends[0]}};
  }
  const GeomRecord &a = ReadGeom(first.geom), &b = ReadGeom(second.geom);
  if (first.Dimension() == 0) {
    const MX_RANGE_record_t found =
        b.curve && second.extent.is_set
            ? RecordOf(second.geom, ClosestPoint(*b.curve, a.position, second.Limits()))
            : Nearest(second.geom, a.position, second.guess);
    return {found.distance, {Nearest(first.geom, a.position).end, found.end}};
  }
  if (b.curve) {
    return PairOf(first, second,
                  ClosestApproachPreferring(*a.curve, first.Limits(), first.Hint(), *b.curve,
                                            second.Limits(), second.Hint()));
  }
  Require(!Is(first.geom, MX_CLASS_mesh) && !Is(second.geom, MX_CLASS_mesh),
          MX_ERROR_mesh_not_supported);
  if (a.curve) {
    return PairOf(first, second,
                  ClosestApproach(*a.curve, first.Limits(), *b.surface, b.surface->Range()));
  }
  return PairOf(first, second,
                ClosestApproach(*a.surface, a.surface->Range(), *b.surface, b.surface->Range()));
}

MX_RANGE_record_t NearestOnFace(Tag face, const Figure& figure, Vec3 position) {
  const Foot foot = figure.Nearest(position).foot;
  MX_RANGE_record_t record = RecordOf(face, foot.point, foot.distance, foot.uv);
  record.end.sub_entity = foot.holder == face ? 0 : foot.holder;
  return record;
}

}  // namespace

MX_ERROR_t MX_GEOM_range(MX_GEOM_t first, MX_GEOM_t second, const MX_GEOM_range_o_t* options,
                         MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record) {
  return Call(__func__, [&] {
    const MX_GEOM_range_o_t& asked = In(options);
    Out(record) = Between({first, asked.guesses[0], asked.extents[0]},
                          {second, asked.guesses[1], asked.extents[1]});
    Out(result) = ResultFor(record->distance, asked.limits);
  });
}

MX_ERROR_t MX_GEOM_range_vector(MX_GEOM_t geom, MX_VECTOR_t position,
                                const MX_GEOM_range_vector_o_t* options, MX_RANGE_result_t* result,
                                MX_RANGE_record_t* record) {
  return Call(__func__, [&] {
    Out(record) = Nearest(geom, InVector(position), In(options).guess);
    Out(result) = ResultFor(record->distance, options->limits);
  });
}

MX_ERROR_t MX_GEOM_range_array_vector(int n_geoms, const MX_GEOM_t* geoms, MX_VECTOR_t position,
                                      const MX_GEOM_range_array_vector_o_t* options,
                                      MX_RANGE_result_t* result, MX_RANGE_record_t* record) {
  return Call(__func__, [&] {
    Require(n_geoms != 0, MX_ERROR_empty_list);
    MX_RANGE_record_t best{.distance = kInfinity};
    for (Tag geom : InArray(n_geoms, geoms)) {
      const MX_RANGE_record_t found = Nearest(geom, InVector(position));
      if (found.distance < best.distance) best = found;
    }
    Out(result) = ResultFor(best.distance, In(options).limits);
    Out(record) = best;
  });
}

MX_ERROR_t MX_GEOM_range_local_vector(MX_GEOM_t geom, MX_VECTOR_t position,
                                      const MX_GEOM_range_local_vector_o_t*, int* n_records,
                                      MX_RANGE_record_t** records) {
  return Call(__func__, [&] {
    const GeomRecord& record = ReadGeom(geom);
    std::vector<MX_RANGE_record_t> minima;
    const auto addAll = [&](const auto& value) {
      for (const auto& found : LocalClosestPoints(value, InVector(position)))
        minima.push_back(RecordOf(geom, found));
    };
    if (record.curve) {
      addAll(*record.curve);
    } else if (record.surface) {
      addAll(*record.surface);
    } else {
      minima.push_back(Nearest(geom, InVector(position)));
    }
    HandOut(minima, n_records, records);
  });
}

MX_ERROR_t MX_GEOM_range_vector_many(MX_GEOM_t geom, int n_positions, const MX_VECTOR_t* positions,
                                     const MX_GEOM_range_vector_many_o_t* options,
                                     MX_RANGE_result_t* results, MX_RANGE_record_t* records) {
  return Call(__func__, [&] {
    const bool isFace = Is(geom, MX_CLASS_face);
    if (!isFace) Checked(geom, MX_CLASS_geom);
    const Figure figure = isFace ? Figure(geom) : Figure();
    const MX_RANGE_guess_t* guesses = In(options).guesses;
    const std::vector<Vec3> points = InVectors(n_positions, positions);
    InArray(n_positions, results);
    InArray(n_positions, records);
    for (int k = 0; k < n_positions; ++k) {
      records[k] = isFace ? NearestOnFace(geom, figure, points[k])
                          : Nearest(geom, points[k], guesses ? guesses[k] : kNoGuess);
      results[k] = ResultFor(records[k].distance, options->limits);
    }
  });
}
