// MND_REPORT_identify and MND_ENTITY_track_r_f.
#include <utility>

#include <mendrix/report.h>

#include "api/export_frame.h"
#include "api/library_report.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

template <class Element>
int FreeAndForget(Element*& array) {
  return ToMXApi::Common::FreeMemory(std::exchange(array, nullptr));
}

class VHL_EntityTrackFree final : public VHL_API {
 public:
  explicit VHL_EntityTrackFree(MX_TOPOL_track_r_t& tracking)
      : VHL_API(Caller::kLibrary, {.chain = MX_THREAD_chain_concurrent}), tracking_(tracking) {}

 private:
  int Run() override {
    if (tracking_.n_track_records < 1) return MND_ERROR_no_errors;
    tracking_.n_track_records = 0;
    if (const int code = FreeAndForget(tracking_.track_records)) return code;
    if (const int code = FreeAndForget(tracking_.internal_origs)) return code;
    if (const int code = FreeAndForget(tracking_.internal_classes)) return code;
    return FreeAndForget(tracking_.internal_prods);
  }

  MX_TOPOL_track_r_t& tracking_;
};

}  // namespace
}  // namespace mendrix

MND_ERROR_t MND_REPORT_identify(MX_REPORT_t* report) {
  return mendrix::RunExport(__func__, [&] {
    mendrix::RequirePointers({report});
    mendrix::OpenLibraryReport(*report);
    return MND_ERROR_no_errors;
  });
}

MND_ERROR_t MND_ENTITY_track_r_f(MX_TOPOL_track_r_t* result) {
  return mendrix::RunExport(__func__, [&] {
    mendrix::RequirePointers({result});
    return mendrix::VHL_EntityTrackFree(*result).Execute();
  });
}
