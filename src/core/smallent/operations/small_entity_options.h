// Reading and refusing the options of the small-entity operations.
#pragma once

#include <mendrix/small_entities.h>

namespace mendrix {

// Copies the caller's record, of any layout from 1 to 6, over the defaults of the newest; fields
// that its layout lacks keep their defaults (gash removal off below layout 3). The arrays are the
// caller's. False, with `copy` at its defaults, for a layout outside 1 to 6.
bool CopyRemoveSmallEntityOptions(const MND_BODY_remove_small_entity_o_t* given,
                                  MND_BODY_remove_small_entity_o_t& copy);

// A gash width bound of magnitude below the least width is raised to it; a larger negative bound
// stays as given.
void RaiseGashWidthBound(double& bound);

// MND_ERROR_bad_value for a number that is not finite, a count below 0 or a logical that is neither
// true nor false, else 0. A positive count with a null array counts as none given, and a token
// that no search reads as its default, as the operations read them.
int RemoveSmallEntityRefusal(const MND_BODY_remove_small_entity_o_t& options);

}  // namespace mendrix
