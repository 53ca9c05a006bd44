// Polylines, the curves of mesh geometry.
#pragma once

#include <vector>

#include <vormel/derived_geom.h>

namespace mendrix::ToMXApi::Common {

// The caller frees the form's positions.
int AskPline(MX_PLINE_t polyline, MX_PLINE_form_t& form);
// A closed polyline ends on its first position.
int AskPlineValues(MX_PLINE_t polyline, MX_VECTOR_t& start, MX_VECTOR_t& end, bool& closed);
// Appends all positions in order.
int AskPlinePositions(MX_PLINE_t polyline, std::vector<MX_VECTOR_t>& positions,
                      double* baseParam = nullptr, bool* closed = nullptr);

// The polyline is closed when the last position repeats the first.
int CreatePline(const std::vector<MX_VECTOR_t>& positions, MX_PLINE_t& polyline);

// A new polyline between two positions of the given one, running with it or against it.
// MX_ERROR_unsuitable_entity if one is no such position, or that way leads off an open end.
int SubPline(MX_PLINE_t polyline, const MX_VECTOR_t& from, const MX_VECTOR_t& to, bool forward,
             MX_PLINE_t& part);

}  // namespace mendrix::ToMXApi::Common
