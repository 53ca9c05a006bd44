/*
 * Stores named reports made of typed items and converts the items between caller records and
 * internal lists. A tag leads either to the calling thread's kernel report or to an entry in the
 * session's map. Items come in through ReadItem, which copies the caller's arrays, and go out
 * through HandOutRecord, which allocates a fresh record. The kind of an item decides which struct
 * its untyped record pointer refers to, so reading, handing out and freeing must branch on it
 * alike. What MX_REPORT_ask allocates is given back with MX_REPORT_r_f.
 */
#include <cstring>

#include <vormel/report.h>

#include "capi/call.h"
#include "capi/text.h"
#include "model/call_log.h"
#include "model/session.h"

using namespace standin;

namespace {

// Records pass through void pointers, so the compiler cannot catch a layout that differs from the
// caller's; this stops the build instead. The sizes are those of a platform with 8-byte pointers:
// three pointers, three 4-byte values and 4 bytes of padding make the 40 of a track record.
static_assert(sizeof(MX_REPORT_item_t) == 48 && sizeof(MX_REPORT_record_t) == 88 &&
              sizeof(MX_REPORT_track_record_t) == 40);

Report& ReportNamed(MX_REPORT_t report) {
  Session& session = TheSession();
  // The tag is shared by the session but the report behind it belongs to the thread, so the same
  // tag shows different items on different threads.
  if (report == session.kernelReport) return ThisThread().kernelReport;
  const auto found = session.reports.find(report);
  // This must not return: found is the end iterator here and is dereferenced on the next line.
  if (found == session.reports.end()) detail::RefuseTag(report);
  return found->second;
}

// Tests the reserved kernel name first, which also stops MX_REPORT_create from giving that name to
// another report. Otherwise it walks the map comparing names, and yields the null tag if none
// matches.
MX_REPORT_t FindReport(std::string_view name) {
  if (name == MX_REPORT_kernel_name) return TheSession().kernelReport;
  for (const auto& [tag, report] : TheSession().reports) {
    if (report.name == name) return tag;
  }
  return MX_REPORT_null;
}

// Copies the values, so the caller's arrays need to last only as long as the call.
template <class T>
std::vector<T> ReadValues(int count, const T* values) {
  const std::span<const T> all = InArray(count, values);
  return {all.begin(), all.end()};
}

template <class T, class Descriptor>
void ReadLists(int count, const Descriptor* descriptors, Lists<T>& lists) {
  // An empty list is stored too, which keeps the position of each list the same when the report is
  // asked for later.
  for (const Descriptor& list : InArray(count, descriptors)) {
    lists.push_back(ReadValues<T>(list.n_values, list.values));
  }
}

ReportItem ReadItem(const MX_REPORT_item_t& given) {
  ReportItem item;
  // A name that fills the whole field has no terminating zero; strnlen stops at the field's size
  // in that case.
  item.function.assign(given.function, strnlen(given.function, sizeof given.function));
  item.kind = given.kind;
  if (given.kind == MX_REPORT_item_track) {
    const auto& record = In(static_cast<const MX_REPORT_track_record_t*>(given.record));
    item.type = record.track;
    // A track is kept in the same members as a general record, as a single inner list in each.
    // HandOutRecord depends on this when it takes the front of those lists. Originals and their
    // classes share one count.
    item.classifiedEntities = {ReadValues(record.n_original_topols, record.original_topols)};
    item.classifiedClasses = {ReadValues(record.n_original_topols, record.original_classes)};
    item.entities = {ReadValues(record.n_product_topols, record.product_topols)};
    return item;
  }
  // Must come before the cast below: for an unknown kind there is no telling what the record
  // pointer refers to.
  Require(given.kind == MX_REPORT_item_general || given.kind == MX_REPORT_item_error,
          MX_ERROR_bad_token);
  const auto& record = In(static_cast<const MX_REPORT_record_t*>(given.record));
  item.type = record.type;
  ReadLists(record.n_int_lists, record.int_lists, item.ints);
  ReadLists(record.n_double_lists, record.double_lists, item.doubles);
  ReadLists(record.n_vector_lists, record.vector_lists, item.vectors);
  ReadLists(record.n_classified_lists, record.classified_entities, item.classifiedEntities);
  ReadLists(record.n_classified_lists, record.classified_classes, item.classifiedClasses);
  ReadLists(record.n_entity_lists, record.entity_lists, item.entities);
  return item;
}

// Writes through references into the record, so the count and the array are set together. Lists
// {4, 5} and {} give a count of 2, with n_values 2 in the first descriptor and 0 in the second.
template <class T, class Descriptor>
void HandOutLists(const Lists<T>& lists, int& count, Descriptor*& descriptors) {
  count = static_cast<int>(lists.size());
  descriptors = Allocate<Descriptor>(lists.size());
  for (int i = 0; i < count; ++i)
    HandOut(lists[i], &descriptors[i].n_values, &descriptors[i].values);
}

// The reverse of ReadItem. The caller of this function must store the item's kind beside the
// pointer, since FreeRecord relies on it to pick the struct.
void* HandOutRecord(const ReportItem& item) {
  if (item.kind == MX_REPORT_item_track) {
    auto* const record = Allocate<MX_REPORT_track_record_t>(1);
    record->track = item.type;
    HandOut(item.classifiedEntities.front(), &record->n_original_topols, &record->original_topols);
    // Goes out without a count because the classes run parallel to the originals, whose count was
    // set just before.
    HandOut(item.classifiedClasses.front(), &record->original_classes);
    HandOut(item.entities.front(), &record->n_product_topols, &record->product_topols);
    return record;
  }
  auto* const record = Allocate<MX_REPORT_record_t>(1);
  record->type = item.type;
  HandOutLists(item.ints, record->n_int_lists, record->int_lists);
  HandOutLists(item.doubles, record->n_double_lists, record->double_lists);
  HandOutLists(item.vectors, record->n_vector_lists, record->vector_lists);
  // The entities and their classes both write n_classified_lists, so the two must hold equally
  // many lists or the second count would replace the first.
  HandOutLists(item.classifiedEntities, record->n_classified_lists, record->classified_entities);
  HandOutLists(item.classifiedClasses, record->n_classified_lists, record->classified_classes);
  HandOutLists(item.entities, record->n_entity_lists, record->entity_lists);
  return record;
}

// The inner arrays go first, as their pointers are stored in the descriptor array that is freed
// last.
template <class Descriptor>
void FreeLists(int count, const Descriptor* descriptors) {
  for (const Descriptor& list : InArray(count, descriptors)) Free(list.values);
  Free(descriptors);
}

void FreeRecord(const MX_REPORT_item_t& item) {
  if (item.kind == MX_REPORT_item_track) {
    auto& record = Out(static_cast<MX_REPORT_track_record_t*>(item.record));
    Release(record.original_topols, record.original_classes, record.product_topols);
  } else {
    const auto& record = In(static_cast<const MX_REPORT_record_t*>(item.record));
    FreeLists(record.n_int_lists, record.int_lists);
    FreeLists(record.n_double_lists, record.double_lists);
    FreeLists(record.n_vector_lists, record.vector_lists);
    FreeLists(record.n_classified_lists, record.classified_entities);
    FreeLists(record.n_classified_lists, record.classified_classes);
    FreeLists(record.n_entity_lists, record.entity_lists);
  }
  Free(item.record);
}

}  // namespace

MX_ERROR_t MX_REPORT_create(const char* name, MX_REPORT_t* report) {
  return Call(__func__, [&] {
    // Set before the name is checked, so a refused request leaves the null tag and not an old
    // value.
    Out(report) = MX_REPORT_null;
    Require(FindReport(InText(name)) == MX_REPORT_null, MX_ERROR_request_refused);
    *report = NewTag();
    // Indexing the map creates the entry, so the report starts out with default contents and only
    // its name filled in.
    TheSession().reports[*report].name = name;
  });
}

MX_ERROR_t MX_REPORT_find(const char* name, MX_REPORT_t* report) {
  return Call(__func__, [&] { Out(report) = FindReport(InText(name)); });
}

MX_ERROR_t MX_REPORT_add_records(MX_REPORT_t report, int n_items, const MX_REPORT_item_t* items) {
  return Call(__func__, [&] {
    Report& target = ReportNamed(report);
    // Items are gathered here first and moved over only when all have been read. If the third of
    // three has a bad kind, the report keeps exactly what it had, with none of the new items.
    std::vector<ReportItem> added;
    for (const MX_REPORT_item_t& item : InArray(n_items, items)) added.push_back(ReadItem(item));
    for (ReportItem& item : added) target.items.push_back(std::move(item));
    // Set even when the list of items is empty, and again after a close.
    target.isOpen = true;
  });
}

MX_ERROR_t MX_REPORT_ask(MX_REPORT_t report, MX_REPORT_r_t* result) {
  return Call(__func__, [&] {
    const Report& source = ReportNamed(report);
    FillText(Out(result).function, source.function);
    result->n_items = static_cast<int>(source.items.size());
    // Allocated at full size in one go; next then steps through it in time with the source items.
    MX_REPORT_item_t* next = result->items = Allocate<MX_REPORT_item_t>(source.items.size());
    for (const ReportItem& item : source.items) {
      FillText(next->function, item.function);
      next->kind = item.kind;
      next->record = HandOutRecord(item);
      ++next;
    }
  });
}

MX_ERROR_t MX_REPORT_r_f(MX_REPORT_r_t* result) {
  return Call(__func__, [&] {
    const int count = Out(result).n_items;
    // Each record is freed while the item array still exists, since the array holds both the
    // record pointers and the kinds. The reset at the end also brings the count back to zero.
    for (const MX_REPORT_item_t& item : InArray(count, result->items)) FreeRecord(item);
    Free(result->items);
    *result = {};
  });
}

MX_ERROR_t MX_REPORT_clear(MX_REPORT_t report) {
  // Drops the items only; the name, the function and the open state stay.
  return Call(__func__, [&] { ReportNamed(report).items.clear(); });
}

MX_ERROR_t MX_REPORT_set_function(MX_REPORT_t report, const char* function) {
  return Call(__func__, [&] { ReportNamed(report).function = InText(function); });
}

MX_ERROR_t MX_REPORT_is_open(MX_REPORT_t report, MX_LOGICAL_t* is_open) {
  return Call(__func__, [&] { Out(is_open) = ReportNamed(report).isOpen; });
}

MX_ERROR_t MX_REPORT_close(MX_REPORT_t report) {
  // Changes the flag and nothing else: the items can still be asked for, and adding records opens
  // the report again.
  return Call(__func__, [&] { ReportNamed(report).isOpen = false; });
}
