#include "capi/tracks.h"

#include <algorithm>

#include "capi/blocks.h"
#include "capi/call.h"

namespace standin {
namespace {

MX_TRACK_t TokenOf(TrackKind kind) {
  switch (kind) {
    case TrackKind::kDeleted: return MX_TRACK_deleted;
    case TrackKind::kMerged: return MX_TRACK_merged;
    case TrackKind::kCreated: return MX_TRACK_created;
    case TrackKind::kSplit: return MX_TRACK_split;
    case TrackKind::kDerived: break;
  }
  return MX_TRACK_derived;
}

// Copies the values to `next`, which moves on, and returns where they begin; null for none.
int* Append(const std::vector<int>& values, int*& next) {
  int* const begin = next;
  next = std::copy(values.begin(), values.end(), next);
  return values.empty() ? nullptr : begin;
}

// The two kinds of result differ only in the names of their records' fields.
template <class Result>
void Fill(const std::vector<Track>& tracks, Result& result) {
  std::size_t originalCount = 0;
  std::size_t productCount = 0;
  for (const Track& track : tracks) {
    originalCount += track.originals.size();
    productCount += track.products.size();
  }
  originalCount = std::max(originalCount, tracks.size());
  productCount = std::max(productCount, tracks.size());

  auto* record = Allocate<std::remove_pointer_t<decltype(result.track_records)>>(tracks.size());
  int* originals = Allocate<int>(originalCount);
  int* classes = Allocate<int>(originalCount);
  int* products = Allocate<int>(productCount);
  result = {static_cast<int>(tracks.size()), record, originals, classes, products};
  for (const Track& track : tracks) {
    *record++ = {TokenOf(track.kind),
                 static_cast<int>(track.originals.size()),
                 Append(track.originals, originals),
                 Append(track.originalClasses, classes),
                 static_cast<int>(track.products.size()),
                 Append(track.products, products)};
  }
}

template <class Result>
void FreeResult(Result& result) {
  // Arrays that lie inside the internal ones are no blocks; those that begin them are gone first.
  Release(result.internal_origs, result.internal_classes, result.internal_prods);
  for (int i = 0; result.track_records && i < result.n_track_records; ++i) {
    const auto& [kind, originalCount, originals, classes, productCount, products] =
        result.track_records[i];
    for (const int* array : {originals, classes, products}) {
      if (IsKernelBlock(array)) Free(array);
    }
  }
  Release(result.track_records);
  result.n_track_records = 0;
}

}  // namespace

void HandOut(const std::vector<Track>& tracks, MX_TOPOL_track_r_t* result) {
  if (result) Fill(tracks, *result);
}

void HandOut(const std::vector<Track>& tracks, MX_ENTITY_track_r_t* result) {
  if (result) Fill(tracks, *result);
}

}  // namespace standin

using namespace standin;

MX_ERROR_t MX_TOPOL_track_r_f(MX_TOPOL_track_r_t* result) {
  return Call(__func__, [&] { FreeResult(Out(result)); });
}

MX_ERROR_t MX_ENTITY_track_r_f(MX_ENTITY_track_r_t* result) {
  return Call(__func__, [&] { FreeResult(Out(result)); });
}
