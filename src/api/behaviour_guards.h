// The two guards with which a version context makes the kernel behave as a given release. Each
// saves the kernel's state before its first change, however often it is applied afterwards.
#pragma once

#include <array>
#include <vector>

#include <vormel/session.h>

namespace mendrix {

class VHL_VersionContext;

// The session behaviour, by which kernels from 28.1 on reproduce a release. A behaviour that the
// kernel does not grant as asked is noted in the library's report.
class SessionBehaviourGuard {
 public:
  explicit SessionBehaviourGuard(VHL_VersionContext& context) : context_(context) {}
  SessionBehaviourGuard(const SessionBehaviourGuard&) = delete;
  SessionBehaviourGuard& operator=(const SessionBehaviourGuard&) = delete;
  ~SessionBehaviourGuard();

  bool Save();
  // Sets the behaviour of the context's kernel version, keeping the rebuild history.
  void ApplyVersioned();
  void ApplyDefault();
  void RestoreSaved();

 private:
  void SetBehaviour(const MX_SESSION_behaviour_t& behaviour, const std::vector<int>* history);

  VHL_VersionContext& context_;
  bool applied_ = false;
  MX_SESSION_behaviour_t saved_{};
  std::vector<int> savedHistory_;
};

// The software options, by which the behaviour of kernels before 28.1 is reproduced. Each function
// answers whether all its kernel calls succeeded.
class SoftwareOptionGuard {
 public:
  static constexpr int kOptionCount = 9;

  explicit SoftwareOptionGuard(VHL_VersionContext& context) : context_(context) {}
  SoftwareOptionGuard(const SoftwareOptionGuard&) = delete;
  SoftwareOptionGuard& operator=(const SoftwareOptionGuard&) = delete;
  ~SoftwareOptionGuard();

  bool Save();
  // Switches on the options of the context's kernel version. A version that has none is noted in
  // the library's report and answers false.
  bool ApplyForKernelVersion();
  bool ClearAll();
  bool Restore();

 private:
  VHL_VersionContext& context_;
  bool applied_ = false;
  std::array<int, kOptionCount> saved_{};
};

}  // namespace mendrix
