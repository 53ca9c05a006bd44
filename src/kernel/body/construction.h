// Operations that build new topology: uniting, lofting and filling holes.
#pragma once

#include <vector>

#include <vormel/lofting.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Body {

// Unites the tools with the target under general topology and shares the result's geometry. A
// failed boolean is rolled back. With `keepType` the target gets its old body type back.
int Unite(MX_BODY_t target, const std::vector<int>& tools, bool keepType);
// Unites the other bodies with the first, which keeps its type; MX_ERROR_no_bodies for an empty
// list.
int UniteAll(const std::vector<int>& bodies);

// A sheet through the wire profiles, each with its start vertex, along the guide wires. With
// `requireSuccess` a status other than MX_LOFT_done is rolled back and gives no body, but
// MX_ERROR_none.
int MakeLoftedBody(const std::vector<int>& profiles, const std::vector<int>& startVertices,
                   const std::vector<int>& guides, MX_BODY_t& body, MX_LOFT_t& status,
                   bool requireSuccess);

// Fills the hole that the edges bound with the surface of `sheet`. Makes no mark.
int FillHole(MX_BODY_t body, const std::vector<int>& edges, MX_BODY_t sheet, double tolerance);

}  // namespace mendrix::ToMXApi::Body
