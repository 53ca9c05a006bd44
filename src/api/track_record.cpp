/*
 * Copies the kernel's tracking into records that own their arrays, gathers them in an operation's
 * list while that list is on, and hands them to the library's report. Data coming in is copied, so
 * the records do not depend on the kernel's arrays. Data going out is only pointed at, so the
 * records have to stay unchanged until the report call returns. The survival query stands apart
 * from the list and replays any span of records in order.
 */
#include "api/track_record.h"

#include <algorithm>
#include <stdexcept>

#include <vormel/errors.h>

#include "api/library_report.h"
#include "kernel/collect.h"
#include "kernel/common/marks.h"

namespace mendrix {
namespace {

// A kernel type without a case here becomes kUnknown, which the survival query skips and the
// report receives as MX_RECORD_unknown.
TrackType TrackTypeOf(MX_TRACK_t track) {
  switch (track) {
    case MX_TRACK_deleted: return TrackType::kDeleted;
    case MX_TRACK_merged: return TrackType::kMerged;
    case MX_TRACK_created: return TrackType::kCreated;
    case MX_TRACK_split: return TrackType::kSplit;
    case MX_TRACK_derived: return TrackType::kDerived;
    default: return TrackType::kUnknown;
  }
}

// Works as a range test because the enumerators run without a gap from 1030 to 1037; a new type
// has to keep them so.
bool IsLibraryType(TrackType type) {
  return type >= TrackType::kDeleted && type <= TrackType::kMadeFromFace;
}

// The report's types come in the same order as the library's.
int ReportTypeOf(TrackType type) {
  if (!IsLibraryType(type)) return MX_RECORD_unknown;
  // For kSplit the offset is 1033 - 1030 = 3, which gives MND_REPORT_record_deleted + 3.
  return MND_REPORT_record_deleted + static_cast<int>(type) - static_cast<int>(TrackType::kDeleted);
}

// Types outside the library's range count as consuming nothing. A face from which entities were
// made lives on, so kMadeFromFace is left out as well.
bool ConsumesItsOriginals(TrackType type) {
  return IsLibraryType(type) && type != TrackType::kCreated && type != TrackType::kMadeFromFace;
}

// A null array gives an empty vector whatever `count` says, so a kernel record without classes
// becomes a record with originals only.
std::vector<int> CopyOf(const int* values, int count) {
  return values != nullptr ? std::vector(values, values + count) : std::vector<int>();
}

// The kernel only reads the array.
int* ForKernel(const std::vector<int>& values) {
  return values.empty() ? nullptr : const_cast<int*>(values.data());
}

// Points into `record`.
MX_REPORT_track_record_t ReportRecordOf(const TrackRecord& record) {
  // Classes run parallel to originals, so testing the last index is enough: 3 originals with 2
  // classes fail at index 2.
  const bool hasOriginals = !record.Originals().empty();
  if (hasOriginals) record.OriginalClassAt(record.OriginalCount() - 1);  // throws if any is missing
  return {.track = ReportTypeOf(record.Type()),
          .n_original_topols = record.OriginalCount(),
          .original_topols = ForKernel(record.Originals()),
          .original_classes = hasOriginals ? ForKernel(record.OriginalClasses()) : nullptr,
          .n_product_topols = record.ProductCount(),
          .product_topols = ForKernel(record.Products())};
}

}  // namespace

// One count serves both arrays of originals, as there is one class per original.
TrackRecord TrackRecord::TrackRecordFromKernel(const MX_TOPOL_track_record_r_t& record) {
  return {CopyOf(record.original_topols, record.n_original_topols),
          CopyOf(record.original_classes, record.n_original_topols), TrackTypeOf(record.track),
          CopyOf(record.product_topols, record.n_product_topols)};
}

TrackRecord TrackRecord::Creation(std::vector<MX_ENTITY_t> products) {
  TrackRecord record(TrackType::kCreated);
  record.products_ = std::move(products);
  return record;
}

TrackRecord TrackRecord::Deletion(std::vector<MX_ENTITY_t> originals, MX_CLASS_t originalClass) {
  TrackRecord record(TrackType::kDeleted);
  // Has to come before the move, which takes away the elements that are counted here.
  record.originalClasses_.assign(originals.size(), originalClass);
  record.originals_ = std::move(originals);
  return record;
}

int TrackRecord::At(const std::vector<int>& list, int index) {
  // The negative test has to precede the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= CountOf(list)) throw std::out_of_range("invalid vector subscript");
  return list[static_cast<std::size_t>(index)];
}

std::vector<TrackRecord> ConvertKernelTracking(const MX_TOPOL_track_r_t& tracking) {
  std::vector<TrackRecord> records;
  for (const auto& record : std::span(tracking.track_records, tracking.n_track_records)) {
    records.push_back(TrackRecord::TrackRecordFromKernel(record));
  }
  return records;
}

void AppendTrackRecords(std::vector<TrackRecord>& destination,
                        std::span<const TrackRecord> source) {
  AddAll(destination, source);
}

// Replays the records on a set that starts with `entity` alone. If 7 is split into 7 and 8 and
// then 8 is deleted, the set goes {7}, {7, 8}, {7} and the answer is true; deleting 7 as well
// empties it.
bool EntitySurvivesTracks(std::span<const TrackRecord> records, MX_ENTITY_t entity) {
  if (records.empty() || entity == MX_ENTITY_null) return false;
  std::multiset<MX_ENTITY_t> remains{entity};
  for (const TrackRecord& record : records) {
    if (!ConsumesItsOriginals(record.Type())) continue;
    bool concernsRemains = false;
    for (const MX_ENTITY_t original : record.Originals()) {
      // Takes out one occurrence for each original. Products are added only after this loop, so an
      // entity that is both original and product, as in a split, stays in the set.
      concernsRemains |= !remains.extract(original).empty();
    }
    if (concernsRemains) AddAll(remains, record.Products());
  }
  return !remains.empty();
}

bool TrackRecordList::AppendAll(std::span<const TrackRecord> records) {
  if (IsEnabled()) AppendTrackRecords(records_, records);
  return IsEnabled();
}

bool TrackRecordList::AppendKernelTracking(const MX_TOPOL_track_r_t& tracking) {
  // The test comes first to spare the conversion while the list is off.
  return IsEnabled() && AppendAll(ConvertKernelTracking(tracking));
}

bool TrackRecordList::AppendFaceChangesSincePMark(MX_PMARK_t mark) {
  if (!IsEnabled()) return false;
  std::vector<MX_FACE_t> created;
  std::vector<MX_FACE_t> deleted;
  const int code =
      ToMXApi::Common::AskPMarkEntities(mark, MX_CLASS_face, &created, nullptr, &deleted);
  // Nothing has been appended yet, so a failure leaves the list as it was.
  if (code != MX_ERROR_none) return false;
  for (const MX_FACE_t face : created) Append(TrackRecord::Creation({face}));
  for (const MX_FACE_t face : deleted) Append(TrackRecord::Deletion({face}, MX_CLASS_face));
  return true;
}

void TrackRecordList::WriteToReport() const {
  if (records_.empty()) return;
  std::vector<MX_REPORT_track_record_t> reportRecords(records_.size());
  // All records are converted before any is added, so one that lacks a class throws with nothing
  // from this list written. The list is not emptied, and a second call would add its records
  // again.
  std::ranges::transform(records_, reportRecords.begin(), ReportRecordOf);
  AddRecordsToLibraryReport(GetCurrentReportHolder(), reportRecords);
}

}  // namespace mendrix
