// What a topology of any class belongs to, holds and carries.
#pragma once

#include <set>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Topol {

// A body is its own body.
int AskBodyByClass(MX_TOPOL_t topol, MX_BODY_t& body);

// Replaces `related` by the topologies of a class within a vertex, edge, face, shell or body. It
// looks only downward, and not for a body's fins or loops (MX_ERROR_unsuitable_entities).
int AskRelated(MX_TOPOL_t topol, MX_CLASS_t topolClass, std::set<MX_TOPOL_t>& related);

int DetachGeom(MX_TOPOL_t topol, bool deleteDetached);

}  // namespace mendrix::ToMXApi::Topol
