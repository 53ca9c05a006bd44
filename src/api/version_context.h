// The behaviour version of one operation. Code that only asks for it needs just api/version.h.
#pragma once

#include <mendrix/base.h>

#include "api/behaviour_guards.h"
#include "api/version.h"

namespace mendrix {

class VHL_API;

enum class VersionOutcome { kApplied, kUnsupported, kInvalid };

MND_ERROR_t ErrorCodeOf(VersionOutcome outcome);

class VHL_VersionContext {
 public:
  // A context without an owner writes nothing to the library's report.
  explicit VHL_VersionContext(VHL_API* owner) : owner_(owner) {}

  // Takes the latest known release that is not after `requested`, and sets the kernel to match
  // until the context ends. A refusal changes nothing.
  VersionOutcome ApplyUpdateVersion(int requested);

  // Both are kCurrentBehaviour until a version is applied.
  int GetVersion() const { return libraryVersion_; }
  int GetKernelVersion() const { return kernelVersion_; }

  void ApplyDefaultSessionBehaviour() { sessionBehaviour_.ApplyDefault(); }

  // Adds a record with the two versions to the library's report.
  void ReportChange(int recordType, int asked, int applied) const;
  void ReportBehaviourChange(int asked, int applied) const;

 private:
  void SetKernelBehaviour();

  VHL_API* owner_;
  int libraryVersion_ = kCurrentBehaviour;
  int kernelVersion_ = kCurrentBehaviour;
  // The software options go back first, since they can be set only under the default behaviour.
  SessionBehaviourGuard sessionBehaviour_{*this};
  SoftwareOptionGuard softwareOptions_{*this};
};

// The context of the thread's outermost operation, which nested ones follow; null where none runs.
VHL_VersionContext* GetCurrentVersionContext();

}  // namespace mendrix
