// Guards that change a kernel setting for a scope. Their destructors restore it and never throw.
// The guards of the session's check flags are in kernel/scoped_setting.h.
#pragma once

#include <optional>

#include <vormel/session.h>

namespace mendrix {

// Saves the multi-processing settings and, if asked to, keeps the kernel to one thread.
class SmpSessionGuard {
 public:
  explicit SmpSessionGuard(bool useOneThread = true);
  SmpSessionGuard(const SmpSessionGuard&) = delete;
  SmpSessionGuard& operator=(const SmpSessionGuard&) = delete;
  ~SmpSessionGuard();

  void Restore() const;

 private:
  std::optional<MX_SESSION_smp_r_t> saved_;
};

// Saves the session's cellular guise and, if asked to, sets the one that the library works in.
class CellularGuiseGuard {
 public:
  explicit CellularGuiseGuard(bool setGuise);
  CellularGuiseGuard(const CellularGuiseGuard&) = delete;
  CellularGuiseGuard& operator=(const CellularGuiseGuard&) = delete;
  ~CellularGuiseGuard();

 private:
  std::optional<MX_CELLULAR_GUISE_t> saved_;
};

// If enabled, lets a body that does not take nominal curves take them.
class CurveNominalStateGuard {
 public:
  explicit CurveNominalStateGuard(MX_BODY_t body, bool enable = true);
  CurveNominalStateGuard(const CurveNominalStateGuard&) = delete;
  CurveNominalStateGuard& operator=(const CurveNominalStateGuard&) = delete;
  ~CurveNominalStateGuard();

 private:
  MX_BODY_t switchedBody_ = MX_ENTITY_null;
};

}  // namespace mendrix
