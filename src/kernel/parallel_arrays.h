// The holder of several kernel arrays that come with one count.
//
//   ParallelArrays<double, int> found;
//   const int code = MX_BCURVE_ask_knots(..., found.CountOut(), found.Out<0>(), found.Out<1>());
//   if (code == 0) found.AppendTo(&knots, nullptr);
#pragma once

#include <cstddef>
#include <tuple>
#include <vector>

#include "kernel/kernel_array.h"

namespace mendrix {

template <class... Elements>
class ParallelArrays {
 public:
  int* CountOut() { return &count_; }

  template <std::size_t kIndex>
  auto Out() {
    return std::get<kIndex>(arrays_).DataOut();
  }

  // Appends each array to its list, unless that is null. As in KernelArray, a null array or a
  // count below one adds nothing.
  void AppendTo(std::vector<Elements>*... lists) const {
    std::apply([&](const auto&... arrays) { (Append(arrays.data(), lists), ...); }, arrays_);
  }

 private:
  template <class Element>
  void Append(const Element* data, std::vector<Element>* list) const {
    if (data != nullptr && list != nullptr && count_ > 0)
      list->insert(list->end(), data, data + count_);
  }

  int count_ = 0;
  std::tuple<KernelArray<Elements>...> arrays_;
};

}  // namespace mendrix
