/*
 * Finds or creates the library's report, adds records to it, closes it, and reads records back
 * from any report as plain vectors. Writing wraps each record in an item that carries the running
 * export's name and a pointer to the record. Reading goes through one template, which filters
 * items by kind and type and picks the matching Copy overload. The results own their data, so they
 * stay valid after the report is cleared.
 */
#include "api/library_report.h"

#include <mutex>

#include <vormel/errors.h>

#include "api/error_record.h"
#include "kernel/collect.h"
#include "kernel/kernel_result.h"

namespace mendrix {
namespace {

// All that the exports of different threads share.
struct ApiCallRegistry {
  // Held over both the question whether a report is open and its closing, so that two threads
  // cannot both find it open and close it twice.
  std::mutex closingReport;
};

ApiCallRegistry registry;

// A failed search and a report that does not exist give the same answer, MX_REPORT_null.
MX_REPORT_t FindReport(const char* name) {
  MX_REPORT_t report = MX_REPORT_null;
  return MX_REPORT_find(name, &report) == MX_ERROR_none ? report : MX_REPORT_null;
}

// The item only points to `record`, which must therefore stay in place until the item has been
// added.
MX_REPORT_item_t MakeItem(MX_REPORT_item_kind_t kind, void* record) {
  MX_REPORT_item_t item{.kind = kind, .record = record};
  CopyName(GetCurrentFunctionName(), item.function);
  return item;
}

int TypeOf(const MX_REPORT_track_record_t& record) { return record.track; }
int TypeOf(const MX_REPORT_record_t& record) { return record.type; }

// Makes one vector per list, empty lists included, so positions are kept: lists of 3, 0 and 2
// values give three vectors of those sizes. The element type follows from the list's `values`
// pointer.
template <class List>
auto CopyLists(int count, const List* lists) {
  std::vector<std::vector<std::remove_pointer_t<decltype(List::values)>>> copies;
  for (const List& list : std::span(lists, count)) {
    copies.emplace_back(list.values, list.values + list.n_values);
  }
  return copies;
}

TrackRecord Copy(const MX_REPORT_track_record_t& record) {
  TrackRecord copy = TrackRecord::TrackRecordFromKernel(record);
  copy.SetType(static_cast<TrackType>(record.track));
  return copy;
}

// Both classified lists are copied with the same count, which keeps entities and classes parallel.
ReportRecordLists Copy(const MX_REPORT_record_t& record) {
  return {.type = record.type,
          .ints = CopyLists(record.n_int_lists, record.int_lists),
          .doubles = CopyLists(record.n_double_lists, record.double_lists),
          .classifiedEntities = CopyLists(record.n_classified_lists, record.classified_entities),
          .classifiedClasses = CopyLists(record.n_classified_lists, record.classified_classes),
          .entities = CopyLists(record.n_entity_lists, record.entity_lists)};
}

// An empty result can mean that nothing matched or that the report could not be asked.
template <class Record>
auto ReadRecords(MX_REPORT_t report, MX_REPORT_item_kind_t kind, const std::set<int>& types) {
  std::vector<decltype(Copy(Record{}))> records;
  KernelResult<MX_REPORT_r_t, MX_REPORT_r_f> contents;
  if (MX_REPORT_ask(report, &contents) != MX_ERROR_none) return records;
  for (const MX_REPORT_item_t& item : std::span(contents.items, contents.n_items)) {
    // The kind must be checked before the cast below, as `record` is an untyped pointer.
    if (item.kind != kind) continue;
    const Record& record = *static_cast<const Record*>(item.record);
    if (types.contains(TypeOf(record))) records.push_back(Copy(record));
  }
  return records;
}

}  // namespace

// Searches, creates, then searches again: if another thread wins the race, the creation here
// yields nothing but the second search finds that thread's report.
void OpenLibraryReport(MX_REPORT_t& report) {
  report = FindReport(MND_REPORT_NAME);
  if (report == MX_REPORT_null) MX_REPORT_create(MND_REPORT_NAME, &report);
  // Another thread may have made it in between.
  if (report == MX_REPORT_null) report = FindReport(MND_REPORT_NAME);
  if (report == MX_REPORT_null) throw CKWSeriousErrorException(MND_ERROR_cant_create_report);
}

void CloseLibraryReport(MX_REPORT_t report) {
  if (report == MX_REPORT_null) return;
  const std::scoped_lock lock(registry.closingReport);
  bool isOpen = false;
  AskFlag(MX_REPORT_is_open, report, isOpen);
  if (!isOpen) return;
  // The name has to be set while the report is still open.
  MX_REPORT_set_function(report, GetCurrentFunctionName());
  MX_REPORT_close(report);
}

void InitReportRecord(MX_REPORT_record_t& record) { record = {.type = MND_REPORT_record_unset}; }

MX_REPORT_item_t MakeReportRecordItem(MX_REPORT_record_t& record) {
  return MakeItem(MX_REPORT_item_general, &record);
}

// `record` is a copy that lives until the function returns, so the item's pointer holds throughout
// the call that adds it.
void AddRecordToLibraryReport(MX_REPORT_t report, MX_REPORT_record_t record) {
  const MX_REPORT_item_t item = MakeReportRecordItem(record);
  MX_REPORT_add_records(report, 1, &item);
}

void AddRecordsToLibraryReport(MX_REPORT_t report, std::span<MX_REPORT_track_record_t> records) {
  if (records.empty()) return;
  std::vector<MX_REPORT_item_t> items;
  // Taken by reference, so that each item points to the caller's record and not to a loop variable
  // that is gone by the time the items are added.
  for (auto& record : records) items.push_back(MakeItem(MX_REPORT_item_track, &record));
  MX_REPORT_add_records(report, CountOf(items), items.data());
}

MX_REPORT_t FindKernelReport() { return FindReport(MX_REPORT_kernel_name); }
bool ClearKernelReport(MX_REPORT_t report) { return MX_REPORT_clear(report) == MX_ERROR_none; }

std::vector<TrackRecord> ReadReportTrackRecords(MX_REPORT_t report, const std::set<int>& types) {
  return ReadRecords<MX_REPORT_track_record_t>(report, MX_REPORT_item_track, types);
}

std::vector<TrackRecord> ReadReportTrackRecordsOfType(MX_REPORT_t report, int type) {
  return ReadReportTrackRecords(report, {type});
}

std::vector<ReportRecordLists> ReadReportRecordsOfTypes(MX_REPORT_t report,
                                                        const std::set<int>& types) {
  return ReadRecords<MX_REPORT_record_t>(report, MX_REPORT_item_general, types);
}

std::vector<ReportRecordLists> ReadReportRecordsOfType(MX_REPORT_t report, int type) {
  return ReadReportRecordsOfTypes(report, {type});
}

// Error items are read with the layout of general records; only the item kind differs.
std::vector<ReportRecordLists> ReadLastErrorReportRecords(MX_REPORT_t report, int type) {
  return ReadRecords<MX_REPORT_record_t>(report, MX_REPORT_item_error, {type});
}

}  // namespace mendrix
