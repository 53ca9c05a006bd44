// Writing the library's report, and reading that and the kernel's own. Kernel failures while
// adding, asking or closing are not reported.
#pragma once

#include <set>
#include <span>
#include <vector>

#include <mendrix/report.h>

#include "api/track_record.h"

namespace mendrix {

// Finds or makes the library's report. Throws MND_ERROR_cant_create_report if it cannot.
void OpenLibraryReport(MX_REPORT_t& report);
// Stamps an open report with the running export's name and closes it.
void CloseLibraryReport(MX_REPORT_t report);
// The library's report, opened if need be, as the thread's innermost operation holds it.
MX_REPORT_t GetCurrentReportHolder();

// Empties a general record and gives it the type MND_REPORT_record_unset.
void InitReportRecord(MX_REPORT_record_t& record);
// The item by which the running export adds a general record. It points to `record`.
MX_REPORT_item_t MakeReportRecordItem(MX_REPORT_record_t& record);

// The kernel copies the records and all that they point to.
void AddRecordToLibraryReport(MX_REPORT_t report, MX_REPORT_record_t record);
void AddRecordsToLibraryReport(MX_REPORT_t report, std::span<MX_REPORT_track_record_t> records);

// The report in which kernel operations explain their failures, or MX_REPORT_null.
MX_REPORT_t FindKernelReport();
bool ClearKernelReport(MX_REPORT_t report);

// A general record, read back. Its vector lists are not read.
struct ReportRecordLists {
  int type = MND_REPORT_record_unset;
  std::vector<std::vector<int>> ints;
  std::vector<std::vector<double>> doubles;
  std::vector<std::vector<MX_ENTITY_t>> classifiedEntities;
  std::vector<std::vector<MX_CLASS_t>> classifiedClasses;  // parallel to classifiedEntities
  std::vector<std::vector<MX_ENTITY_t>> entities;
};

// The records of the given types, in the report's order.
std::vector<TrackRecord> ReadReportTrackRecords(MX_REPORT_t report, const std::set<int>& types);
std::vector<TrackRecord> ReadReportTrackRecordsOfType(MX_REPORT_t report, int type);
std::vector<ReportRecordLists> ReadReportRecordsOfTypes(MX_REPORT_t report,
                                                        const std::set<int>& types);
std::vector<ReportRecordLists> ReadReportRecordsOfType(MX_REPORT_t report, int type);
// The same for the records that a kernel error left.
std::vector<ReportRecordLists> ReadLastErrorReportRecords(MX_REPORT_t report, int type);

}  // namespace mendrix
