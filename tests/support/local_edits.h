// Precision edits and surface replacement in one line, with the default options.
#pragma once

#include <optional>

#include <vormel/face_change.h>
#include <vormel/precision.h>

#include "support/queries.h"

namespace support {

// The kernel's code.
MX_ERROR_t SetEdgePrecision(MX_EDGE_t edge, double precision);

MX_RESET_t ResetEdgePrecision(MX_EDGE_t edge,
                              MX_RESET_METHOD_t method = MX_RESET_METHOD_nominal_first);

// Within the tolerance. Without a sense the face goes on facing the way it does. A refusal gives
// MX_LOCAL_failed.
MX_LOCAL_t ReplaceSurface(MX_FACE_t face, MX_SURF_t surf, std::optional<bool> sense = {},
                          double tolerance = 1e-6);

}  // namespace support
