// Calls into code that does not exist yet. Each changes nothing and gives its own
// failure result, so its callers take the path they would take after a failed repair.

#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/remove_body_errors/face_fix_support.h"
#include "core/bodyheal/remove_body_errors/face_surf_fault_fixer.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/simplify/body_simplify_data.h"
#include "kernel/codes.h"

namespace mendrix {}  // namespace mendrix
