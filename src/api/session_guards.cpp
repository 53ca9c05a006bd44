/*
 * Each guard reads a kernel setting on construction and restores it on destruction, inside
 * CleanUp. What it remembers also tells whether there is anything to restore, so a failed read
 * leads to no change and no restoring. The guards of session settings pass the value found to
 * NoteSettingFound before they change it, as a later note could record the guard's own value.
 */
#include "api/session_guards.h"

#include <vormel/attach.h>
#include <vormel/errors.h>

#include "api/recovery.h"
#include "api/shared_settings.h"

namespace mendrix {
namespace {

// The kernel reports these settings in one structure and takes them in another, so the fields are
// carried over.
void SetSmp(const MX_SESSION_smp_r_t& settings) {
  const MX_SESSION_smp_o_t options{.o_t_version = 1,
                                   .thread_format = settings.thread_format,
                                   .n_threads = settings.n_threads,
                                   .on_single_processor = settings.on_single_processor};
  MX_SESSION_set_smp(&options);
}

}  // namespace

SmpSessionGuard::SmpSessionGuard(bool useOneThread) {
  MX_SESSION_smp_r_t settings{};
  if (MX_SESSION_ask_smp(&settings) != MX_ERROR_none) return;
  saved_ = settings;
  NoteSettingFound(SessionSetting::kMultiProcessing, [settings] { SetSmp(settings); });
  if (useOneThread) SetSmp({.thread_format = MX_SMP_FORMAT_count, .n_threads = 1});
}

SmpSessionGuard::~SmpSessionGuard() {
  CleanUp([this] { Restore(); });
}

void SmpSessionGuard::Restore() const {
  if (saved_) SetSmp(*saved_);
}

CellularGuiseGuard::CellularGuiseGuard(bool setGuise) {
  MX_CELLULAR_GUISE_t guise = MX_CELLULAR_GUISE_off;
  if (MX_SESSION_ask_cellular_guise(&guise) != MX_ERROR_none) return;
  saved_ = guise;
  NoteSettingFound(SessionSetting::kCellularGuise,
                   [guise] { MX_SESSION_set_cellular_guise(guise); });
  if (setGuise) MX_SESSION_set_cellular_guise(MX_CELLULAR_GUISE_off);
}

CellularGuiseGuard::~CellularGuiseGuard() {
  if (!saved_) return;
  CleanUp([this] { PutBackSetting([this] { MX_SESSION_set_cellular_guise(*saved_); }); });
}

CurveNominalStateGuard::CurveNominalStateGuard(MX_BODY_t body, bool enable) {
  MX_NOMINAL_state_t state = MX_NOMINAL_state_on;
  if (!enable || MX_BODY_ask_curve_nmnl_state(body, &state) != MX_ERROR_none) return;
  // Only a body found switched off is remembered; otherwise the destructor would switch off a
  // state that the guard never switched on.
  if (state != MX_NOMINAL_state_off) return;
  switchedBody_ = body;
  MX_BODY_set_curve_nmnl_state(body, MX_NOMINAL_state_on);
}

CurveNominalStateGuard::~CurveNominalStateGuard() {
  if (switchedBody_ == MX_ENTITY_null) return;
  CleanUp([this] { MX_BODY_set_curve_nmnl_state(switchedBody_, MX_NOMINAL_state_off); });
}

}  // namespace mendrix
