/*
 * Builds one report item from a record type and a list of entities and appends it to the calling
 * thread's own kernel report, which holds the items of a single call at a time.
 */
#include "model/kernel_report.h"

#include "model/call_log.h"
#include "model/session.h"
#include "model/store.h"

namespace standin {

void ReportEntities(int recordType, std::span<const Tag> entities) {
  ReportItem item;
  item.function = RunningCall().function;
  item.type = recordType;
  if (recordType == MX_RECORD_short_edges) {
    item.kind = MX_REPORT_item_error;
    item.entities.emplace_back(entities.begin(), entities.end());
  } else {
    item.classifiedEntities.emplace_back(entities.begin(), entities.end());
    std::vector<int>& classes = item.classifiedClasses.emplace_back();
    // Kept in step with the tags, so the class at a place in this list is that of the entity at
    // the same place.
    for (Tag entity : entities) classes.push_back(ClassOf(entity));
    if (recordType != MX_RECORD_surfaces_too_small) {
      item.kind = MX_REPORT_item_track;
      // An empty list rather than none, since a track record has one list of products even when it
      // names none.
      item.entities.emplace_back();
    }
  }

  // The report tells of one call: what an earlier one left unread goes.
  Report& report = ThisThread().kernelReport;
  if (report.writingCall != RunningCall().number) report.items.clear();
  report.writingCall = RunningCall().number;
  report.function = item.function;
  report.items.push_back(std::move(item));
}

}  // namespace standin
