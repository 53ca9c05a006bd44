// Writing the kernel's own report, which a failure or a rollback does not undo.
#pragma once

#include <span>

#include "model/refusal.h"

namespace standin {

// Adds a record of the given type (an MX_RECORD_ token of vormel/report.h), in the form that the
// type has, naming these live entities.
void ReportEntities(int recordType, std::span<const Tag> entities);

}  // namespace standin
