// A report and its items, held by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <vormel/report.h>

namespace standin {

template <class T>
using Lists = std::vector<std::vector<T>>;

// A track record has its originals as the one classified list and its products as the one entity
// list.
struct ReportItem {
  std::string function;
  MX_REPORT_item_kind_t kind = MX_REPORT_item_general;
  int type = 0;
  Lists<int> ints;
  Lists<double> doubles;
  Lists<MX_VECTOR_t> vectors;
  Lists<int> classifiedEntities;
  Lists<int> classifiedClasses;
  Lists<int> entities;
};

struct Report {
  std::string name;
  std::string function;
  bool isOpen = true;
  std::vector<ReportItem> items;
  std::uint64_t writingCall = 0;  // the kernel's own report only: the call that filled it
};

}  // namespace standin
